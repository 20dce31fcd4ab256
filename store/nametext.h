#pragma once

#include <QString>
#include <QStringView>

// Names of races, boats, skippers, teams, classes and gates: as wide as the store's columns
// and free of control characters, so a hostile answer cannot fill the menus or the memory.
inline constexpr int kMaxNameLength = 100;

// The text without control characters, cut to kMaxNameLength; *changed tells whether
// anything was taken away.
QString boundedName(QStringView text, bool* changed = nullptr);
// The same, sharing the text when it is clean already.
QString boundedName(const QString& text, bool* changed = nullptr);

// Why a name given by the user cannot be stored ("longer than 100 characters"), or empty.
QString nameProblem(QStringView text);
