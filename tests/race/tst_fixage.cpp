/*
 * Checks which fix counts at a given time, how old it is, and how that age is worded in German.
 * Fixes go into a Track, fixAgeAt measures the age against a threshold in seconds, and the text
 * functions turn plain seconds or optional times into phrases. The freshness texts contain local
 * clock times, so main fixes the time zone before any test runs.
 */
#include "race/fixage.h"
#include "race/track.h"

#include <QtTest>
#include <ctime>
#include <optional>

// addColumn and QFETCH need the type known to Qt's meta-type system, so this must stand at global
// scope ahead of their use.
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestFixAge : public QObject {
    Q_OBJECT

private slots:
    void staleAtThreshold_data();
    void staleAtThreshold();
    void ageText_data();
    void ageText();
    void freshness_data();
    void freshness();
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
    // The threshold itself still counts as fresh: 3600 s is not stale, 3601 s is.
    QTest::newRow("a second more: stale") << fixes << 5000 + 3601 << true << 3601 << true;
    // At 4999 the fix at 5000 still lies ahead, so the age runs from 2000 and is 2999 s.
    QTest::newRow("between fixes, the older one counts") << fixes << 4999 << true << 2999 << false;
    QTest::newRow("a gap longer than the threshold") << QList<int> { 0, 8000 } << 7000 << true
                                                     << 7000 << true;
    // With no usable fix the age is 0 and not stale, which looks like a brand-new fix unless known
    // is read too.
    QTest::newRow("before the first fix") << fixes << 999 << false << 0 << false;
    QTest::newRow("no fixes") << QList<int> {} << 999 << false << 0 << false;
    // The fix at 9000 is too late and 4000 beats 1000, so the age is 1000 s although the times
    // were added unsorted.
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
    // 12059 s is 3 h 20 min and 59 s; the odd seconds are dropped, not rounded up.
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

void TestFixAge::freshness_data()
{
    using Moment = std::optional<qint64>;
    QTest::addColumn<Moment>("received");
    QTest::addColumn<Moment>("newest");
    QTest::addColumn<QString>("text");

    // 20:23 on 16 April 2011 in Berlin (summer time)
    const qint64 now = 1302978180;
    QTest::newRow("received today, fix minutes old")
        << Moment(now - 180) << Moment(now - 200) << QStringLiteral("Stand 20:20, vor 3 min");
    // The date appears because the reception was not today. The age comes from the newest fix, 5 h
    // ago, not from the reception two days ago.
    QTest::newRow("received on another day")
        << Moment(now - 2 * 86400) << Moment(now - 5 * 3600)
        << QStringLiteral("Stand 14.04.2011 20:23, vor 5 h");
    QTest::newRow("nothing received, stored fix old")
        << Moment() << Moment(1270560000)
        << QStringLiteral("Neueste Position vom 06.04.2010 15:20 CEST");
    // The fix is 600 s in the future, and the negative age is shown as 0 min.
    QTest::newRow("a fix ahead of the clock") << Moment(now) << Moment(now + 600)
                                             << QStringLiteral("Stand 20:23, vor 0 min");
    QTest::newRow("received, no fix yet") << Moment(now) << Moment()
                                         << QStringLiteral("Stand 20:23, keine Positionen");
    QTest::newRow("nothing at all") << Moment() << Moment() << QStringLiteral("Keine Positionen");
}

void TestFixAge::freshness()
{
    using Moment = std::optional<qint64>;
    QFETCH(Moment, received);
    QFETCH(Moment, newest);
    // The same moment as now in freshness_data(); the two must change together.
    QTEST(freshnessText(received, newest, 1302978180), "text");
}

int main(int argc, char** argv)
{
    // the status bar speaks local time; a zone with summer time, whatever the machine's
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library take over the TZ value just set, so it has to follow qputenv and come
    // before any local time is worked out.
    tzset();
    QCoreApplication app(argc, argv);
    TestFixAge test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_fixage.moc"
