/*
 * Opens database files of various ages the way the program does at start, and checks the resulting
 * schema, the rows and the message boxes shown on the way. A test first makes a temporary working
 * folder, then puts an old file there if it needs one, and has the message recorder in place
 * before opening so that the boxes are caught. Where the open succeeds, the test drops the
 * connection and opens the file a second time, to prove that nothing is created or migrated again.
 * A separate table checks how stored values are read as flags.
 */
#include "support/racesupport.h"

#include "store/database.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QtTest>

namespace {

// The path is relative, so it depends on the working directory. A TempWorkDir has to exist before
// anything touches this file.
const QString kFile = QStringLiteral("db/marivo.db");

// Writes an old file through a connection of its own, closed before the program opens it.
bool buildFile(const QStringList& statements)
{
    bool ok = false;
    {
        // A named connection leaves the default one free for the store under test.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(kFile);
        const bool opened = db.open();
        // The statements come first in the condition, so they run even when the open failed; the
        // result is true only if both worked.
        ok = runFixtureSql(statements, db) && opened;
        db.close();
    }
    // The inner block has ended by now, so its handle is gone. Qt warns that the connection is
    // still in use if it is removed while a QSqlDatabase copy lives.
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return ok;
}

// The oldest layout: no von, bis or showcompletetracks for races, no lastget for boats and no
// prefs table. The race inserts name no columns, so they fit only while the table has exactly
// these four, before the version 2 columns are added.
const QStringList kVersion1Tables = {
    "create table regatta (id INTEGER primary key,event_id int, task_id int, name varchar(100))",
    "insert into regatta values (1, 10, 88, 'Siroccata 2010')",
    "insert into regatta values (2, 21, 120, 'Siroccata 2011')",
    "create table ship (id INTEGER primary key,regatta_id int, name varchar(100), "
    "skipper varchar(100), team varchar(100), klasse varchar(100), startnr varchar(100), "
    "farbe varchar(7), show boolean, follow boolean)",
    "insert into ship (id, regatta_id, name) values (5, 10, 'Alpha')",
    "insert into ship (id, regatta_id, name) values (6, 21, 'Beta')",
    "create table track (id INTEGER PRIMARY KEY, ship_id INTEGER, regatta_id int, tstamp int, "
    "lat numeric(9,6), lng numeric(9,6))",
};

// The table has no row yet, so a fixture can add its own version number or leave it empty.
const QStringList kVersionTable = { "create table version (id int primary key,version int)" };

// what version 2 added; the boats' lastget is not 0, so a rerun of that step would show
const QStringList kVersion2Columns = {
    "alter table regatta add column von int",
    "alter table regatta add column bis int",
    "update regatta set von=1270458000 where id=1",
    "update regatta set bis=1270764000 where id=1",
    "update regatta set von=1302905280 where id=2",
    "update regatta set bis=1303509600 where id=2",
    "alter table ship add column lastget int",
    "update ship set lastget=1270500000",
};

// Race 2 has showcompletetracks 1 and the prefs are 0, 0, 10, 0, where a fresh database gets 0 and
// 1, 1, 5, 1. An older step run by mistake could therefore not hide behind equal values. The
// version row is added by each table entry.
const QStringList kVersion6File = {
    "create table version (id int primary key,version int)",
    "create table regatta (id INTEGER primary key,event_id int, task_id int, name varchar(100), "
    "von int, bis int, showcompletetracks int)",
    "insert into regatta values(1, 10, 88, 'Siroccata 2010', 1270458000, 1270764000, 0)",
    "insert into regatta values(2, 21, 120, 'Siroccata 2011', 1302905280, 1303509600, 1)",
    "create table ship (id INTEGER primary key,regatta_id int, name varchar(100), "
    "skipper varchar(100), team varchar(100), klasse varchar(100), startnr varchar(100), "
    "farbe varchar(7), lastget int, show boolean, follow boolean)",
    "insert into ship (id, regatta_id, name, lastget) values (5, 10, 'Alpha', 1270500000)",
    "create table track (id INTEGER PRIMARY KEY, ship_id INTEGER, regatta_id int, tstamp int, "
    "lat numeric(9,6), lng numeric(9,6))",
    "create table prefs (id INTEGER primary key, loadmaps int, autoload int, loadinterval int, "
    "lookforupdate int)",
    "insert into prefs values (1, 0, 0, 10, 0)",
};

// The gate is there so that a course step run again and emptying or replacing the table would
// show.
const QStringList kVersion7Table = {
    "create table coursegate (id INTEGER primary key, regatta_id int, seq int, "
    "name varchar(100), lat1 real, lng1 real, lat2 real, lng2 real, radius_nm real)",
    "insert into coursegate (regatta_id, seq, name, lat1, lng1, lat2, lng2, radius_nm) "
    "values (1, 0, 'Start', 43, 15, 43, 15.1, 0)",
};

const QString kRegattaSql = QStringLiteral(
    "SELECT id, event_id, task_id, name, von, bis, showcompletetracks FROM regatta ORDER BY id");
const QString kPrefsSql
    = QStringLiteral("SELECT id, loadmaps, autoload, loadinterval, lookforupdate FROM prefs");
const QString kShipSql = QStringLiteral("SELECT id, lastget FROM ship ORDER BY id");
const QString kVersionSql = QStringLiteral("SELECT id, version FROM version");
// fails unless every column of the current schema exists
const QString kShipColumnsSql = QStringLiteral(
    "SELECT id, regatta_id, name, skipper, team, klasse, startnr, farbe, lastget, show, follow FROM ship");
const QString kCourseSql = QStringLiteral(
    "SELECT regatta_id, seq, name, lat1, lng1, lat2, lng2, radius_nm FROM coursegate");
const QString kRatingSql
    = QStringLiteral("SELECT regatta_id, ship_id, system, rating FROM rating");
const QString kTrackColumnsSql
    = QStringLiteral("SELECT id, ship_id, regatta_id, tstamp, lat, lng FROM track");

// Expected both in a new file and after migrating from versions 1 to 5, so the two paths must end
// in the same races.
const QStringList kSeedRaces = {
    "1|10|88|Siroccata 2010|1270458000|1270764000|0",
    "2|21|120|Siroccata 2011|1302905280|1303509600|0",
};

// The text names the version the file had at the start, not that of the current step. A file of
// version 1 thus shows seven boxes that all say version 1.
QString updateText(int from)
{
    return QStringLiteral(
               "Die Datenbank wird von Version %1 auf die neueste Version 8 aktualisiert.\n\n")
        .arg(from);
}

} // namespace

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void newFileGetsCurrentSchema_data();
    void newFileGetsCurrentSchema();
    void migration_data();
    void migration();
    void missingFolder();
    void storedFlag_data();
    void storedFlag();
};

void TestDatabase::cleanup()
{
    // QTestLib calls this after every table row, also after a failed one. Without it the next row
    // would start with the connection to the previous folder's file still registered.
    dropDefaultConnection();
}

void TestDatabase::newFileGetsCurrentSchema_data()
{
    QTest::addColumn<bool>("emptyFile");
    QTest::newRow("no file") << false;
    // what a first start killed while its first box was shown leaves behind
    QTest::newRow("0-byte file") << true;
}

void TestDatabase::newFileGetsCurrentSchema()
{
    QFETCH(bool, emptyFile);
    TempWorkDir dir;
    MessageRecorder recorder;
    // Opening for writing creates the file with no content, and it is closed at the end of this
    // block, before the store opens it.
    if (emptyFile) {
        QFile file(kFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    QVERIFY(openStoreAsStartUp());

    // A new file is built in one go, so there is a single box and none of the update boxes.
    QCOMPARE(recorder.messages.size(), 1);
    const Message& box = recorder.messages.first();
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.title, QStringLiteral("Initialisierung..."));
    QCOMPARE(box.text, QStringLiteral("Die Datenbank wird in der Version 8 neu angelegt.\n\n"));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    QVERIFY(QFileInfo::exists(dir.filePath(kFile)));
    QCOMPARE(dumpRows(kVersionSql), QStringList { "0|8" });
    QCOMPARE(dumpRows(kCourseSql), QStringList());
    QCOMPARE(dumpRows(kRatingSql), QStringList());
    QCOMPARE(dumpRows(kRegattaSql), kSeedRaces);
    QCOMPARE(dumpRows(kPrefsSql), QStringList { "1|1|1|5|1" });
    // An empty list says two things: there are no boats, and the query found every column, since a
    // failed query leaves a row in the dump.
    QCOMPARE(dumpRows(kShipColumnsSql), QStringList());
    QCOMPARE(dumpRows(kTrackColumnsSql), QStringList());

    // the next start finds version 8 and leaves everything alone
    dropDefaultConnection();
    recorder.messages.clear();
    QVERIFY(openStoreAsStartUp());
    QCOMPARE(recorder.messages.size(), 0);
    QCOMPARE(dumpRows(kPrefsSql), QStringList { "1|1|1|5|1" });
}

void TestDatabase::migration_data()
{
    QTest::addColumn<QStringList>("fixture");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("fromVersion");
    QTest::addColumn<QStringList>("races");
    QTest::addColumn<QStringList>("prefs");
    QTest::addColumn<QStringList>("shipLastget");
    QTest::addColumn<QStringList>("version");

    // Versions 1 to 7 show 8 - version boxes, one for each step, here 8 - 1 = 7. The lastget of
    // both boats comes out as 0 because the step to version 2 fills the new column.
    QTest::newRow("version 1: all seven steps")
        << (kVersionTable + QStringList { "insert into version values (0, 1)" } + kVersion1Tables)
        << 7 << 1 << kSeedRaces << QStringList { "1|1|1|5|1" }
        << QStringList { "5|0", "6|0" } << QStringList { "0|8" };

    // the existing prefs row stays: its create and insert fail silently
    QTest::newRow("version 2 with a prefs table")
        << (kVersionTable + QStringList { "insert into version values (0, 2)" } + kVersion1Tables
            + kVersion2Columns
            + QStringList { "create table prefs (id INTEGER primary key, loadmaps int)",
                            "insert into prefs values (1, 0)" })
        << 6 << 2 << kSeedRaces << QStringList { "1|0|1|5|1" }
        << QStringList { "5|1270500000", "6|1270500000" } << QStringList { "0|8" };

    // prefs values other than the steps write, so a step skipped or run again shows
    QTest::newRow("version 3: five steps")
        << (kVersionTable + QStringList { "insert into version values (0, 3)" } + kVersion1Tables
            + kVersion2Columns
            + QStringList { "create table prefs (id INTEGER primary key, loadmaps int)",
                            "insert into prefs values (1, 0)" })
        << 5 << 3 << kSeedRaces << QStringList { "1|0|1|5|1" }
        << QStringList { "5|1270500000", "6|1270500000" } << QStringList { "0|8" };

    // The stored autoload 0 must survive, while the missing loadinterval and lookforupdate are
    // added as 5 and 1.
    QTest::newRow("version 4: four steps")
        << (kVersionTable + QStringList { "insert into version values (0, 4)" } + kVersion1Tables
            + kVersion2Columns
            + QStringList { "create table prefs (id INTEGER primary key, loadmaps int, "
                            "autoload int)",
                            "insert into prefs values (1, 0, 0)" })
        << 4 << 4 << kSeedRaces << QStringList { "1|0|0|5|1" }
        << QStringList { "5|1270500000", "6|1270500000" } << QStringList { "0|8" };

    // The fixture has neither lookforupdate nor showcompletetracks, yet the expected rows hold 1
    // and 0 for them. Both must come from the step to version 6, as the two later steps add just
    // the course and rating tables.
    QTest::newRow("version 5: three steps")
        << (kVersionTable + QStringList { "insert into version values (0, 5)" } + kVersion1Tables
            + kVersion2Columns
            + QStringList { "create table prefs (id INTEGER primary key, loadmaps int, "
                            "autoload int, loadinterval int)",
                            "insert into prefs values (1, 1, 1, 5)" })
        << 3 << 5 << kSeedRaces << QStringList { "1|1|1|5|1" }
        << QStringList { "5|1270500000", "6|1270500000" } << QStringList { "0|8" };

    const QStringList ownValues = {
        "1|10|88|Siroccata 2010|1270458000|1270764000|0",
        "2|21|120|Siroccata 2011|1302905280|1303509600|1",
    };
    // only the course and rating tables are added: the races, boats and prefs stay as they were
    QTest::newRow("version 6: two steps")
        << (kVersion6File + QStringList { "insert into version values (0, 6)" }) << 2 << 6
        << ownValues << QStringList { "1|0|0|10|0" } << QStringList { "5|1270500000" }
        << QStringList { "0|8" };
    QTest::newRow("version 7: one step")
        << (kVersion6File + kVersion7Table + QStringList { "insert into version values (0, 7)" })
        << 1 << 7 << ownValues << QStringList { "1|0|0|10|0" } << QStringList { "5|1270500000" }
        << QStringList { "0|8" };
    // Version 9 is above 8, so no step runs, no box appears and the 9 is not lowered. The open
    // still succeeds.
    QTest::newRow("later version: untouched")
        << (kVersion6File + QStringList { "insert into version values (0, 9)" }) << 0 << 9
        << ownValues << QStringList { "1|0|0|10|0" } << QStringList { "5|1270500000" }
        << QStringList { "0|9" };

    // No stored number counts as version 0, which takes the same seven steps as version 1. The row
    // 0|8 must then be inserted, as there is none to update.
    QTest::newRow("version table without its row")
        << (kVersionTable + kVersion1Tables) << 7 << 0 << kSeedRaces
        << QStringList { "1|1|1|5|1" } << QStringList { "5|0", "6|0" } << QStringList { "0|8" };
    QTest::newRow("no version table") << kVersion1Tables << 7 << 0 << kSeedRaces
                                      << QStringList { "1|1|1|5|1" }
                                      << QStringList { "5|0", "6|0" } << QStringList { "0|8" };
}

void TestDatabase::migration()
{
    QFETCH(QStringList, fixture);
    QFETCH(int, boxes);
    QFETCH(int, fromVersion);

    TempWorkDir dir;
    QVERIFY(buildFile(fixture));
    MessageRecorder recorder;

    QVERIFY(openStoreAsStartUp());

    QCOMPARE(recorder.messages.size(), boxes);
    for (const Message& box : std::as_const(recorder.messages)) {
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, QStringLiteral("Update..."));
        QCOMPARE(box.text, updateText(fromVersion));
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    QTEST(dumpRows(kRegattaSql), "races");
    QTEST(dumpRows(kPrefsSql), "prefs");
    QTEST(dumpRows(kShipSql), "shipLastget");
    QTEST(dumpRows(kVersionSql), "version");
    // These files have boats, so an empty dump cannot be expected as for a new file. The check is
    // that the first row is no error text; value(0) gives an empty string if there is no row.
    QVERIFY(!dumpRows(kShipColumnsSql).value(0).startsWith(QLatin1String("failed")));
    QCOMPARE(dumpRows(kTrackColumnsSql), QStringList());
    // Below 7 the course table is newly made and empty, and at 7 the fixture's gate must survive.
    // The version 9 file has neither a course nor a rating table, so these checks and the rating
    // check leave it out.
    if (fromVersion < 7)
        QCOMPARE(dumpRows(kCourseSql), QStringList());
    if (fromVersion == 7)
        QCOMPARE(dumpRows(kCourseSql), QStringList { "1|0|Start|43|15|43|15.1|0" });
    if (fromVersion < 9)
        QCOMPARE(dumpRows(kRatingSql), QStringList());

    // the next start must not migrate again
    dropDefaultConnection();
    recorder.messages.clear();
    QVERIFY(openStoreAsStartUp());
    // Comparing titles instead of a count makes a failure name the unexpected box.
    QCOMPARE(recorder.titles(), QStringList());
    QTEST(dumpRows(kPrefsSql), "prefs");
}

void TestDatabase::missingFolder()
{
    // The argument false leaves out the db folder. SQLite creates a missing file but not a missing
    // folder, so the open has to fail, and the last check shows that the store does not create the
    // folder either.
    TempWorkDir dir(false);
    MessageRecorder recorder;
    recorder.defaultAnswer = QMessageBox::Cancel;

    QVERIFY(!openStoreAsStartUp());

    QCOMPARE(recorder.messages.size(), 1);
    const Message& box = recorder.messages.first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, QStringLiteral("Cannot open database"));
    // Only the start of the text is fixed here; on a mismatch the whole text is printed.
    QVERIFY2(box.text.startsWith(
                 QStringLiteral("Die Datenbank db/marivo.db kann nicht geöffnet werden")),
             qPrintable(box.text));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("db"))));
}

void TestDatabase::storedFlag_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("expected");

    // SQLite has no boolean type, so a column declared boolean can hold words as well as numbers.
    // The word false in any case, the text 0 and empty text count as off.
    QTest::newRow("text false") << QVariant(QStringLiteral("false")) << false;
    QTest::newRow("text FALSE") << QVariant(QStringLiteral("FALSE")) << false;
    QTest::newRow("text False") << QVariant(QStringLiteral("False")) << false;
    QTest::newRow("text 0") << QVariant(QStringLiteral("0")) << false;
    QTest::newRow("empty text") << QVariant(QString()) << false;
    QTest::newRow("text true") << QVariant(QStringLiteral("true")) << true;
    // Other text is on, whatever it means: the word no is not understood, and 00 is not read as a
    // number.
    QTest::newRow("other text") << QVariant(QStringLiteral("no")) << true;
    QTest::newRow("text 00") << QVariant(QStringLiteral("00")) << true;
    QTest::newRow("integer 0") << QVariant(qlonglong(0)) << false;
    QTest::newRow("integer 1") << QVariant(qlonglong(1)) << true;
    // For numbers only zero is off, so negative values and fractions such as 0.5 are on.
    QTest::newRow("integer -2") << QVariant(-2) << true;
    QTest::newRow("real 0.0") << QVariant(0.0) << false;
    QTest::newRow("real 0.5") << QVariant(0.5) << true;
}

void TestDatabase::storedFlag()
{
    QFETCH(QVariant, stored);
    // Inside the class the plain name means this test slot, which takes no argument; the leading
    // :: reaches the function under test.
    QTEST(::storedFlag(stored), "expected");
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
