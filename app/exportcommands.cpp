/*
 * Runs the two export modes and returns their exit status. The GPX export opens the store
 * read-only, reads the fleet, narrows it to the boats asked for and writes them with the course as
 * one document. The video export turns its options into settings before it touches the store, then
 * makes the race the active one of a Regatta and has exportRaceVideo render it, with a frame
 * counter on standard error. The helpers either print a failure themselves or return its text for
 * failCommand.
 */
#include "app/exportcommands.h"

#include "app/commandtools.h"
#include "race/gatetable.h"
#include "race/gpxexport.h"
#include "race/regatta.h"
#include "race/standings.h"
#include "race/storedfleet.h"
#include "store/database.h"
#include "ui/racevideo.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cstdio>

namespace {

// The boats of --boats in fleet-list order; all of them without the option.
bool chooseBoats(QVector<StandingsBoat>& boats, const QString& list, QString* problem)
{
    // Null means the option was left out. An empty list that is not null goes on, splits into one
    // empty item and is reported as unreadable.
    if (list.isNull())
        return true;
    // Nothing is erased until the whole list has been checked, so a failure leaves `boats` as it
    // was.
    QSet<int> wanted;
    for (const QString& item : list.split(QLatin1Char(','))) {
        bool ok = false;
        const int id = item.trimmed().toInt(&ok);
        if (!ok) {
            *problem = QStringLiteral("unreadable boat id \"%1\" in --boats").arg(item);
            return false;
        }
        const bool known = std::any_of(boats.cbegin(), boats.cend(),
                                       [id](const StandingsBoat& boat) { return boat.id == id; });
        if (!known) {
            *problem = QStringLiteral("no boat %1 in this race").arg(id);
            return false;
        }
        wanted.insert(id);
    }
    // remove_if keeps the order of the fleet and the set swallows repeats: `7,3,7` leaves boats 3
    // and 7 once each, in the order the fleet has them.
    boats.erase(std::remove_if(boats.begin(), boats.end(),
                               [&](const StandingsBoat& boat) { return !wanted.contains(boat.id); }),
                boats.end());
    return true;
}

// A time for --from or --to; false after reporting it.
bool readTime(const std::optional<QString>& text, const char* option, int* time)
{
    // Success without a value: `*time` keeps what VideoSettings started with.
    if (!text)
        return true;
    const std::optional<int> parsed = timeOption(*text, QString::fromLatin1(option));
    if (!parsed)
        return false;
    *time = *parsed;
    return true;
}

// The settings of the options, or the exit status after reporting the first unreadable one.
int readVideoSettings(const VideoOptions& options, VideoSettings* settings)
{
    if (!readTime(options.from, "from", &settings->from)
        || !readTime(options.to, "to", &settings->to))
        return 2;
    // Compared only when both were given, as an end left out has no time from the user to compare.
    // Equal times are refused too.
    if (options.from && options.to && settings->to <= settings->from)
        return failCommand(QStringLiteral("--to must come after --from"));
    if (options.speed) {
        bool ok = false;
        settings->speed = options.speed->toDouble(&ok);
        if (!ok || !(settings->speed > 0) || settings->speed > 1e7)
            return failCommand(QStringLiteral("unreadable --speed \"%1\" (seconds of race time "
                                              "per second of video, above 0)")
                                   .arg(*options.speed));
    }
    if (options.fps) {
        bool ok = false;
        settings->fps = options.fps->toInt(&ok);
        if (!ok || settings->fps < 1 || settings->fps > 120)
            return failCommand(QStringLiteral("unreadable --fps \"%1\" (1 to 120)").arg(*options.fps));
    }
    if (options.size) {
        // Five digits at most fit an int, so toInt cannot overflow. Text that does not match
        // leaves 0 for both sides and fails the size test below, as 1281x720 does for its odd
        // width.
        static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})$"));
        const QRegularExpressionMatch match = pattern.match(*options.size);
        const int w = match.hasMatch() ? match.captured(1).toInt() : 0;
        const int h = match.hasMatch() ? match.captured(2).toInt() : 0;
        // H.264 in 4:2:0 wants even sides
        if (w < 16 || h < 16 || w > 7680 || h > 4320 || w % 2 || h % 2)
            return failCommand(QStringLiteral("unreadable --size \"%1\" (WxH, even, e.g. 1280x720)")
                                   .arg(*options.size));
        settings->size = QSize(w, h);
    }
    return 0;
}

} // namespace

int runGpxExport(const QString& raceName, const QString& boatList, const QString& output)
{
    // Owns the catalogue that `entry` points into, so it has to live as long as `entry` is used.
    const StoredRace race = openStoredRace(raceName);
    if (!race)
        return race.status;
    const RegattaEntry* entry = race.entry;
    StoredFleet fleet = readStoredFleet(entry->eventId);
    if (!fleet.ok)
        return failCommand(
            QStringLiteral("the fleet of \"%1\" cannot be read from the store").arg(raceName));
    QString problem;
    if (!chooseBoats(fleet.boats, boatList, &problem))
        return failCommand(problem);
    const QByteArray gpx
        = gpxDocument(raceName, fleet.boats, raceCourse(entry->id, entry->eventId, entry->taskId),
                      fleet.colours);
    if (!writeOutput(output, gpx, &problem))
        return failCommand(problem);
    return 0;
}

int runVideoExport(const QString& raceName, const VideoOptions& options, const QString& output)
{
    VideoSettings settings;
    if (const int status = readVideoSettings(options, &settings))
        return status;
    QString problem;
    if (!openStoreReadOnly(&problem))
        return failCommand(problem);
    // the video draws the active race, which picks its entry from its own catalogue
    Regatta race(nullptr, 0, 0);
    const RegattaEntry* entry = findRace(race.catalogue(), raceName);
    if (!entry)
        return 2;
    // findRace returns a const pointer and selectRegatta is handed a non-const one, hence the
    // cast.
    race.selectRegatta(const_cast<RegattaEntry*>(entry));
    // -1 stands for no counter printed yet: it makes 0% worth printing and tells the failure
    // branch below whether a counter line was begun.
    int shown = -1;
    const VideoResult result = exportRaceVideo(
        race, settings, output,
        [&shown](int done, int total) {
            // Whole percents keep the output short: of 1000 frames, 10 to 19 all give 1, so only
            // the first of them prints.
            const int percent = done * 100 / total;
            if (percent != shown || done == total) {
                shown = percent;
                // The carriage return rewrites the same line; the line break follows with the last
                // frame.
                std::fprintf(stderr, "\rmarivo: frame %d of %d (%d%%)", done, total, percent);
                if (done == total)
                    std::fprintf(stderr, "\n");
            }
            return true;
        },
        &problem);
    if (result != VideoResult::Done) {
        // Ends the counter's line, so that the error does not run on from it.
        if (shown >= 0)
            std::fprintf(stderr, "\n");
        return failCommand(problem);
    }
    return 0;
}
