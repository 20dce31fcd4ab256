#pragma once

#include <QString>

class QFile;

// Opens the file read-only and returns its content up to the first NUL byte as Latin-1;
// empty when it cannot be opened. The file stays open.
QString readStyleSheet(QFile& file);
