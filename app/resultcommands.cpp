#include "app/resultcommands.h"

#include "app/commandline.h"
#include "race/course.h"
#include "race/ratingsfile.h"
#include "race/catalogue.h"
#include "race/gatetable.h"
#include "race/resultscsv.h"
#include "race/storedfleet.h"
#include "store/database.h"

#include <climits>
#include <memory>

namespace {

// The stored race with its course and fleet, or the exit status after reporting why not.
struct StoredRace {
    std::unique_ptr<Catalogue> catalogue; // read once the store is open
    const RegattaEntry* entry = nullptr;
    Standings standings;
    StoredFleet fleet;
};

int openRace(StoredRace& race, const QString& raceName)
{
    QString problem;
    if (!openStoreReadOnly(&problem))
        return failCommand(problem);
    race.catalogue = std::make_unique<Catalogue>();
    race.entry = findRace(*race.catalogue, raceName);
    if (!race.entry)
        return 2;
    const RegattaEntry& entry = *race.entry;
    race.standings.setCourse(Course(raceCourse(entry.id, entry.eventId, entry.taskId)), entry.von);
    if (race.standings.course().isEmpty())
        return failCommand(
            QStringLiteral("race \"%1\" has no course gates, so no results").arg(raceName));
    race.fleet = readStoredFleet(entry.eventId);
    if (!race.fleet.ok)
        return failCommand(
            QStringLiteral("the fleet of \"%1\" cannot be read from the store").arg(raceName));
    return 0;
}

} // namespace

int runResults(const QString& raceName, const QString& at, const QString& output)
{
    std::optional<int> time;
    if (!at.isNull()) {
        time = timeOption(at, QStringLiteral("at"));
        if (!time)
            return 2;
    }
    StoredRace race;
    if (const int status = openRace(race, raceName))
        return status;
    const int t = time ? *time : race.fleet.newestFix();
    const QVector<ResultRow> rows
        = rankResults(race.standings.compute(race.fleet.boats, t), raceRatings(race.entry->id),
                      race.entry->von, courseLengthNm(race.standings.course()));
    QString problem;
    if (!writeOutput(output, resultsCsv(rows), &problem))
        return failCommand(problem);
    return 0;
}

int runSplits(const QString& raceName, const QString& output)
{
    StoredRace race;
    if (const int status = openRace(race, raceName))
        return status;
    const QVector<SplitRow> rows
        = roundingTimes(race.standings, race.fleet.boats, race.entry->von, INT_MAX);
    QString problem;
    if (!writeOutput(output, splitsCsv(rows, race.standings.course()), &problem))
        return failCommand(problem);
    return 0;
}
