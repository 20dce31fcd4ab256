#pragma once

#include "app/commandtools.h"

#include <QStringList>
#include <QVector>

// Whether the arguments ask for a command-line mode instead of the window.
bool isCommandLine(int argc, char** argv);

// Runs the command-line mode with no window and no display; returns the exit status:
// 0 done, 2 a usage error or bad input (one line on standard error).
int runCommandLine(int argc, char** argv);

// A mode and the options it takes besides itself, as the one table of modes holds them.
struct CommandModeOptions {
    QString name; // without the dashes
    QStringList takes;
};
QVector<CommandModeOptions> commandModes();

// The first of the given options (names without dashes) that the one mode among them does
// not take, or that no mode takes alone, named in one line; empty when all fit.
QString optionOutOfPlace(const QStringList& given);
