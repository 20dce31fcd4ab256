#pragma once

#include <QString>
#include <optional>

// The preferences row (id 1) of table prefs and the per-race complete-tracks switch.
namespace prefsstore {

enum class Pref { LoadMaps, AutoLoad, LookForUpdate, LoadInterval };

// The stored value, or none when the query fails or finds no row.
std::optional<int> read(Pref pref);

// Stores a switch as 1 or 0. False with the reason in *error when the store did not take it.
bool writeSwitch(Pref pref, bool on, QString* error = nullptr);

// The same for the complete-tracks switch of the race with this catalogue id.
bool writeShowCompleteTracks(int regattaId, bool on, QString* error = nullptr);

} // namespace prefsstore
