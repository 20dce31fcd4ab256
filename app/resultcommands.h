#pragma once

#include <QString>

// The read-only result modes; each returns the exit status (0, or 2 after one line on
// standard error).

// --standings --race NAME [--at TIME] [--output FILE]; `at` null: the newest fix of the race
int runStandings(const QString& raceName, const QString& at, const QString& output);

// --results --race NAME [--at TIME] [--output FILE]; `at` null: the newest fix of the race
int runResults(const QString& raceName, const QString& at, const QString& output);

// --splits --race NAME [--output FILE]
int runSplits(const QString& raceName, const QString& output);
