/*
 * Checks how ReplayClock turns elapsed milliseconds into whole race seconds. A test picks an entry
 * of playbackSpeeds(), feeds advance() one value per frame and compares the seconds returned. What
 * does not make a full second is carried to the next frame, so the result depends on the earlier
 * calls since the last setSpeed().
 */
#include "race/replayclock.h"

#include <QtTest>

class TestReplayClock : public QObject {
    Q_OBJECT

private slots:
    void raceTimeFollowsElapsedTime_data();
    void raceTimeFollowsElapsedTime();
    void speedChangeDropsTheRest();
    void speedsAreRememberedByKey();
};

void TestReplayClock::raceTimeFollowsElapsedTime_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<QList<int>>("elapsedMs"); // one entry per frame
    QTest::addColumn<QList<int>>("seconds"); // race seconds each frame advances

    QTest::newRow("old speed: 10 s every 30 ms") << 2 << QList<int> { 30, 30, 30 }
                                                 << QList<int> { 10, 10, 10 };
    // At 10 s per 30 ms, 31 ms are worth 10.33 s and give 10; the rest and 29 ms make exactly 10.
    // Then 1 ms is a third of a second and gives 0, and 2 ms more complete it.
    QTest::newRow("old speed, uneven frames keep the rest")
        << 2 << QList<int> { 31, 29, 1, 2 } << QList<int> { 10, 10, 0, 1 };
    QTest::newRow("live: a second once a second has passed")
        << 0 << QList<int> { 30, 400, 569, 1, 999, 1 } << QList<int> { 0, 0, 0, 1, 0, 1 };
    QTest::newRow("1 min per second") << 1 << QList<int> { 30, 30, 500 }
                                      << QList<int> { 1, 2, 30 };
    QTest::newRow("10 min per second") << 3 << QList<int> { 30, 45 } << QList<int> { 18, 27 };
    QTest::newRow("30 min per second") << 4 << QList<int> { 30 } << QList<int> { 54 };
    QTest::newRow("1 h per second") << 5 << QList<int> { 30, 1000 } << QList<int> { 108, 3600 };
    // Had the -30 ms been counted, the clock would owe 108 s and the last frame could not give 3
    // of its 3.6 s.
    QTest::newRow("no time or time going back moves nothing")
        << 5 << QList<int> { 0, -30, 1 } << QList<int> { 0, 0, 3 };
}

void TestReplayClock::raceTimeFollowsElapsedTime()
{
    QFETCH(int, speed);
    QFETCH(QList<int>, elapsedMs);
    QFETCH(QList<int>, seconds);

    ReplayClock clock;
    clock.setSpeed(playbackSpeeds().at(speed));
    QList<int> got;
    for (int ms : elapsedMs)
        got << clock.advance(ms);
    QCOMPARE(got, seconds);
}

// The rest is counted in the old speed's units; carried into the new speed it would be
// worth up to several hundred race seconds more in the first frame.
void TestReplayClock::speedChangeDropsTheRest()
{
    ReplayClock clock;
    clock.setSpeed(playbackSpeeds().at(0)); // live
    QCOMPARE(clock.advance(999), 0);
    clock.setSpeed(playbackSpeeds().at(2)); // 10 s every 30 ms
    QCOMPARE(clock.advance(30), 10);
    QCOMPARE(clock.advance(29), 9);
    clock.setSpeed(playbackSpeeds().at(5)); // 1 h per second
    // The 29 ms before left two thirds of a second; carried over, they would make this 4.27 and
    // give 4. From here on 5 ms at 3.6 s each add up to 18, as 3, 4 and 11.
    QCOMPARE(clock.advance(1), 3);
    QCOMPARE(clock.advance(1), 4);
    QCOMPARE(clock.advance(3), 11);
}

void TestReplayClock::speedsAreRememberedByKey()
{
    const QVector<PlaybackSpeed>& speeds = playbackSpeeds();
    QCOMPARE(speeds.size(), 6);
    // A key has to lead back to its own index, so two speeds must not share one.
    for (int i = 0; i < speeds.size(); ++i)
        QCOMPARE(speedIndexForKey(speeds.at(i).key), i);
    QCOMPARE(speedIndexForKey(QStringLiteral("7")), kDefaultSpeedIndex);
    QCOMPARE(speedIndexForKey(QString()), kDefaultSpeedIndex);
    // Ties the default to its pace: 10 s per 30 ms is 333 race seconds per second in whole
    // numbers, so reordering the table without adapting the index fails here.
    QCOMPARE(speeds.at(kDefaultSpeedIndex).raceSeconds * 1000 / speeds.at(kDefaultSpeedIndex).wallMs,
             333);
}

QTEST_GUILESS_MAIN(TestReplayClock)
#include "tst_replayclock.moc"
