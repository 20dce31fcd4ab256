/*
 * Checks which boat labels stay visible when boats crowd together on screen. Boats are built
 * directly with a pixel position, without a track or course, and passed to layOutLabels, which
 * leaves its decision in labelShown of each boat. One test fixes who wins in a tight pile and that
 * the losers return once there is room. The other lays out a dense fleet and compares the shown
 * labels pair by pair.
 */
#include "race/ship.h"
#include "race/shiplabels.h"

#include <QtTest>
#include <memory>
#include <vector>

namespace {

// A boat drawn at viewport pixel `at`.
std::unique_ptr<Ship> boatAt(int id, QPoint at)
{
    auto ship = std::make_unique<Ship>(id, QStringLiteral("Boot %1").arg(id), QString(), QString());
    ship->hasFixes = true;
    ship->fixCount = 1;
    ship->current = TrackFix {};
    ship->pixelPos = at;
    ship->speed = 6.5;
    return ship;
}

} // namespace

class TestShipLabels : public QObject {
    Q_OBJECT

private slots:
    void pileAtAGate_data();
    void pileAtAGate();
    void noTwoShownLabelsOverlap();
};

void TestShipLabels::pileAtAGate_data()
{
    QTest::addColumn<int>("followed"); // index, -1 none
    QTest::addColumn<int>("hovered");
    QTest::addColumn<bool>("rankReversed");
    QTest::addColumn<int>("shown"); // the one label of the pile

    QTest::newRow("fleet order: the first boat") << -1 << -1 << false << 0;
    QTest::newRow("the followed boat first") << 3 << -1 << false << 3;
    // The hook returns 100 minus the fleet index and the lowest value goes first, so boat 5 with
    // 95 beats boat 0 with 100.
    QTest::newRow("a rank hook decides") << -1 << -1 << true << 5;
    QTest::newRow("the hovered boat before the followed one") << 3 << 4 << false << 4;
}

void TestShipLabels::pileAtAGate()
{
    QFETCH(int, followed);
    QFETCH(int, hovered);
    QFETCH(bool, rankReversed);
    QFETCH(int, shown);

    // six boats rounding a gate within a few pixels of each other, and one far away
    std::vector<std::unique_ptr<Ship>> owned;
    QList<Ship*> fleet;
    for (int i = 0; i < 6; ++i) {
        // The six positions span only 15 by 2 pixels, so there is room for a single label.
        owned.push_back(boatAt(i + 1, QPoint(400 + 3 * i, 300 + 2 * (i % 2))));
        fleet << owned.back().get();
    }
    owned.push_back(boatAt(7, QPoint(100, 100)));
    fleet << owned.back().get();
    if (followed >= 0)
        fleet.at(followed)->follow = true;
    if (hovered >= 0)
        fleet.at(hovered)->hovered = true;
    ShipRank rank;
    if (rankReversed)
        rank = [&fleet](const Ship* s) { return 100 - int(fleet.indexOf(const_cast<Ship*>(s))); };

    layOutLabels(fleet, rank);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(fleet.at(i)->labelShown, i == shown);
    QVERIFY(fleet.at(6)->labelShown);

    // zoomed in, the boats spread apart and every label shows again
    for (int i = 0; i < 6; ++i)
        fleet.at(i)->pixelPos = QPoint(400 + 150 * i, 300);
    // The flags from the first layout are still set, so each call has to decide afresh and bring
    // hidden labels back.
    layOutLabels(fleet, rank);
    for (Ship* ship : fleet)
        QVERIFY(ship->labelShown);
}

void TestShipLabels::noTwoShownLabelsOverlap()
{
    // a dense random fleet; a hidden boat takes no place
    std::vector<std::unique_ptr<Ship>> owned;
    QList<Ship*> fleet;
    quint32 seed = 7;
    const auto next = [&seed](int n) {
        // The fixed seed repeats the same number sequence on every run. The unsigned product wraps
        // by design, and the upper bits are used because the low bits of such a generator repeat
        // quickly.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % quint32(n));
    };
    for (int i = 0; i < 80; ++i) {
        owned.push_back(boatAt(i, QPoint(next(300), next(200))));
        fleet << owned.back().get();
    }
    fleet.at(0)->show = false;
    // Boat 1 sits exactly on the hidden boat and is the first visible one in fleet order, so it
    // would lose its label only if the hidden boat still claimed the spot.
    fleet.at(1)->pixelPos = fleet.at(0)->pixelPos;
    layOutLabels(fleet, {});
    QVERIFY(fleet.at(1)->labelShown);
    int shown = 0;
    for (int i = 1; i < fleet.size(); ++i) {
        if (!fleet.at(i)->labelShown)
            continue;
        ++shown;
        for (int j = i + 1; j < fleet.size(); ++j) {
            if (fleet.at(j)->labelShown)
                QVERIFY(!fleet.at(i)->labelRect().intersects(fleet.at(j)->labelRect()));
        }
    }
    // Without these bounds the overlap check would also pass with no labels at all, or with a
    // fleet too sparse to collide.
    QVERIFY(shown > 1);
    QVERIFY(shown < fleet.size() - 1);
}

QTEST_MAIN(TestShipLabels)
#include "tst_shiplabels.moc"
