#pragma once

#include <QString>

class Catalogue;
struct RegattaEntry;
#include <optional>

// Whether the arguments ask for a command-line mode instead of the window.
bool isCommandLine(int argc, char** argv);

// Runs the command-line mode with no window and no display; returns the exit status:
// 0 done, 2 a usage error or bad input (one line on standard error).
int runCommandLine(int argc, char** argv);

// A time given to --at: ISO 8601 with Z or an offset, or Unix seconds.
std::optional<int> parseTimeArgument(const QString& text);

// One line on standard error; returns 2, the status of a usage error or bad input.
int failCommand(const QString& line);

// A time given to the option --`option`; nothing after reporting it unreadable.
std::optional<int> timeOption(const QString& text, const QString& option);

// The catalogue race of this name; null after reporting the names that are known.
const RegattaEntry* findRace(const Catalogue& catalogue, const QString& raceName);

// Writes to the file through a temporary one, the old file kept on failure; to standard
// output when the path is empty.
bool writeOutput(const QString& path, const QByteArray& data, QString* problem);
