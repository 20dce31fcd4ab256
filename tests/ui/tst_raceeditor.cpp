// The race menu's own entries, driven through the editor's prompts instead of dialogs.
#include "support/racesupport.h"

#include "race/regatta.h"
#include "ui/karte.h"
#include "ui/mainwindow.h"
#include "ui/polling.h"
#include "ui/racedialog.h"
#include "ui/raceeditor.h"
#include "store/safefile.h"

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QDateTimeEdit>
#include <QtTest>
#include <cerrno>
#include <ctime>

// addColumn and QFETCH carry the answers of addRace through QVariant, so the list type must be
// known to the meta-type system. The macro has to stand at global scope, ahead of its first use.
Q_DECLARE_METATYPE(QList<RegattaEntry>)

namespace {

// Siroccata 2010 (event 10) with two boats and three fixes
const QStringList kFleetSql = {
    "insert into ship (id, regatta_id, name, klasse, startnr, farbe, lastget, show, follow) "
    "values (5, 10, 'Bora', 'Open', '1', '#ff0000', 0, 'true', 'false')",
    "insert into ship (id, regatta_id, name, klasse, startnr, farbe, lastget, show, follow) "
    "values (6, 10, 'Jugo', 'Open', '2', '#00ff00', 0, 'true', 'false')",
    "insert into track (ship_id, regatta_id, tstamp, lat, lng) values (5, 10, 1270460000, 43.9, 15.3)",
    "insert into track (ship_id, regatta_id, tstamp, lat, lng) values (5, 10, 1270461000, 43.8, 15.2)",
    "insert into track (ship_id, regatta_id, tstamp, lat, lng) values (6, 10, 1270460000, 43.9, 15.4)",
};

// A main window with the race of event 10 and task 88 open, its two boats already in the store.
// The prompts set by answerRaces hold a pointer to this object, so it must stay where it is while
// the window can still ask.
struct Fixture : RaceWindowFixture {
    Fixture()
    {
        // The rows go in before the window exists and before the race is opened, so the race finds
        // two boats and three fixes when it loads.
        runFixtureSql(kFleetSql);
        window = std::make_unique<MainWindow>();
        open(10, 88);
        // removeRace counts the boxes and reads the first one, and raceFromServer compares the
        // titles, so a box left over from the setup would shift both.
        recorder.messages.clear(); // the new store's box
    }

    // answers the race dialog in turn, then cancels it
    void answerRaces(const QList<RegattaEntry>& answers)
    {
        RaceEditorPrompts prompts;
        // The answers are copied into the lambda because it outlives this call. Once they are used
        // up it returns nullopt, which stands for a cancelled dialog; an empty list therefore
        // cancels at the first question. A cancel does not raise the counter.
        prompts.race = [this, answers](const QString&, const RegattaEntry&) {
            return asked < answers.size() ? std::optional<RegattaEntry>(answers.at(asked++))
                                          : std::nullopt;
        };
        // The path is read when the prompt is called, not when it is set, so a test may fill in
        // courseFile after answerRaces.
        prompts.openCourseFile = [this](const QString&) { return courseFile; };
        prompts.saveCourseFile = [this](const QString&) { return courseFile; };
        // Ignores the suggested distance and gives 0.7, a value that then shows up in gateNames as
        // "r0.7".
        prompts.markRadius = [this](double) {
            ++distanceAsked;
            return std::optional<double>(0.7);
        };
        window->raceEditor()->setPrompts(prompts);
    }

    // Texts of the warning boxes in the order they came up. Questions and plain notices are left
    // out, so a test can compare the whole list.
    QStringList warnings() const
    {
        QStringList texts;
        for (const Message& box : recorder.messages) {
            if (box.icon == QMessageBox::Warning)
                texts << box.text;
        }
        return texts;
    }

    // Puts the name and the mark distance of a gate into one string, so a single list comparison
    // covers both. A mark "Tonne" with 0.3 nm becomes "Tonne r0.3"; a gate whose distance is 0
    // gives its bare name.
    QStringList gateNames() const
    {
        QStringList names;
        for (const GateSpec& gate : std::as_const(race->course()))
            names << (gate.markRadiusNm > 0.0
                          ? QStringLiteral("%1 r%2").arg(gate.name).arg(gate.markRadiusNm)
                          : gate.name);
        return names;
    }

    // Index of the next answer and, after the run, the number of answers handed out.
    int asked = 0;
    // How often the mark distance was asked for: once for a csv whose mark lacks it, not at all
    // when the file is refused or gives the distance itself.
    int distanceAsked = 0;
    QString courseFile;
};

// Fills the fields a user would type; von and bis are Unix seconds. The catalogue id and
// showCompleteTracks keep their defaults, so a test that needs them sets them afterwards.
RegattaEntry entry(const char* name, int event, int task, int von, int bis)
{
    RegattaEntry e;
    e.name = QString::fromUtf8(name);
    e.eventId = event;
    e.taskId = task;
    e.von = von;
    e.bis = bis;
    return e;
}

} // namespace

// Qt Test runs the slots in the order they are declared. raceFromServer stands last because it
// points MARIVO_TRACKING_URL at a live server for the rest of the process; a test declared after
// it would run with that address.
class TestRaceEditor : public QObject {
    Q_OBJECT
private slots:
    void exportCourseKeepsOldFile();
    void addRace_data();
    void addRace();
    void dialogKeepsTheEntry();
    void editActiveRace();
    void removeRace();
    void importCourse_data();
    void importCourse();
    void cleanupTestCase();
    void raceFromServer_data();
    void raceFromServer();

private:
    // our reference server with the 2011 race under way
    QProcess m_trackd;
};

// A row lists what the user enters in turn, the warnings this must raise and whether event 55,
// task 300 is in the catalogue at the end.
void TestRaceEditor::addRace_data()
{
    QTest::addColumn<QList<RegattaEntry>>("answers");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<bool>("added");

    // The one valid answer: ids and name are free, and the end lies 180000 s, or 50 hours, after
    // the start.
    const RegattaEntry good = entry("Neu", 55, 300, 1780300800, 1780480800);
    // The first answer takes the ids of the open race. It must raise the warning and bring the
    // dialog back, where the second answer passes.
    QTest::newRow("taken ids, then new ones")
        << QList<RegattaEntry> { entry("Neu", 10, 88, 1780300800, 1780480800), good }
        << QStringList { "Die Regatta „Siroccata 2010“ hat schon Event-ID 10 und Task-ID 88." }
        << true;
    // The two times are swapped. With no second answer the repeated dialog is cancelled, so
    // nothing may be added.
    QTest::newRow("end before start, then cancelled")
        << QList<RegattaEntry> { entry("Neu", 55, 300, 1780480800, 1780300800) }
        << QStringList { "Das Ende muss nach dem Start liegen." } << false;
    // The name is two spaces, so a name of blanks has to count as none.
    QTest::newRow("no name, then cancelled")
        << QList<RegattaEntry> { entry("  ", 55, 300, 1780300800, 1780480800) }
        << QStringList { "Die Regatta braucht einen Namen." } << false;
    // The ids are free here and the name alone clashes, which shows that names are checked apart
    // from the ids.
    QTest::newRow("a name taken, then cancelled")
        << QList<RegattaEntry> { entry("Siroccata 2011", 55, 300, 1780300800, 1780480800) }
        << QStringList { "Es gibt schon eine Regatta „Siroccata 2011“." } << false;
    QTest::newRow("at once") << QList<RegattaEntry> { good } << QStringList() << true;
}

void TestRaceEditor::addRace()
{
    QFETCH(QList<RegattaEntry>, answers);
    QFETCH(bool, added);
    Fixture f;
    f.answerRaces(answers);

    f.window->raceEditor()->addRace();

    // QTEST compares with the column of that name in the current row, so the warnings need no
    // QFETCH.
    QTEST(f.warnings(), "warnings");
    // Looks for the ids of the valid answer, so a refused answer that had been stored anyway would
    // be found in the rows that expect false.
    QCOMPARE(f.race->catalogue().findEntry(55, 300) != nullptr, added);
    QCOMPARE(findAction(f.window->raceMenu(), QStringLiteral("Neu")) != nullptr, added);
    // the menu keeps its own entries and the races, and the active race stays
    QVERIFY(findAction(f.window->raceMenu(), QStringLiteral("Regatta hinzufügen...")));
    QVERIFY(findAction(f.window->raceMenu(), QStringLiteral("Siroccata 2011")));
    // Adding a race must not switch to it: the window still shows the one the fixture opened.
    QCOMPARE(f.race->name(), QStringLiteral("Siroccata 2010"));
}

// local date and time in the dialog, Unix seconds in the catalogue
void TestRaceEditor::dialogKeepsTheEntry()
{
    // The dialog is built from this entry and read back untouched, so a change here would be the
    // dialog's own doing, such as a shift by the zone offset when the times turn into local time
    // and back.
    RegattaEntry race = entry("Rund um", 55, 300, 1780300800, 1780480800);
    race.id = 4;
    race.showCompleteTracks = true;
    RaceDialog dialog(QStringLiteral("Regatta bearbeiten"), race);

    const RegattaEntry read = dialog.entry();
    QCOMPARE(read.id, 4);
    QCOMPARE(read.name, race.name);
    QCOMPARE(read.eventId, 55);
    QCOMPARE(read.taskId, 300);
    QCOMPARE(read.von, race.von);
    QCOMPARE(read.bis, race.bis);
    QVERIFY(read.showCompleteTracks);
    // June: the offset in force then, whatever the date today
    QCOMPARE(dialog.zoneText(), QStringLiteral("Ortszeit, CEST (UTC+02:00)"));
    // It is not enough that zoneText returns the right words; one of the labels must show them as
    // well.
    bool zoneShown = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        zoneShown = zoneShown || label->text() == dialog.zoneText();
    QVERIFY(zoneShown);

    // a race across the clock change, then one in winter
    auto* start = dialog.findChildren<QDateTimeEdit*>().value(0);
    // value(0) gives null when the dialog has no such field. The first date field found is the
    // start, the second the end.
    QVERIFY(start);
    // The zone set in main leaves summer time at 1288486800. The start at 1288400000 is therefore
    // still CEST while the end at 1288600000 is CET, and the text has to name both.
    start->setDateTime(QDateTime::fromSecsSinceEpoch(1288400000));
    auto* end = dialog.findChildren<QDateTimeEdit*>().value(1);
    end->setDateTime(QDateTime::fromSecsSinceEpoch(1288600000));
    QCOMPARE(dialog.zoneText(),
             QStringLiteral("Ortszeit, Start CEST (UTC+02:00), Ende CET (UTC+01:00)"));
    // This start lies 13200 s after the change, so both ends share CET and the text goes back to a
    // single zone.
    start->setDateTime(QDateTime::fromSecsSinceEpoch(1288500000));
    QCOMPARE(dialog.zoneText(), QStringLiteral("Ortszeit, CET (UTC+01:00)"));
}

// Renames the open race and shortens it. Its own ids 10 and 88 come back unchanged and must not be
// refused as taken; the name of the other race must be.
void TestRaceEditor::editActiveRace()
{
    Fixture f;
    f.answerRaces({ entry("Siroccata 2011", 10, 88, 1270458000, 1270764000),
                    entry("Siroccata 2010 (Lauf 1)", 10, 88, 1270458000, 1270700000) });

    f.window->raceEditor()->editRace();

    QCOMPARE(f.warnings(), QStringList { "Es gibt schon eine Regatta „Siroccata 2011“." });
    QCOMPARE(f.race->name(), QStringLiteral("Siroccata 2010 (Lauf 1)"));
    QCOMPARE(f.race->bis(), 1270700000);
    // The boats belong to the race by its event id, so a new name and a new end must leave them
    // loaded.
    QCOMPARE(f.race->ships().size(), 2);
    QVERIFY(findAction(f.window->raceMenu(), QStringLiteral("Siroccata 2010 (Lauf 1)")));
    // The new name begins with the old one, so this lookup has to compare whole names. A menu that
    // had gained an entry instead of changing it would fail here.
    QVERIFY(!findAction(f.window->raceMenu(), QStringLiteral("Siroccata 2010")));
    QVERIFY(f.window->windowTitle().contains(QStringLiteral("Siroccata 2010 (Lauf 1)")));
}

void TestRaceEditor::removeRace()
{
    Fixture f;
    QCOMPARE(f.race->ships().size(), 2);
    // Answers for the two calls below: the first question is declined, the second accepted.
    f.recorder.answers = { QMessageBox::No, QMessageBox::Yes };

    f.window->raceEditor()->removeRace();
    // After a No the catalogue entry must still be there.
    QVERIFY(f.race->catalogue().findEntry(10, 88));
    f.window->raceEditor()->removeRace();

    QCOMPARE(f.recorder.messages.size(), 2);
    const Message& question = f.recorder.messages.first();
    // The question names what would be lost. The 2 boats and 3 positions are the rows of
    // kFleetSql.
    QCOMPARE(question.text, QStringLiteral("Die Regatta „Siroccata 2010“ entfernen?"));
    QCOMPARE(question.informativeText,
             QStringLiteral("Mit ihr werden 2 Boote und 3 Positionen und ihr Kurs gelöscht."));
    QVERIFY(!f.race->catalogue().findEntry(10, 88));
    QVERIFY(!findAction(f.window->raceMenu(), QStringLiteral("Siroccata 2010")));
    QVERIFY(findAction(f.window->raceMenu(), QStringLiteral("Siroccata 2011")));
    QVERIFY(f.race->ships().isEmpty());
    QVERIFY(f.race->course().isEmpty());
    QVERIFY(f.window->karte()->gates().isEmpty());
    // The fixture put boats and fixes in for event 10 alone, so empty tables show that the rows
    // went too and not just what was held in memory.
    QCOMPARE(dumpRows(QStringLiteral("SELECT count(*) FROM ship")), QStringList { "0" });
    QCOMPARE(dumpRows(QStringLiteral("SELECT count(*) FROM track")), QStringList { "0" });
}

// importCourse writes both formats under the same name, "kurs", without an ending, so csv and gpx
// have to be told apart by their content.
void TestRaceEditor::importCourse_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QStringList>("gates"); // empty: the built-in course stays
    QTest::addColumn<bool>("distanceAsked");

    // Start has two points and is a line gate. Tonne has one point and no distance, so the user is
    // asked and the 0.7 of the prompt is taken.
    QTest::newRow("csv") << QByteArray("Start,43.98,15.36,43.99,15.37\nTonne,43.5,15.9\n")
                         << QStringList() << QStringList { "Start", "Tonne r0.7" } << true;
    // The fields for a second point stay empty and the sixth holds the distance, so there is
    // nothing to ask.
    QTest::newRow("csv whose marks give their distance")
        << QByteArray("Start,43.98,15.36,43.99,15.37\nTonne,43.5,15.9,,,0.3\n") << QStringList()
        << QStringList { "Start", "Tonne r0.3" } << false;
    // Two waypoints whose names differ in the final A and B make up one gate, named without the
    // letter.
    QTest::newRow("gpx") << QByteArray("<gpx version=\"1.1\">\n"
                                       "<wpt lat=\"43.98\" lon=\"15.36\"><name>Start A</name></wpt>\n"
                                       "<wpt lat=\"43.99\" lon=\"15.37\"><name>Start B</name></wpt>\n"
                                       "</gpx>\n")
                         << QStringList() << QStringList { "Start" } << false;
    QTest::newRow("csv with a bad line")
        << QByteArray("Start,43.98,15.36,43.99,15.37\nTonne,43.5\n")
        << QStringList { "kurs\nZeile 2: 2 Felder, erwartet sind Name, Breite, Länge und für ein "
                         "Tor Breite und Länge des zweiten Endes\n\nDer Kurs bleibt, wie er war." }
        << QStringList() << false;
    QTest::newRow("gpx with a bad line")
        << QByteArray("<gpx version=\"1.1\">\n<rte>\n<rtept lat=\"43.98\" lon=\"15.36\"/>\n"
                      "<rtept lat=\"91\" lon=\"15.37\"/>\n</rte>\n</gpx>\n")
        << QStringList { "kurs\nZeile 4: Breite 91 liegt außerhalb von ±90\n\nDer Kurs bleibt, "
                         "wie er war." }
        << QStringList() << false;
}

void TestRaceEditor::importCourse()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, gates);
    Fixture f;
    // No race is entered in this test; the call is made for the file and distance prompts.
    f.answerRaces({});
    // Read before the import, as the yardstick for a refused file and for the other race at the
    // end.
    const QStringList builtIn = f.gateNames();
    f.courseFile = f.dir.filePath(QStringLiteral("kurs"));
    QFile course(f.courseFile);
    QVERIFY(course.open(QIODevice::WriteOnly));
    course.write(file);
    // Closing writes out the buffered bytes, so the import reads the complete file.
    course.close();

    f.window->raceEditor()->importCourse();

    QTEST(f.warnings(), "warnings");
    QTEST(f.distanceAsked == 1, "distanceAsked");
    const QStringList expected = gates.isEmpty() ? builtIn : gates;
    QCOMPARE(f.gateNames(), expected);
    // The gate menu is rebuilt with the course, one action for each gate.
    QCOMPARE(f.window->gateMenu()->actions().size(), expected.size());
    // kept for this race only, across a restart of the model
    f.open(10, 88);
    QCOMPARE(f.gateNames(), expected);
    // Another race must still have the built-in course, so an imported course may not be stored
    // for the races in common.
    f.open(21, 120);
    QCOMPARE(f.gateNames(), builtIn);
}

// A course export that fails at the disk leaves the file that was there and says why.
void TestRaceEditor::exportCourseKeepsOldFile()
{
    Fixture f;
    f.answerRaces({});
    f.courseFile = f.dir.filePath(QStringLiteral("kurs.csv"));
    QFile course(f.courseFile);
    QVERIFY(course.open(QIODevice::WriteOnly));
    course.write("name,lat1,lng1\nAlt,43,15\n");
    course.close();
    // The hook is asked at the steps of a save and returns an errno, with 0 letting the step go
    // on. Here the write fails as on a full disk.
    SafeFile::setFailureHook([](SafeFile::Step step) {
        return step == SafeFile::Step::Write ? ENOSPC : 0;
    });
    f.window->raceEditor()->exportCourse();
    // Cleared before the first check, since a failing check leaves the function at once and the
    // hook would stay set for the tests that follow.
    SafeFile::setFailureHook({});
    QCOMPARE(f.warnings().size(), 1);
    QVERIFY(f.warnings().constFirst().contains(f.courseFile));
    QVERIFY(course.open(QIODevice::ReadOnly));
    QCOMPARE(course.readAll(), QByteArray("name,lat1,lng1\nAlt,43,15\n"));
    course.close();

    // The same export without the hook: no new warning, and the old content gives way to the new
    // header and the first gate of the built-in course.
    f.window->raceEditor()->exportCourse();
    QCOMPARE(f.warnings().size(), 1);
    QVERIFY(course.open(QIODevice::ReadOnly));
    QVERIFY(course.readAll().startsWith("name,lat1,lng1,lat2,lng2\nBiograd Start,"));
}

// Runs once after the last test. Waiting after the kill keeps the QProcess from being destroyed
// while its program still runs.
void TestRaceEditor::cleanupTestCase()
{
    if (m_trackd.state() != QProcess::NotRunning) {
        m_trackd.kill();
        m_trackd.waitForFinished();
    }
}

void TestRaceEditor::raceFromServer_data()
{
    QTest::addColumn<int>("eventId");
    QTest::addColumn<int>("taskId");
    QTest::addColumn<bool>("known");

    QTest::newRow("running on the server, in the catalogue with old times") << 21 << 120 << true;
    QTest::newRow("unknown to the server: the dialog") << 55 << 300 << false;
}

void TestRaceEditor::raceFromServer()
{
    QFETCH(int, eventId);
    QFETCH(int, taskId);
    QFETCH(bool, known);
    // The server starts with the first row and serves the following one too; it is stopped in
    // cleanupTestCase.
    if (m_trackd.state() == QProcess::NotRunning) {
        // Error output joins the normal output, so a failed start is explained by the text that
        // QVERIFY2 prints below.
        m_trackd.setProcessChannelMode(QProcess::MergedChannels);
        m_trackd.start(qEnvironmentVariable("MARIVO_BUILD_DIR")
                           + QStringLiteral("/tools/trackd/marivo-trackd"),
                       { "--port", "0", "--live" });
        // The port is not known beforehand, so the output is collected until the address appears
        // in it. If the program ends or is silent for 30 s, the loop stops and the empty match
        // fails the test.
        QByteArray printed;
        static const QRegularExpression address(QStringLiteral("http://127\\.0\\.0\\.1:[0-9]+"));
        while (!address.match(QString::fromLatin1(printed)).hasMatch()
               && m_trackd.waitForReadyRead(30000))
            printed += m_trackd.readAll();
        const QString base = address.match(QString::fromLatin1(printed)).captured();
        QVERIFY2(!base.isEmpty(), printed.constData());
        // Set before the Fixture below builds its window.
        qputenv("MARIVO_TRACKING_URL", base.toLatin1());
    }
    Fixture f;
    RaceEditorPrompts prompts;
    const QList<RegattaEntry> dialogAnswers { entry("Eigene", 55, 300, 1780300800, 1780480800) };
    // Cancels unless the dialog opens with 55 and 300 filled in. A dialog without them leaves the
    // counter at 0 and fails the check for 1 further down.
    prompts.race = [&f, dialogAnswers](const QString&, const RegattaEntry& initial) {
        // the dialog comes with the ids already entered
        if (f.asked >= dialogAnswers.size() || initial.eventId != 55 || initial.taskId != 300)
            return std::optional<RegattaEntry>();
        return std::optional<RegattaEntry>(dialogAnswers.at(f.asked++));
    };
    prompts.raceIds = [eventId, taskId] { return std::optional(qMakePair(eventId, taskId)); };
    f.window->raceEditor()->setPrompts(prompts);

    f.window->raceEditor()->takeRaceFromServer();

    if (known) {
        // the server's times: started six hours ago, running now
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QCOMPARE(f.race->name(), QStringLiteral("Siroccata 2011"));
        // The entry that was already in the catalogue is updated and becomes the active race; a
        // second entry would have another id.
        QCOMPARE(f.race->id(), 2);
        // Started six hours ago, with an hour of slack: the start must lie less than 25200 s back.
        QVERIFY(f.race->von() < now && f.race->von() > now - 7 * 3600);
        QVERIFY(f.race->bis() > now);
        QVERIFY(!f.race->ships().isEmpty());
        QVERIFY(f.window->polling()->button()->isEnabled());
        QCOMPARE(f.recorder.messages.size(), 0);
    } else {
        // One box tells that the server does not know the race, then the dialog takes over. The
        // race is added, but the open one stays active.
        QCOMPARE(f.recorder.titles(), QStringList { "Regatta vom Server übernehmen" });
        QCOMPARE(f.asked, 1);
        QVERIFY(f.race->catalogue().findEntry(55, 300));
        QCOMPARE(f.race->name(), QStringLiteral("Siroccata 2010"));
    }
}

int main(int argc, char** argv)
{
    // a zone with summer time, whatever the machine's
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read TZ again. Both calls come before any time is converted, and the
    // zone names expected in dialogKeepsTheEntry depend on them.
    tzset();
    useClosedServers();
    return runWidgetTest<TestRaceEditor>(argc, argv, __FILE__);
}

#include "tst_raceeditor.moc"
