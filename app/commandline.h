#pragma once

#include <QString>
#include <optional>

// Whether the arguments ask for a command-line mode instead of the window.
bool isCommandLine(int argc, char** argv);

// Runs the command-line mode with no window and no display; returns the exit status:
// 0 done, 2 a usage error or bad input (one line on standard error).
int runCommandLine(int argc, char** argv);

// A time given to --at: ISO 8601 with Z or an offset, or Unix seconds.
std::optional<int> parseTimeArgument(const QString& text);
