#pragma once

#include <QVariant>

inline constexpr int kSchemaVersion = 8;

// Opens db/marivo.db as the default connection, creating the current schema in a new
// file or migrating an older one. False only when the file cannot be opened.
bool createConnection();

// The SQLite connection the driver opened, for the bulk reads and writes of fixes, where a
// QVariant per value would cost more than the work itself; null without an open store.
struct sqlite3;
sqlite3* sqliteHandle();

// Closes the store, renames the damaged file with the date ("db/marivo.db.damaged-<date>")
// and opens a new one. Returns the new name of the old file, or empty when it could not be
// moved (the old store is then open again).
QString setAsideDamagedStore();

// Schema version stored in the open database; 0 when there is none.
int storedSchemaVersion();

// Reads a stored show/follow flag: "false", "0" and "" (any case) are false, other
// texts true; numbers are true when non-zero.
bool storedFlag(const QVariant& value);

// The stored form of a flag: the texts "true" and "false".
inline QString flagText(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}
