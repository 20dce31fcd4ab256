// marivo --add-race and --import-course as a race office runs them: no window, no display.
#include "support/racesupport.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

// Tests the two commands that change the store by running the real binary and then reading the
// tables back. In each test FreshStore supplies a folder of its own, runBinary starts the program
// there, and rowsAfter turns the stored rows into strings to compare with the expected ones. The
// test lets go of its own database connection before the first run, because it and the binary work
// on the same SQLite file. Data functions feed addRace and importCourse; there an empty error
// column means the run must succeed, and a filled one that it must fail with that text on a single
// line.
const QString kRacesSql
    = QStringLiteral("SELECT event_id, task_id, name, von, bis FROM regatta ORDER BY id");
// Not limited to one race, so the expected rows start with regatta_id: 1 is Siroccata 2010 and 2
// is Siroccata 2011.
const QString kCourseSql = QStringLiteral(
    "SELECT regatta_id, seq, name, lat1, lng1, lat2, lng2, radius_nm FROM coursegate ORDER BY seq");

// Reads the store after the binary closed it.
QStringList rowsAfter(const QString& sql)
{
    // The default connection has to go first, because addDatabase registers the new one under the
    // same default name. The new one stays open after the return, until the next drop.
    dropDefaultConnection();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    // The path is relative, so the current directory of the test process must be the store's
    // folder. Callers keep their FreshStore in scope while they use this.
    db.setDatabaseName(QStringLiteral("db/marivo.db"));
    db.open();
    return dumpRows(sql);
}

} // namespace

class TestRaceCommands : public QObject {
    Q_OBJECT
private slots:
    void addRace_data();
    void addRace();
    void sameRaceAgainTakesNewTimes();
    void importCourse_data();
    void importCourse();
    void importedCourseIsExported();
    void importFromEndlessDevice();
};

void TestRaceCommands::addRace_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error"); // part of the one line on standard error
    // Rows the run must append, in the column order of kRacesSql; an empty list means the table
    // must stay as it was.
    QTest::addColumn<QStringList>("added");

    // Both time notations must end up as Unix seconds: 10:00 at +02:00 is 08:00 UTC, stored as
    // 1780300800. The end is given in seconds already and is stored unchanged.
    QTest::newRow("added") << QStringList { "--add-race", "Rund um '26", "--event", "55",
                                            "--task", "300", "--from", "2026-06-01T10:00:00+02:00",
                                            "--to", "1780480800" }
                           << 0 << QString()
                           << QStringList { "55|300|Rund um '26|1780300800|1780480800" };
    // The name is new but the pair of event and task is taken, so a new name alone does not make a
    // new race.
    QTest::newRow("ids of Siroccata 2010")
        << QStringList { "--add-race", "Doppelt", "--event", "10", "--task", "88", "--from",
                         "1700000000", "--to", "1700100000" }
        << 2 << QStringLiteral("„Siroccata 2010“ hat schon Event-ID 10 und Task-ID 88")
        << QStringList();
    QTest::newRow("end before start")
        << QStringList { "--add-race", "Rückwärts", "--event", "56", "--task", "1", "--from",
                         "1700100000", "--to", "1700000000" }
        << 2 << QStringLiteral("--to must be after --from") << QStringList();
    // 2023-11-14T22:13:20Z is 1700000000, the same instant as the end. The times must therefore be
    // compared after parsing, and a race of zero length is refused.
    QTest::newRow("end equal to start, in two notations")
        << QStringList { "--add-race", "Null", "--event", "56", "--task", "1", "--from",
                         "2023-11-14T22:13:20Z", "--to", "1700000000" }
        << 2 << QStringLiteral("--to must be after --from") << QStringList();
    // Without an offset the text names no definite instant, so it is refused rather than read in
    // the zone of the machine.
    QTest::newRow("time without a zone")
        << QStringList { "--add-race", "Ohne Zone", "--event", "56", "--task", "1", "--from",
                         "2026-06-01T10:00:00", "--to", "1700000000" }
        << 2 << QStringLiteral("unreadable time \"2026-06-01T10:00:00\" for --from")
        << QStringList();
    QTest::newRow("no task") << QStringList { "--add-race", "Halb", "--event", "56", "--from",
                                              "1700000000", "--to", "1700100000" }
                             << 2 << QStringLiteral("--add-race needs --event N, --task N")
                             << QStringList();
    QTest::newRow("a word for the event")
        << QStringList { "--add-race", "Wort", "--event", "zehn", "--task", "1", "--from",
                         "1700000000", "--to", "1700100000" }
        << 2 << QStringLiteral("unreadable event id \"zehn\" for --event") << QStringList();
    // Two modes at once are refused with a message about the choice, although the ids and times
    // that --add-race needs are absent too.
    QTest::newRow("with --standings")
        << QStringList { "--add-race", "Zwei", "--standings", "--race", "Siroccata 2010" } << 2
        << QStringLiteral("choose one of") << QStringList();
}

void TestRaceCommands::addRace()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QFETCH(QStringList, added);
    FreshStore store;
    // Read through the connection that FreshStore left open, and therefore before that connection
    // is dropped for the run.
    const QStringList before = dumpRows(kRacesSql);
    dropDefaultConnection();

    const Run run = runBinary(store.dir.path(), arguments);

    QTEST(run.exitCode, "exitCode");
    QCOMPARE(run.out, QByteArray());
    if (error.isEmpty()) {
        QCOMPARE(run.err, QByteArray());
    } else {
        // One newline means one message: a usage text or a second warning after the error would
        // fail here.
        QCOMPARE(run.err.count('\n'), 1);
        // The output is decoded from the local 8-bit encoding first, since the expected texts
        // contain German quotation marks and umlauts.
        QVERIFY2(QString::fromLocal8Bit(run.err).contains(error), run.err.constData());
    }
    // The query sorts by id and a new race gets the highest one, so its row comes after the old
    // ones. For a refused command this checks that nothing was written.
    QCOMPARE(rowsAfter(kRacesSql), before + added);
}

// Giving a known race again, with its own name and ids, is an update and not an error. The store
// still holds two races afterwards: the second carries the new times and the first is untouched.
void TestRaceCommands::sameRaceAgainTakesNewTimes()
{
    FreshStore store;
    dropDefaultConnection();

    const Run run = runBinary(store.dir.path(), { "--add-race", "Siroccata 2011", "--event", "21",
                                                  "--task", "120", "--from", "1780300800",
                                                  "--to", "1780480800" });

    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(rowsAfter(kRacesSql), (QStringList { "10|88|Siroccata 2010|1270458000|1270764000",
                                                  "21|120|Siroccata 2011|1780300800|1780480800" }));
}

void TestRaceCommands::importCourse_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("race");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    // The whole coursegate table after the run, which is empty in a fresh store and must stay
    // empty when the file is refused.
    QTest::addColumn<QStringList>("course");

    // The header line is skipped and seq counts from 0. Five fields make a line between two points
    // with radius 0; three fields make a round mark, stored with its one point in both places and
    // a radius of 0.2 nautical miles.
    QTest::newRow("csv") << QByteArray("name,lat1,lng1,lat2,lng2\nStart,43.98,15.36,43.99,15.37\n"
                                       "Palagruza,42.39,16.25\n")
                         << "Siroccata 2011" << 0 << QString()
                         << QStringList { "2|0|Start|43.98|15.36|43.99|15.37|0",
                                          "2|1|Palagruza|42.39|16.25|42.39|16.25|0.2" };
    // Two points that differ only in the endings A and B become one line named Start. The point
    // without a name is the third in the file but the second gate, hence "Marke 2" with seq 1.
    QTest::newRow("gpx") << QByteArray("<?xml version=\"1.0\"?>\n<gpx version=\"1.1\">\n<rte>\n"
                                       "<rtept lat=\"43.98\" lon=\"15.36\"><name>Start A</name></rtept>\n"
                                       "<rtept lat=\"43.99\" lon=\"15.37\"><name>Start B</name></rtept>\n"
                                       "<rtept lat=\"42.39\" lon=\"16.25\"/>\n</rte>\n</gpx>\n")
                         << "Siroccata 2010" << 0 << QString()
                         << QStringList { "1|0|Start|43.98|15.36|43.99|15.37|0",
                                          "1|1|Marke 2|42.39|16.25|42.39|16.25|0.2" };
    // The three bytes in front of the XML declaration must not hide that this is GPX. The case
    // also covers a file with a waypoint and no route.
    QTest::newRow("gpx after a byte-order mark")
        << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<gpx version=\"1.1\">\n"
                      "<wpt lat=\"42.39\" lon=\"16.25\"><name>Palagruza</name></wpt>\n</gpx>\n")
        << "Siroccata 2010" << 0 << QString()
        << QStringList { "1|0|Palagruza|42.39|16.25|42.39|16.25|0.2" };
    QTest::newRow("nan") << QByteArray("Start,nan,15.36,43.99,15.37\n") << "Siroccata 2011" << 2
                         << QStringLiteral("Zeile 1: Breite „nan“ ist keine Zahl") << QStringList();
    // A lone 0xFC byte is ü in Latin-1 but not valid UTF-8. It is reported with its line instead
    // of being replaced in the name.
    QTest::newRow("not UTF-8") << QByteArray("Start,43.98,15.36,43.99,15.37\nM\xfcndung,43.5,15.9\n")
                               << "Siroccata 2011" << 2
                               << QStringLiteral("Zeile 2: keine UTF-8-Zeichen") << QStringList();
    QTest::newRow("a bad line") << QByteArray("Start,43.98,15.36,43.99,15.37\nMulo,43.5,x,43.6,16\n")
                                << "Siroccata 2011" << 2
                                << QStringLiteral("Zeile 2: Länge „x“ ist keine Zahl")
                                << QStringList();
    QTest::newRow("unknown race") << QByteArray("Start,43.98,15.36,43.99,15.37\n") << "Siroccata 2099"
                                  << 2 << QStringLiteral("unknown race \"Siroccata 2099\"")
                                  << QStringList();
}

void TestRaceCommands::importCourse()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, race);
    QFETCH(QString, error);
    FreshStore store;
    dropDefaultConnection();
    // CSV and GPX cases share this neutral name, so the format has to be recognised from the
    // content and not from the extension.
    QFile course(store.dir.filePath(QStringLiteral("kurs.txt")));
    QVERIFY(course.open(QIODevice::WriteOnly));
    course.write(file);
    // Closing flushes the buffered bytes to disk, which must happen before the binary opens the
    // file.
    course.close();

    const Run run = runBinary(store.dir.path(), { "--import-course", "kurs.txt", "--race", race });

    QTEST(run.exitCode, "exitCode");
    if (error.isEmpty()) {
        QCOMPARE(run.err, QByteArray());
    } else {
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY2(QString::fromLocal8Bit(run.err).contains(error), run.err.constData());
    }
    QTEST(rowsAfter(kCourseSql), "course");
}

// The race's course is the imported one everywhere, also in what is exported.
void TestRaceCommands::importedCourseIsExported()
{
    FreshStore store;
    dropDefaultConnection();
    QFile course(store.dir.filePath(QStringLiteral("kurs.txt")));
    QVERIFY(course.open(QIODevice::WriteOnly));
    course.write("Eigener Start,43.98,15.36,43.99,15.37\nEigenes Ziel,43.50,16.30,43.51,16.31\n");
    course.close();
    QCOMPARE(runBinary(store.dir.path(),
                       { "--import-course", "kurs.txt", "--race", "Siroccata 2010" })
                 .exitCode,
             0);

    const Run run = runBinary(store.dir.path(),
                              { "--export-gpx", "out.gpx", "--race", "Siroccata 2010" });
    QCOMPARE(run.exitCode, 0);
    QFile gpx(store.dir.filePath(QStringLiteral("out.gpx")));
    QVERIFY(gpx.open(QIODevice::ReadOnly));
    const QByteArray text = gpx.readAll();
    QVERIFY(text.contains("Eigener Start"));
    QVERIFY(text.contains("Eigenes Ziel"));
    // No gate in the imported file has this name, so finding it would mean that the export took
    // its course from somewhere else.
    QVERIFY(!text.contains("Biograd Start"));

    // and read back as the same course
    const QStringList before = rowsAfter(kCourseSql);
    const Run again = runBinary(store.dir.path(),
                                { "--import-course", "out.gpx", "--race", "Siroccata 2011" });
    QCOMPARE(again.err, QByteArray());
    QCOMPARE(again.exitCode, 0);
    // Selects the constant 1 in place of regatta_id 2, so that the rows can equal those of race 1
    // as strings. Names, coordinates, radius and order must all survive the way through GPX.
    QStringList after = rowsAfter(QStringLiteral(
        "SELECT 1, seq, name, lat1, lng1, lat2, lng2, radius_nm FROM coursegate "
        "WHERE regatta_id=2 ORDER BY seq"));
    QCOMPARE(after, before);
}

// A file with no end is refused before it is read whole.
void TestRaceCommands::importFromEndlessDevice()
{
    FreshStore store;
    dropDefaultConnection();

    // A device like this reports no useful size, so the limit can only take effect while reading.
    // Without it the run would never reach the end of its input.
    const Run run = runBinary(store.dir.path(),
                              { "--import-course", "/dev/zero", "--race", "Siroccata 2011" });

    QCOMPARE(run.exitCode, 2);
    QCOMPARE(QString::fromLocal8Bit(run.err),
             QStringLiteral("marivo: /dev/zero: Die Datei ist größer als 10 MB.\n"));
    QCOMPARE(rowsAfter(kCourseSql), QStringList());
}

int main(int argc, char** argv)
{
    return runWidgetTest<TestRaceCommands>(argc, argv, __FILE__);
}

#include "tst_racecommands.moc"
