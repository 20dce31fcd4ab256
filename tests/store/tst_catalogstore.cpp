/*
 * Checks how races are added, changed, counted and removed, and how courses are written and read
 * back, by calling the store and comparing SQL dumps of the tables with expected rows. Each test
 * builds its own FreshStore first, because the dumps and fixture statements need an open database
 * that already holds races 1 and 2. Two tests plant a trigger that makes a write fail halfway, to
 * prove that a failed call leaves the old rows in place.
 */
#include "support/racesupport.h"

#include "store/catalogstore.h"

#include <QtTest>

using catalogstore::CourseRow;
using catalogstore::WriteResult;

// QTest passes table values through the meta type system, so the enum is registered before a
// column uses it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(catalogstore::WriteResult)

namespace {

// The id is left out, so expected rows need not know which one a new race gets. Sorting by id
// keeps race 1 at index 0 and puts an added race last; the add and update tests rely on that.
const QString kRacesSql = QStringLiteral(
    "SELECT event_id, task_id, name, von, bis, showcompletetracks FROM regatta ORDER BY id");

// two races of event 21 share its boats; event 10 has one race
const QStringList kFleet = {
    "insert into regatta (id, event_id, task_id, name, von, bis, showcompletetracks) "
    "values (3, 21, 121, 'Siroccata 2011 Etappe 2', 1303000000, 1303500000, 0)",
    "insert into ship (id, regatta_id, name, lastget) values (5, 10, 'Alpha', 0)",
    "insert into ship (id, regatta_id, name, lastget) values (6, 10, 'Beta', 0)",
    "insert into ship (id, regatta_id, name, lastget) values (7, 21, 'Gamma', 0)",
    "insert into track (ship_id, regatta_id, tstamp, lat, lng) values (5, 10, 1, 43.0, 15.0)",
    "insert into track (ship_id, regatta_id, tstamp, lat, lng) values (5, 10, 2, 43.1, 15.0)",
    "insert into track (ship_id, regatta_id, tstamp, lat, lng) values (6, 10, 1, 43.0, 15.1)",
    "insert into track (ship_id, regatta_id, tstamp, lat, lng) values (7, 21, 1, 42.0, 16.0)",
    "insert into coursegate (regatta_id, seq, name, lat1, lng1, lat2, lng2, radius_nm) "
    "values (1, 0, 'Start', 43.0, 15.0, 43.1, 15.1, 0)",
    "insert into rating (regatta_id, ship_id, system, rating) values (1, 5, 'TOT', 1.01)",
    "insert into rating (regatta_id, ship_id, system, rating) values (2, 5, 'TOT', 0.99)",
};

} // namespace

class TestCatalogStore : public QObject {
    Q_OBJECT
private slots:
    void addRace_data();
    void addRace();
    void updateRace_data();
    void updateRace();
    void removeRace_data();
    void removeRace();
    void failedRemovalChangesNothing();
    void courseRoundTrip();
    void failedCourseImportKeepsOldCourse();
};

void TestCatalogStore::addRace_data()
{
    QTest::addColumn<int>("eventId");
    QTest::addColumn<int>("taskId");
    QTest::addColumn<WriteResult>("expected");

    QTest::newRow("ids of Siroccata 2010") << 10 << 88 << WriteResult::Duplicate;
    QTest::newRow("same event, other task") << 10 << 89 << WriteResult::Written;
    QTest::newRow("other event, same task") << 11 << 88 << WriteResult::Written;
    QTest::newRow("new ids") << 55 << 300 << WriteResult::Written;
}

void TestCatalogStore::addRace()
{
    QFETCH(int, eventId);
    QFETCH(int, taskId);
    QFETCH(WriteResult, expected);
    FreshStore store;
    const QStringList before = dumpRows(kRacesSql);

    // a quote in the name must stay text
    RegattaEntry row { 0, eventId, taskId, QStringLiteral("Neu'); DROP TABLE regatta;--"),
                  1700000000, 1700100000, true };
    QCOMPARE(catalogstore::addRace(row), expected);

    if (expected == WriteResult::Written) {
        // The store fills in the id of the passed row. Ids 1 and 2 belong to the races already
        // there; a refused row keeps its 0.
        QVERIFY(row.id > 2);
        QCOMPARE(dumpRows(kRacesSql),
                 before
                     + QStringList { QStringLiteral("%1|%2|Neu'); DROP TABLE regatta;--|"
                                                    "1700000000|1700100000|1")
                                         .arg(eventId)
                                         .arg(taskId) });
    } else {
        QCOMPARE(row.id, 0);
        QCOMPARE(dumpRows(kRacesSql), before);
    }
}

void TestCatalogStore::updateRace_data()
{
    QTest::addColumn<int>("eventId");
    QTest::addColumn<int>("taskId");
    QTest::addColumn<WriteResult>("expected");

    // Race 1 is the one updated, so its own pair 10/88 must not count as a duplicate, while 21/120
    // belongs to race 2 and must.
    QTest::newRow("own ids kept") << 10 << 88 << WriteResult::Written;
    QTest::newRow("ids of the other race") << 21 << 120 << WriteResult::Duplicate;
    QTest::newRow("new ids") << 12 << 90 << WriteResult::Written;
}

void TestCatalogStore::updateRace()
{
    QFETCH(int, eventId);
    QFETCH(int, taskId);
    QFETCH(WriteResult, expected);
    FreshStore store;
    const QStringList before = dumpRows(kRacesSql);

    const RegattaEntry row { 1, eventId, taskId, QStringLiteral("Umbenannt"), 1270000000, 1270900000,
                        false };
    QCOMPARE(catalogstore::updateRace(row), expected);

    QStringList after = before;
    if (expected == WriteResult::Written)
        after[0] = QStringLiteral("%1|%2|Umbenannt|1270000000|1270900000|0").arg(eventId).arg(taskId);
    QCOMPARE(dumpRows(kRacesSql), after);
}

void TestCatalogStore::removeRace_data()
{
    QTest::addColumn<int>("regattaId");
    QTest::addColumn<int>("boats");
    QTest::addColumn<int>("fixes");
    QTest::addColumn<QStringList>("shipsLeft");
    QTest::addColumn<QStringList>("coursesLeft");

    // A boat's regatta_id holds the event, while gates and ratings hold the race id. Race 1 is
    // alone in event 10, so boats 5 and 6 go with their 2 + 1 fixes and boat 7 stays.
    QTest::newRow("the only race of its event") << 1 << 2 << 3 << QStringList { "7" }
                                                << QStringList();
    // Races 2 and 3 both belong to event 21, so boat 7 and its fix must stay for race 3 and the
    // counts are 0.
    QTest::newRow("a race sharing its event's boats")
        << 2 << 0 << 0 << QStringList { "5", "6", "7" } << QStringList { "1|Start" };
}

void TestCatalogStore::removeRace()
{
    // Races 1 and 2 have one rating each, so 3 - regattaId further down names the race whose
    // rating must remain.
    QFETCH(int, regattaId);
    FreshStore store;
    QVERIFY(runFixtureSql(kFleet));

    const catalogstore::RaceContents contents = catalogstore::contentsOf(regattaId);
    QTEST(contents.boats, "boats");
    QTEST(contents.fixes, "fixes");

    QVERIFY(catalogstore::removeRace(regattaId));

    QCOMPARE(dumpRows(QStringLiteral("SELECT id FROM regatta WHERE id=%1").arg(regattaId)),
             QStringList());
    QTEST(dumpRows(QStringLiteral("SELECT id FROM ship ORDER BY id")), "shipsLeft");
    QTEST(dumpRows(QStringLiteral("SELECT regatta_id, name FROM coursegate")), "coursesLeft");
    // the ratings go with their race, whoever else sails in its event
    QCOMPARE(dumpRows(QStringLiteral("SELECT regatta_id FROM rating")),
             QStringList { QString::number(3 - regattaId) });
    QFETCH(int, fixes);
    // The fleet has 4 fixes: removing race 1 leaves 4 - 3 = 1, removing race 2 leaves 4 - 0 = 4.
    QCOMPARE(dumpRows(QStringLiteral("SELECT count(*) FROM track")).value(0).toInt(), 4 - fixes);
}

void TestCatalogStore::failedRemovalChangesNothing()
{
    FreshStore store;
    QVERIFY(runFixtureSql(kFleet));
    // the boats' delete fails after the race, its course and its fixes went
    QVERIFY(runFixtureSql(QStringLiteral(
        "create trigger keep_ships before delete on ship begin select raise(abort, 'kept'); end")));
    const QStringList races = dumpRows(kRacesSql);
    const QStringList rest = dumpRows(QStringLiteral("SELECT count(*) FROM track")) +
        dumpRows(QStringLiteral("SELECT count(*) FROM coursegate"));

    // Race 1 is used because no other race needs its boats; a shared event would keep them and the
    // trigger would not fire. In SQLite raise(abort) undoes just the failing statement, so the
    // earlier deletes come back only if the whole removal is rolled back.
    QVERIFY(!catalogstore::removeRace(1));

    QCOMPARE(dumpRows(kRacesSql), races);
    QCOMPARE(dumpRows(QStringLiteral("SELECT count(*) FROM track")) +
                 dumpRows(QStringLiteral("SELECT count(*) FROM coursegate")),
             rest);
}

void TestCatalogStore::courseRoundTrip()
{
    FreshStore store;
    const QList<CourseRow> first = {
        { QStringLiteral("Start"), 43.98, 15.366, 43.99, 15.37, 0.0 },
        { QStringLiteral("Tonne"), 43.5, 15.9, 43.5, 15.9, 0.3 },
    };
    QVERIFY(catalogstore::writeCourse(2, first));
    QCOMPARE(catalogstore::readCourse(1).size(), 0);
    const QList<CourseRow> read = catalogstore::readCourse(2);
    QCOMPARE(read.size(), 2);
    QCOMPARE(read.at(1).name, QStringLiteral("Tonne"));
    QCOMPARE(read.at(1).radiusNm, 0.3);
    QCOMPARE(read.at(0).lng2, 15.37);

    // a second import replaces the first
    QVERIFY(catalogstore::writeCourse(2, { first.at(1) }));
    // One gate instead of three shows that the two old ones were deleted, not added to.
    QCOMPARE(catalogstore::readCourse(2).size(), 1);
}

void TestCatalogStore::failedCourseImportKeepsOldCourse()
{
    FreshStore store;
    QVERIFY(runFixtureSql(kFleet));
    // the old course is deleted and the first new gate written before the second one fails
    QVERIFY(runFixtureSql(QStringLiteral(
        "create trigger refuse_gate before insert on coursegate when new.seq = 1 "
        "begin select raise(abort, 'refused'); end")));
    const QString courseSql = QStringLiteral(
        "SELECT regatta_id, seq, name, lat1, lng1, lat2, lng2, radius_nm FROM coursegate");
    const QStringList before = dumpRows(courseSql);
    // Makes sure there is an old course to lose; two empty dumps would prove nothing.
    QCOMPARE(before.size(), 1);
    const QList<CourseRow> next = {
        { QStringLiteral("Neu"), 44.0, 15.0, 44.1, 15.1, 0.0 },
        { QStringLiteral("Tonne"), 43.5, 15.9, 43.5, 15.9, 0.3 },
    };

    // Gates are numbered from 0 in list order, so Neu goes in as seq 0 and Tonne, as seq 1, hits
    // the trigger. Comparing full rows also catches a course left holding just Neu.
    QVERIFY(!catalogstore::writeCourse(1, next));
    QCOMPARE(dumpRows(courseSql), before);

    // nothing left half-open: the next import goes through
    QVERIFY(runFixtureSql(QStringLiteral("drop trigger refuse_gate")));
    QVERIFY(catalogstore::writeCourse(1, next));
    QCOMPARE(catalogstore::readCourse(1).size(), 2);
}

QTEST_GUILESS_MAIN(TestCatalogStore)
#include "tst_catalogstore.moc"
