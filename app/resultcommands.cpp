/*
 * Turns a stored race into standings, results or splits as CSV. The modes take the same path: find
 * the race by name, give its course and start time to Standings, read the fleet, reckon the rows
 * and pass the CSV text to writeOutput. The course has to be set before anything is computed, and
 * a race without gates is refused before its fleet is read. A time option is read before the store
 * is opened, so a bad one costs no reading.
 */
#include "app/resultcommands.h"

#include "app/commandtools.h"
#include "race/course.h"
#include "race/ratingsfile.h"
#include "race/catalogue.h"
#include "race/gatetable.h"
#include "race/resultscsv.h"
#include "race/standingscsv.h"
#include "race/storedfleet.h"
#include "store/database.h"

#include <climits>
#include <memory>

namespace {

// The stored race with its course and fleet, or the exit status after reporting why not.
struct RaceResults {
    StoredRace stored;
    // Set by openRace from stored.entry; null until then.
    const RegattaEntry* entry = nullptr;
    Standings standings;
    StoredFleet fleet;
};

// Returns 0 with the members filled, or a non-zero status after which the caller must leave at
// once, since race may be only partly filled.
int openRace(RaceResults& race, const QString& raceName)
{
    race.stored = openStoredRace(raceName);
    if (!race.stored)
        return race.stored.status;
    race.entry = race.stored.entry;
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

int runStandings(const QString& raceName, const QString& at, const QString& output)
{
    // Stays empty without --at, which keeps a missing option apart from any real time value.
    std::optional<int> time;
    if (!at.isNull()) {
        time = timeOption(at, QStringLiteral("at"));
        if (!time)
            return 2;
    }
    const StoredRace race = openStoredRace(raceName);
    if (!race)
        return race.status;
    const RegattaEntry& entry = *race.entry;
    Standings standings;
    standings.setCourse(Course(raceCourse(entry.id, entry.eventId, entry.taskId)), entry.von);
    if (standings.course().isEmpty())
        return failCommand(
            QStringLiteral("race \"%1\" has no course gates, so no standings").arg(raceName));

    const StoredFleet fleet = readStoredFleet(entry.eventId);
    if (!fleet.ok)
        return failCommand(
            QStringLiteral("the fleet of \"%1\" cannot be read from the store").arg(raceName));
    // Chosen only now because the newest fix is known once the fleet has been read.
    const int t = time ? *time : fleet.newestFix();
    const QByteArray csv = standingsCsv(standings.compute(fleet.boats, t), standings.course());
    QString problem;
    if (!writeOutput(output, csv, &problem))
        return failCommand(problem);
    return 0;
}

int runResults(const QString& raceName, const QString& at, const QString& output)
{
    std::optional<int> time;
    if (!at.isNull()) {
        time = timeOption(at, QStringLiteral("at"));
        if (!time)
            return 2;
    }
    RaceResults race;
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
    RaceResults race;
    if (const int status = openRace(race, raceName))
        return status;
    // Splits have no --at, so the last argument is the largest int and no fix time can lie beyond
    // it.
    const QVector<SplitRow> rows
        = roundingTimes(race.standings, race.fleet.boats, race.entry->von, INT_MAX);
    QString problem;
    if (!writeOutput(output, splitsCsv(rows, race.standings.course()), &problem))
        return failCommand(problem);
    return 0;
}
