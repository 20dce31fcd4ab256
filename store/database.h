#pragma once

#include <QString>
#include <QVariant>

inline constexpr int kSchemaVersion = 8;

// What opening the store did or met; the layers above decide what the user is told.
struct StoreOpening {
    enum class Problem { None, CannotOpen, NotADatabase };
    Problem problem = Problem::None;
    QString error; // the driver's words for a problem
    bool created = false; // a new file was given the current schema
    int migratedFrom = 0; // the version an older file was migrated from; 0: not migrated
    int migrationSteps = 0;

    bool opened() const { return problem == Problem::None; }
    explicit operator bool() const { return opened(); }
};

// Opens db/marivo.db as the default connection, creating the current schema in a new
// file or migrating an older one; fails only when the file cannot be opened or read.
StoreOpening createConnection();

// The SQLite connection the driver opened, for the bulk reads and writes of fixes, where a
// QVariant per value would cost more than the work itself; null without an open store.
struct sqlite3;
sqlite3* sqliteHandle();

// Closes and forgets the default connection when it goes, on every way out of a scope that
// may have opened the store; declare it after anything that holds a query.
class DefaultConnectionGuard {
public:
    DefaultConnectionGuard() = default;
    ~DefaultConnectionGuard();
    DefaultConnectionGuard(const DefaultConnectionGuard&) = delete;
    DefaultConnectionGuard& operator=(const DefaultConnectionGuard&) = delete;
};

// Opens db/marivo.db read-only on the default connection, so nothing is created or
// migrated; false with the problem when there is none or it cannot be read.
bool openStoreReadOnly(QString* problem);

// Closes the store, renames the damaged file with the date ("db/marivo.db.damaged-<date>")
// and opens a new one. Returns the new name of the old file, or empty when it could not be
// moved (the old store is then open again). *reopened tells how the store was opened after.
QString setAsideDamagedStore(StoreOpening* reopened = nullptr);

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
