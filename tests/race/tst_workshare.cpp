/*
 * Runs loops split into chunks, in the foreground through forChunks and in the background through
 * Background, and checks that items are visited exactly once and that a loop's work is done before
 * anything reads it. The _data functions fill tables, and QtTest runs the function of the same
 * name once per row. Chunk callbacks may run off the test thread, so they count into atomics or
 * write inside their own range, and the QCOMPAREs stay on the test thread.
 */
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
    void backgroundLoopIsDoneWhenNeeded_data();
    void backgroundLoopIsDoneWhenNeeded();
};

void TestWorkshare::everyItemOnce_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("parts");
    // With no items the callback must not run at all: even a chunk 0..0 would be counted as bad,
    // because begin >= end.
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
        // Leaving before the increments keeps a wrong range from writing outside the vector.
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
                // Round 3 expects to find 2 in each item; a chunk that started before round 2 was
                // done would find a 1. Plain ints are enough as long as chunks do not overlap and
                // rounds do not mix.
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
        // The sum does not depend on where the chunks are cut: a chunk of 16 items adds 160, and
        // all 64 items add 640.
        workshare::forChunks((end - begin) * 10, 2, [&](int b, int e) { items += e - b; });
    });
    QCOMPARE(items.load(), 640);
}

void TestWorkshare::backgroundLoopIsDoneWhenNeeded_data()
{
    // what ends the background loop before the caller reads its items
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("parts");
    QTest::newRow("finish") << "finish" << 2;
    QTest::newRow("a loop handed out meanwhile") << "loop" << 2;
    QTest::newRow("a second background loop") << "start" << 3;
    QTest::newRow("its end") << "destroyed" << 2;
    // No branch below matches "none", so the items are checked straight after start(), which must
    // have done the work itself.
    QTest::newRow("one part: at once") << "none" << 1;
}

void TestWorkshare::backgroundLoopIsDoneWhenNeeded()
{
    QFETCH(QString, end);
    QFETCH(int, parts);
    constexpr int kItems = 3000;
    std::vector<std::atomic<int>> seen(kItems);
    std::atomic<int> after { 0 }; // items the following loop saw before the background's
    {
        // The inner block ends the background loop before the final checks, while the vector its
        // callback writes to still exists.
        workshare::Background background;
        for (int round = 0; round < 50; ++round) {
            background.start(kItems, parts, [&](int begin, int stop) {
                for (int i = begin; i < stop; ++i)
                    ++seen[size_t(i)];
            });
            if (end == QLatin1String("finish")) {
                background.finish();
            } else if (end == QLatin1String("loop")) {
                workshare::forChunks(kItems, 2, [&](int begin, int stop) {
                    for (int i = begin; i < stop; ++i)
                        after += seen[size_t(i)].load() != round + 1 ? 1 : 0;
                });
            } else if (end == QLatin1String("destroyed")) {
                break;
            }
            // a second start() finishes the first: the next round checks it
            if (end != QLatin1String("start")) {
                // Left out for "start", where the loop may still be running at this point.
                for (int i = 0; i < kItems; ++i)
                    QCOMPARE(seen[size_t(i)].load(), round + 1);
            }
        }
    }
    QCOMPARE(after.load(), 0);
    const int rounds = end == QLatin1String("destroyed") ? 1 : 50;
    for (int i = 0; i < kItems; ++i)
        QCOMPARE(seen[size_t(i)].load(), rounds);
}

QTEST_GUILESS_MAIN(TestWorkshare)
#include "tst_workshare.moc"
