/*
 * Opens races in a real main window on a prepared store and checks what arrives in each place that
 * shows them: the list of ships, the fleet tree, the time slider, the map scene and the menus. The
 * SQL builders at the top write boats and fixes; Fixture runs that SQL, then builds the window,
 * and open(event, task) loads a race. Expected values are worked out from the same SQL, so
 * changing a fixture changes the numbers in several tests.
 */
#include "support/racesupport.h"

#include "ui/karte.h"
#include "ui/scheme.h"
#include "ui/gateitem.h"
#include "race/regatta.h"
#include "race/ship.h"
#include "store/database.h"
#include "ui/iconselector.h"
#include "net/trackclient.h"
#include "ui/following.h"
#include "ui/mainwindow.h"
#include "ui/polling.h"
#include "ui/replay.h"
#include "ui/treeshipitem.h"
#include "ui/treeviewmodel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSlider>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

// Several values follow from the id, so that a test can work them out: boat 12 gets "Skipper 12",
// "Team 12", colour #12a0b0 and lastget 1270460012. The arguments come in another order than the
// columns, which is why name, klasse and startnr are reordered when filled in. Texts go into the
// SQL as they are, so they must not contain a single quote.
QString shipSql(int id, int event, const QString& klasse, const QString& startnr,
                const QString& name, const QString& show, const QString& follow)
{
    return QStringLiteral("INSERT INTO ship (id, regatta_id, name, skipper, team, klasse, startnr, "
                          "farbe, lastget, show, follow) VALUES (%1, %2, '%3', 'Skipper %1', "
                          "'Team %1', '%4', '%5', '#%1a0b0', %6, '%7', '%8')")
        .arg(id)
        .arg(event)
        .arg(name, klasse, startnr)
        .arg(1270460000 + id)
        .arg(show, follow);
}

// Coordinates are written with six fixed decimals, so a test can compare positions read back only
// if its own values need no more than that.
QString fixSql(int shipId, int event, int time, double lat, double lng)
{
    return QStringLiteral("INSERT INTO track (ship_id, regatta_id, tstamp, lat, lng) "
                          "VALUES (%1, %2, %3, %4, %5)")
        .arg(shipId)
        .arg(event)
        .arg(time)
        .arg(lat, 0, 'f', 6)
        .arg(lng, 0, 'f', 6);
}

// Race 10/88: class A with start numbers "9" and "10", class B with a boat without fixes,
// and boat 38 whose fixes would widen the time range if it were ever loaded.
QStringList fleetOfRace10()
{
    return {
        shipSql(11, 10, "A", "9", "Neun", "true", "false"),
        shipSql(12, 10, "A", "10", "Zehn", "false", "true"),
        shipSql(13, 10, "B", "1", "Ohne", "TRUE", "false"),
        shipSql(38, 10, "A", "1", "Verboten", "true", "false"),
        fixSql(11, 10, 1270459000, 43.90, 15.40),
        fixSql(11, 10, 1270461000, 43.80, 15.50),
        fixSql(11, 10, 1270463000, 43.70, 15.60),
        fixSql(12, 10, 1270458500, 43.95, 15.35),
        fixSql(12, 10, 1270462000, 43.85, 15.45),
        fixSql(38, 10, 1270400000, 43.00, 15.00),
        fixSql(38, 10, 1270500000, 43.10, 15.10),
    };
}

// A boat of race 21/120 and a race 21/88 that has no gates.
QStringList otherRaces()
{
    // Boats belong to the event and not to the single race: boat 21 is stored under event 21 and
    // thus sails in both 21/120 and 21/88.
    return {
        shipSql(21, 21, "C", "7", "Elf", "true", "false"),
        fixSql(21, 21, 1302906000, 43.5, 15.9),
        "INSERT INTO regatta (id, event_id, task_id, name, von, bis, showcompletetracks) "
        "VALUES (3, 21, 88, 'Ohne Tore', 1302000000, 1302100000, 0)",
    };
}

// The order in the constructor matters: the base sets up first, then the SQL changes the store,
// and only then is the window built, so that the window finds the changed data from the start.
struct Fixture : RaceWindowFixture {
    explicit Fixture(const QStringList& setupSql)
    {
        runFixtureSql(setupSql);
        window = std::make_unique<MainWindow>();
    }

    QList<Ship*> shipsInScene() const { return shipsOnMap(window.get(), race.get()); }
    QList<GateItem*> gatesInScene() const { return itemsInScene<GateItem>(window->scheme()); }
    QAction* action(QMenu* menu, const QString& text) const { return findAction(menu, text); }
};

QStringList texts(const QList<QAction*>& actions)
{
    QStringList out;
    for (const QAction* a : actions)
        out << a->text();
    return out;
}

} // namespace

class TestRegatta : public QObject {
    Q_OBJECT
private slots:
    void fleetFromStore();
    void fleetList();
    void timeRangeAndScene();
    void onlyBoat38();
    void largeFleetReadInParts();
    void gates_data();
    void gates();
    void switchingRacesClearsScene_data();
    void switchingRacesClearsScene();
    void chooseGateCentresMap_data();
    void chooseGateCentresMap();
    void longStoredNamesShowCut();
};

void TestRegatta::fleetFromStore()
{
    Fixture f(fleetOfRace10() + otherRaces());
    QVERIFY(f.created);
    f.open(10, 88);
    const QList<Ship*>& ships = f.race->ships();

    // Four boats are stored for the event; boat 38 is left out.
    QCOMPARE(ships.size(), 3);
    // class, then start number as a number: "9" before "10"
    QCOMPARE(ships.at(0)->id, 11);
    // As text "10" would sort before "9", which would put boat 12 first.
    QCOMPARE(ships.at(1)->id, 12);
    QCOMPARE(ships.at(2)->id, 13);

    const Ship* zehn = ships.at(1);
    QCOMPARE(zehn->eventId, 10);
    QCOMPARE(zehn->klasse, QStringLiteral("A"));
    QCOMPARE(zehn->startnr, QStringLiteral("10"));
    QCOMPARE(zehn->name, QStringLiteral("Zehn"));
    QCOMPARE(zehn->skipper, QStringLiteral("Skipper 12"));
    QCOMPARE(zehn->team, QStringLiteral("Team 12"));
    QCOMPARE(zehn->color, QColor(QStringLiteral("#12a0b0")));
    QCOMPARE(zehn->baseColor, zehn->color);
    // A boat with fixes keeps its stored lastget; the boat without any, further down, gets the
    // start of the race instead.
    QCOMPARE(zehn->lastget, 1270460012);
    QVERIFY(!zehn->show);
    QVERIFY(zehn->follow);
    QCOMPARE(zehn->fixCount, 2);
    QVERIFY(zehn->hasFixes);

    const Ship* neun = ships.at(0);
    QVERIFY(neun->show);
    QVERIFY(!neun->follow);
    QCOMPARE(neun->fixCount, 3);
    QVERIFY(neun->hasFixes);
    // Each ship can reach its fleet; the list has to be the race's own, in the same order.
    QCOMPARE(neun->fleet, ships);

    const Ship* ohne = ships.at(2);
    QVERIFY(ohne->show); // "TRUE"
    QVERIFY(!ohne->hasFixes);
    QCOMPARE(ohne->fixCount, 0);
    QCOMPARE(ohne->lastget, 1270458000); // the race start: its first request starts there

    // The one box expected is the store's own on being set up; an error while loading would add
    // another title here.
    QCOMPARE(f.recorder.titles(), QStringList { "Initialisierung..." });
}

// The tree has one bold, expanded row per class and the boats as its children, in the order of the
// ships: start number in column 0, name in column 2.
void TestRegatta::fleetList()
{
    Fixture f(fleetOfRace10());
    f.open(10, 88);
    TreeViewModel* model = f.window->iconSelector()->model;
    QTreeView* view = f.window->iconSelector()->view;

    QCOMPARE(model->rowCount(), 2);
    const struct {
        QString name;
        QStringList startNumbers;
        QList<int> ids;
    } groups[] = {
        { "A", { "9", "10" }, { 11, 12 } },
        { "B", { "1" }, { 13 } },
    };
    for (int row = 0; row < 2; ++row) {
        // The cast gives null for a plain QStandardItem; QVERIFY then leaves the test before the
        // pointer is used.
        auto* classItem = dynamic_cast<TreeShipItem*>(model->item(row, 0));
        QVERIFY(classItem);
        QCOMPARE(classItem->text(), groups[row].name);
        // Class rows carry this marker in place of a boat's id, which keeps them apart from boats.
        QCOMPARE(classItem->shipId, TreeShipItem::kClassRowId);
        QVERIFY(classItem->font().bold());
        QVERIFY(view->isExpanded(classItem->index()));
        QCOMPARE(classItem->rowCount(), groups[row].ids.size());
        for (int i = 0; i < classItem->rowCount(); ++i) {
            auto* boat = dynamic_cast<TreeShipItem*>(classItem->child(i, 0));
            QVERIFY(boat);
            QCOMPARE(boat->text(), groups[row].startNumbers.at(i));
            QCOMPARE(boat->shipId, groups[row].ids.at(i));
            QVERIFY(!boat->font().bold());
        }
    }
    // the show flag is the row's check state
    auto* zehn = static_cast<TreeShipItem*>(model->item(0, 0)->child(1, 0));
    QCOMPARE(zehn->checkState(), Qt::Unchecked);
    QCOMPARE(model->item(0, 0)->child(1, 2)->text(), QStringLiteral("Zehn"));
}

void TestRegatta::timeRangeAndScene()
{
    Fixture f(fleetOfRace10());
    f.open(10, 88);
    QSlider* slider = f.window->replay()->timeSlider();

    // The slider begins a minute after the earliest fix, which is boat 12's, and ends at the last
    // one, which is boat 11's. With boat 38 loaded it would run from 1270400060 to 1270500000.
    QCOMPARE(slider->minimum(), 1270458500 + 60);
    QCOMPARE(slider->maximum(), 1270463000);
    QCOMPARE(slider->value(), 1270463000);
    QCOMPARE(slider->pageStep(), 120);
    QCOMPARE(slider->singleStep(), 1);

    // The second round comes after another updateShips(): the boats must still be in the scene
    // exactly once, not added again.
    for (int round = 0; round < 2; ++round) {
        const QList<Ship*> inScene = f.shipsInScene();
        QCOMPARE(inScene.size(), 2); // the boat without fixes stays off the map
        QCOMPARE(inScene.count(f.race->ships().at(0)), 1);
        QCOMPARE(inScene.count(f.race->ships().at(1)), 1);
        f.race->updateShips();
    }
}

// A fleet large enough to be read on several connections at once: every boat gets its own
// fixes in time order, the glitch left out, and a boat without fixes is one still.
void TestRegatta::largeFleetReadInParts()
{
    constexpr int kBoats = 40;
    // Each boat with fixes gets a different number of them, 20 for the first and 780 for boat 39,
    // so fixes handed to the wrong boat show up in the counts. Every fifth boat has none, which
    // leaves 12800 good fixes for 32 boats.
    const auto fixesOf = [](int k) { return k % 5 == 0 ? 0 : 20 * k; };
    QStringList sql;
    for (int k = 1; k <= kBoats; ++k) {
        sql << shipSql(100 + k, 10, "P", QString::number(k), QStringLiteral("Boot %1").arg(k),
                       "true", "false");
        // stored newest first: the read puts them in order
        for (int i = fixesOf(k) - 1; i >= 0; --i)
            sql << fixSql(100 + k, 10, 1270459000 + 60 * i, 43.0 + 0.001 * i, 15.0 + 0.0001 * k);
        // The glitch lies half a minute after the first fix and a degree of latitude away. If it
        // were kept, it would be fix 1 of the track, and both the count and the times below would
        // be off.
        if (fixesOf(k) > 2) // 60 nautical miles in a minute
            sql << fixSql(100 + k, 10, 1270459030, 44.0, 16.0);
    }
    Fixture f(sql);
    QVERIFY(f.created);
    f.open(10, 88);
    const QList<Ship*>& ships = f.race->ships();
    QCOMPARE(ships.size(), kBoats);
    for (const Ship* ship : ships) {
        // The boat's number comes from its id and not from its place in the list, so this loop
        // does not depend on the sorting.
        const int k = ship->id - 100;
        QCOMPARE(ship->fixCount, fixesOf(k));
        QCOMPARE(ship->hasFixes, fixesOf(k) > 0);
        QCOMPARE(ship->track.size(), fixesOf(k));
        for (int i = 0; i < ship->track.size(); ++i) {
            const TrackFix& fix = ship->track.fix(i);
            // Fix i has to be the i-th minute although the rows were inserted in reverse.
            QCOMPARE(fix.time, 1270459000 + 60 * i);
            QCOMPARE(fix.lat, 43.0 + 0.001 * i);
        }
    }
}

// With boat 38 left out the fleet is empty although the store has a boat and a fix for the event.
// The race must still open, with an empty map and a slider from 0 to 0.
void TestRegatta::onlyBoat38()
{
    Fixture f({ shipSql(38, 10, "A", "1", "Verboten", "true", "false"),
                fixSql(38, 10, 1270459000, 43.9, 15.4) });
    f.open(10, 88);

    QVERIFY(f.race->ships().isEmpty());
    // an empty fleet is no error for the user: no box beyond the store's own
    QCOMPARE(f.recorder.titles(), QStringList({ "Initialisierung..." }));
    QVERIFY(f.shipsInScene().isEmpty());
    QCOMPARE(f.window->replay()->timeSlider()->minimum(), 0);
    QCOMPARE(f.window->replay()->timeSlider()->maximum(), 0);
}

void TestRegatta::gates_data()
{
    // The task comes first in the columns, while the row names and open() put the event first:
    // "10/88" is task 88 of event 10.
    QTest::addColumn<int>("taskId");
    QTest::addColumn<int>("eventId");
    QTest::addColumn<int>("count");

    QTest::newRow("10/88") << 88 << 10 << 11;
    QTest::newRow("21/120") << 120 << 21 << 11;
    // Has the same task number as 10/88 and the same event as 21/120, yet no gates: a course
    // belongs to the pair, and neither number alone may select it.
    QTest::newRow("21/88") << 88 << 21 << 0;
}

void TestRegatta::gates()
{
    QFETCH(int, taskId);
    QFETCH(int, eventId);
    QFETCH(int, count);

    Fixture f(otherRaces());
    f.open(eventId, taskId);

    QCOMPARE(f.race->course().size(), count);
    QStringList names;
    for (const GateSpec& gate : f.race->course())
        names << gate.name;
    QStringList drawn;
    for (const GateItem* gate : f.window->karte()->gates())
        drawn << gate->name;
    // The course, the map's gates and the menu must agree in names and order; for the scene only
    // the number is compared.
    QCOMPARE(drawn, names);
    // first() and last() must not be called on the empty list of 21/88.
    if (count > 0) {
        QCOMPARE(names.first(), QStringLiteral("Biograd Start"));
        QCOMPARE(names.last(), QStringLiteral("Biograd Ziel"));
    }
    QCOMPARE(texts(f.window->gateMenu()->actions()), names);
    QCOMPARE(f.gatesInScene().size(), count);
}

void TestRegatta::switchingRacesClearsScene_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("gates");
    QTest::addColumn<int>("boats");

    QTest::newRow("race with gates") << QStringLiteral("Siroccata 2011") << 11 << 1;
    // same event id, so the same boats
    QTest::newRow("race without gates") << QStringLiteral("Ohne Tore") << 0 << 1;
}

void TestRegatta::switchingRacesClearsScene()
{
    QFETCH(QString, to);
    QFETCH(int, gates);
    QFETCH(int, boats);

    Fixture f(fleetOfRace10() + otherRaces());
    f.open(10, 88);
    // Makes sure that there are gates to clear; otherwise the row expecting none would prove
    // nothing.
    QCOMPARE(f.gatesInScene().size(), 11);
    QAction* other = f.action(f.window->raceMenu(), to);
    QVERIFY(other);

    other->trigger();

    QCOMPARE(f.race->name(), to);
    const QList<GateItem*> sceneGates = f.gatesInScene();
    QCOMPARE(sceneGates.size(), gates);
    // The right number is not enough, as gates of the old race could be among them: each one in
    // the scene must belong to the map's current set.
    for (GateItem* gate : sceneGates)
        QVERIFY(f.window->karte()->gates().contains(gate));
    const QList<Ship*> sceneShips = f.shipsInScene();
    QCOMPARE(sceneShips.size(), boats);
    for (Ship* ship : sceneShips) {
        QVERIFY(f.race->ships().contains(ship));
        QCOMPARE(ship->eventId, 21);
    }
    // The rows of the model are classes, not boats; the numbers agree only because the single boat
    // of event 21 forms a class of its own. A second boat in class C would need a separate count
    // here.
    QCOMPARE(f.window->iconSelector()->model->rowCount(), boats);
    QCOMPARE(f.window->gateMenu()->actions().size(), gates);
}

// The point to centre on depends on the gate: for some it is the midpoint between the two ends,
// for Palagruza it is the first end.
void TestRegatta::chooseGateCentresMap_data()
{
    QTest::addColumn<QString>("gate");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lng");

    QTest::newRow("midpoint of a computed gate") << QStringLiteral("Mulo (1)") << 43.323220 << 15.654470;
    QTest::newRow("first end point") << QStringLiteral("Palagruza") << 42.391933 << 16.255316;
    QTest::newRow("midpoint of a given gate") << QStringLiteral("Hvar") << 43.119053 << 16.345864;
}

void TestRegatta::chooseGateCentresMap()
{
    QFETCH(QString, gate);
    QFETCH(double, lat);
    QFETCH(double, lng);

    Fixture f(fleetOfRace10());
    f.open(10, 88);
    Karte* karte = f.window->karte();
    // Taken before the click, because choosing a gate may move the map but must not zoom it.
    const int zoom = karte->zoom;
    QAction* action = f.action(f.window->gateMenu(), gate);
    QVERIFY(action);

    action->trigger();

    // The expected positions have six decimals, so exact equality would fail on rounding; 1e-5
    // degrees of latitude is about a metre.
    QVERIFY2(qAbs(karte->latitude - lat) < 1e-5, qPrintable(QString::number(karte->latitude, 'f', 6)));
    QVERIFY2(qAbs(karte->longitude - lng) < 1e-5, qPrintable(QString::number(karte->longitude, 'f', 6)));
    QCOMPARE(karte->zoom, zoom);
}

// A store written before names were bounded: a race name of 200 000 characters and a line
// break must not reach the menus, nor a boat's escape sequence the fleet list.
void TestRegatta::longStoredNamesShowCut()
{
    // The updates are appended to the fleet's inserts, since boat 11 has to exist before it can be
    // changed. In SQLite hex(zeroblob(n)) gives 2n zeros, which replace() turns into a long run of
    // one letter.
    Fixture f(fleetOfRace10()
              + QStringList {
                  "UPDATE regatta SET name = 'Siroccata 2010' || "
                  "replace(hex(zeroblob(100000)), '0', 'x') || char(10) WHERE event_id = 10",
                  "UPDATE ship SET name = replace(hex(zeroblob(1000)), '0', 'y'), "
                  "skipper = char(27) || '[31mIvo' WHERE id = 11",
              });
    QVERIFY(f.created);
    f.open(10, 88);
    // The cut is at 100 characters: 14 of "Siroccata 2010" and 86 of the x's, so the line break at
    // the end is gone as well.
    QCOMPARE(f.race->name(), QStringLiteral("Siroccata 2010") + QString(86, QLatin1Char('x')));
    // The bound holds for the whole catalogue that the menus draw on, not just for the open race.
    for (const RegattaEntry* entry : std::as_const(f.race->catalogue().races()))
        QVERIFY(entry->name.size() <= 100);
    const Ship* neun = nullptr;
    for (const Ship* ship : std::as_const(f.race->ships()))
        neun = ship->id == 11 ? ship : neun;
    QVERIFY(neun);
    QCOMPARE(neun->name, QString(100, QLatin1Char('y')));
    // Only the escape character itself is removed; the printable rest of the sequence stays,
    // harmless as plain text.
    QCOMPARE(neun->skipper, QStringLiteral("[31mIvo"));
}

int main(int argc, char** argv)
{
    // Has to come before the tests run, so that it is in effect when the first MainWindow is
    // built; this is why there is a main() here and not one of Qt's macros.
    useClosedServers();
    return runWidgetTest<TestRegatta>(argc, argv, __FILE__);
}

#include "tst_regatta.moc"
