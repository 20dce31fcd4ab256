#include "app/commandline.h"

#include "app/notify.h"
#include "app/racecommands.h"
#include "app/resultcommands.h"
#include "race/course.h"
#include "race/gpxexport.h"
#include "race/regatta.h"
#include "race/standings.h"
#include "race/standingscsv.h"
#include "race/storedfleet.h"
#include "store/database.h"
#include "store/safefile.h"
#include "ui/racevideo.h"

#include <QCommandLineParser>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

bool writeOutput(const QString& path, const QByteArray& data, QString* problem)
{
    QString reason;
    if (path.isEmpty() ? writeStandardOutput(data, &reason) : writeFileSafely(path, data, &reason))
        return true;
    *problem = path.isEmpty() ? QStringLiteral("cannot write to standard output: %1").arg(reason)
                              : QStringLiteral("cannot write %1: %2").arg(path, reason);
    return false;
}

namespace {

// The boats of --boats in fleet-list order; all of them without the option.
bool chooseBoats(QVector<StandingsBoat>& boats, const QString& list, QString* problem)
{
    if (list.isNull())
        return true;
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
    boats.erase(std::remove_if(boats.begin(), boats.end(),
                               [&](const StandingsBoat& boat) { return !wanted.contains(boat.id); }),
                boats.end());
    return true;
}

int runGpxExport(const QString& raceName, const QString& boatList, const QString& output)
{
    QString problem;
    if (!openStoreReadOnly(&problem))
        return failCommand(problem);
    const Catalogue catalogue;
    const RegattaEntry* entry = findRace(catalogue, raceName);
    if (!entry)
        return 2;
    StoredFleet fleet = readStoredFleet(entry->eventId);
    if (!fleet.ok)
        return failCommand(
            QStringLiteral("the fleet of \"%1\" cannot be read from the store").arg(raceName));
    if (!chooseBoats(fleet.boats, boatList, &problem))
        return failCommand(problem);
    const QByteArray gpx
        = gpxDocument(raceName, fleet.boats, raceCourse(entry->id, entry->eventId, entry->taskId),
                      fleet.colours);
    if (!writeOutput(output, gpx, &problem))
        return failCommand(problem);
    return 0;
}

// A time for --from or --to; false after reporting it.
bool readTime(const QCommandLineParser& parser, const QCommandLineOption& option, int* time,
              int* status)
{
    if (!parser.isSet(option))
        return true;
    const std::optional<int> parsed = timeOption(parser.value(option), option.names().constFirst());
    if (!parsed) {
        *status = 2;
        return false;
    }
    *time = *parsed;
    return true;
}

int runVideoExport(const QString& raceName, const VideoSettings& settings, const QString& output)
{
    QString problem;
    if (!openStoreReadOnly(&problem))
        return failCommand(problem);
    Regatta race(nullptr, 0, 0);
    const RegattaEntry* entry = findRace(race.catalogue(), raceName);
    if (!entry)
        return 2;
    race.selectRegatta(const_cast<RegattaEntry*>(entry));
    int shown = -1;
    const VideoResult result = exportRaceVideo(
        race, settings, output,
        [&shown](int done, int total) {
            const int percent = done * 100 / total;
            if (percent != shown || done == total) {
                shown = percent;
                std::fprintf(stderr, "\rmarivo: frame %d of %d (%d%%)", done, total, percent);
                if (done == total)
                    std::fprintf(stderr, "\n");
            }
            return true;
        },
        &problem);
    if (result != VideoResult::Done) {
        if (shown >= 0)
            std::fprintf(stderr, "\n");
        return failCommand(problem);
    }
    return 0;
}

int runStandings(const QString& raceName, const QString& at, const QString& output)
{
    std::optional<int> time;
    if (!at.isNull()) {
        time = timeOption(at, QStringLiteral("at"));
        if (!time)
            return 2;
    }
    QString problem;
    if (!openStoreReadOnly(&problem))
        return failCommand(problem);

    const Catalogue catalogue;
    const RegattaEntry* entry = findRace(catalogue, raceName);
    if (!entry)
        return 2;

    Standings standings;
    standings.setCourse(Course(raceCourse(entry->id, entry->eventId, entry->taskId)), entry->von);
    if (standings.course().isEmpty())
        return failCommand(
            QStringLiteral("race \"%1\" has no course gates, so no standings").arg(raceName));

    const StoredFleet fleet = readStoredFleet(entry->eventId);
    if (!fleet.ok)
        return failCommand(
            QStringLiteral("the fleet of \"%1\" cannot be read from the store").arg(raceName));
    const int t = time ? *time : fleet.newestFix();
    const QByteArray csv = standingsCsv(standings.compute(fleet.boats, t), standings.course());
    if (!writeOutput(output, csv, &problem))
        return failCommand(problem);
    return 0;
}

// The modes and the options each takes besides itself.
struct Mode {
    const char* name;
    QStringList takes;
};

const Mode kModes[] = {
    { "standings", { "race", "at", "output" } },
    { "add-race", { "event", "task", "from", "to" } },
    { "import-course", { "race" } },
    { "export-gpx", { "race", "boats" } },
    { "export-video", { "race", "from", "to", "speed", "fps", "size" } },
    { "results", { "race", "at", "output" } },
    { "splits", { "race", "output" } },
    { "import-ratings", { "race" } },
};

// An option the chosen mode does not take, or that no mode takes alone, named in one line.
QString optionOutOfPlace(const QCommandLineParser& parser)
{
    const Mode* chosen = nullptr;
    for (const Mode& mode : kModes) {
        if (parser.isSet(QLatin1String(mode.name)))
            chosen = &mode;
    }
    for (const QString& option : parser.optionNames()) {
        if (chosen && (option == QLatin1String(chosen->name) || chosen->takes.contains(option)))
            continue;
        QStringList owners;
        for (const Mode& mode : kModes) {
            if (mode.takes.contains(option))
                owners << QStringLiteral("--") + QLatin1String(mode.name);
        }
        const QString with = owners.size() > 1
            ? owners.mid(0, owners.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ")
                + owners.constLast()
            : owners.value(0);
        return chosen ? QStringLiteral("--%1 goes with %2, not with --%3")
                            .arg(option, with, QLatin1String(chosen->name))
                      : QStringLiteral("--%1 goes with %2").arg(option, with);
    }
    return QString();
}

} // namespace

std::optional<int> parseTimeArgument(const QString& text)
{
    qint64 seconds = 0;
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
    if (seconds < std::numeric_limits<int>::min() || seconds > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(seconds);
}

bool isCommandLine(int argc, char** argv)
{
    static const QStringList ours = { "--standings", "--race",   "--at",          "--output",
                                      "--help",      "-h",       "--export-gpx",  "--boats",
                                      "--export-video", "--from", "--to",         "--speed",
                                      "--fps",       "--size",   "--add-race",    "--import-course",
                                      "--event",     "--task",   "--results",     "--splits",
                                      "--import-ratings" };
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        for (const QString& option : ours) {
            if (arg == option || arg.startsWith(option + QLatin1Char('=')))
                return true;
        }
    }
    return false;
}

int runCommandLine(int argc, char** argv)
{
    // standard error carries our own lines only: progress and the one line of a failure
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "marivo: %s\n", text.toLocal8Bit().constData());
    });
    // the video draws with the map's widgets, on no display
    bool video = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        video = video || arg == "--export-video" || arg.startsWith("--export-video=");
    }
    if (video)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application(video ? new QApplication(argc, argv)
                                                        : new QCoreApplication(argc, argv));
    QCoreApplication& app = *application;
    // every mode below returns with its queries gone; the store closes on each way out
    const DefaultConnectionGuard closeStore;
    // nothing here may wait for a click
    notify::setHandler([](const Message& message) {
        std::fprintf(stderr, "marivo: %s\n", message.text.toLocal8Bit().constData());
        return message.defaultButton == QMessageBox::NoButton ? QMessageBox::Ok
                                                               : message.defaultButton;
    });

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Marivo, a viewer for offshore sailing races. Without options it opens "
                       "its window; with --standings it prints the standings of a stored race "
                       "as CSV and needs no window."));
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") },
                                  QStringLiteral("Shows these options."));
    const QCommandLineOption standingsOption(
        QStringLiteral("standings"),
        QStringLiteral("Prints the standings of a race as CSV, from the local store only."));
    const QCommandLineOption race(QStringLiteral("race"),
                                  QStringLiteral("The race, by its name in the catalogue."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption at(QStringLiteral("at"),
                                QStringLiteral("The moment: ISO 8601 with Z or an offset, or Unix "
                                               "seconds; the newest fix of the race if left out."),
                                QStringLiteral("TIME"));
    const QCommandLineOption output(QStringLiteral("output"),
                                    QStringLiteral("Writes the CSV to FILE instead of standard "
                                                   "output."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption exportGpx(QStringLiteral("export-gpx"),
                                       QStringLiteral("Writes the tracks of a race and its gates "
                                                      "as GPX 1.1 to FILE."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption boats(QStringLiteral("boats"),
                                   QStringLiteral("With --export-gpx: only these boats, by id."),
                                   QStringLiteral("ID,ID..."));
    const QCommandLineOption exportVideo(QStringLiteral("export-video"),
                                         QStringLiteral("Renders the replay of a race as an "
                                                        "H.264 MP4 to FILE."),
                                         QStringLiteral("FILE"));
    const QCommandLineOption from(QStringLiteral("from"),
                                  QStringLiteral("With --export-video: where the video begins; "
                                                 "the first fix if left out. With --add-race: "
                                                 "the race's start, as for --at."),
                                  QStringLiteral("TIME"));
    const QCommandLineOption to(QStringLiteral("to"),
                                QStringLiteral("With --export-video: where it ends; the last fix "
                                               "if left out. With --add-race: the race's end."),
                                QStringLiteral("TIME"));
    const QCommandLineOption speed(QStringLiteral("speed"),
                                   QStringLiteral("Seconds of race time per second of video "
                                                  "(600)."),
                                   QStringLiteral("SECONDS_PER_SECOND"));
    const QCommandLineOption fps(QStringLiteral("fps"),
                                 QStringLiteral("Frames per second (25)."), QStringLiteral("N"));
    const QCommandLineOption size(QStringLiteral("size"),
                                  QStringLiteral("Frame size in pixels (1280x720)."),
                                  QStringLiteral("WxH"));
    parser.addOptions({ help, standingsOption, race, at, output, exportGpx, boats, exportVideo,
                        from, to, speed, fps, size });
    const QCommandLineOption addRace(QStringLiteral("add-race"),
                                     QStringLiteral("Adds a race to the catalogue."),
                                     QStringLiteral("NAME"));
    const QCommandLineOption event(QStringLiteral("event"),
                                   QStringLiteral("The race's event id, with --add-race."),
                                   QStringLiteral("N"));
    const QCommandLineOption task(QStringLiteral("task"),
                                  QStringLiteral("The race's task id, with --add-race."),
                                  QStringLiteral("N"));
    const QCommandLineOption importCourse(
        QStringLiteral("import-course"),
        QStringLiteral("Keeps the course in FILE (CSV or GPX) for the race given by --race."),
        QStringLiteral("FILE"));
    parser.addOptions({ addRace, event, task, importCourse });
    const QCommandLineOption results(
        QStringLiteral("results"),
        QStringLiteral("Prints the results on corrected time of a race as CSV, from the local "
                       "store only; boats under way are projected."));
    const QCommandLineOption splits(
        QStringLiteral("splits"),
        QStringLiteral("Prints the rounding times of a race at every gate as CSV."));
    const QCommandLineOption importRatings(
        QStringLiteral("import-ratings"),
        QStringLiteral("Keeps the ratings in FILE (CSV: boat_id,sail_no,system,rating) for the "
                       "race given by --race."),
        QStringLiteral("FILE"));
    parser.addOptions({ results, splits, importRatings });

    if (!parser.parse(app.arguments()))
        return failCommand(parser.errorText());
    if (parser.isSet(help)) {
        QString problem;
        if (!writeOutput(QString(), parser.helpText().toLocal8Bit(), &problem))
            return failCommand(problem);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return failCommand(QStringLiteral("unexpected argument \"%1\"")
                               .arg(parser.positionalArguments().constFirst()));
    if (int(parser.isSet(standingsOption)) + int(parser.isSet(addRace))
            + int(parser.isSet(importCourse)) + int(parser.isSet(exportGpx))
            + int(parser.isSet(exportVideo)) + int(parser.isSet(results))
            + int(parser.isSet(splits)) + int(parser.isSet(importRatings))
        > 1)
        return failCommand(QStringLiteral("choose one of --standings, --results, --splits, "
                                          "--add-race, --import-course, --import-ratings, "
                                          "--export-gpx and --export-video"));
    const QString outOfPlace = optionOutOfPlace(parser);
    if (!outOfPlace.isEmpty())
        return failCommand(outOfPlace);
    const auto valueOrNull = [&parser](const QCommandLineOption& option) {
        return parser.isSet(option) ? parser.value(option) : QString();
    };
    if (parser.isSet(addRace)) {
        if (parser.value(addRace).trimmed().isEmpty())
            return failCommand(QStringLiteral("--add-race needs a NAME"));
        const int status = runAddRace(parser.value(addRace), valueOrNull(event),
                                      valueOrNull(task), valueOrNull(from), valueOrNull(to));
        return status;
    }
    if (parser.isSet(importCourse)) {
        if (!parser.isSet(race) || parser.value(race).isEmpty())
            return failCommand(QStringLiteral("--import-course needs --race NAME"));
        const int status = runImportCourse(parser.value(importCourse), parser.value(race));
        return status;
    }
    if (parser.isSet(importRatings)) {
        if (!parser.isSet(race) || parser.value(race).isEmpty())
            return failCommand(QStringLiteral("--import-ratings needs --race NAME"));
        if (parser.value(importRatings).isEmpty())
            return failCommand(QStringLiteral("--import-ratings needs a FILE"));
        const int status = runImportRatings(parser.value(importRatings), parser.value(race));
        return status;
    }
    if (parser.isSet(results) || parser.isSet(splits)) {
        const QString mode = parser.isSet(results) ? QStringLiteral("--results")
                                                   : QStringLiteral("--splits");
        if (!parser.isSet(race) || parser.value(race).isEmpty())
            return failCommand(QStringLiteral("%1 needs --race NAME").arg(mode));
        const int status = parser.isSet(results)
            ? runResults(parser.value(race), valueOrNull(at), parser.value(output))
            : runSplits(parser.value(race), parser.value(output));
        return status;
    }
    if (parser.isSet(exportVideo)) {
        if (!parser.isSet(race) || parser.value(race).isEmpty())
            return failCommand(QStringLiteral("--export-video needs --race NAME"));
        if (parser.value(exportVideo).isEmpty())
            return failCommand(QStringLiteral("--export-video needs a FILE"));
        VideoSettings settings;
        int status = 0;
        if (!readTime(parser, from, &settings.from, &status)
            || !readTime(parser, to, &settings.to, &status))
            return status;
        if (parser.isSet(from) && parser.isSet(to) && settings.to <= settings.from)
            return failCommand(QStringLiteral("--to must come after --from"));
        if (parser.isSet(speed)) {
            bool ok = false;
            settings.speed = parser.value(speed).toDouble(&ok);
            if (!ok || !(settings.speed > 0) || settings.speed > 1e7)
                return failCommand(QStringLiteral("unreadable --speed \"%1\" (seconds of race time "
                                                  "per second of video, above 0)")
                                       .arg(parser.value(speed)));
        }
        if (parser.isSet(fps)) {
            bool ok = false;
            settings.fps = parser.value(fps).toInt(&ok);
            if (!ok || settings.fps < 1 || settings.fps > 120)
                return failCommand(
                    QStringLiteral("unreadable --fps \"%1\" (1 to 120)").arg(parser.value(fps)));
        }
        if (parser.isSet(size)) {
            static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})$"));
            const QRegularExpressionMatch match = pattern.match(parser.value(size));
            const int w = match.hasMatch() ? match.captured(1).toInt() : 0;
            const int h = match.hasMatch() ? match.captured(2).toInt() : 0;
            // H.264 in 4:2:0 wants even sides
            if (w < 16 || h < 16 || w > 7680 || h > 4320 || w % 2 || h % 2)
                return failCommand(
                    QStringLiteral("unreadable --size \"%1\" (WxH, even, e.g. 1280x720)")
                        .arg(parser.value(size)));
            settings.size = QSize(w, h);
        }
        status = runVideoExport(parser.value(race), settings, parser.value(exportVideo));
        return status;
    }
    if (parser.isSet(exportGpx)) {
        if (!parser.isSet(race) || parser.value(race).isEmpty())
            return failCommand(QStringLiteral("--export-gpx needs --race NAME"));
        if (parser.value(exportGpx).isEmpty())
            return failCommand(QStringLiteral("--export-gpx needs a FILE"));
        const int status = runGpxExport(parser.value(race),
                                        parser.isSet(boats) ? parser.value(boats) : QString(),
                                        parser.value(exportGpx));
        return status;
    }
    if (!parser.isSet(standingsOption))
        return failCommand(QStringLiteral("choose one of --standings, --results, --splits, "
                                          "--add-race, --import-course, --import-ratings, "
                                          "--export-gpx and --export-video"));
    if (!parser.isSet(race) || parser.value(race).isEmpty())
        return failCommand(QStringLiteral("--standings needs --race NAME"));

    return runStandings(parser.value(race), parser.isSet(at) ? parser.value(at) : QString(),
                        parser.value(output));
}

int failCommand(const QString& line)
{
    std::fprintf(stderr, "marivo: %s\n", line.toLocal8Bit().constData());
    return 2;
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
        known << race->name;
        if (race->name == raceName)
            return race;
    }
    failCommand(QStringLiteral("unknown race \"%1\" (known: %2)")
                    .arg(raceName, known.join(QStringLiteral(", "))));
    return nullptr;
}
