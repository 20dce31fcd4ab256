#pragma once

#include <optional>

// The preferences row (id 1) of table prefs and the per-race complete-tracks switch.
namespace prefsstore {

enum class Pref { LoadMaps, AutoLoad, LookForUpdate, LoadInterval };

// The stored value, or none when the query fails or finds no row.
std::optional<int> read(Pref pref);

// Stores a switch as 1 or 0; the result is not checked.
void writeSwitch(Pref pref, bool on);

void writeShowCompleteTracks(int regattaId, bool on);

} // namespace prefsstore
