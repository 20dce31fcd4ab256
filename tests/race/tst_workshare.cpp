#include "race/workshare.h"

#include <QtTest>
#include <atomic>
#include <vector>

class TestWorkshare : public QObject {
    Q_OBJECT

private slots:
    void everyItemOnce_data();
    void everyItemOnce();
    void loopsFollowEachOther();
    void loopInsideALoop();
};

void TestWorkshare::everyItemOnce_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("parts");
    QTest::newRow("none") << 0 << 2;
    QTest::newRow("one") << 1 << 4;
    QTest::newRow("fewer than a chunk per part") << 20 << 3;
    QTest::newRow("a fleet") << 1500 << 2;
    QTest::newRow("more parts than the machine has") << 1001 << 7;
    QTest::newRow("on the caller") << 257 << 1;
}

void TestWorkshare::everyItemOnce()
{
    QFETCH(int, items);
    QFETCH(int, parts);
    std::vector<std::atomic<int>> seen(static_cast<size_t>(items));
    std::atomic<int> badChunks { 0 }; // checked here: the test's checks belong to this thread
    workshare::forChunks(items, parts, [&](int begin, int end) {
        if (begin < 0 || begin >= end || end > items) {
            ++badChunks;
            return;
        }
        for (int i = begin; i < end; ++i)
            ++seen[size_t(i)];
    });
    QCOMPARE(badChunks.load(), 0);
    for (int i = 0; i < items; ++i)
        QCOMPARE(seen[size_t(i)].load(), 1);
}

void TestWorkshare::loopsFollowEachOther()
{
    // a replay step hands out loops one after the other: each sees the one before it done
    std::vector<int> values(3000, 0);
    std::atomic<int> early { 0 };
    for (int round = 1; round <= 200; ++round) {
        workshare::forChunks(int(values.size()), workshare::parts() + 1, [&](int begin, int end) {
            for (int i = begin; i < end; ++i) {
                if (values[size_t(i)] != round - 1)
                    ++early;
                values[size_t(i)] = round;
            }
        });
    }
    QCOMPARE(early.load(), 0);
    QCOMPARE(values.front(), 200);
    QCOMPARE(values.back(), 200);
}

void TestWorkshare::loopInsideALoop()
{
    // a part that hands out a loop of its own gets it done, not a wait on itself
    std::atomic<int> items { 0 };
    workshare::forChunks(64, 2, [&](int begin, int end) {
        workshare::forChunks((end - begin) * 10, 2, [&](int b, int e) { items += e - b; });
    });
    QCOMPARE(items.load(), 640);
}

QTEST_GUILESS_MAIN(TestWorkshare)
#include "tst_workshare.moc"
