/*
 * Holds keepLabels() to a plain quadratic reference. Each data row is a list of boxes that goes to
 * both keepLabels() and keptOneByOne(), and their flags, one per box in input order, have to be
 * equal. The order within a list matters, because an earlier box wins over a later one that it
 * overlaps.
 */
#include "race/shiplabels.h"

#include <QtTest>

#include <limits>
#include <random>

namespace {

// The rule itself: each box against every box kept before it.
QVector<bool> keptOneByOne(const QVector<QRectF>& boxes)
{
    QVector<bool> kept;
    QVector<QRectF> taken;
    for (const QRectF& box : boxes) {
        bool free = true;
        for (const QRectF& t : std::as_const(taken))
            free = free && !t.intersects(box);
        kept.append(free);
        // A dropped box blocks nothing: if A overlaps B and B overlaps C, but A and C are apart, A
        // and C are kept.
        if (free)
            taken.append(box);
    }
    return kept;
}

QVector<QRectF> scattered(std::mt19937& rng, int count, double width, double height,
                          double spread)
{
    std::uniform_real_distribution<double> at(-spread / 4, spread);
    std::uniform_real_distribution<double> size(0.5, 1.5);
    QVector<QRectF> boxes;
    for (int i = 0; i < count; ++i)
        boxes.append(QRectF(at(rng), at(rng), width * size(rng), height * size(rng)));
    return boxes;
}

} // namespace

class TestLabelBoxes : public QObject {
    Q_OBJECT
private slots:
    void keepsWhatTheRuleKeeps_data();
    void keepsWhatTheRuleKeeps();
};

void TestLabelBoxes::keepsWhatTheRuleKeeps_data()
{
    QTest::addColumn<QVector<QRectF>>("boxes");
    // The fixed seed repeats the same boxes on each run. The rows share one generator, so a row
    // added in between changes the scattered rows after it.
    std::mt19937 rng(3);
    QTest::newRow("none") << QVector<QRectF>();
    QTest::newRow("a fleet's labels on the map") << scattered(rng, 1500, 80, 14, 1000);
    QTest::newRow("a crowded start line") << scattered(rng, 400, 80, 14, 120);
    QTest::newRow("far apart, off the map") << scattered(rng, 300, 80, 14, 1e7);
    // The first three are kept, as they only share edges; the last two reach into the first box
    // and are dropped.
    QTest::newRow("touching edges do not overlap")
        << QVector<QRectF> { { 0, 0, 10, 10 }, { 10, 0, 10, 10 }, { 0, 10, 10, 10 },
                             { 9.5, 9.5, 1, 1 }, { 5, 5, 10, 10 } };
    // A box without width or height overlaps nothing, but the inverted one covers 10 to 20 both
    // ways and so drops the box at 12, 12.
    QTest::newRow("empty and inverted boxes")
        << QVector<QRectF> { { 5, 5, 0, 0 }, { 0, 0, 0, 20 }, { 20, 20, -10, -10 },
                             { 12, 12, 2, 2 }, { 0, 0, 4, 4 }, { 3, 3, 30, 1 } };
    // The endless box is dropped for overlapping the first; sorting it into cells still has to
    // come to an end.
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("a box without an end")
        << QVector<QRectF> { { 0, 0, 10, 10 }, { 5, 5, inf, 10 }, { 40, 40, 10, 10 } };
}

// The boxes are sorted into cells to be compared only with their neighbours; what is kept
// must be what comparing each with all kept before it keeps.
void TestLabelBoxes::keepsWhatTheRuleKeeps()
{
    QFETCH(QVector<QRectF>, boxes);
    QCOMPARE(keepLabels(boxes), keptOneByOne(boxes));
}

QTEST_GUILESS_MAIN(TestLabelBoxes)
#include "tst_labelboxes.moc"
