// The command line run as race offices run it: the real binary in a working directory,
// with no display. The expected standings were worked out apart from this code.
#include "support/racesupport.h"
#include "support/testsupport.h"

#include "app/commandline.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QXmlStreamReader>
#include <QSqlQuery>
#include <QtTest>
#include <algorithm>
#include <sys/stat.h>

namespace {

// Adds one boat to regatta 10, the race the tests ask for as "Siroccata 2010". It runs on Qt's
// default database connection, so the store must be open before the call. The texts are read as
// UTF-8, which the č and ć in the names need. A false return means the row was refused, and
// initTestCase stops on it.
bool insertShip(int id, const char* klasse, const char* startnr, const char* name,
                const char* skipper)
{
    QSqlQuery query;
    // Values are bound rather than pasted into the SQL, because the fixture has a name with a
    // comma and a skipper with double quotes. The colour is the same red for every boat, and
    // exportGpx counts on that when it looks for "Red".
    query.prepare(QStringLiteral(
        "INSERT INTO ship (id, regatta_id, name, skipper, team, klasse, startnr, farbe, lastget, "
        "show, follow) VALUES (:id, 10, :name, :skipper, 'T', :klasse, :startnr, '#ff0000', 0, "
        "'true', 'false')"));
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":name"), QString::fromUtf8(name));
    query.bindValue(QStringLiteral(":skipper"), QString::fromUtf8(skipper));
    query.bindValue(QStringLiteral(":klasse"), QString::fromUtf8(klasse));
    query.bindValue(QStringLiteral(":startnr"), QString::fromUtf8(startnr));
    return query.exec();
}

// One position report: time is in Unix seconds, and the coordinates stay text so that their digits
// reach the INSERT statement exactly as written here, with no rounding through a double.
struct Fix {
    int ship;
    int time;
    const char* lat;
    const char* lng;
};

// Boat 5 straddles every gate at its centre, 600 s across each; 6 and 7 have crossed the
// start and head for Dugi Otok (6 has a fix after 17:22); 8 waits behind the start; 9 has
// no fixes; 38 is left out as in the fleet list.
const Fix kFixes[] = {
    { 5, 1270539000, "43.960000000", "15.300000000" },
    { 5, 1270540800, "43.983136716", "15.359150346" },
    { 5, 1270541400, "43.974162872", "15.366350591" },
    { 5, 1270542600, "44.188733000", "14.852383000" },
    { 5, 1270543200, "44.188733000", "14.837983000" },
    { 5, 1270544400, "43.326923690", "15.649378958" },
    { 5, 1270545000, "43.319515998", "15.659561165" },
    { 5, 1270546200, "43.001303329", "16.039963366" },
    { 5, 1270546800, "42.992217064", "16.047245054" },
    { 5, 1270548000, "42.391933000", "16.248116000" },
    { 5, 1270548600, "42.391933000", "16.262516000" },
    { 5, 1270549800, "42.680890216", "17.748141132" },
    { 5, 1270550400, "42.691475333", "17.748158868" },
    { 5, 1270551600, "42.900106621", "16.503091436" },
    { 5, 1270552200, "42.907565172", "16.492909120" },
    { 5, 1270553400, "43.114734799", "16.349969677" },
    { 5, 1270554000, "43.123369954", "16.341759298" },
    { 5, 1270555200, "43.523486074", "15.941222670" },
    { 5, 1270555800, "43.530868756", "15.931040333" },
    { 5, 1270557000, "43.789557621", "15.486469566" },
    { 5, 1270557600, "43.798557052", "15.479263889" },
    { 5, 1270558800, "43.931434627", "15.438944691" },
    { 5, 1270559400, "43.940414908", "15.431744405" },
    { 5, 1270563000, "43.940000000", "15.440000000" },
    { 6, 1270569600, "43.983136716", "15.359150346" },
    { 6, 1270570200, "43.974162872", "15.366350591" },
    { 6, 1270571400, "43.984891378", "15.340292211" },
    { 6, 1270572600, "43.995619885", "15.314233832" },
    { 6, 1270573800, "44.006348391", "15.288175452" },
    { 6, 1270574400, "44.008494092", "15.282963776" },
    { 6, 1270578000, "44.081447936", "15.105766795" },
    { 7, 1270569600, "43.983136716", "15.359150346" },
    { 7, 1270570200, "43.974162872", "15.366350591" },
    { 7, 1270571400, "43.982745677", "15.345503887" },
    { 7, 1270572600, "43.991328482", "15.324657184" },
    { 7, 1270573800, "43.999911287", "15.303810480" },
    { 8, 1270573200, "43.970000000", "15.380000000" },
    { 8, 1270574000, "43.972000000", "15.385000000" },
    { 38, 1270573200, "43.960000000", "15.300000000" },
    { 38, 1270590000, "44.000000000", "15.000000000" },
};

// The full CSV at 17:22 UTC, compared byte for byte, CRLF line ends included. Boat 5's finish is
// the midpoint of its last gate pair: 1270558800 and 1270559400 give 1270559100, which is
// 13:05:00. Boat 7 trails the leading boat still racing by 352.98 - 351.94 = 1.04 nm. A field with
// a comma or a quote is quoted and its inner quotes are doubled. A hex escape swallows any hex
// digits after it, so each one here must be followed by a comma or a quote.
const QByteArray kStandingsAt1722 = QByteArray(
    "rank,class_rank,class,sail_no,boat_id,name,skipper,status,gates_passed,next_gate,dtf_nm,"
    "dtl_nm,sog_kn,cog_deg,vmc_kn,finished_at\r\n"
    "1,1,Open,1,5,Bora,Ana Horvat,finished,11,,0.00,0.00,0.36,94.0,,2010-04-06T13:05:00Z\r\n"
    "2,1,ORC,1,6,Jugo,Marko Kova\xc4\x8d,racing,1,Dugi Otok North,351.94,0.00,1.56,299.8,3.11,\r\n"
    "3,2,ORC,2,7,\"Maestral, Mare\",\"Ivo \"\"Brzi\"\" Ivi\xc4\x87\",racing,1,Dugi Otok North,"
    "352.98,1.04,3.11,299.8,3.11,\r\n"
    "4,2,Open,2,8,Tramontana,Luka Babi\xc4\x87,not_started,0,Biograd Start,356.77,,1.11,60.9,,\r\n"
    "5,3,Open,3,9,Lebic,Nina Peri\xc4\x87,no_fixes,0,,,,,,,\r\n");

// SHA-256 of the whole file, for comparing a file before and after a run. A file that cannot be
// opened gives an empty array, which differs from every real digest of 32 bytes.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// All tests share one store folder, made in initTestCase and dropped in cleanupTestCase, so a file
// written by one test is still there for the next. Qt Test pairs each slot with the slot of the
// same name plus _data, which must declare the columns the test fetches. Since Q_OBJECT stands in
// a .cpp file, the generated moc file has to be included at the end.
class TestCommandLine : public QObject {
    Q_OBJECT
private:
    // A plain helper and no slot, so Qt Test does not call it by itself; the two mode tests reach
    // it through their own _data slots.
    static void modes_data();

private slots:
    void initTestCase();
    void cleanupTestCase() { m_store.reset(); }
    void parseTime_data();
    void parseTime();
    void standings_data();
    void standings();
    void newestFixByDefault();
    void writesOutputFile();
    void exportGpx_data();
    void exportGpx();
    void exportVideo_data();
    void exportVideo();
    void optionsAndNames_data();
    // Runs the body of standings() on other rows, so optionsAndNames_data must keep the same four
    // columns with the same types: arguments, exitCode, out and error.
    void optionsAndNames() { standings(); }
    void fullStandardOutput_data();
    void fullStandardOutput();
    void writesThroughAPipe();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void missingStore_data();
    void missingStore();
    void help();
    void helpShowsEveryMode_data() { modes_data(); }
    void helpShowsEveryMode();
    void optionsFollowTheModes_data() { modes_data(); }
    void optionsFollowTheModes();

private:
    // Created in initTestCase rather than in the constructor, so that a failure to set it up is
    // reported as a test failure, after which Qt Test runs none of the test functions.
    std::unique_ptr<FreshStore> m_store;
};

void TestCommandLine::initTestCase()
{
    // With MARIVO_BUILD_DIR unset the path becomes "/marivo", and the check below stops the run at
    // once with that path in the message, instead of letting every later test fail for an unclear
    // reason.
    const QString binary = qEnvironmentVariable("MARIVO_BUILD_DIR") + QStringLiteral("/marivo");
    QVERIFY2(QFileInfo(binary).isExecutable(), qPrintable(binary));
    // boat 5 hops from gate to gate at up to 220 kn, far beyond the glitch limit
    qputenv("MARIVO_MAX_SPEED_KN", "1000");
    m_store = std::make_unique<FreshStore>();
    QVERIFY(m_store->created);
    // The boats go in as 6, 7, 5, 8, 9, which is also the fleet order exportGpx_data expects
    // (Jugo, Maestral, Bora, Tramontana, Lebic). It differs from the order of the ids, so an
    // export sorted by id would be noticed.
    QVERIFY(insertShip(6, "ORC", "1", "Jugo", "Marko Kovač"));
    QVERIFY(insertShip(7, "ORC", "2", "Maestral, Mare", "Ivo \"Brzi\" Ivić"));
    QVERIFY(insertShip(5, "Open", "1", "Bora", "Ana Horvat"));
    QVERIFY(insertShip(8, "Open", "2", "Tramontana", "Luka Babić"));
    QVERIFY(insertShip(9, "Open", "3", "Lebic", "Nina Perić"));
    QVERIFY(insertShip(38, "ORC", "9", "Probe", "Test"));
    QStringList rows;
    for (const Fix& fix : kFixes) {
        // Each arg() call fills the lowest marker still left: the ship takes %1, the time %2, and
        // the last call fills %3 and %4 together. The coordinates land in the SQL as bare numbers.
        rows << QStringLiteral("INSERT INTO track (ship_id, regatta_id, tstamp, lat, lng) VALUES "
                               "(%1, 10, %2, %3, %4)")
                    .arg(fix.ship)
                    .arg(fix.time)
                    .arg(QLatin1String(fix.lat), QLatin1String(fix.lng));
    }
    // a catalogue race with no known course
    rows << QStringLiteral("INSERT INTO regatta (id, event_id, task_id, name, von, bis, "
                           "showcompletetracks) VALUES (3, 21, 88, 'Ohne Kurs', 1, 2, 0)");
    // Track rows and the extra race are run as one batch. "Ohne Kurs" gets neither gates nor
    // fixes, so it serves both the row for standings without gates and the row for a video without
    // fixes.
    QVERIFY(runFixtureSql(rows));
}

// The four readable rows all name one moment: 1270574520 is 62520 s after midnight UTC on 6 April
// 2010, which is 17:22:00. So 19:22 at +02:00 and 12:22 at -05:00 must give the same number. A
// time without a zone is refused, not taken as local time.
void TestCommandLine::parseTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // -1: unreadable

    QTest::newRow("UTC") << "2010-04-06T17:22:00Z" << 1270574520;
    QTest::newRow("offset") << "2010-04-06T19:22:00+02:00" << 1270574520;
    QTest::newRow("negative offset") << "2010-04-06T12:22:00-05:00" << 1270574520;
    QTest::newRow("Unix seconds") << "1270574520" << 1270574520;
    QTest::newRow("no zone") << "2010-04-06T17:22:00" << -1;
    QTest::newRow("date only") << "2010-04-06" << -1;
    QTest::newRow("words") << "gestern" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("no such month") << "2010-13-06T17:22:00Z" << -1;
    // 99999999999 is a plain whole number but above 2147483647, the largest value of the int that
    // is returned. It has to be refused rather than cut down to some other time.
    QTest::newRow("beyond 32 bits") << "99999999999" << -1;
    QTest::newRow("seconds with a fraction") << "1270574520.5" << -1;
}

void TestCommandLine::parseTime()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    // An empty result is turned into -1 so that one int column can hold both outcomes; no row may
    // therefore use -1 as a real time.
    const std::optional<int> parsed = parseTimeArgument(text);
    QCOMPARE(parsed.value_or(-1), expected);
}

// Rows with exit code 0 expect the complete table and no error text. Rows with exit code 2 expect
// empty output and name only a part of the message, so the rest of its wording may change freely.
void TestCommandLine::standings_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("error"); // a part of the one error line

    const QStringList race = { "--standings", "--race", "Siroccata 2010" };
    QTest::newRow("at in UTC") << race + QStringList { "--at", "2010-04-06T17:22:00Z" } << 0
                               << kStandingsAt1722 << QByteArray();
    QTest::newRow("at with an offset")
        << race + QStringList { "--at", "2010-04-06T19:22:00+02:00" } << 0 << kStandingsAt1722
        << QByteArray();
    // The value is joined to the option with "=" here, while the rows above pass it as a separate
    // argument; both forms must be accepted.
    QTest::newRow("at in Unix seconds") << race + QStringList { "--at=1270574520" } << 0
                                        << kStandingsAt1722 << QByteArray();
    QTest::newRow("unknown race")
        << QStringList { "--standings", "--race", "Siroccata 2099", "--at", "1270574520" } << 2
        << QByteArray() << QByteArray("unknown race \"Siroccata 2099\"");
    QTest::newRow("unreadable time") << race + QStringList { "--at", "gestern" } << 2
                                     << QByteArray() << QByteArray("unreadable time \"gestern\"");
    QTest::newRow("time without a zone") << race + QStringList { "--at", "2010-04-06T17:22:00" }
                                         << 2 << QByteArray()
                                         << QByteArray("unreadable time \"2010-04-06T17:22:00\"");
    QTest::newRow("race without gates")
        << QStringList { "--standings", "--race", "Ohne Kurs" } << 2 << QByteArray()
        << QByteArray("race \"Ohne Kurs\" has no course gates");
    QTest::newRow("no race") << QStringList { "--standings" } << 2 << QByteArray()
                             << QByteArray("--standings needs --race NAME");
    QTest::newRow("race without standings")
        << QStringList { "--race", "Siroccata 2010" } << 2 << QByteArray()
        << QByteArray("--race goes with --standings");
    // Just the option's name is looked for, so the row does not depend on how the rest of the
    // message is phrased.
    QTest::newRow("unknown option") << race + QStringList { "--sort" } << 2 << QByteArray()
                                    << QByteArray("sort");
    QTest::newRow("stray argument") << race + QStringList { "extra" } << 2 << QByteArray()
                                    << QByteArray("unexpected argument \"extra\"");
}

// Shared by the rows of standings_data and optionsAndNames_data. Besides the output it checks that
// a run, successful or refused, leaves the store file byte for byte as it was.
void TestCommandLine::standings()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, error);

    const QString db = m_store->dir.filePath(QStringLiteral("db/marivo.db"));
    // Taken before the binary starts, so that the comparison at the end covers everything the run
    // does to the file.
    const QByteArray before = fileHash(db);
    const Run run = runBinary(m_store->dir.path(), arguments);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, out);
    if (exitCode == 0) {
        QCOMPARE(run.err, QByteArray());
    } else {
        QVERIFY2(run.err.contains(error), run.err.constData());
        // Ending in a line break and holding exactly one means the error is a single complete
        // line, with no usage text or Qt warning around it.
        QVERIFY2(run.err.endsWith('\n') && run.err.count('\n') == 1, run.err.constData());
    }
    QCOMPARE(fileHash(db), before);
}

// 18:20:00 UTC is 1270578000, the last fix of boat 6 and the newest of the boats in the standings.
// Boat 38 has a later one at 1270590000, but it is not in the fleet list. Leaving out --at must
// give the same table as naming that moment.
void TestCommandLine::newestFixByDefault()
{
    const Run newest = runBinary(m_store->dir.path(), { "--standings", "--race", "Siroccata 2010" });
    const Run at = runBinary(m_store->dir.path(), { "--standings", "--race", "Siroccata 2010",
                                                    "--at", "2010-04-06T18:20:00Z" });
    QCOMPARE(newest.exitCode, 0);
    QCOMPARE(newest.out, at.out);
    // boat 6's fix after 17:22 now counts
    QVERIFY(newest.out != kStandingsAt1722);
}

// With --output the table goes to the file alone: standard output must stay empty, and the file
// must hold the same bytes the other tests read from standard output.
void TestCommandLine::writesOutputFile()
{
    const QString path = m_store->dir.filePath(QStringLiteral("rangliste.csv"));
    const Run run = runBinary(m_store->dir.path(), { "--standings", "--race", "Siroccata 2010",
                                                     "--at", "1270574520", "--output", path });
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), kStandingsAt1722);
}

void TestCommandLine::exportGpx_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file"); // relative to the working directory
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("tracks"); // names in the file, in order
    QTest::addColumn<QByteArray>("error");

    const QStringList race = { "--race", "Siroccata 2010" };
    const QStringList all = { "Jugo", "Maestral, Mare", "Bora", "Tramontana", "Lebic" };
    QTest::newRow("every boat") << race << "tracks.gpx" << 0 << all << QByteArray();
    // The ids are given as 5,6 but the tracks must come out as Jugo (6) and then Bora (5): --boats
    // selects boats and does not set their order.
    QTest::newRow("chosen boats in fleet order")
        << race + QStringList { "--boats", "5,6" } << "zwei.gpx" << 0
        << QStringList { "Jugo", "Bora" } << QByteArray();
    QTest::newRow("unknown boat") << race + QStringList { "--boats", "5,42" } << "x.gpx" << 2
                                  << QStringList() << QByteArray("no boat 42");
    QTest::newRow("unreadable boat") << race + QStringList { "--boats", "5,x" } << "x.gpx" << 2
                                     << QStringList() << QByteArray("unreadable boat id \"x\"");
    QTest::newRow("unknown race") << QStringList { "--race", "Siroccata 2099" } << "x.gpx" << 2
                                  << QStringList() << QByteArray("unknown race");
    QTest::newRow("no race") << QStringList() << "x.gpx" << 2 << QStringList()
                             << QByteArray("--export-gpx needs --race NAME");
    QTest::newRow("unwritable file") << race << "no/such/folder/x.gpx" << 2 << QStringList()
                                     << QByteArray("cannot write");
    // An empty file name tells exportGpx to leave out --export-gpx, so this row can test --boats
    // together with another mode.
    QTest::newRow("boats without export") << QStringList { "--standings", "--boats", "5" }
                                          << QString() << 2 << QStringList()
                                          << QByteArray("--boats goes with --export-gpx");
}

// Successful rows are read back as XML and compared by track names, colours and number of points.
// Refused rows must give one error line and leave no file behind.
void TestCommandLine::exportGpx()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(int, exitCode);
    QFETCH(QStringList, tracks);
    QFETCH(QByteArray, error);

    const QString path = m_store->dir.filePath(file);
    // Several refused rows share the name x.gpx in the common folder. Without this a leftover file
    // could fail the check that nothing was written, or stand in for a file that the run never
    // made.
    QFile::remove(path);
    if (!file.isEmpty())
        arguments << QStringLiteral("--export-gpx") << path;
    const Run run = runBinary(m_store->dir.path(), arguments);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, QByteArray());
    if (exitCode != 0) {
        QVERIFY2(run.err.contains(error), run.err.constData());
        QCOMPARE(run.err.count('\n'), 1);
        // The row without a file name has no target whose absence could be checked, so it passes
        // on the empty name.
        QVERIFY(file.isEmpty() || !QFileInfo::exists(path));
        return;
    }
    QFile gpx(path);
    QVERIFY(gpx.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&gpx);
    QStringList names;
    int points = 0;
    int colours = 0; // every boat of the fixture is stored red
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("trkpt"))
            ++points;
        // readElementText() moves the reader on to the end of the element, so it must come after
        // the name test in the condition; called on other elements it would consume them.
        if (xml.name() == QLatin1String("DisplayColor") && xml.readElementText() == "Red")
            ++colours;
        // The reader steps to the first child of trk and takes its text as the boat's name, so
        // this relies on the name coming first inside the track.
        if (xml.name() == QLatin1String("trk")) {
            xml.readNextStartElement();
            names << xml.readElementText();
        }
    }
    // The loop also ends when the XML is broken, and the names and counts would then cover just
    // the part before the error. The reader's state is therefore checked before they are.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(names, tracks);
    // One red colour per track, including the track of boat 9, which has no fixes.
    QCOMPARE(colours, tracks.size());
    // boat 38's fixes stay out, as in the fleet list
    QCOMPARE(points, tracks.size() == 5 ? int(std::size(kFixes)) - 2 : 24 + 7);
}

// The fixes of the listed boats run from 1270539000 to 1270578000, that is 39000 s. At speed 7200
// and 4 frames per second this makes about 5.4 s of video or some 22 frames, which keeps the
// successful rows quick.
void TestCommandLine::exportVideo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file"); // relative to the working directory
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("error");

    const QStringList race = { "--race", "Siroccata 2010" };
    const QStringList quick = race + QStringList { "--speed", "7200", "--fps", "4", "--size", "160x90" };
    QTest::newRow("short video") << quick << "rennen.mp4" << 0 << QByteArray();
    // One end is given as a UTC time and the other in Unix seconds, to show that both options read
    // both forms. 16:00:00 is 1270569600, so the part covers 8400 s of the race.
    QTest::newRow("a part") << quick + QStringList { "--from", "2010-04-06T16:00:00Z", "--to",
                                                     "1270578000" }
                            << "teil.mp4" << 0 << QByteArray();
    // Only the height is odd here, so the row shows that an even width is not enough for a size to
    // be accepted.
    QTest::newRow("odd size") << race + QStringList { "--size", "1280x721" } << "x.mp4" << 2
                              << QByteArray("unreadable --size \"1280x721\"");
    QTest::newRow("size without x") << race + QStringList { "--size", "1280" } << "x.mp4" << 2
                                    << QByteArray("unreadable --size");
    QTest::newRow("no frames per second") << race + QStringList { "--fps", "0" } << "x.mp4" << 2
                                          << QByteArray("unreadable --fps \"0\"");
    QTest::newRow("speed in words") << race + QStringList { "--speed", "schnell" } << "x.mp4"
                                    << 2 << QByteArray("unreadable --speed \"schnell\"");
    QTest::newRow("negative speed") << race + QStringList { "--speed", "-600" } << "x.mp4" << 2
                                    << QByteArray("unreadable --speed");
    QTest::newRow("unreadable from") << race + QStringList { "--from", "gestern" } << "x.mp4"
                                     << 2 << QByteArray("unreadable time \"gestern\" for --from");
    QTest::newRow("to before from")
        << race + QStringList { "--from", "1270578000", "--to", "1270570000" } << "x.mp4" << 2
        << QByteArray("--to must come after --from");
    QTest::newRow("unwritable file") << quick << "no/such/folder/x.mp4" << 2
                                     << QByteArray("cannot write");
    QTest::newRow("unknown race") << QStringList { "--race", "Siroccata 2099" } << "x.mp4" << 2
                                  << QByteArray("unknown race");
    // 39000 s at speed 0.001 last 39000000 s, which at 25 frames per second makes 975000000
    // frames, plus one for the frame at the start. The number also shows that boat 38 is left out:
    // its fix at 1270590000 would stretch the span to 51000 s. A change of the default frame rate
    // changes this text.
    QTest::newRow("too many frames") << race + QStringList { "--speed", "0.001" } << "x.mp4" << 2
                                     << QByteArray("a video of 975000001 frames is too long");
    QTest::newRow("race without fixes") << QStringList { "--race", "Ohne Kurs" } << "x.mp4" << 2
                                        << QByteArray("race \"Ohne Kurs\" has no fixes");
    QTest::newRow("speed without export") << QStringList { "--standings", "--speed", "600" }
                                          << QString() << 2
                                          << QByteArray("--speed goes with --export-video, not with --standings");
}

// Follows the same path as exportGpx, except that a successful run must also mention frames on
// standard error, while standard output stays empty in both cases.
void TestCommandLine::exportVideo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, error);

    const QString path = m_store->dir.filePath(file);
    // Removes what an earlier row or run left under this name, so that the checks below speak only
    // of the file this run made or refused to make.
    QFile::remove(path);
    if (!file.isEmpty())
        arguments << QStringLiteral("--export-video") << path;
    const Run run = runBinary(m_store->dir.path(), arguments);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, QByteArray());
    if (exitCode != 0) {
        QVERIFY2(run.err.contains(error), run.err.constData());
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY(file.isEmpty() || !QFileInfo::exists(path));
        return;
    }
    QVERIFY2(run.err.contains("frame"), run.err.constData());
    QFile video(path);
    // A box starts with four bytes of length and then four bytes of type, so the type is what
    // remains of the first eight bytes after dropping four.
    QVERIFY(video.open(QIODevice::ReadOnly));
    // an MP4 begins with its ftyp box
    QCOMPARE(video.read(8).mid(4), QByteArray("ftyp"));
    // A file of a few header bytes would pass the check above; the size shows that more than the
    // opening box was written.
    QVERIFY(video.size() > 1000);
}

// These rows are run by standings(), so they also prove that a refused command, --add-race and
// --import-course included, does not change the store.
void TestCommandLine::optionsAndNames_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("error");

    // The complete set of values --add-race takes besides the name. With these present, the one
    // thing wrong in a row is the option or the name it is about.
    const QStringList ids = { "--event", "55", "--task", "300", "--from", "1", "--to", "2" };
    QTest::newRow("race with add-race")
        << QStringList { "--add-race", "Rund um 2026" } + ids
            + QStringList { "--race", "Siroccata 2010" }
        << 2 << QByteArray()
        << QByteArray("--race goes with --standings, --import-course, --export-gpx, "
                      "--export-video, --results, --splits or --import-ratings, not with "
                      "--add-race");
    QTest::newRow("at with import-course")
        << QStringList { "--import-course", "kurs.csv", "--race", "Siroccata 2010", "--at", "1" }
        << 2 << QByteArray()
        << QByteArray("--at goes with --standings or --results, not with --import-course");
    QTest::newRow("output with export-gpx")
        << QStringList { "--export-gpx", "x.gpx", "--race", "Siroccata 2010", "--output", "y" }
        << 2 << QByteArray()
        << QByteArray("--output goes with --standings, --results or --splits, not with "
                      "--export-gpx");
    QTest::newRow("event with standings")
        << QStringList { "--standings", "--race", "Siroccata 2010", "--event", "5" } << 2
        << QByteArray() << QByteArray("--event goes with --add-race, not with --standings");
    // The line break is a real control character inside the argument. The message names it by code
    // point, which keeps the error on one line, as standings() requires.
    QTest::newRow("name with a line break")
        << QStringList { "--add-race", "Rund\num" } + ids << 2 << QByteArray()
        << QByteArray("the race name for --add-race holds a control character (U+000A)");
    // Far above the limit of 100 characters. The expected text is only the end of the message, so
    // the row does not fix how the long name itself is reported.
    QTest::newRow("name of 100000 characters")
        << QStringList { "--add-race", QString(100000, QLatin1Char('x')) } + ids << 2
        << QByteArray() << QByteArray("is longer than 100 characters");
}

void TestCommandLine::fullStandardOutput_data()
{
    QTest::addColumn<QStringList>("arguments");
    // No --at is needed, since the table's content does not matter here, only that writing it
    // fails.
    QTest::newRow("standings") << QStringList { "--standings", "--race", "Siroccata 2010" };
    QTest::newRow("help") << QStringList { "--help" };
}

// as the standard tools do: output that cannot be written is a failure, not a success
void TestCommandLine::fullStandardOutput()
{
    QFETCH(QStringList, arguments);
    // /dev/full is a Linux device on which every write fails with "No space left on device";
    // systems without it skip the test.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    const Run run = runBinary(m_store->dir.path(), arguments, QStringLiteral("/dev/full"));
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("cannot write to standard output: No space left on device"),
             run.err.constData());
    QCOMPARE(run.err.count('\n'), 1);
}

// A pipe given to --output has to be written directly. Were it replaced by renaming a finished
// file over it, the reader would wait for data that never comes.
void TestCommandLine::writesThroughAPipe()
{
    const QString fifo = m_store->dir.filePath(QStringLiteral("rangliste.fifo"));
    // A FIFO readable and writable by its owner only. The encoded name is a temporary that lives
    // until the end of this statement, long enough for the call.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QProcess reader;
    // The reader must be started before the binary, because opening a pipe for writing normally
    // blocks until some process has it open for reading.
    reader.start(QStringLiteral("cat"), { fifo });
    QVERIFY(reader.waitForStarted());
    const Run run = runBinary(m_store->dir.path(), { "--standings", "--race", "Siroccata 2010",
                                                     "--at", "1270574520", "--output", fifo });
    // If the binary stops before it opens the pipe, cat would wait for a writer for ever. After 10
    // s it is killed, and the comparisons below then report the failure.
    if (!reader.waitForFinished(10000))
        reader.kill();
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(reader.readAllStandardOutput(), kStandingsAt1722);
    // Shows that the path is still a pipe after the run and was not replaced by a regular file.
    QVERIFY(!QFileInfo(fifo).isFile());
    QFile::remove(fifo);
}

// Covers the three kinds of output with one check each. The word FILE is replaced wherever it
// occurs in an argument, so no other argument may contain it.
void TestCommandLine::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<QStringList>("arguments"); // FILE stands for the file on the full disk
    const QStringList race = { "--race", "Siroccata 2010" };
    QTest::newRow("standings") << QStringList { "--standings", "--output", "FILE" } + race;
    QTest::newRow("GPX") << QStringList { "--export-gpx", "FILE" } + race;
    QTest::newRow("video") << QStringList { "--export-video", "FILE", "--speed", "7200", "--fps",
                                            "4", "--size", "160x90" }
            + race;
}

// A real full file system: a small tmpfs in a mount namespace of our own, where one is
// allowed without special rights.
void TestCommandLine::fullDiskKeepsTheOldFile()
{
    QFETCH(QStringList, arguments);
    // The trial run uses the same flags as the real one. A missing unshare command also gives a
    // non-zero result here, so the test is skipped in that case too.
    if (QProcess::execute(QStringLiteral("unshare"), { "-rm", "true" }) != 0)
        QSKIP("no mount namespace for a small file system here");
    // The path is relative to the store's folder, which is the working directory below. "full" is
    // where the script mounts the small file system, and "keep" is the old file that has to
    // survive.
    arguments.replaceInStrings(QStringLiteral("FILE"), QStringLiteral("full/keep"));
    // the old file, then the rest of the disk filled; afterwards the old file must be there
    // as it was and nothing beside it
    const QString script = QStringLiteral(
        "mkdir -p full && mount -t tmpfs -o size=64k tmpfs full || exit 96\n"
        "printf 'alt' > full/keep && dd if=/dev/zero of=full/filler bs=4k 2>/dev/null\n"
        "\"$0\" \"$@\"; status=$?\n"
        "[ \"$(cat full/keep)\" = alt ] || exit 98\n"
        "[ \"$(ls -A full | wc -l)\" = 2 ] || { ls -A full >&2; exit 97; }\n"
        "exit $status\n");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing both variables from a copy of the environment leaves the child without a display or
    // a chosen platform plugin. The rest stays, including the raised speed limit set in
    // initTestCase.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_store->dir.path());
    // With sh -c, the first argument after the script becomes $0 and the others become "$@". The
    // script thus starts the binary with the row's arguments unchanged and needs no quoting of its
    // own. The mount belongs to the namespace and goes away with it, so there is nothing to
    // unmount.
    process.start(QStringLiteral("unshare"),
                  QStringList { "-rm", "sh", "-c", script,
                                qEnvironmentVariable("MARIVO_BUILD_DIR")
                                    + QStringLiteral("/marivo") }
                      + arguments);
    QVERIFY(process.waitForFinished(60000));
    const QByteArray err = process.readAllStandardError();
    // The script passes on the binary's own status, 2 for a failed write, unless one of its checks
    // fails first: 96 means the mount did not work, 97 that there is something beside keep and
    // filler, such as a leftover temporary file, and 98 that the old content changed.
    QCOMPARE(process.exitCode(), 2);
    QVERIFY2(err.contains("cannot write full/keep") && err.contains("No space left on device"),
             err.constData());
}

void TestCommandLine::missingStore_data()
{
    QTest::addColumn<bool>("withFolders");
    QTest::newRow("no db folder") << false;
    QTest::newRow("empty db folder") << true;
}

// A command that only reads must not set up a store in whatever folder it happens to be started
// in. It has to stop with one error line and leave the folder as it found it.
void TestCommandLine::missingStore()
{
    QFETCH(bool, withFolders);
    TempWorkDir dir(withFolders);
    // Recorded before the run instead of derived from withFolders, so the later comparison asks
    // only whether the run changed anything.
    const bool hadDb = QFileInfo::exists(dir.filePath(QStringLiteral("db")));
    const Run run = runBinary(dir.path(), { "--standings", "--race", "Siroccata 2010" });
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.contains("no store db/marivo.db"), run.err.constData());
    QCOMPARE(run.err.count('\n'), 1);
    // neither created nor migrated
    QCOMPARE(QFileInfo::exists(dir.filePath(QStringLiteral("db"))), hadDb);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("db/marivo.db"))));
}

// Runs in a folder without a store, so help must not depend on one.
void TestCommandLine::help()
{
    TempWorkDir dir(false);
    const Run run = runBinary(dir.path(), { "--help" });
    QCOMPARE(run.exitCode, 0);
    for (const char* option : { "--standings", "--race", "--at", "--output", "--help" })
        QVERIFY2(run.out.contains(option), option);
}

// one row per mode of the command line's own table, so a mode added later is checked too
void TestCommandLine::modes_data()
{
    // Both columns come straight from commandModes(), the table linked into this test, so a row is
    // never out of step with what the code accepts.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("takes");
    for (const CommandModeOptions& mode : commandModes())
        QTest::newRow(qPrintable(mode.name)) << mode.name << mode.takes;
}

// the usage line of each mode names all the options it takes, not only --standings'
void TestCommandLine::helpShowsEveryMode()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, takes);
    TempWorkDir dir(false);
    const Run run = runBinary(dir.path(), { "--help" });
    QCOMPARE(run.exitCode, 0);
    const QString out = QString::fromLocal8Bit(run.out);
    const QStringList lines = out.split(QLatin1Char('\n'));
    // One single line has to hold the mode and all its options. The space demanded after each name
    // stops a longer name from passing for a shorter one, as in --export-gpx for --export. It also
    // means an option directly followed by a bracket or the end of the line does not count as
    // shown.
    const bool shown = std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) {
        return line.startsWith(QStringLiteral("  --") + mode + QLatin1Char(' '))
            && std::all_of(takes.cbegin(), takes.cend(), [&line](const QString& option) {
                   return line.contains(QStringLiteral("--") + option + QLatin1Char(' '));
               });
    });
    QVERIFY2(shown, qPrintable(out));
}

// every option is seen as the command line's, and is out of place exactly with the modes
// that do not take it
void TestCommandLine::optionsFollowTheModes()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, takes);
    QStringList options;
    // Collects the options of all modes. One such as --race belongs to several of them, so
    // duplicates are removed and each option is tried once per mode.
    for (const CommandModeOptions& other : commandModes())
        options += other.takes;
    options.removeDuplicates();
    for (const QString& option : options) {
        // Written as one word, "--at=x" for example, so that the argument count stays 2 whether or
        // not the option takes a value.
        const QByteArray arg = "--" + option.toLatin1() + "=x";
        // An array and not a pointer to a literal, since argv holds pointers to writable
        // characters. Like main's own argv it ends with a null pointer, and arg outlives the call
        // that reads its buffer.
        char program[] = "marivo";
        char* argv[] = { program, const_cast<char*>(arg.constData()), nullptr };
        QVERIFY2(isCommandLine(2, argv), arg.constData());
        // Gives the mode and one option as the names in use. An empty answer means they fit
        // together; otherwise the text has the form "--at goes with --standings or --results, not
        // with --import-course", and its start and end are checked below.
        const QString problem = optionOutOfPlace({ mode, option });
        if (takes.contains(option))
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        else
            QVERIFY2(problem.startsWith(QStringLiteral("--%1 goes with ").arg(option))
                         && problem.endsWith(QStringLiteral(", not with --") + mode),
                     qPrintable(option + QStringLiteral(": ") + problem));
    }
    // The mode's own name, given without a value, must be enough for the program to take the
    // command line path.
    const QByteArray arg = "--" + mode.toLatin1();
    char program[] = "marivo";
    char* argv[] = { program, const_cast<char*>(arg.constData()), nullptr };
    QVERIFY(isCommandLine(2, argv));
}

int main(int argc, char** argv)
{
    return runWidgetTest<TestCommandLine>(argc, argv, __FILE__);
}

#include "tst_commandline.moc"
