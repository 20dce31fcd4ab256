#pragma once

#include <QString>
#include <memory>
#include <optional>

class Catalogue;
struct RegattaEntry;

// Helpers every command-line mode shares: the one line of a failure, times, the output
// and the stored race a mode works on.

// One line on standard error; returns 2, the status of a usage error or bad input.
int failCommand(const QString& line);

// A time given to --at: ISO 8601 with Z or an offset, or Unix seconds.
std::optional<int> parseTimeArgument(const QString& text);

// A time given to the option --`option`; nothing after reporting it unreadable.
std::optional<int> timeOption(const QString& text, const QString& option);

// The catalogue race of this name; null after reporting the names that are known.
const RegattaEntry* findRace(const Catalogue& catalogue, const QString& raceName);

// Writes to the file through a temporary one, the old file kept on failure; to standard
// output when the path is empty.
bool writeOutput(const QString& path, const QByteArray& data, QString* problem);

// The store as the window opens it; a new schema or a migration is no news here.
bool openWritableStore(QString* problem);

enum class StoreAccess { ReadOnly, Writable };

// A race of the catalogue, found by name in the store opened for this mode. The caller's
// DefaultConnectionGuard closes the store.
struct StoredRace {
    std::unique_ptr<Catalogue> catalogue;
    const RegattaEntry* entry = nullptr; // held by the catalogue
    int status = 0; // 2 after the one line saying why there is no race

    StoredRace();
    StoredRace(StoredRace&&) noexcept;
    StoredRace& operator=(StoredRace&&) noexcept;
    ~StoredRace();
    explicit operator bool() const { return entry != nullptr; }
};

// Opens the store, reads the catalogue and finds the race; status 2 after one line on
// standard error when any of it fails.
StoredRace openStoredRace(const QString& raceName, StoreAccess access = StoreAccess::ReadOnly);
