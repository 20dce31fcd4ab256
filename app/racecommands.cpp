/*
 * Command-line modes that write to the race store: one adds a race or gives it new times, two
 * attach a course or ratings from a file. Each checks what it can before opening the store for
 * writing, so a mistyped option or an unreadable path ends the run before the store is opened.
 * Trouble comes back as text or as a status, and the first failure ends the command.
 */
#include "app/racecommands.h"

#include "app/commandtools.h"
#include "race/coursefile.h"
#include "race/ratingsfile.h"
#include "race/storedfleet.h"
#include "race/catalogue.h"
#include "race/gatetable.h"
#include "store/database.h"
#include "store/nametext.h"

#include <QFile>
#include <optional>

namespace {

// Empty, non-numeric and too large text all make toInt report failure, and 0 or less is refused
// too: "7" gives 7, while "0", "-3" and "7a" give nothing.
std::optional<int> positiveNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 ? std::optional<int>(value) : std::nullopt;
}

} // namespace

int runAddRace(const QString& name, const QString& event, const QString& task,
               const QString& from, const QString& to)
{
    // Null means the option was not given; an option given as empty text gets past this test and
    // meets its own check further down.
    if (event.isNull() || task.isNull() || from.isNull() || to.isNull())
        return failCommand(
            QStringLiteral("--add-race needs --event N, --task N, --from TIME and --to TIME"));
    const QString nameTrouble = nameProblem(name);
    if (!nameTrouble.isEmpty())
        return failCommand(QStringLiteral("the race name for --add-race %1").arg(nameTrouble));
    const std::optional<int> eventId = positiveNumber(event);
    if (!eventId)
        return failCommand(QStringLiteral("unreadable event id \"%1\" for --event").arg(event));
    const std::optional<int> taskId = positiveNumber(task);
    if (!taskId)
        return failCommand(QStringLiteral("unreadable task id \"%1\" for --task").arg(task));
    const std::optional<int> start = timeOption(from, QStringLiteral("from"));
    if (!start)
        return 2;
    const std::optional<int> end = timeOption(to, QStringLiteral("to"));
    if (!end)
        return 2;
    if (*end <= *start)
        return failCommand(QStringLiteral("--to must be after --from"));

    QString problem;
    if (!openWritableStore(&problem))
        return failCommand(problem);
    Catalogue catalogue;
    RegattaEntry entry;
    entry.eventId = *eventId;
    entry.taskId = *taskId;
    entry.name = name;
    entry.von = *start;
    entry.bis = *end;
    // the same race again (a script run once more, a server's new times) takes the new times
    const RegattaEntry* same = catalogue.findEntry(entry.eventId, entry.taskId);
    // The stored name is compared with the trimmed one, so outer blanks do not make a different
    // race. The id and the track setting are carried over because the fresh entry would otherwise
    // bring its defaults into the update.
    if (same && same->name == name.trimmed()) {
        entry.id = same->id;
        entry.showCompleteTracks = same->showCompleteTracks;
        problem = catalogue.updateRace(entry);
        return problem.isEmpty() ? 0 : failCommand(problem);
    }
    // A race with these ids but another name also arrives here; this loop looks only at names, and
    // the ids are left to addRace.
    for (const RegattaEntry* race : catalogue.races()) {
        if (race->name == name.trimmed())
            return failCommand(QStringLiteral("a race named \"%1\" exists already").arg(name));
    }
    problem = catalogue.addRace(entry);
    if (!problem.isEmpty())
        return failCommand(problem);
    return 0;
}

int runImportCourse(const QString& path, const QString& raceName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failCommand(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // Parsed before the store is opened, so a faulty course file changes nothing there.
    const CourseFile course = readCourseFile(file);
    if (!course.ok())
        return failCommand(QStringLiteral("%1: %2").arg(path, course.message()));

    const StoredRace race = openStoredRace(raceName, StoreAccess::Writable);
    if (!race)
        return race.status;
    const RegattaEntry* entry = race.entry;
    if (!storeRaceCourse(entry->id, course.gates))
        return failCommand(QStringLiteral("the course of \"%1\" cannot be stored").arg(raceName));
    return 0;
}

int runImportRatings(const QString& path, const QString& raceName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failCommand(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));

    const StoredRace race = openStoredRace(raceName, StoreAccess::Writable);
    if (!race)
        return race.status;
    const RegattaEntry* entry = race.entry;
    // Reading the ratings needs the boats, so here the store is opened before the file is parsed,
    // unlike for a course; nothing is stored until the file has been accepted.
    const StoredFleet fleet = readStoredFleet(entry->eventId);
    if (!fleet.ok)
        return failCommand(
            QStringLiteral("the fleet of \"%1\" cannot be read from the store").arg(raceName));
    const RatingsFile ratings = readRatingsFile(file, fleet.boats);
    if (!ratings.ok())
        return failCommand(QStringLiteral("%1: %2").arg(path, ratings.message()));
    if (!storeRaceRatings(entry->id, ratings.ratings))
        return failCommand(QStringLiteral("the ratings of \"%1\" cannot be stored").arg(raceName));
    return 0;
}
