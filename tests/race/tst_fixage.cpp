#include "race/fixage.h"
#include "race/track.h"

#include <QtTest>

class TestFixAge : public QObject {
    Q_OBJECT

private slots:
    void staleAtThreshold_data();
    void staleAtThreshold();
    void ageText_data();
    void ageText();
};

void TestFixAge::staleAtThreshold_data()
{
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<int>("t");
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("age");
    QTest::addColumn<bool>("stale");

    const QList<int> fixes { 1000, 2000, 5000 };
    QTest::newRow("on a fix") << fixes << 2000 << true << 0 << false;
    QTest::newRow("an hour after the newest fix: not yet")
        << fixes << 5000 + 3600 << true << 3600 << false;
    QTest::newRow("a second more: stale") << fixes << 5000 + 3601 << true << 3601 << true;
    QTest::newRow("between fixes, the older one counts") << fixes << 4999 << true << 2999 << false;
    QTest::newRow("a gap longer than the threshold") << QList<int> { 0, 8000 } << 7000 << true
                                                     << 7000 << true;
    QTest::newRow("before the first fix") << fixes << 999 << false << 0 << false;
    QTest::newRow("no fixes") << QList<int> {} << 999 << false << 0 << false;
    QTest::newRow("fixes out of order: the latest not after t")
        << QList<int> { 1000, 9000, 4000 } << 5000 << true << 1000 << false;
}

void TestFixAge::staleAtThreshold()
{
    QFETCH(QList<int>, times);
    QFETCH(int, t);

    Track track;
    for (int time : times)
        track.addFix(time, 43.0, 16.0, 0.0);
    const FixAge age = fixAgeAt(track, t, 3600);
    QTEST(age.known, "known");
    QTEST(age.seconds, "age");
    QTEST(age.stale, "stale");
}

void TestFixAge::ageText_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("hours and minutes") << 3 * 3600 + 20 * 60 + 59 << QStringLiteral("vor 3 h 20 min");
    QTest::newRow("whole hours") << 2 * 3600 + 30 << QStringLiteral("vor 2 h");
    QTest::newRow("minutes only") << 45 * 60 << QStringLiteral("vor 45 min");
    QTest::newRow("past a day stays in hours") << 26 * 3600 + 5 * 60 << QStringLiteral("vor 26 h 5 min");
}

void TestFixAge::ageText()
{
    QFETCH(int, seconds);
    QTEST(fixAgeText(seconds), "text");
}

QTEST_GUILESS_MAIN(TestFixAge)
#include "tst_fixage.moc"
