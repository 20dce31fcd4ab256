/*
 * Holds the steps that command-line modes share: reporting a failure, reading a time, writing the
 * output and getting from a race name to its catalogue entry. openStoredRace ties several
 * together: it opens the store, builds the catalogue, looks up the race and keeps any failure as a
 * status. timeOption, findRace and openStoredRace print their failure themselves, so a caller must
 * not print it again; writeOutput and openWritableStore hand the reason back through `problem`
 * instead.
 */
#include "app/commandtools.h"

#include "race/catalogue.h"
#include "store/database.h"
#include "store/safefile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>
#include <limits>

int failCommand(const QString& line)
{
    std::fprintf(stderr, "marivo: %s\n", line.toLocal8Bit().constData());
    return 2;
}

std::optional<int> parseTimeArgument(const QString& text)
{
    qint64 seconds = 0;
    // Plain digits count as Unix seconds before ISO 8601 is tried, so `2024` is 2024 seconds after
    // the epoch, not a year.
    static const QRegularExpression digits(QStringLiteral("^-?[0-9]+$"));
    if (digits.match(text).hasMatch()) {
        bool ok = false;
        seconds = text.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        const QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
        // without Z or an offset the moment would depend on the machine's zone
        if (!when.isValid() || when.timeSpec() == Qt::LocalTime)
            return std::nullopt;
        seconds = when.toSecsSinceEpoch();
    }
    // The result is an int, so a moment after 2147483647 (2038-01-19T03:14:07Z) is refused instead
    // of wrapping round.
    if (seconds < std::numeric_limits<int>::min() || seconds > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(seconds);
}

std::optional<int> timeOption(const QString& text, const QString& option)
{
    const std::optional<int> time = parseTimeArgument(text);
    if (!time)
        failCommand(QStringLiteral("unreadable time \"%1\" for --%2 (ISO 8601 with Z or an "
                                   "offset, or Unix seconds)")
                        .arg(text, option));
    return time;
}

const RegattaEntry* findRace(const Catalogue& catalogue, const QString& raceName)
{
    QStringList known;
    for (const RegattaEntry* race : catalogue.races()) {
        // Names are gathered during the search so that a miss can list them all. The match is
        // exact, case included.
        known << race->name;
        if (race->name == raceName)
            return race;
    }
    failCommand(QStringLiteral("unknown race \"%1\" (known: %2)")
                    .arg(raceName, known.join(QStringLiteral(", "))));
    return nullptr;
}

bool writeOutput(const QString& path, const QByteArray& data, QString* problem)
{
    QString reason;
    if (path.isEmpty() ? writeStandardOutput(data, &reason) : writeFileSafely(path, data, &reason))
        return true;
    *problem = path.isEmpty() ? QStringLiteral("cannot write to standard output: %1").arg(reason)
                              : QStringLiteral("cannot write %1: %2").arg(path, reason);
    return false;
}

bool openWritableStore(QString* problem)
{
    // The path is relative to the working directory, which is why the message names that
    // directory.
    if (!QFileInfo(QStringLiteral("db")).isDir()) {
        *problem = QStringLiteral("no folder db in %1").arg(QDir::currentPath());
        return false;
    }
    const StoreOpening opening = createConnection();
    if (opening.problem == StoreOpening::Problem::NotADatabase)
        *problem = QStringLiteral("db/marivo.db is not a database or is damaged; it was left "
                                  "unchanged");
    else if (!opening)
        *problem = QStringLiteral("the store db/marivo.db cannot be opened: %1").arg(opening.error);
    return opening.opened();
}

// Defaulted here because the header only declares Catalogue, and unique_ptr needs the complete
// type to delete it.
StoredRace::StoredRace() = default;
StoredRace::StoredRace(StoredRace&&) noexcept = default;
StoredRace& StoredRace::operator=(StoredRace&&) noexcept = default;
StoredRace::~StoredRace() = default;

StoredRace openStoredRace(const QString& raceName, StoreAccess access)
{
    StoredRace race;
    QString problem;
    const bool open = access == StoreAccess::ReadOnly ? openStoreReadOnly(&problem)
                                                      : openWritableStore(&problem);
    if (!open) {
        race.status = failCommand(problem);
        return race;
    }
    // Held through a pointer, so `entry`, which belongs to this catalogue, stays valid when the
    // StoredRace is moved.
    race.catalogue = std::make_unique<Catalogue>();
    race.entry = findRace(*race.catalogue, raceName);
    // findRace has printed its line already; failCommand here would print a second one.
    if (!race.entry)
        race.status = 2;
    return race;
}
