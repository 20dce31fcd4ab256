// The figures the charts draw, against values worked out by hand: a tenth of a degree of
// latitude is 11.1195 km on the 6371 km sphere, 6.0040 nm.
#include "support/handcourse.h"

#include "race/chartseries.h"
#include "race/course.h"
#include "race/track.h"

#include <QtTest>

namespace {

constexpr int kT0 = 1270460000;

} // namespace

class TestChartSeries : public QObject {
    Q_OBJECT
private slots:
    void speed_data();
    void speed();
    void distanceToLeader();
    void finishedBoatsLineEnds();
};

void TestChartSeries::speed_data()
{
    QTest::addColumn<QList<QPointF>>("fixes"); // (seconds after kT0, latitude) at 15.0 E
    QTest::addColumn<QList<QPointF>>("expected"); // (seconds after kT0, knots)

    QTest::newRow("a tenth of a degree in ten minutes")
        << QList<QPointF> { { 0, 43.0 }, { 600, 43.1 } } << QList<QPointF> { { 600, 36.024 } };
    QTest::newRow("then at rest") << QList<QPointF> { { 0, 43.0 }, { 600, 43.1 }, { 1800, 43.1 } }
                                  << QList<QPointF> { { 600, 36.024 }, { 1800, 0.0 } };
    QTest::newRow("twice in one second") << QList<QPointF> { { 0, 43.0 }, { 0, 43.1 }, { 3600, 43.0 } }
                                         << QList<QPointF> { { 3600, 6.004 } };
    QTest::newRow("one fix") << QList<QPointF> { { 0, 43.0 } } << QList<QPointF>();
}

void TestChartSeries::speed()
{
    QFETCH(QList<QPointF>, fixes);
    QFETCH(QList<QPointF>, expected);
    Track track;
    for (const QPointF& fix : fixes)
        track.addFix(kT0 + int(fix.x()), fix.y(), 15.0, 0.0);
    const QVector<QPointF> points = speedSeries(track);
    QCOMPARE(points.size(), expected.size());
    for (int i = 0; i < points.size(); ++i) {
        QCOMPARE(points[i].x(), double(kT0 + expected[i].x()));
        QVERIFY2(std::abs(points[i].y() - expected[i].y()) < 0.001,
                 qPrintable(QString::number(points[i].y(), 'f', 4)));
    }
}

void TestChartSeries::distanceToLeader()
{
    // both cross the start between kT0 and kT0 + 600 on the same meridian; boat 2 is 0.03
    // degree (1.8012 nm) behind; boat 3 sails in another class
    Track one, two, three;
    one.addFix(kT0, 42.99, 15.05, 0.0);
    one.addFix(kT0 + 600, 43.05, 15.05, 0.0);
    two.addFix(kT0, 42.99, 15.05, 0.0);
    two.addFix(kT0 + 600, 43.02, 15.05, 0.0);
    three.addFix(kT0, 42.99, 15.05, 0.0);
    three.addFix(kT0 + 600, 43.09, 15.05, 0.0);
    const QVector<StandingsBoat> boats = {
        { 1, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("Eins"), QString(), &one },
        { 2, QStringLiteral("A"), QStringLiteral("2"), QStringLiteral("Zwei"), QString(), &two },
        { 3, QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("Drei"), QString(), &three },
    };
    Standings standings;
    standings.setCourse(handCourse());
    // at kT0 nobody has started, so nobody has a distance
    const QMap<int, QVector<QPointF>> lines
        = distanceToLeaderSeries(standings, boats, QStringLiteral("A"), kT0, kT0 + 600, 2);
    QCOMPARE(lines.keys(), QList<int>({ 1, 2 }));
    QCOMPARE(lines[1].size(), 1);
    QCOMPARE(lines[1][0], QPointF(kT0 + 600, 0.0));
    QCOMPARE(lines[2].size(), 1);
    QCOMPARE(lines[2][0].x(), double(kT0 + 600));
    QVERIFY2(std::abs(lines[2][0].y() - 1.8012) < 0.001,
             qPrintable(QString::number(lines[2][0].y(), 'f', 4)));
}

void TestChartSeries::finishedBoatsLineEnds()
{
    // boat 1 crosses the finish at 43.2 half way between kT0 + 1000 and kT0 + 1100; boat 2
    // is still on its way at kT0 + 1800
    Track one, two;
    for (const auto& [t, lat] : { std::pair { 0, 42.99 }, { 600, 43.05 }, { 1000, 43.15 },
                                  { 1100, 43.25 } })
        one.addFix(kT0 + t, lat, 15.05, 0.0);
    for (const auto& [t, lat] : { std::pair { 0, 42.99 }, { 600, 43.02 }, { 1200, 43.08 },
                                  { 1800, 43.12 } })
        two.addFix(kT0 + t, lat, 15.05, 0.0);
    const QVector<StandingsBoat> boats = {
        { 1, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("Eins"), QString(), &one },
        { 2, QStringLiteral("A"), QStringLiteral("2"), QStringLiteral("Zwei"), QString(), &two },
    };
    Standings standings;
    standings.setCourse(handCourse());
    const QMap<int, QVector<QPointF>> lines
        = distanceToLeaderSeries(standings, boats, QStringLiteral("A"), kT0 + 600, kT0 + 1800, 3);
    QCOMPARE(lines[1], (QVector<QPointF> { { kT0 + 600, 0.0 } }));
    QCOMPARE(lines[2].size(), 3);
    // behind the finished leader by its whole distance to the finish, 0.08 degree at the end
    QVERIFY2(std::abs(lines[2].last().y() - 0.8 * 6.0040) < 0.01,
             qPrintable(QString::number(lines[2].last().y(), 'f', 4)));
}

QTEST_GUILESS_MAIN(TestChartSeries)

#include "tst_chartseries.moc"
