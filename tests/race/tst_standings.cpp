// Gate passings, distance to finish and ranks. The expected figures were worked out apart
// from this code: gate crossings on the Mercator parallel, nearest points by searching the
// great-circle arc, course lengths by summing the centre legs.
#include "support/handcourse.h"

#include "map/projection.h"
#include "race/course.h"
#include "race/standings.h"
#include "race/standingscsv.h"
#include "race/track.h"

#include <QtTest>

namespace {

// "lat lng time; ..."
void addFixes(Track& track, const QString& text)
{
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList f = part.simplified().split(QLatin1Char(' '));
        track.addFix(f.at(2).toInt(), f.at(0).toDouble(), f.at(1).toDouble(), 0.0);
    }
}

StandingsRow row(int id, const char* klasse, BoatStatus status, std::optional<double> dtf,
                 std::optional<double> finishedAt = std::nullopt)
{
    StandingsRow r;
    r.id = id;
    r.klasse = QString::fromLatin1(klasse);
    r.status = status;
    r.dtfNm = dtf;
    r.finishedAt = finishedAt;
    r.listOrder = id;
    return r;
}

} // namespace

class TestStandings : public QObject {
    Q_OBJECT
private slots:
    void passings_data();
    void passings();
    void touchesComputedGate();
    void fixOnComputedGate_data();
    void fixOnComputedGate();
    void laterGateMetFirst();
    void distanceToFinish_data();
    void distanceToFinish();
    void ranks();
    void standingsAtTime();
    void courseWithoutGates();
    void trackReusedByAnotherBoat_data();
    void trackReusedByAnotherBoat();
    void replayGivesFreshFigures();
    void vmcWindowEndsAtNewestFix_data();
    void vmcWindowEndsAtNewestFix();
    void markPassedByDistance_data();
    void markPassedByDistance();
    void csvNumbers_data();
    void csvNumbers();
};

void TestStandings::passings_data()
{
    QTest::addColumn<QString>("fixes");
    QTest::addColumn<QList<double>>("moments");
    QTest::addColumn<QList<int>>("knownAt");
    QTest::addColumn<int>("raceStart");

    QTest::newRow("straight through every gate")
        << "42.95 15.05 0; 43.05 15.05 600; 43.15 15.05 1200; 43.25 15.05 1800"
        << QList<double> { 299.87793402399416, 899.877506195967, 1499.8770769682187 }
        << QList<int> { 1, 2, 3 } << 0;
    QTest::newRow("two gates in one leg") << "42.95 15.05 0; 43.15 15.05 1200"
                                          << QList<double> { 299.633473879802, 899.6328466869256 }
                                          << QList<int> { 1, 1 } << 0;
    QTest::newRow("diagonal through the start") << "42.95 15.02 0; 43.05 15.06 600"
                                                << QList<double> { 299.87793402399416 }
                                                << QList<int> { 1 } << 0;
    QTest::newRow("through the far end of the start") << "42.95 15.1 0; 43.05 15.1 600"
                                                      << QList<double> { 299.87793402399416 }
                                                      << QList<int> { 1 } << 0;
    QTest::newRow("a centimetre beyond the far end of the start")
        << "42.95 15.1000001 0; 43.05 15.1000001 600" << QList<double>() << QList<int>() << 0;
    QTest::newRow("fix exactly on the start, then through")
        << "42.95 15.05 0; 43.0 15.05 600; 43.05 15.05 1200" << QList<double> { 600.0 }
        << QList<int> { 1 } << 0;
    // the start counts toward the course, the finish from the course side only
    QTest::newRow("on the start from the course side, then away")
        << "43.05 15.05 0; 43.0 15.05 600; 42.95 15.05 1200" << QList<double>() << QList<int>()
        << 0;
    QTest::newRow("crosses the start backwards, then forwards")
        << "43.05 15.05 0; 42.95 15.05 600; 43.05 15.05 1200"
        << QList<double> { 899.87793402399416 } << QList<int> { 2 } << 0;
    QTest::newRow("crosses the finish backwards, then forwards")
        << "42.95 15.05 0; 43.05 15.05 600; 43.15 15.05 1200; 43.25 15.3 1800; "
           "43.25 15.05 2400; 43.15 15.05 3000; 43.25 15.05 3600"
        << QList<double> { 299.87793402399416, 899.877506195967, 3299.8770769682187 }
        << QList<int> { 1, 2, 6 } << 0;
    QTest::newRow("two fixes on the start, then through")
        << "42.95 15.05 0; 43.0 15.02 600; 43.0 15.05 900; 43.05 15.05 1200"
        << QList<double> { 600.0 } << QList<int> { 1 } << 0;
    QTest::newRow("touches the start and turns back")
        << "42.95 15.05 0; 43.0 15.05 600; 42.95 15.05 1200" << QList<double> { 600.0 }
        << QList<int> { 1 } << 0;
    QTest::newRow("newest fix on the start line") << "42.95 15.05 0; 43.0 15.05 600"
                                                  << QList<double> { 600.0 } << QList<int> { 1 }
                                                  << 0;
    QTest::newRow("crosses the start twice")
        << "42.95 15.05 0; 43.05 15.05 600; 42.95 15.05 1200; 43.05 15.05 1800"
        << QList<double> { 299.87793402399416 } << QList<int> { 1 } << 0;
    QTest::newRow("skips the mark, the finish counts for nothing")
        << "42.95 15.05 0; 43.05 15.05 600; 43.15 15.3 1200; 43.25 15.05 1800"
        << QList<double> { 299.87793402399416 } << QList<int> { 1 } << 0;
    QTest::newRow("skips the mark, comes back for it")
        << "42.95 15.05 0; 43.05 15.05 600; 43.15 15.3 1200; 43.05 15.3 1800; "
           "43.05 15.05 2400; 43.15 15.05 3000"
        << QList<double> { 299.87793402399416, 2699.877506195967 } << QList<int> { 1, 5 } << 0;
    QTest::newRow("mark before the start counts for nothing") << "43.05 15.05 0; 43.15 15.05 600"
                                                              << QList<double>() << QList<int>() << 0;
    QTest::newRow("beside the start") << "42.95 15.2 0; 43.05 15.2 600" << QList<double>()
                                      << QList<int>() << 0;
    QTest::newRow("first fix on the line") << "43.0 15.05 0; 43.05 15.05 600"
                                           << QList<double> { 0.0 } << QList<int> { 1 } << 0;
    QTest::newRow("tracking begins after the start beyond the line")
        << "43.05 15.05 1000; 43.15 15.05 1600" << QList<double> { 1000.0, 1299.877506195967 }
        << QList<int> { 0, 1 } << 500;
    QTest::newRow("tracking begins beyond the line before the start")
        << "43.05 15.05 1000; 43.15 15.05 1600" << QList<double>() << QList<int>() << 1500;
    QTest::newRow("tracking begins behind the line after the start")
        << "42.95 15.05 1000; 43.05 15.05 1600" << QList<double> { 1299.8779340239942 }
        << QList<int> { 1 } << 500;
}

void TestStandings::passings()
{
    QFETCH(QString, fixes);
    QFETCH(QList<double>, moments);
    QFETCH(QList<int>, knownAt);
    QFETCH(int, raceStart);

    const Course course = handCourse();
    Track track;
    addFixes(track, fixes);

    // all fixes at once, and one fix at a time as answers arrive
    CourseProgress whole;
    whole.update(course, track, raceStart);
    Track growing;
    CourseProgress stepwise;
    for (const StoredFix& fix : track.fixes()) {
        growing.addFix(fix.time, fix.lat, fix.lng, 0.0);
        stepwise.update(course, growing, raceStart);
    }
    for (const CourseProgress* progress : { &whole, &stepwise }) {
        QCOMPARE(progress->passings().size(), moments.size());
        for (int i = 0; i < moments.size(); ++i) {
            QVERIFY2(qAbs(progress->passings().at(i).moment - moments.at(i)) < 1e-6,
                     qPrintable(QString::number(progress->passings().at(i).moment, 'f', 9)));
            QCOMPARE(progress->passings().at(i).knownAt, knownAt.at(i));
        }
        // a passing counts only from the fix that showed it
        for (int i = 0; i < knownAt.size(); ++i) {
            QVERIFY(progress->passedBy(knownAt.at(i) - 1) <= i);
            QVERIFY(progress->passedBy(knownAt.at(i)) >= i + 1);
        }
    }
}

// As our tracking server sails it: the first fix beyond the start line after the gun, a fix
// on the computed gate at Dugi Otok, then back the way it came.
void TestStandings::touchesComputedGate()
{
    const Course course(courseGates(10, 88));
    Track track;
    addFixes(track, "44.0 15.3 1270458600; 44.200311 14.811894 1270474200; "
                    "44.195613 14.845183 1270474800; 44.171308 14.824483 1270475400");
    CourseProgress progress;
    progress.update(course, track, 1270458000);
    QCOMPARE(progress.passings().size(), 2);
    QCOMPARE(progress.passings().at(0).moment, 1270458600.0);
    QCOMPARE(progress.passings().at(1).moment, 1270474800.0);
    QCOMPARE(progress.passedBy(1), 1);
    QCOMPARE(progress.passedBy(2), 2);
}

void TestStandings::fixOnComputedGate_data()
{
    QTest::addColumn<double>("along"); // where on the gate, as a fraction of it in the plane
    // fixes before and after the one on the gate, which is added at its time
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("time");
    QTest::addColumn<QString>("after");

    for (const double along : { 0.5, 0.7 }) {
        const QByteArray where = QByteArray::number(along);
        QTest::newRow("from the south, at " + where)
            << along << "42.95 15.05 0; 43.05 15.05 600" << 1200 << "43.05 15.05 1800";
        // round the gate's west end without meeting it
        QTest::newRow("from the north, at " + where)
            << along << "42.95 15.05 0; 43.05 15.05 600; 43.05 14.95 1200; 43.15 14.95 1800"
            << 2400 << "43.15 14.95 3000";
    }
}

// The mark is a gate whose far end is reckoned from a bearing and a length, so a fix on its
// line lies off it by rounding, to one side or the other. A boat that touches the line and
// turns back has passed it, whichever side it came from.
void TestStandings::fixOnComputedGate()
{
    QFETCH(double, along);
    QFETCH(QString, before);
    QFETCH(int, time);
    QFETCH(QString, after);

    const Course course({ { QStringLiteral("Start"), false, 43.0, 15.0, 43.0, 15.1, 0.0, 0.0 },
                          { QStringLiteral("Tonne"), false, 43.1, 15.0, 0.0, 0.0, 60.0, 10.0 },
                          { QStringLiteral("Ziel"), false, 43.2, 15.0, 43.2, 15.1, 0.0, 0.0 } });
    // on the gate as the map draws it
    const CourseGate& gate = course.gate(1);
    const QPointF onLine = gate.firstPlane + (gate.secondPlane - gate.firstPlane) * along;
    MapProjection plane;
    plane.setZoom(0);
    Track track;
    addFixes(track, before);
    track.addFix(time, plane.latitudeFromTile(onLine.y()), plane.longitudeFromTile(onLine.x()),
                 0.0);
    addFixes(track, after);
    CourseProgress progress;
    progress.update(course, track);
    QCOMPARE(progress.passings().size(), 2);
    QCOMPARE(progress.passings().at(1).moment, double(time));
    QCOMPARE(progress.passings().at(1).knownAt, track.size() - 2);
}

// The mark stands north-south east of the start, the end that stands for it on the course side:
// one leg meets the mark, then the start. Only the start counts then; the mark once a later leg
// meets it.
void TestStandings::laterGateMetFirst()
{
    const Course course({ { QStringLiteral("Start"), false, 43.0, 15.0, 43.0, 15.2, 0.0, 0.0 },
                          { QStringLiteral("Mark"), false, 43.15, 15.3, 42.95, 15.3, 0.0, 0.0 },
                          { QStringLiteral("Ziel"), false, 43.2, 15.0, 43.2, 15.2, 0.0, 0.0 } });
    Track track;
    addFixes(track, "42.96 15.32 0; 43.02 15.02 600");
    CourseProgress progress;
    progress.update(course, track);
    QCOMPARE(progress.passings().size(), 1);
    QVERIFY(qAbs(progress.passings().at(0).moment - 399.9349098133071) < 1e-6);

    addFixes(track, "43.02 15.4 1200");
    progress.update(course, track);
    QCOMPARE(progress.passings().size(), 2);
    QVERIFY(qAbs(progress.passings().at(1).moment - 1042.1052631578748) < 1e-6);
    QCOMPARE(progress.passings().at(1).knownAt, 2);
}

void TestStandings::distanceToFinish_data()
{
    QTest::addColumn<bool>("catalogue");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lng");
    QTest::addColumn<int>("next");
    QTest::addColumn<double>("expectedNm");

    QTest::newRow("abeam the mark") << false << 43.05 << 15.05 << 1 << 9.006722072698079;
    QTest::newRow("beyond the far end") << false << 43.05 << 15.3 << 1 << 15.274976169012145;
    QTest::newRow("behind the first end") << false << 43.05 << 14.8 << 1 << 15.274976169012369;
    QTest::newRow("before the start") << false << 42.9 << 15.05 << 0 << 18.012790489927127;
    QTest::newRow("approaching the finish") << false << 43.15 << 15.08 << 2 << 3.0024409991316765;
    QTest::newRow("catalogue, before the start") << true << 43.95 << 15.3 << 0 << 358.87044727392;
    QTest::newRow("catalogue, towards Mulo (1)") << true << 43.8 << 15.2 << 2 << 301.6814476628091;
    QTest::newRow("catalogue, towards Palagruza")
        << true << 42.6 << 16.1 << 4 << 218.26481474045875;
    QTest::newRow("catalogue, towards the finish")
        << true << 43.95 << 15.5 << 10 << 2.7362434565552585;
}

void TestStandings::distanceToFinish()
{
    QFETCH(bool, catalogue);
    QFETCH(double, lat);
    QFETCH(double, lng);
    QFETCH(int, next);
    QFETCH(double, expectedNm);

    const Course course = catalogue ? Course(courseGates(10, 88)) : handCourse();
    const double nm = course.distanceToFinishKm(LatLng { lat, lng }, next) / kNauticalMileKm;
    QVERIFY2(qAbs(nm - expectedNm) < 1e-6, qPrintable(QString::number(nm, 'f', 9)));
}

void TestStandings::ranks()
{
    // listed in fleet order, not in rank order
    QVector<StandingsRow> rows = {
        row(1, "A", BoatStatus::NoFixes, std::nullopt),
        row(2, "A", BoatStatus::Racing, 12.5),
        row(3, "B", BoatStatus::Racing, 20.0),
        row(4, "A", BoatStatus::Finished, 0.0, 5000.0),
        row(5, "A", BoatStatus::Racing, 10.25),
        row(6, "B", BoatStatus::NotStarted, 2.0),
        row(7, "A", BoatStatus::Finished, 0.0, 4000.0),
        row(8, "B", BoatStatus::Racing, 20.0),
    };
    rankStandings(rows);

    QList<int> order;
    QList<int> classRanks;
    QList<double> dtl;
    for (const StandingsRow& r : rows) {
        order << r.id;
        classRanks << r.classRank;
        dtl << r.dtlNm.value_or(-1.0);
        QCOMPARE(r.rank, order.size());
    }
    QCOMPARE(order, QList<int>({ 7, 4, 5, 2, 3, 8, 6, 1 }));
    QCOMPARE(classRanks, QList<int>({ 1, 2, 3, 4, 1, 2, 3, 5 }));
    // class A is led by a finished boat, class B by a boat under way; nobody is behind a
    // boat that has not started, and a boat without fixes is behind nobody
    QCOMPARE(dtl, QList<double>({ 0.0, 0.0, 10.25, 12.5, 0.0, 0.0, -1.0, -1.0 }));
}

void TestStandings::standingsAtTime()
{
    Track finisher, racer, notStarted, empty, later;
    addFixes(finisher, "42.95 15.05 0; 43.05 15.05 600; 43.15 15.05 1200; 43.25 15.05 1800");
    // the fix at 3000 passes the mark and the finish, after the time asked for
    addFixes(racer, "42.95 15.05 0; 43.05 15.05 600; 43.06 15.05 1200; 43.07 15.05 1800; "
                    "43.08 15.05 2400; 43.3 15.05 3000");
    addFixes(notStarted, "42.9 15.05 0; 42.92 15.05 600");
    addFixes(later, "42.95 15.05 2600; 43.05 15.05 3200");
    const QVector<StandingsBoat> boats = {
        { 11, "A", "1", "Racer", "S1", &racer },
        { 12, "A", "2", "Finisher", "S2", &finisher },
        { 13, "B", "1", "Empty", "S3", &empty },
        { 14, "B", "2", "Waiting", "S4", &notStarted },
        { 15, "B", "3", "Later", "S5", &later },
    };
    Standings standings;
    standings.setCourse(handCourse());
    // once late, then at the time under test: the later fixes must leave no trace
    standings.compute(boats, 4000);
    const QVector<StandingsRow> rows = standings.compute(boats, 2500);

    QCOMPARE(rows.size(), 5);
    const StandingsRow& first = rows.at(0);
    QCOMPARE(first.id, 12);
    QCOMPARE(first.status, BoatStatus::Finished);
    QCOMPARE(first.gatesPassed, 3);
    QCOMPARE(first.nextGate, -1);
    QVERIFY(qAbs(*first.finishedAt - 1499.8770769682187) < 1e-6);
    QCOMPARE(*first.dtfNm, 0.0);

    const StandingsRow& second = rows.at(1);
    QCOMPARE(second.id, 11);
    QCOMPARE(second.status, BoatStatus::Racing);
    QCOMPARE(second.gatesPassed, 1);
    QCOMPARE(second.nextGate, 1);
    QVERIFY(qAbs(*second.dtfNm - 7.2055083581531205) < 1e-6);
    QVERIFY(qAbs(*second.dtlNm - 7.2055083581531205) < 1e-6);
    // over the fixes at 600 and 2400, the last at or before 30 minutes earlier and the newest
    QVERIFY(qAbs(*second.vmcKn - 3.602427429089916) < 1e-6);
    QVERIFY(qAbs(*second.sogKn - 3.6024274290891514) < 1e-9);
    QCOMPARE(*second.cogDeg, 0.0);
    QCOMPARE(second.classRank, 2);

    const StandingsRow& third = rows.at(2);
    QCOMPARE(third.id, 14);
    QCOMPARE(third.status, BoatStatus::NotStarted);
    QCOMPARE(third.nextGate, 0);
    QVERIFY(qAbs(*third.dtfNm - 16.811981346897028) < 1e-6);
    QVERIFY(qAbs(*third.sogKn - 7.204854858180595) < 1e-9);
    QVERIFY(!third.dtlNm);
    QVERIFY(!third.vmcKn);

    QCOMPARE(rows.at(3).id, 13);
    QCOMPARE(rows.at(4).id, 15); // fixes only after the time
    for (int i : { 3, 4 }) {
        QCOMPARE(rows.at(i).status, BoatStatus::NoFixes);
        QVERIFY(!rows.at(i).dtfNm && !rows.at(i).sogKn && !rows.at(i).cogDeg);
    }

    // the same answer from a fresh start, so nothing cached from 4000 leaked in
    Standings fresh;
    fresh.setCourse(handCourse());
    const QVector<StandingsRow> again = fresh.compute(boats, 2500);
    QCOMPARE(again.at(1).gatesPassed, second.gatesPassed);
    QCOMPARE(*again.at(1).dtfNm, *second.dtfNm);
}

// Standings asked step by step through a replay, with jumps back and fixes arriving on the
// way, must give at every moment what standings reckoned afresh give.
void TestStandings::replayGivesFreshFigures()
{
    QVector<Track> tracks(8);
    for (int b = 0; b < tracks.size(); ++b) {
        for (int k = 0; k < 80; ++k) {
            // northward at different paces across the three gates; some times repeat
            const int time = 100 * k + (k % 9 == 4 ? -100 : 0) + 7 * b;
            tracks[b].addFix(time, 42.97 + k * (0.002 + 0.0007 * b), 15.05 + 0.001 * (k % 3),
                             0.0);
        }
    }
    tracks[5].addFix(1000, 43.0, 15.02, 0.0); // out of order
    QVector<StandingsBoat> boats;
    for (int b = 0; b < tracks.size(); ++b) {
        boats.append({ 100 + b, b % 3 ? QStringLiteral("A") : QStringLiteral("B"),
                       QString::number(b), QStringLiteral("Boot %1").arg(b), QString(),
                       &tracks[b] });
    }
    Standings replay;
    replay.setCourse(handCourse(), 50);
    QList<int> moments;
    for (int t = 0; t < 9000; t += 35)
        moments.append(t);
    moments.append({ 3000, 2000, 7100, 400, 8000, 9200, 9300 });
    for (int i = 0; i < moments.size(); ++i) {
        const int t = moments.at(i);
        // polls bring newer fixes: one while the replay is before them, one at its end
        if (i == 150)
            tracks[2].addFix(8100, 43.3, 15.05, 0.0);
        if (t == 9300)
            tracks[3].addFix(9250, 43.31, 15.05, 0.0);
        Standings fresh;
        fresh.setCourse(handCourse(), 50);
        const QVector<StandingsRow> got = replay.compute(boats, t);
        const QVector<StandingsRow> want = fresh.compute(boats, t);
        for (int r = 0; r < want.size(); ++r) {
            const StandingsRow& a = got.at(r);
            const StandingsRow& b = want.at(r);
            const QString at = QStringLiteral("at %1, row %2").arg(t).arg(r);
            QVERIFY2(a.id == b.id && a.status == b.status && a.gatesPassed == b.gatesPassed
                         && a.nextGate == b.nextGate && a.dtfNm == b.dtfNm && a.dtlNm == b.dtlNm
                         && a.sogKn == b.sogKn && a.cogDeg == b.cogDeg && a.vmcKn == b.vmcKn
                         && a.finishedAt == b.finishedAt && a.rank == b.rank
                         && a.classRank == b.classRank && a.klasse == b.klasse
                         && a.name == b.name,
                     qPrintable(at));
        }
    }
}

void TestStandings::vmcWindowEndsAtNewestFix_data()
{
    QTest::addColumn<int>("time");
    QTest::newRow("at the newest fix") << 2400;
    QTest::newRow("ten minutes after it") << 3000;
    // the newest fix is 30 minutes or more before the time asked for
    QTest::newRow("half an hour after it") << 4200;
    QTest::newRow("a day after it") << 2400 + 86400;
}

// The 30 minutes run back from the boat's newest fix, not from the time asked for.
void TestStandings::vmcWindowEndsAtNewestFix()
{
    QFETCH(int, time);
    Track racer;
    addFixes(racer, "42.95 15.05 0; 43.05 15.05 600; 43.06 15.05 1200; 43.07 15.05 1800; "
                    "43.08 15.05 2400");
    Standings standings;
    standings.setCourse(handCourse());
    const StandingsRow row = standings.boatAt({ 11, "A", "1", "Racer", "S1", &racer }, time);
    QCOMPARE(row.status, BoatStatus::Racing);
    QVERIFY(row.vmcKn);
    // over the fixes at 600 and 2400
    QVERIFY2(qAbs(*row.vmcKn - 3.602427429089916) < 1e-6, qPrintable(QString::number(*row.vmcKn)));
}

void TestStandings::courseWithoutGates()
{
    Track track;
    addFixes(track, "42.95 15.05 0; 43.05 15.05 600");
    Standings standings;
    standings.setCourse(Course(courseGates(21, 88)));
    QVERIFY(standings.course().isEmpty());
    const QVector<StandingsRow> rows
        = standings.compute({ { 1, "A", "1", "N", "S", &track } }, 600);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().status, BoatStatus::NoFixes);
}

void TestStandings::trackReusedByAnotherBoat_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("t");
    QTest::newRow("as many fixes") << "42.90 15.05 0; 42.92 15.05 600" << 600;
    QTest::newRow("more fixes") << "42.90 15.05 0; 42.92 15.05 600; 42.93 15.05 1200" << 1200;
}

// A fleet read again may give a new boat the record, and so the track, a boat before it had;
// nothing reckoned for the first boat may stick to the second.
void TestStandings::trackReusedByAnotherBoat()
{
    QFETCH(QString, second);
    QFETCH(int, t);

    Track track;
    addFixes(track, "42.95 15.05 0; 43.05 15.05 600");
    Standings standings;
    standings.setCourse(handCourse());
    const StandingsRow first = standings.boatAt({ 1, "A", "1", "Erste", "S", &track }, 600);
    QCOMPARE(first.gatesPassed, 1);

    track = Track();
    addFixes(track, second);
    const StandingsBoat other { 2, "A", "2", "Zweite", "S", &track };
    const StandingsRow got = standings.boatAt(other, t);
    Standings fresh;
    fresh.setCourse(handCourse());
    const StandingsRow want = fresh.boatAt(other, t);
    QCOMPARE(want.status, BoatStatus::NotStarted);
    QCOMPARE(got.id, 2);
    QCOMPARE(got.status, want.status);
    QCOMPARE(got.gatesPassed, want.gatesPassed);
    QCOMPARE(got.nextGate, want.nextGate);
    QCOMPARE(got.dtfNm, want.dtfNm);
    QCOMPARE(got.vmcKn, want.vmcKn);
}

void TestStandings::markPassedByDistance_data()
{
    QTest::addColumn<QString>("fixes");
    QTest::addColumn<double>("radiusNm");
    QTest::addColumn<int>("gatesPassed");
    QTest::addColumn<BoatStatus>("status");

    // the mark stands at 43.1 15.05; 0.001 degree of longitude there is 0.0438 nm
    QTest::newRow("0.09 nm beside it") << "42.95 15.052 0; 43.05 15.052 600; 43.15 15.052 1200; "
                                          "43.25 15.052 1800"
                                       << 0.2 << 3 << BoatStatus::Finished;
    QTest::newRow("0.31 nm beside it, the finish counts for nothing")
        << "42.95 15.057 0; 43.05 15.057 600; 43.15 15.057 1200; 43.25 15.057 1800" << 0.2 << 1
        << BoatStatus::Racing;
    QTest::newRow("0.31 nm beside it, with a distance of 0.5 nm")
        << "42.95 15.057 0; 43.05 15.057 600; 43.15 15.057 1200; 43.25 15.057 1800" << 0.5 << 3
        << BoatStatus::Finished;
    // neither fix is close; only the leg between them is
    QTest::newRow("a long leg past it") << "42.95 15.05 0; 43.05 15.04 600; 43.15 15.06 1200; "
                                           "43.25 15.05 1800"
                                        << 0.2 << 3 << BoatStatus::Finished;
    QTest::newRow("a leg ending short of it") << "42.95 15.05 0; 43.05 15.05 600; 43.09 15.05 1200"
                                              << 0.2 << 1 << BoatStatus::Racing;
}

void TestStandings::markPassedByDistance()
{
    QFETCH(QString, fixes);
    QFETCH(double, radiusNm);

    GateSpec mark { QStringLiteral("Tonne"), true, 43.1, 15.05, 43.1, 15.05, 0.0, 0.0, radiusNm };
    Standings standings;
    standings.setCourse(Course({ { QStringLiteral("Start"), false, 43.0, 15.0, 43.0, 15.1, 0.0, 0.0 },
                                 mark,
                                 { QStringLiteral("Ziel"), false, 43.2, 15.0, 43.2, 15.1, 0.0, 0.0 } }));
    Track track;
    addFixes(track, fixes);
    StandingsBoat boat;
    boat.track = &track;

    const StandingsRow row = standings.boatAt(boat, 1800);
    QTEST(row.gatesPassed, "gatesPassed");
    QTEST(row.status, "status");
    if (row.gatesPassed > 1)
        QVERIFY(row.finishedAt.value_or(0.0) > 1200.0);
}

void TestStandings::csvNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    QTest::newRow("a small loss rounds to zero, unsigned") << -0.004 << 2 << QStringLiteral("0.00");
    QTest::newRow("negative zero") << -0.0 << 2 << QStringLiteral("0.00");
    QTest::newRow("one decimal") << -0.04 << 1 << QStringLiteral("0.0");
    QTest::newRow("a loss that shows keeps its sign") << -0.006 << 2 << QStringLiteral("-0.01");
    QTest::newRow("a gain") << 0.004 << 2 << QStringLiteral("0.00");
    QTest::newRow("a whole loss") << -12.345 << 1 << QStringLiteral("-12.3");
}

// A VMC of "-0.00" reads as a boat losing ground where there is none.
void TestStandings::csvNumbers()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QTEST(standingsNumber(value, decimals), "text");
    QCOMPARE(standingsNumber(std::nullopt, 2), QString());
}

QTEST_GUILESS_MAIN(TestStandings)
#include "tst_standings.moc"
