/*
 * Turns the program's arguments into one run of a command-line mode. Two tables drive it: kModes
 * pairs each mode with the options it needs or allows and the function that runs it, and kOptions
 * describes those options. The parser, the help text, the placement check and the test for
 * command-line use are built from both. runCommandLine sets up message output and the application
 * object, parses, refuses bad combinations and then calls the chosen row's function with a Given
 * that reads the parser. A failed check ends the run with status 2 before the mode starts.
 */
#include "app/commandline.h"

#include "app/exportcommands.h"
#include "app/notify.h"
#include "app/racecommands.h"
#include "app/resultcommands.h"
#include "store/database.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <iterator>
#include <memory>

namespace {

// What the chosen mode was given.
class Given {
public:
    explicit Given(const QCommandLineParser& parser) : m_parser(parser) { }
    bool has(const char* option) const { return m_parser.isSet(QString::fromLatin1(option)); }
    QString value(const char* option) const { return m_parser.value(QString::fromLatin1(option)); }
    // A null string marks an option that was left out; the GPX export, for one, reads null boats
    // as every boat.
    QString valueOrNull(const char* option) const { return has(option) ? value(option) : QString(); }
    std::optional<QString> optional(const char* option) const
    {
        return has(option) ? std::optional<QString>(value(option)) : std::nullopt;
    }

private:
    // A reference, not a copy: the parser must outlive this object, as the local one in
    // runCommandLine does.
    const QCommandLineParser& m_parser;
};

// One option as both the parser and the help text need it. Names carry no dashes here; `dashed`
// adds them for display.
struct OptionSpec {
    const char* name;
    const char* valueName; // null: a switch
    const char* description;
};

// The options modes take; each mode's row below says which.
const OptionSpec kOptions[] = {
    { "race", "NAME", "The race, by its name in the catalogue." },
    { "at", "TIME",
      "The moment: ISO 8601 with Z or an offset, or Unix seconds; the newest fix of the race if "
      "left out." },
    { "output", "FILE", "Writes the CSV to FILE instead of standard output." },
    { "boats", "ID,ID...", "With --export-gpx: only these boats, by id." },
    { "from", "TIME",
      "With --export-video: where the video begins; the first fix if left out. With --add-race: "
      "the race's start, as for --at." },
    { "to", "TIME",
      "With --export-video: where it ends; the last fix if left out. With --add-race: the "
      "race's end." },
    { "speed", "SECONDS_PER_SECOND", "Seconds of race time per second of video (600)." },
    { "fps", "N", "Frames per second (25)." },
    { "size", "WxH", "Frame size in pixels (1280x720)." },
    { "event", "N", "The race's event id, with --add-race." },
    { "task", "N", "The race's task id, with --add-race." },
};

// One row per mode. `run` is a plain function pointer, so the lambdas in the table cannot capture
// anything: what they need reaches them as the value of the mode's own option and the Given.
struct ModeSpec {
    OptionSpec option;
    QStringList needs; // shown without brackets; --race is checked before the mode runs
    QStringList may;
    int (*run)(const QString& value, const Given& given);
};

// The modes, in the order the "goes with" lines name them.
const ModeSpec kModes[] = {
    { { "standings", nullptr,
        "Prints the standings of a race as CSV, from the local store only." },
      { "race" }, { "at", "output" },
      [](const QString&, const Given& given) {
          return runStandings(given.value("race"), given.valueOrNull("at"), given.value("output"));
      } },
    { { "add-race", "NAME", "Adds a race to the catalogue." },
      { "event", "task", "from", "to" }, {},
      [](const QString& name, const Given& given) {
          // The trimming is for the test alone; the name goes on as it was typed.
          if (name.trimmed().isEmpty())
              return failCommand(QStringLiteral("--add-race needs a NAME"));
          // Of the needed options runCommandLine checks race alone, so one of these four left out
          // reaches runAddRace as a null string.
          return runAddRace(name, given.valueOrNull("event"), given.valueOrNull("task"),
                            given.valueOrNull("from"), given.valueOrNull("to"));
      } },
    { { "import-course", "FILE",
        "Keeps the course in FILE (CSV or GPX) for the race given by --race." },
      { "race" }, {},
      [](const QString& file, const Given& given) {
          return runImportCourse(file, given.value("race"));
      } },
    { { "export-gpx", "FILE", "Writes the tracks of a race and its gates as GPX 1.1 to FILE." },
      { "race" }, { "boats" },
      [](const QString& file, const Given& given) {
          // writeOutput takes an empty path to mean standard output, so `--export-gpx=` with
          // nothing after it is refused before it gets that far.
          if (file.isEmpty())
              return failCommand(QStringLiteral("--export-gpx needs a FILE"));
          return runGpxExport(given.value("race"), given.valueOrNull("boats"), file);
      } },
    { { "export-video", "FILE", "Renders the replay of a race as an H.264 MP4 to FILE." },
      { "race" }, { "from", "to", "speed", "fps", "size" },
      [](const QString& file, const Given& given) {
          if (file.isEmpty())
              return failCommand(QStringLiteral("--export-video needs a FILE"));
          // Optionals keep "left out" apart from "given but empty": without --fps the export keeps
          // its default, while `--fps=` is reported as unreadable.
          const VideoOptions options { given.optional("from"), given.optional("to"),
                                       given.optional("speed"), given.optional("fps"),
                                       given.optional("size") };
          return runVideoExport(given.value("race"), options, file);
      } },
    { { "results", nullptr,
        "Prints the results on corrected time of a race as CSV, from the local store only; "
        "boats under way are projected." },
      { "race" }, { "at", "output" },
      [](const QString&, const Given& given) {
          return runResults(given.value("race"), given.valueOrNull("at"), given.value("output"));
      } },
    { { "splits", nullptr, "Prints the rounding times of a race at every gate as CSV." },
      { "race" }, { "output" },
      [](const QString&, const Given& given) {
          return runSplits(given.value("race"), given.value("output"));
      } },
    { { "import-ratings", "FILE",
        "Keeps the ratings in FILE (CSV: boat_id,sail_no,system,rating) for the race given by "
        "--race." },
      { "race" }, {},
      [](const QString& file, const Given& given) {
          if (file.isEmpty())
              return failCommand(QStringLiteral("--import-ratings needs a FILE"));
          return runImportRatings(file, given.value("race"));
      } },
};

// Written out by hand, not built from kModes, so a new mode has to be added here as well. It
// answers both a missing mode and more than one.
const char kChooseOne[] = "choose one of --standings, --results, --splits, --add-race, "
                          "--import-course, --import-ratings, --export-gpx and --export-video";

QString dashed(const QString& name)
{
    return QStringLiteral("--") + name;
}

// "--name VALUE", the way the help shows an option.
QString usage(const OptionSpec& option)
{
    const QString name = dashed(QString::fromLatin1(option.name));
    return option.valueName ? name + QLatin1Char(' ') + QLatin1String(option.valueName) : name;
}

// Each name in a mode's `needs` and `may` must have a row in kOptions: a miss runs into
// Q_UNREACHABLE, which is undefined behaviour, not an error message.
const OptionSpec& optionSpec(const QString& name)
{
    for (const OptionSpec& option : kOptions) {
        if (name == QLatin1String(option.name))
            return option;
    }
    Q_UNREACHABLE();
}

// Passing a value name is what makes the parser expect a value, from the next argument or after an
// equals sign; without one the option is a switch.
QCommandLineOption parserOption(const OptionSpec& option)
{
    return option.valueName
        ? QCommandLineOption(QString::fromLatin1(option.name), QString::fromLatin1(option.description),
                             QString::fromLatin1(option.valueName))
        : QCommandLineOption(QString::fromLatin1(option.name), QString::fromLatin1(option.description));
}

// The program in a sentence, then each mode with the options it needs and may take.
QString description()
{
    QString text = QStringLiteral("Marivo, a viewer for offshore sailing races. Without options "
                                  "it opens its window; each of these modes needs no window:\n");
    for (const ModeSpec& mode : kModes) {
        // The row of export-gpx, for example, comes out as "--export-gpx FILE --race NAME [--boats
        // ID,ID...]", indented by two blanks.
        text += QStringLiteral("  ") + usage(mode.option);
        for (const QString& name : mode.needs)
            text += QLatin1Char(' ') + usage(optionSpec(name));
        for (const QString& name : mode.may)
            text += QStringLiteral(" [") + usage(optionSpec(name)) + QLatin1Char(']');
        text += QLatin1Char('\n');
    }
    // Each row ended with a line break; the last one goes, so that the text ends with its last
    // mode.
    text.chop(1);
    return text;
}

// Null when no mode is among the names. With several, the last in table order would win, but
// runCommandLine refuses that case before it asks optionOutOfPlace.
const ModeSpec* chosenMode(const QStringList& given)
{
    const ModeSpec* chosen = nullptr;
    for (const ModeSpec& mode : kModes) {
        if (given.contains(QLatin1String(mode.option.name)))
            chosen = &mode;
    }
    return chosen;
}

// The mode's own option is not in either list, so callers have to test for it separately.
bool takes(const ModeSpec& mode, const QString& option)
{
    return mode.needs.contains(option) || mode.may.contains(option);
}

} // namespace

// Needed and allowed options merge into one list, needed ones first; a caller can no longer tell
// which were required.
QVector<CommandModeOptions> commandModes()
{
    QVector<CommandModeOptions> modes;
    for (const ModeSpec& mode : kModes)
        modes.append({ QString::fromLatin1(mode.option.name), mode.needs + mode.may });
    return modes;
}

QString optionOutOfPlace(const QStringList& given)
{
    const ModeSpec* chosen = chosenMode(given);
    for (const QString& option : given) {
        // Without a chosen mode nothing passes here, so the first option given is the one
        // reported.
        if (chosen && (option == QLatin1String(chosen->option.name) || takes(*chosen, option)))
            continue;
        QStringList owners;
        for (const ModeSpec& mode : kModes) {
            if (takes(mode, option))
                owners << dashed(QString::fromLatin1(mode.option.name));
        }
        // Three owners, as for `output`, read "--standings, --results or --splits"; a single owner
        // stands alone, and value(0) gives an empty string when no mode takes the option.
        const QString with = owners.size() > 1
            ? owners.mid(0, owners.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ")
                + owners.constLast()
            : owners.value(0);
        return chosen ? QStringLiteral("--%1 goes with %2, not with --%3")
                            .arg(option, with, QLatin1String(chosen->option.name))
                      : QStringLiteral("--%1 goes with %2").arg(option, with);
    }
    return QString();
}

// Reads argv by hand, as no application object exists yet. One known option anywhere is enough,
// even one that is no mode, such as --race, so that runCommandLine can report the mistake instead
// of a window opening. Unknown options by themselves do not count.
bool isCommandLine(int argc, char** argv)
{
    QStringList ours = { QStringLiteral("--help"), QStringLiteral("-h") };
    for (const ModeSpec& mode : kModes)
        ours << dashed(QString::fromLatin1(mode.option.name));
    for (const OptionSpec& option : kOptions)
        ours << dashed(QString::fromLatin1(option.name));
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        for (const QString& option : ours) {
            // Matching the whole word or the word with its equals sign accepts `--race=X` but not
            // `--racer`.
            if (arg == option || arg.startsWith(option + QLatin1Char('=')))
                return true;
        }
    }
    return false;
}

// The order of the steps matters. The message handler and the platform are set before the
// application object is built, the parser reads its arguments from that object, and the mode runs
// last, while the application and the store guard are still alive.
int runCommandLine(int argc, char** argv)
{
    // standard error carries our own lines only: progress and the one line of a failure
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Debug, info and warning messages are dropped, whether they come from Qt or from the
        // program.
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "marivo: %s\n", text.toLocal8Bit().constData());
    });
    // the video draws with the map's widgets, on no display
    bool video = false;
    // This decides which application object is built, and the parser below needs that object for
    // its arguments, so argv is scanned by hand.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        video = video || arg == "--export-video" || arg.startsWith("--export-video=");
    }
    // Has to be set before QApplication is built, because that is when Qt loads its platform
    // plugin.
    if (video)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets need a QApplication. The other modes get by with a QCoreApplication, which loads no
    // platform plugin and so needs no display.
    std::unique_ptr<QCoreApplication> application(video ? new QApplication(argc, argv)
                                                        : new QCoreApplication(argc, argv));
    // every mode below returns with its queries gone; the store closes on each way out
    const DefaultConnectionGuard closeStore;
    // nothing here may wait for a click
    notify::setHandler([](const Message& message) {
        // The answer is the default button, or OK where the message names none. As notify::show
        // asks the handler first, MARIVO_AUTO_ANSWER has no effect in these modes.
        std::fprintf(stderr, "marivo: %s\n", message.text.toLocal8Bit().constData());
        return message.defaultButton == QMessageBox::NoButton ? QMessageBox::Ok
                                                               : message.defaultButton;
    });

    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") },
                                  QStringLiteral("Shows these options."));
    parser.addOption(help);
    for (const ModeSpec& mode : kModes)
        parser.addOption(parserOption(mode.option));
    for (const OptionSpec& option : kOptions)
        parser.addOption(parserOption(option));

    // parse() hands errors back, while process() would print them and exit by itself, past the
    // store guard and the one-line form of a failure.
    if (!parser.parse(application->arguments()))
        return failCommand(parser.errorText());
    // Help comes before the checks on combinations, so it is shown even beside options that do not
    // fit together; an option the parser does not know still fails first.
    if (parser.isSet(help)) {
        QString problem;
        if (!writeOutput(QString(), parser.helpText().toLocal8Bit(), &problem))
            return failCommand(problem);
        return 0;
    }
    // A value given to a switch lands here too: in `--standings Foo` the parser takes Foo as a
    // positional argument.
    if (!parser.positionalArguments().isEmpty())
        return failCommand(QStringLiteral("unexpected argument \"%1\"")
                               .arg(parser.positionalArguments().constFirst()));
    const auto isSet = [&parser](const ModeSpec& mode) {
        return parser.isSet(QString::fromLatin1(mode.option.name));
    };
    // Must come before optionOutOfPlace, which expects at most one mode among the names.
    if (std::count_if(std::begin(kModes), std::end(kModes), isSet) > 1)
        return failCommand(QString::fromLatin1(kChooseOne));
    // Comes before the test for a missing mode, so that `--race X` alone is told which modes take
    // it. The choose-one line below is then left for a run with no option at all.
    const QString outOfPlace = optionOutOfPlace(parser.optionNames());
    if (!outOfPlace.isEmpty())
        return failCommand(outOfPlace);
    const ModeSpec* mode = std::find_if(std::begin(kModes), std::end(kModes), isSet);
    if (mode == std::end(kModes))
        return failCommand(QString::fromLatin1(kChooseOne));
    const Given given(parser);
    // The test for an empty value catches `--race=` as well as a missing --race.
    if (mode->needs.contains(QStringLiteral("race")) && given.value("race").isEmpty())
        return failCommand(QStringLiteral("--%1 needs --race NAME").arg(QLatin1String(mode->option.name)));
    // For a switch such as --standings the value is empty, and its lambda ignores it.
    return mode->run(parser.value(QString::fromLatin1(mode->option.name)), given);
}
