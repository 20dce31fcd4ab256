// --import-ratings, --results and --splits run as race offices run them: the real binary in
// a working directory, with no display. Three gates 0.1 degree of latitude apart, sailed
// north at 15.05 east: a boat 600 s a leg passes each about 0.12 s before the leg's half,
// at 300, 900 and 1500 s after its first fix; one 604 s a leg at 302, 906 and 1510 s.
#include "support/racesupport.h"
#include "support/testsupport.h"

#include "race/course.h"
#include "race/gatetable.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <cmath>

namespace {

// Checks the ratings import and the two result tables against a small fleet whose passing times
// can be worked out by hand. initTestCase builds one store, fills it with the rows of fleetSql and
// imports kRatings through the binary; the later tests all run on that store. They therefore
// depend on its contents staying the same, which importRatings checks by hashing the database
// around each refused import. results and splits compare complete CSV output, so a change to a
// column, a rounding rule or the sort order shows up there. usage covers commands that must fail
// with one line and no output.
constexpr int kGun = 1270458000; // the start of Siroccata 2010

QStringList fleetSql()
{
    // Gates refer to a race by its row id, here 1, while the ships and tracks below carry 10, the
    // event id of the same race. The comma in the last gate's name is there to test CSV quoting.
    // Race 3 gets no gates, for the usage case that needs a race without a course.
    QStringList rows = {
        "insert into coursegate (regatta_id, seq, name, lat1, lng1, lat2, lng2, radius_nm) "
        "values (1, 0, 'Start', 43.0, 15.0, 43.0, 15.1, 0)",
        "insert into coursegate (regatta_id, seq, name, lat1, lng1, lat2, lng2, radius_nm) "
        "values (1, 1, 'Mark', 43.1, 15.0, 43.1, 15.1, 0)",
        "insert into coursegate (regatta_id, seq, name, lat1, lng1, lat2, lng2, radius_nm) "
        "values (1, 2, 'Ziel, Hafen', 43.2, 15.0, 43.2, 15.1, 0)",
        "insert into regatta (id, event_id, task_id, name, von, bis, showcompletetracks) "
        "values (3, 21, 88, 'Ohne Kurs', 1, 2, 0)",
    };
    // Id, class, sail number and name. Boat 9 gets no track below. Boat 38 gets a full one, yet it
    // must appear in neither table, and a rating for it is refused.
    const char* ships[][4] = {
        { "5", "IRC", "GER 5", "Bora" },     { "6", "IRC", "GER 6", "Jugo" },
        { "9", "IRC", "GER 9", "Lebic" },    { "7", "ORC", "CRO 7", "Maestral" },
        { "8", "ORC", "CRO 8", "Tramontana" }, { "38", "ORC", "CRO 38", "Probe" },
    };
    for (const auto& ship : ships) {
        // The placeholders are filled by number and not by position: %4, the name, stands second
        // in the values, while %2 and %3 are class and sail number.
        rows << QStringLiteral("insert into ship (id, regatta_id, name, skipper, team, klasse, "
                               "startnr, farbe, lastget, show, follow) values (%1, 10, '%4', "
                               "'S', 'T', '%2', '%3', '#ff0000', 0, 'true', 'false')")
                    .arg(QLatin1String(ship[0]), QLatin1String(ship[1]), QLatin1String(ship[2]),
                         QLatin1String(ship[3]));
    }
    // seconds a leg of 0.1 degree; 7 is under way at its third fix
    const struct {
        int ship;
        int leg;
        int fixes;
    } tracks[] = { { 5, 600, 4 }, { 6, 604, 4 }, { 7, 600, 3 }, { 8, 620, 4 }, { 38, 600, 4 } };
    // Fixes lie at 42.95, 43.05, 43.15 and 43.25, so each leg crosses one gate in its middle. Boat
    // 8 at 620 s a leg passes at 310, 930 and 1550 s; boat 7 stops at 43.15, short of the finish
    // at 43.2.
    for (const auto& track : tracks) {
        for (int i = 0; i < track.fixes; ++i) {
            rows << QStringLiteral("insert into track (ship_id, regatta_id, tstamp, lat, lng) "
                                   "values (%1, 10, %2, %3, 15.05)")
                        .arg(track.ship)
                        .arg(kGun + i * track.leg)
                        .arg(42.95 + 0.1 * i, 0, 'f', 2);
        }
    }
    return rows;
}

// Boats are named by id, by sail number or by both, so each way of finding one is used. Boat 8 is
// left out on purpose of the table: results expects it without a corrected time.
const QByteArray kRatings = "boat_id,sail_no,system,rating\n"
                            "5,,TOT,1.010\n"
                            ",GER 6,TOT,0.995\n"
                            ",GER 9,TOT,1\n"
                            "7,CRO 7,TOD,10\n";

QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Hashing the whole file catches any change to the stored bytes, not just changes in tables
    // that a query would look at.
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // A short write counts as failure. The file is closed when the function returns, so the data
    // is on disk before the binary is started.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

class TestResultCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_store.reset(); }
    void importRatings_data();
    void importRatings();
    void results();
    void splits();
    void usage_data();
    void usage();

private:
    // One store for all tests, made in initTestCase and released in cleanupTestCase. A test that
    // changed its tables would alter what the following ones see.
    std::unique_ptr<FreshStore> m_store;
};

void TestResultCommands::initTestCase()
{
    m_store = std::make_unique<FreshStore>();
    QVERIFY(m_store->created);
    // The rows go in through the test's own connection, which is dropped right afterwards so that
    // the binary can work on the file alone.
    QVERIFY(runFixtureSql(fleetSql()));
    dropDefaultConnection();
    QVERIFY(writeFile(m_store->dir.filePath(QStringLiteral("ratings.csv")), kRatings));
    const Run run = runBinary(m_store->dir.path(),
                              { "--import-ratings", "ratings.csv", "--race", "Siroccata 2010" });
    // If this fails, Qt Test skips the remaining tests, which would have no ratings to work with.
    // The error text of the binary is shown as the reason.
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(run.out + run.err, QByteArray());
}

void TestResultCommands::importRatings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("error");

    QTest::newRow("boat 38 is no boat of the race")
        << QByteArray("boat_id,sail_no,system,rating\n5,,TOT,1\n38,,TOT,1\n")
        << QByteArray("ratings.bad: Zeile 3: Boot „38“ gehört nicht zu dieser Regatta");
    // GER 5 is a boat of the race, so the value 3 is the only thing wrong with this line.
    QTest::newRow("out of range") << QByteArray("boat_id,sail_no,system,rating\n,GER 5,TOT,3\n")
                                  << QByteArray("ratings.bad: Zeile 2: TOT-Wertung 3 liegt");
}

void TestResultCommands::importRatings()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, error);
    // a bad file changes nothing
    const QString db = m_store->dir.filePath(QStringLiteral("db/marivo.db"));
    // Taken with no connection open in the test process, so that only the binary could change the
    // file between the two hashes.
    const QByteArray before = fileHash(db);
    QVERIFY(writeFile(m_store->dir.filePath(QStringLiteral("ratings.bad")), file));
    const Run run = runBinary(m_store->dir.path(),
                              { "--import-ratings", "ratings.bad", "--race", "Siroccata 2010" });
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(error), run.err.constData());
    QCOMPARE(run.err.count('\n'), 1);
    QCOMPARE(fileHash(db), before);
}

void TestResultCommands::results()
{
    // 7 has made good L − D after 1200 s; its TOD allowance is 10 s a mile of the course
    const Course course({ { "Start", true, 43.0, 15.0, 43.0, 15.1, 0.0, 0.0, 0.0 },
                          { "Mark", true, 43.1, 15.0, 43.1, 15.1, 0.0, 0.0, 0.0 },
                          { "Ziel", true, 43.2, 15.0, 43.2, 15.1, 0.0, 0.0, 0.0 } });
    const double length = course.gate(0).toFinishKm / kNauticalMileKm;
    const double dtf = course.distanceToFinishKm({ 43.15, 15.05 }, 2) / kNauticalMileKm;
    // Scales the time so far to the full course, then takes off the allowance. With about 12 miles
    // in all and 3 to go, 1200 × 12 / 9 = 1600 s, less 10 × 12 = 120 s, gives about 1480 s.
    const qint64 projected = std::llround(1200.0 * length / (length - dtf) - 10.0 * length);
    QVERIFY(projected > 1400 && projected < 1500); // ahead of 6 and 5

    // Boats with a corrected time come first, whatever their class or rating system. Boat 8 has
    // finished but has no rating, so it follows with empty fields; boat 9 has no fixes and comes
    // last. Boat 5 is 1515 − 1502 = 13 s behind the best of its class.
    const QByteArray expected
        = "rank,class_rank,class,sail_no,boat_id,name,skipper,status,system,rating,elapsed_s,"
          "corrected_s,projected,behind_class_s\r\n"
          "1,1,ORC,CRO 7,7,Maestral,S,racing,TOD,10,1200,"
        + QByteArray::number(projected)
        + ",1,0\r\n"
          // 1510 s × 0.995 = 1502.45 s; 1500 s × 1.010 = 1515 s
          "2,1,IRC,GER 6,6,Jugo,S,finished,TOT,0.995,1510,1502,0,0\r\n"
          "3,2,IRC,GER 5,5,Bora,S,finished,TOT,1.01,1500,1515,0,13\r\n"
          "4,2,ORC,CRO 8,8,Tramontana,S,finished,,,1550,,,\r\n"
          "5,3,IRC,GER 9,9,Lebic,S,no_fixes,TOT,1,,,,\r\n";
    const Run run = runBinary(m_store->dir.path(), { "--results", "--race", "Siroccata 2010" });
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, expected);

    // before anyone finished, 6 and 5 are projected from their fixes at 1208 and 1200 s,
    // each 0.05 degree short of the finish like 7: 6 at 0.995, 5 at 1.010 after it
    const Run early = runBinary(m_store->dir.path(),
                                { "--results", "--race", "Siroccata 2010", "--output", "early.csv",
                                  "--at", QString::number(kGun + 1210) });
    QCOMPARE(early.exitCode, 0);
    // With --output the table goes to the file alone and standard output stays empty.
    QCOMPARE(early.out, QByteArray());
    QFile file(m_store->dir.filePath(QStringLiteral("early.csv")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY2(lines.value(1).startsWith("1,1,ORC,CRO 7,7,"), lines.value(1).constData());
    QVERIFY2(lines.value(2).startsWith("2,1,IRC,GER 6,6,Jugo,S,racing,TOT,0.995,1208,"),
             lines.value(2).constData());
    QVERIFY2(lines.value(3).startsWith("3,2,IRC,GER 5,5,Bora,S,racing,TOT,1.01,1200,"),
             lines.value(3).constData());
    // Counted from 0, field 12 is the projected column. Splitting at commas works because no field
    // of this row is quoted.
    QCOMPARE(lines.value(3).split(',').value(12), QByteArray("1")); // projected
}

void TestResultCommands::splits()
{
    // Ranks follow the elapsed time without ratings, so boat 5 beats boat 6 here though not in the
    // results. Boats 5 and 7 tie at 300 s and share rank 1, and the next is rank 3. Passings just
    // before the full second are rounded, not cut to 299. At the finish boat 7 is absent, so boat
    // 8 leads ORC there with 0 s behind.
    const QByteArray expected
        = "gate_no,gate,rank,class_rank,class,sail_no,boat_id,name,passed_at,elapsed_s,"
          "behind_class_s\r\n"
          "1,Start,1,1,IRC,GER 5,5,Bora,2010-04-05T09:05:00Z,300,0\r\n"
          "1,Start,1,1,ORC,CRO 7,7,Maestral,2010-04-05T09:05:00Z,300,0\r\n"
          "1,Start,3,2,IRC,GER 6,6,Jugo,2010-04-05T09:05:02Z,302,2\r\n"
          "1,Start,4,2,ORC,CRO 8,8,Tramontana,2010-04-05T09:05:10Z,310,10\r\n"
          "2,Mark,1,1,IRC,GER 5,5,Bora,2010-04-05T09:15:00Z,900,0\r\n"
          "2,Mark,1,1,ORC,CRO 7,7,Maestral,2010-04-05T09:15:00Z,900,0\r\n"
          "2,Mark,3,2,IRC,GER 6,6,Jugo,2010-04-05T09:15:06Z,906,6\r\n"
          "2,Mark,4,2,ORC,CRO 8,8,Tramontana,2010-04-05T09:15:30Z,930,30\r\n"
          "3,\"Ziel, Hafen\",1,1,IRC,GER 5,5,Bora,2010-04-05T09:25:00Z,1500,0\r\n"
          "3,\"Ziel, Hafen\",2,2,IRC,GER 6,6,Jugo,2010-04-05T09:25:10Z,1510,10\r\n"
          "3,\"Ziel, Hafen\",3,1,ORC,CRO 8,8,Tramontana,2010-04-05T09:25:50Z,1550,0\r\n";
    const Run run = runBinary(m_store->dir.path(), { "--splits", "--race", "Siroccata 2010" });
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, expected);
}

void TestResultCommands::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("error");

    QTest::newRow("results without race") << QStringList { "--results" }
                                          << QByteArray("--results needs --race NAME");
    QTest::newRow("splits with a time")
        << QStringList { "--splits", "--race", "Siroccata 2010", "--at", "1270458000" }
        << QByteArray("--at goes with --standings or --results, not with --splits");
    QTest::newRow("results with boats")
        << QStringList { "--results", "--race", "Siroccata 2010", "--boats", "5" }
        << QByteArray("--boats goes with --export-gpx, not with --results");
    // The race "x" does not exist, yet the message is about the modes: the arguments are checked
    // against each other before the race is looked up.
    QTest::newRow("two modes") << QStringList { "--results", "--splits", "--race", "x" }
                               << QByteArray("choose one of");
    QTest::newRow("unknown race") << QStringList { "--splits", "--race", "Siroccata 2099" }
                                  << QByteArray("unknown race \"Siroccata 2099\"");
    // The race is found but cannot be ranked without a course, so this is an error and not an
    // empty table.
    QTest::newRow("race without gates") << QStringList { "--results", "--race", "Ohne Kurs" }
                                        << QByteArray("has no course gates");
    QTest::newRow("unreadable time")
        << QStringList { "--results", "--race", "Siroccata 2010", "--at", "morgen" }
        << QByteArray("unreadable time \"morgen\"");
    // The folder no/such does not exist in the store, and the program must report that instead of
    // creating it.
    QTest::newRow("unwritable output")
        << QStringList { "--splits", "--race", "Siroccata 2010", "--output", "no/such/x.csv" }
        << QByteArray("cannot write");
    QTest::newRow("import without race") << QStringList { "--import-ratings", "ratings.csv" }
                                         << QByteArray("--import-ratings needs --race NAME");
    QTest::newRow("import with output")
        << QStringList { "--import-ratings", "ratings.csv", "--race", "Siroccata 2010",
                         "--output", "x" }
        << QByteArray("--output goes with --standings, --results or --splits, not with --import-ratings");
    QTest::newRow("import of a missing file")
        << QStringList { "--import-ratings", "fehlt.csv", "--race", "Siroccata 2010" }
        << QByteArray("cannot read fehlt.csv");
}

void TestResultCommands::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, error);
    const Run run = runBinary(m_store->dir.path(), arguments);
    QCOMPARE(run.exitCode, 2);
    // Standard output must stay empty on failure, so that a script which redirects it never
    // mistakes part of a table or a message for results.
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.contains(error), run.err.constData());
    QCOMPARE(run.err.count('\n'), 1);
}

// Creates a QCoreApplication without any GUI, so the test process itself needs no display either.
QTEST_GUILESS_MAIN(TestResultCommands)
#include "tst_resultcommands.moc"
