/*
 * Runs the main window on a small fixture race and checks which boat it follows. A test adds its
 * boats, calls start() and then acts on the fleet list, its model, the map or the window itself.
 * The result is read back on two sides, the follow flags of the Ship objects in memory and the
 * follow texts in the ship table, since an action may change the first without the second. Some
 * tests also compare the map centre or the list selection. Every test builds its own RaceFixture,
 * so no boat or flag passes from one to the next.
 */
#include "racefixture.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QtTest>

using namespace racefixture;

namespace {

// One is a race id, the other a boat id. The boat id must stay outside 1 to 4, which addFleet()
// gives to the boats of the active race.
constexpr int kOtherEvent = 21;
constexpr int kOtherBoat = 21;

// Class A: boats 1 and 2; class B: boat 3 and the hidden boat 4. About 70 pixels apart.
// A boat of the other race is followed there and must stay so.
void addFleet(RaceFixture& f, int followed)
{
    // Both fixes have the same place, so a boat stands still from kT0 to kT0 + 600 and its map
    // position does not depend on the replay time in between.
    const auto fixes = [](double lat, double lng) {
        return QList<Fix> { { kT0, lat, lng }, { kT0 + 600, lat, lng } };
    };
    // The four boats lie 0.1 degrees west, east, north and south of one point, in this order. The
    // two flags are shown and followed; a `followed` of 0 matches no id, so no boat starts out
    // followed.
    f.addBoat({ 1, "A", "1", "#ff0000", true, followed == 1, fixes(kLat, kLng - 0.1) });
    f.addBoat({ 2, "A", "2", "#0000ff", true, followed == 2, fixes(kLat, kLng + 0.1) });
    f.addBoat({ 3, "B", "1", "#00a000", true, followed == 3, fixes(kLat + 0.1, kLng) });
    // Boat 4 does not look at `followed`: it starts hidden and not followed, whatever the test
    // asks for.
    f.addBoat({ 4, "B", "2", "#a0a000", false, false, fixes(kLat - 0.1, kLng) });
    // It has the same "A" and "1" as boat 1, so a change that picks boats by these texts instead
    // of by id or race would reach it too and fail in verifyStoredFollow().
    f.addBoat({ kOtherBoat, "A", "1", "#ff00ff", true, true,
                { { 1302906000, 43.5, 15.9 } }, kOtherEvent });
}

// The follow texts of the active race, by boat id.
QMap<int, QString> storedFollow()
{
    // Reads the table and not the Ship objects, so a change made in memory alone shows up as a
    // difference between the two.
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT id, follow FROM ship WHERE regatta_id=:id"));
    query.bindValue(QStringLiteral(":id"), kEvent);
    exec(query);
    QMap<int, QString> out;
    while (query.next())
        out.insert(query.value(0).toInt(), query.value(1).toString());
    return out;
}

// Every boat 'false' but `followed` (0: none), and never another spelling.
void verifyStoredFollow(int followed)
{
    const QMap<int, QString> follow = storedFollow();
    // Without this count an empty result would skip the loop below and pass.
    QCOMPARE(follow.size(), 4);
    for (auto it = follow.cbegin(); it != follow.cend(); ++it) {
        // The text is compared exactly: with `followed` 2, boat 1 must hold 'false', and '0',
        // 'False' or an empty text fails.
        const QString expected = it.key() == followed ? QStringLiteral("true") : QStringLiteral("false");
        QVERIFY2(it.value() == expected,
                 qPrintable(QStringLiteral("boat %1 stores follow '%2'").arg(it.key()).arg(it.value())));
    }
    // The query above is limited to the active race, so the other race's boat needs its own look.
    QCOMPARE(RaceFixture::stored(kOtherBoat, "follow"), QStringLiteral("true"));
}

// Checks both directions at once: the followed boat must have its flag and the others must not.
// With 0 no id matches, so a single set flag fails.
void verifyFollowedInMemory(RaceFixture& f, int followed)
{
    for (Ship* ship : f.regatta->ships())
        QVERIFY2(ship->follow == (ship->id == followed), qPrintable(QString::number(ship->id)));
}

// Opens the side panel, so the fleet list can be clicked.
void openFleetList(RaceFixture& f)
{
    f.window->toggleLegende();
    // Stops here when the panel did not get its width, before a click is aimed at rows that have
    // no room.
    QVERIFY(f.window->iconSelector()->view->viewport()->width() > 100);
}

// Clicks in column 1 of the boat's row. The index from rowIndex() is the one that carries the
// check state, and a click there could change whether the boat is shown instead of whether it is
// followed.
void clickRow(RaceFixture& f, int shipId)
{
    QTreeView* view = f.window->iconSelector()->view;
    const QModelIndex team = f.rowIndex(shipId).sibling(f.rowIndex(shipId).row(), 1);
    // The rectangle is in viewport coordinates, so the click goes to the viewport and not to the
    // view. It is empty for a row that is not laid out, for instance under a collapsed parent, and
    // then no click is sent.
    const QRect cell = view->visualRect(team);
    QVERIFY(!cell.isEmpty());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

// The selection model lists cells, not rows. Each cell is traced to the first column, where the
// boat's item sits, and the set folds the cells of one row into one id; rows that are no boat fail
// the cast and drop out. A boat selected over its full width gives one id, while `cells` receives
// the number of columns.
QSet<int> selectedRows(RaceFixture& f, int* cells = nullptr)
{
    QSet<int> out;
    const QModelIndexList selected = f.window->iconSelector()->view->selectionModel()->selectedIndexes();
    for (const QModelIndex& index : selected) {
        const QModelIndex first = index.sibling(index.row(), 0);
        if (auto* item = dynamic_cast<TreeShipItem*>(f.window->iconSelector()->model->itemFromIndex(first)))
            out.insert(item->shipId);
    }
    if (cells)
        *cells = selected.size();
    return out;
}

} // namespace

class TestFollowing : public QObject {
    Q_OBJECT

private slots:
    void followingAnotherBoatClearsTheFirst();
    void clickingFollowedRowEndsFollowing();
    void clickOnHiddenBoatRowKeepsSelectionOnFollowed_data();
    void clickOnHiddenBoatRowKeepsSelectionOnFollowed();
    void uncheckingFollowedBoatHidesIt();
    void uncheckingClassHidesItsBoats();
    void checkingClassAgainShowsItsBoats();
    void mapClickBox_data();
    void mapClickBox();
    void mapClickTakesFleetOrder_data();
    void mapClickTakesFleetOrder();
    void mapClickOnFollowedBoatEndsFollowing();
    void stopFollowingChangesMemoryOnly();
    void dragDuringAnimation_data();
    void dragDuringAnimation();
};

void TestFollowing::followingAnotherBoatClearsTheFirst()
{
    RaceFixture f;
    addFleet(f, 1);
    f.start();
    openFleetList(f);
    verifyFollowedInMemory(f, 1);

    clickRow(f, 2);
    verifyFollowedInMemory(f, 2);
    verifyStoredFollow(2);
    // Boats 1 and 2 share their latitude, so it is the longitude that shows the map moved from one
    // to the other: kLng + 0.1 instead of kLng - 0.1.
    QCOMPARE(f.window->karte()->latitude, f.ship(2)->current->lat);
    QCOMPARE(f.window->karte()->longitude, f.ship(2)->current->lng);
}

void TestFollowing::clickingFollowedRowEndsFollowing()
{
    RaceFixture f;
    addFleet(f, 1);
    f.start();
    openFleetList(f);

    // The same click that starts following ends it when the boat is followed already, and the end
    // is stored too.
    clickRow(f, 1);
    verifyFollowedInMemory(f, 0);
    verifyStoredFollow(0);
}

void TestFollowing::clickOnHiddenBoatRowKeepsSelectionOnFollowed_data()
{
    QTest::addColumn<int>("followed");
    QTest::addColumn<int>("selectedBoat");
    QTest::newRow("boat 1 followed") << 1 << 1;
    // nothing to go back to: the clicked row keeps the view's own selection
    QTest::newRow("none followed") << 0 << 4;
}

void TestFollowing::clickOnHiddenBoatRowKeepsSelectionOnFollowed()
{
    QFETCH(int, followed);
    QFETCH(int, selectedBoat);

    RaceFixture f;
    addFleet(f, followed);
    f.start();
    openFleetList(f);

    // The view would select the clicked row 4 by itself. With boat 1 followed, the selection has
    // to return to row 1.
    clickRow(f, 4);
    int cells = 0;
    QCOMPARE(selectedRows(f, &cells), QSet<int> { selectedBoat });
    if (followed)
        QCOMPARE(cells, f.window->iconSelector()->model->columnCount());
    // a hidden boat is never followed
    verifyFollowedInMemory(f, followed);
    verifyStoredFollow(followed);
    QVERIFY(!f.ship(4)->show);
}

void TestFollowing::uncheckingFollowedBoatHidesIt()
{
    RaceFixture f;
    addFleet(f, 1);
    f.start();

    TreeViewModel* model = f.window->iconSelector()->model;
    // Works on the model directly, so the side panel need not be open. Hiding the followed boat
    // must also end following, in memory and in the table.
    QVERIFY(model->setData(f.rowIndex(1), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(!f.ship(1)->show);
    verifyFollowedInMemory(f, 0);
    QCOMPARE(RaceFixture::stored(1, "show"), QStringLiteral("false"));
    verifyStoredFollow(0);

    // checking it again shows it without following it
    QVERIFY(model->setData(f.rowIndex(1), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(f.ship(1)->show);
    QCOMPARE(RaceFixture::stored(1, "show"), QStringLiteral("true"));
    verifyStoredFollow(0);
}

void TestFollowing::uncheckingClassHidesItsBoats()
{
    RaceFixture f;
    addFleet(f, 2);
    f.start();
    // The trigger logs one line for each updated row of ship, even if the values stay the same. It
    // is created after start(), so writes made while loading are not counted.
    exec(QStringLiteral("CREATE TABLE ship_updates (ship_id int)"));
    exec(QStringLiteral("CREATE TRIGGER log_ship_update AFTER UPDATE ON ship "
                        "BEGIN INSERT INTO ship_updates (ship_id) VALUES (new.id); END"));

    const QModelIndex classA = f.classRow(QStringLiteral("A"));
    QVERIFY(classA.isValid());
    QVERIFY(f.window->iconSelector()->model->setData(classA, Qt::Unchecked, Qt::CheckStateRole));

    QVERIFY(!f.ship(1)->show);
    QVERIFY(!f.ship(2)->show);
    QVERIFY(f.ship(3)->show);
    QCOMPARE(RaceFixture::stored(1, "show"), QStringLiteral("false"));
    QCOMPARE(RaceFixture::stored(2, "show"), QStringLiteral("false"));
    QCOMPARE(RaceFixture::stored(3, "show"), QStringLiteral("true"));
    verifyFollowedInMemory(f, 0);
    verifyStoredFollow(0);

    QSqlQuery updates;
    QVERIFY(updates.exec(QStringLiteral("SELECT ship_id FROM ship_updates ORDER BY ship_id")));
    QList<int> ids;
    while (updates.next())
        ids << updates.value(0).toInt();
    // One write per boat of class A and none for another boat. Boat 2 loses both its show and its
    // follow flag; storing these in two updates would give 1, 2, 2.
    QCOMPARE(ids, (QList<int> { 1, 2 }));
}

void TestFollowing::checkingClassAgainShowsItsBoats()
{
    RaceFixture f;
    addFleet(f, 2);
    f.start();
    TreeViewModel* model = f.window->iconSelector()->model;
    const QModelIndex classA = f.classRow(QStringLiteral("A"));
    const QModelIndex classB = f.classRow(QStringLiteral("B"));
    QVERIFY(classA.isValid() && classB.isValid());
    // Takes the followed boat 2 out of sight first, which ends following; the checks at the end
    // show that checking the class does not bring it back.
    QVERIFY(model->setData(classA, Qt::Unchecked, Qt::CheckStateRole));

    QVERIFY(model->setData(classA, Qt::Checked, Qt::CheckStateRole));
    // class B is checked already; checking it again shows its hidden boat 4 too
    QVERIFY(model->setData(classB, Qt::Checked, Qt::CheckStateRole));

    for (int id : { 1, 2, 3, 4 }) {
        QVERIFY2(f.ship(id)->show, qPrintable(QString::number(id)));
        QCOMPARE(RaceFixture::stored(id, "show"), QStringLiteral("true"));
    }
    // the boat followed before is shown again, but not followed
    verifyFollowedInMemory(f, 0);
    verifyStoredFollow(0);
}

// The rows mark out a box of 20 by 20 pixels that is not symmetric: from 9 left of or above the
// boat to 10 right of or below it. For a boat at x = 400 a click hits from 391 to 410, and 390 and
// 411 miss.
void TestFollowing::mapClickBox_data()
{
    QTest::addColumn<QPoint>("offset"); // click position minus the boat's map position
    QTest::addColumn<bool>("hit");

    QTest::newRow("on the boat") << QPoint(0, 0) << true;
    QTest::newRow("10 right") << QPoint(10, 0) << true;
    QTest::newRow("11 right") << QPoint(11, 0) << false;
    QTest::newRow("9 left") << QPoint(-9, 0) << true;
    QTest::newRow("10 left") << QPoint(-10, 0) << false;
    QTest::newRow("10 below") << QPoint(0, 10) << true;
    QTest::newRow("11 below") << QPoint(0, 11) << false;
    QTest::newRow("9 above") << QPoint(0, -9) << true;
    QTest::newRow("10 above") << QPoint(0, -10) << false;
    QTest::newRow("corner right below") << QPoint(10, 10) << true;
    QTest::newRow("corner left above") << QPoint(-9, -9) << true;
}

void TestFollowing::mapClickBox()
{
    QFETCH(QPoint, offset);
    QFETCH(bool, hit);

    RaceFixture f;
    addFleet(f, 0);
    f.start();

    // No boat is followed at the start, so a miss must leave it at 0. Boat 3 is far enough from
    // the others that an offset of 11 pixels cannot hit one of them.
    f.clickMap(f.pixelOf(3) + offset);
    verifyFollowedInMemory(f, hit ? 3 : 0);
    verifyStoredFollow(hit ? 3 : 0);
    if (hit) {
        QCOMPARE(f.window->karte()->latitude, f.ship(3)->current->lat);
        // A click on the map selects the boat's row in the list as well, here with the panel never
        // opened.
        QCOMPARE(selectedRows(f), QSet<int> { 3 });
    }
}

void TestFollowing::mapClickTakesFleetOrder_data()
{
    QTest::addColumn<bool>("firstShown");
    QTest::addColumn<int>("expected");
    QTest::newRow("both shown") << true << 7;
    QTest::newRow("earlier one hidden") << false << 5;
}

void TestFollowing::mapClickTakesFleetOrder()
{
    QFETCH(bool, firstShown);
    QFETCH(int, expected);

    RaceFixture f;
    // same place; boat 7 comes first in the fleet (class A) although its id is higher
    const QList<Fix> here { { kT0, kLat, kLng } };
    // Boat 5 is added first and has the lower id, so both of these orders would pick it; only the
    // order of the fleet puts 7 in front.
    f.addBoat({ 5, "B", "1", "#00a000", true, false, here });
    f.addBoat({ 7, "A", "1", "#ff0000", firstShown, false, here });
    f.start();
    // The two conditions the test rests on: the fleet order is 7, 5, and one click meets both
    // boats.
    QCOMPARE(f.regatta->ships().first()->id, 7);
    QCOMPARE(f.pixelOf(5), f.pixelOf(7));

    f.clickMap(f.pixelOf(5));
    QVERIFY(f.ship(expected)->follow);
    QCOMPARE(RaceFixture::stored(expected, "follow"), QStringLiteral("true"));
    const int other = expected == 7 ? 5 : 7;
    QVERIFY(!f.ship(other)->follow);
    QCOMPARE(RaceFixture::stored(other, "follow"), QStringLiteral("false"));
}

void TestFollowing::mapClickOnFollowedBoatEndsFollowing()
{
    RaceFixture f;
    addFleet(f, 2);
    f.start();

    f.clickMap(f.pixelOf(2));
    verifyFollowedInMemory(f, 0);
    verifyStoredFollow(0);
}

void TestFollowing::stopFollowingChangesMemoryOnly()
{
    RaceFixture f;
    addFleet(f, 2);
    f.start();

    // Unlike a click on the followed boat, this call leaves the table alone, so boat 2 is still
    // stored as followed.
    f.window->stopFollowing();
    verifyFollowedInMemory(f, 0);
    verifyStoredFollow(2);
}

void TestFollowing::dragDuringAnimation_data()
{
    QTest::addColumn<bool>("animating");
    QTest::newRow("animation running") << true;
    QTest::newRow("animation stopped") << false;
}

void TestFollowing::dragDuringAnimation()
{
    QFETCH(bool, animating);

    RaceFixture f;
    addFleet(f, 2);
    f.start();
    MainWindow& w = *f.window;

    if (animating) {
        // Starting from the earliest time leaves the replay a stretch to run, so it is still going
        // while the map is dragged.
        w.replay()->timeSlider()->setValue(w.replay()->timeSlider()->minimum());
        w.replay()->animOnOff();
        QVERIFY(w.replay()->isAnimating());
    }
    const QPoint start = w.karte()->viewport()->rect().center();
    f.dragMap(start, start + QPoint(40, 30));
    if (animating)
        w.replay()->animOnOff();

    // The drag ends following only while the replay runs, and only in memory: the stored flag
    // stays with boat 2 in both rows.
    QCOMPARE(f.ship(2)->follow, !animating);
    verifyStoredFollow(2);

    // the stored flag comes back with the next load of the race
    f.action(w.raceMenu(), QStringLiteral("Siroccata 2010"))->trigger();
    // In the animated row this takes boat 2 from not followed back to followed; in the other row
    // it must simply stay followed.
    verifyFollowedInMemory(f, 2);
}

QTEST_MAIN(TestFollowing)

#include "tst_following.moc"
