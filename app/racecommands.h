#pragma once

#include <QString>

// The race office's command-line modes; each returns the exit status (0, or 2 after one
// line on standard error). They open, create or migrate db/marivo.db.

// --add-race NAME --event N --task N --from TIME --to TIME; the race of these ids and this
// name takes the new times, other races of these ids or this name refuse it
int runAddRace(const QString& name, const QString& event, const QString& task,
               const QString& from, const QString& to);

// --import-course FILE --race NAME
int runImportCourse(const QString& file, const QString& raceName);

// --import-ratings FILE --race NAME; the race's stored ratings are replaced, or kept as they
// were when the file has a fault
int runImportRatings(const QString& file, const QString& raceName);
