#include "app/commandline.h"

#include "app/notify.h"
#include "app/racecommands.h"
#include "race/course.h"
#include "race/regatta.h"
#include "race/standings.h"
#include "race/standingscsv.h"
#include "race/storedfleet.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdio>
#include <limits>

namespace {

const char* const kStoreFile = "db/marivo.db";

int fail(const QString& line)
{
    std::fprintf(stderr, "marivo: %s\n", line.toLocal8Bit().constData());
    return 2;
}

// Opened read-only on the default connection, so nothing is created or migrated.
bool openStore(QString* problem)
{
    if (!QFileInfo(QString::fromLatin1(kStoreFile)).isFile()) {
        *problem = QStringLiteral("no store %1 in %2")
                       .arg(QString::fromLatin1(kStoreFile), QDir::currentPath());
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QString::fromLatin1(kStoreFile));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    QSqlQuery probe(db);
    if (!db.open() || !probe.exec(QStringLiteral("SELECT count(*) FROM regatta"))) {
        *problem = QStringLiteral("the store %1 cannot be read").arg(QString::fromLatin1(kStoreFile));
        return false;
    }
    return true;
}

bool writeOutput(const QString& path, const QByteArray& data, QString* problem)
{
    if (path.isEmpty()) {
        const bool ok = std::fwrite(data.constData(), 1, size_t(data.size()), stdout)
            == size_t(data.size());
        std::fflush(stdout);
        if (!ok)
            *problem = QStringLiteral("cannot write to standard output");
        return ok;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        *problem = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

int runStandings(const QString& raceName, const QString& at, const QString& output)
{
    std::optional<int> time;
    if (!at.isNull()) {
        time = parseTimeArgument(at);
        if (!time)
            return fail(QStringLiteral("unreadable time \"%1\" for --at (ISO 8601 with Z or an "
                                       "offset, or Unix seconds)")
                            .arg(at));
    }
    QString problem;
    if (!openStore(&problem))
        return fail(problem);

    Regatta catalogue(nullptr, 0, 0);
    const RegattaEntry* entry = nullptr;
    QStringList known;
    for (const RegattaEntry* race : std::as_const(catalogue.races)) {
        known << race->name;
        if (race->name == raceName)
            entry = race;
    }
    if (!entry)
        return fail(QStringLiteral("unknown race \"%1\" (known: %2)")
                        .arg(raceName, known.join(QStringLiteral(", "))));

    Standings standings;
    standings.setCourse(Course(raceCourse(entry->id, entry->eventId, entry->taskId)), entry->von);
    if (standings.course().isEmpty())
        return fail(QStringLiteral("race \"%1\" has no course gates, so no standings").arg(raceName));

    const StoredFleet fleet = readStoredFleet(entry->eventId);
    if (!fleet.ok)
        return fail(QStringLiteral("the fleet of \"%1\" cannot be read from the store").arg(raceName));
    const int t = time ? *time : fleet.newestFix();
    const QByteArray csv = standingsCsv(standings.compute(fleet.boats, t), standings.course());
    if (!writeOutput(output, csv, &problem))
        return fail(problem);
    return 0;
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
    static const QStringList ours = { "--standings", "--race",  "--at",   "--output",
                                      "--help",      "-h",      "--add-race", "--import-course",
                                      "--event",     "--task",  "--from", "--to" };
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
    QCoreApplication app(argc, argv);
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
    parser.addOptions({ help, standingsOption, race, at, output });
    const QCommandLineOption addRace(QStringLiteral("add-race"),
                                     QStringLiteral("Adds a race to the catalogue."),
                                     QStringLiteral("NAME"));
    const QCommandLineOption event(QStringLiteral("event"),
                                   QStringLiteral("The race's event id, with --add-race."),
                                   QStringLiteral("N"));
    const QCommandLineOption task(QStringLiteral("task"),
                                  QStringLiteral("The race's task id, with --add-race."),
                                  QStringLiteral("N"));
    const QCommandLineOption from(QStringLiteral("from"),
                                  QStringLiteral("The race's start, as for --at."),
                                  QStringLiteral("TIME"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("The race's end, as for --at."),
                                QStringLiteral("TIME"));
    const QCommandLineOption importCourse(
        QStringLiteral("import-course"),
        QStringLiteral("Keeps the course in FILE (CSV or GPX) for the race given by --race."),
        QStringLiteral("FILE"));
    parser.addOptions({ addRace, event, task, from, to, importCourse });

    if (!parser.parse(app.arguments()))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        const QByteArray text = parser.helpText().toLocal8Bit();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument \"%1\"")
                        .arg(parser.positionalArguments().constFirst()));
    if (int(parser.isSet(standingsOption)) + int(parser.isSet(addRace))
            + int(parser.isSet(importCourse))
        > 1)
        return fail(QStringLiteral("choose one of --standings, --add-race and --import-course"));
    const auto valueOrNull = [&parser](const QCommandLineOption& option) {
        return parser.isSet(option) ? parser.value(option) : QString();
    };
    if (parser.isSet(addRace)) {
        if (parser.value(addRace).trimmed().isEmpty())
            return fail(QStringLiteral("--add-race needs a NAME"));
        const int status = runAddRace(parser.value(addRace), valueOrNull(event),
                                      valueOrNull(task), valueOrNull(from), valueOrNull(to));
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
        return status;
    }
    if (parser.isSet(event) || parser.isSet(task) || parser.isSet(from) || parser.isSet(to))
        return fail(QStringLiteral("--event, --task, --from and --to go with --add-race"));
    if (parser.isSet(importCourse)) {
        if (!parser.isSet(race) || parser.value(race).isEmpty())
            return fail(QStringLiteral("--import-course needs --race NAME"));
        const int status = runImportCourse(parser.value(importCourse), parser.value(race));
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
        return status;
    }
    if (!parser.isSet(standingsOption))
        return fail(QStringLiteral("--race, --at and --output go with --standings"));
    if (!parser.isSet(race) || parser.value(race).isEmpty())
        return fail(QStringLiteral("--standings needs --race NAME"));

    const int status = runStandings(parser.value(race),
                                    parser.isSet(at) ? parser.value(at) : QString(),
                                    parser.value(output));
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    return status;
}
