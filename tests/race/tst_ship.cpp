#include "race/fixage.h"
#include "race/geodesy.h"
#include "race/ship.h"

#include <QtTest>

Q_DECLARE_METATYPE(TrackFix)

namespace {

// A fix as read from the store has no course of its own.
TrackFix fixAt(int time, double lat, double lng, double course = kNoCourse)
{
    TrackFix f;
    f.time = time;
    f.lat = lat;
    f.lng = lng;
    f.course = course;
    return f;
}

TrackFix indexed(TrackFix f, int index)
{
    f.index = index;
    return f;
}

// Two fixes 0.01 degrees apart due north, ten minutes apart.
const LatLng kA { 43.0, 16.0 };
const LatLng kB { 43.01, 16.0 };

void loadTrack(Ship& ship, const QList<TrackFix>& fixes, int fixCount)
{
    for (const TrackFix& f : fixes)
        ship.track.addFix(f.time, f.lat, f.lng, f.course);
    ship.fixCount = fixCount;
    ship.hasFixes = !fixes.isEmpty();
    ship.displayTrack = &ship.track;
}

} // namespace

class TestShip : public QObject {
    Q_OBJECT
private slots:
    void figures_data();
    void figures();
    void positionAt_data();
    void positionAt();
    void positionOnFixHasLegSpeed();
    void positionDoesNotDependOnEarlierQuestions_data();
    void positionDoesNotDependOnEarlierQuestions();
    void positionFollowsAnotherTrack();
    void emptyTrackHasNoPosition();
    void segmentsJoinConsecutiveFixes();
    void unfollowAllResetsWholeFleet();
    void colourFromName_data();
    void colourFromName();
};

void TestShip::figures_data()
{
    QTest::addColumn<double>("actual");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance");

    QTest::newRow("distance A-B km") << geoDistance(kA, kB) << 1.1119492664 << 1e-9;
    QTest::newRow("bearing A-B") << geoBearing(kA, kB) << 0.0 << 1e-12;
    QTest::newRow("bearing along parallel leaves it")
        << geoBearing(kA, LatLng { 43.0, 16.01 }) << 89.9965900 << 1e-7;
    QTest::newRow("bearing west is in [0, 360)")
        << geoBearing(kA, LatLng { 43.0, 15.99 }) << 270.0034100 << 1e-7;

    // the destination uses the meridian radius, so it overshoots B slightly
    QTest::newRow("destination at B's time")
        << geoDestination(kA, geoDistance(kA, kB), 0.0).lat << 43.0100091939 << 1e-9;

    Ship ship(1, QStringLiteral("Boot1"), QString(), QString());
    loadTrack(ship, { fixAt(1000, kA.lat, kA.lng), fixAt(1600, kB.lat, kB.lng) }, 2);
    const TrackFix mid = *ship.positionAt(1300);
    QTest::newRow("positionAt(1300) lat") << mid.lat << 43.0050045969 << 1e-9;
    QTest::newRow("positionAt(1300) lng") << mid.lng << 16.0 << 1e-12;
    QTest::newRow("positionAt(1300) speed kn") << ship.speed << 3.6024274 << 1e-7;
    const TrackFix before = *ship.positionAt(700);
    QTest::newRow("positionAt(700) lat, backward extension") << before.lat << 42.9949954030
                                                             << 1e-9;
    QTest::newRow("positionAt(700) lng") << before.lng << 16.0 << 1e-12;
}

void TestShip::figures()
{
    QFETCH(double, actual);
    QFETCH(double, expected);
    QFETCH(double, tolerance);
    QVERIFY2(std::abs(actual - expected) <= tolerance,
             qPrintable(QStringLiteral("%1 vs %2").arg(actual, 0, 'f', 12).arg(expected, 0, 'f', 12)));
}

void TestShip::positionAt_data()
{
    QTest::addColumn<QList<TrackFix>>("fixes");
    QTest::addColumn<int>("fixCount");
    QTest::addColumn<int>("time");
    QTest::addColumn<TrackFix>("expected"); // index: fixes before the position
    QTest::addColumn<bool>("speedChanges");

    // a stored fix, then one from the server with a course of its own
    const QList<TrackFix> two { fixAt(1000, 43.0, 16.0), fixAt(1600, 43.01, 16.0, 123.0) };
    // five fixes loaded from the store, heading east
    QList<TrackFix> five;
    for (int i = 0; i < 5; ++i)
        five << fixAt(1000 + 600 * i, 43.0, 16.0 + 0.01 * i);
    const QList<TrackFix> one { fixAt(1000, 43.0, 16.0, 45.0) };
    const QList<TrackFix> oneStored { fixAt(1000, 43.0, 16.0) };
    // due east along a parallel the great circle starts a little north of east
    const double eastward = 89.996590008211;

    QTest::newRow("interpolated") << two << 2 << 1300
                                  << indexed(fixAt(1300, 43.0050045969, 16.0, 0.0), 1) << true;
    // off the middle, so weighting by the wrong end of the leg shows
    QTest::newRow("a quarter of the way")
        << two << 2 << 1150 << indexed(fixAt(1150, 43.0025022985, 16.0, 0.0), 1) << true;
    QTest::newRow("three quarters of the way")
        << two << 2 << 1450 << indexed(fixAt(1450, 43.0075068955, 16.0, 0.0), 1) << true;
    QTest::newRow("before the first fix extends the first leg")
        << two << 2 << 700 << indexed(fixAt(700, 42.9949954030, 16.0, 0.0), 1) << true;
    // a boat on a fix sails at the speed of the leg that ends there
    QTest::newRow("exactly the last fix keeps the server's course")
        << two << 2 << 1600 << indexed(fixAt(1600, 43.01, 16.0, 123.0), 1) << true;
    QTest::newRow("after the last fix") << two << 2 << 9999
                                        << indexed(fixAt(1600, 43.01, 16.0, 123.0), 1) << true;
    // halfway between fix 3 and fix 4; the meridian radius makes it overshoot a little
    QTest::newRow("interpolated in a longer track")
        << five << 5 << 3100 << indexed(fixAt(3100, 43.0000001088, 16.0350045970, eastward), 4)
        << true;
    QTest::newRow("a quarter into the last leg of a longer track")
        << five << 5 << 2950 << indexed(fixAt(2950, 43.0000000817, 16.0325022985, eastward), 4)
        << true;
    // a stored fix has no course: it is not north at 0 kn, but on its leg
    QTest::newRow("exactly the first stored fix is on the leg after it")
        << five << 5 << 1000 << indexed(fixAt(1000, 43.0, 16.0, eastward), 1) << true;
    QTest::newRow("exactly stored fix 1 takes the leg ending there")
        << five << 5 << 1600 << indexed(fixAt(1600, 43.0, 16.01, eastward), 1) << true;
    QTest::newRow("exactly stored fix 2") << five << 5 << 2200
                                          << indexed(fixAt(2200, 43.0, 16.02, eastward), 2) << true;
    QTest::newRow("exactly stored fix 3") << five << 5 << 2800
                                          << indexed(fixAt(2800, 43.0, 16.03, eastward), 3) << true;
    QTest::newRow("after the last stored fix")
        << five << 5 << 9999 << indexed(fixAt(3400, 43.0, 16.04, eastward), 4) << true;
    QTest::newRow("one fix, earlier time")
        << one << 1 << 500 << indexed(fixAt(1000, 43.0, 16.0, 45.0), 0) << false;
    QTest::newRow("one fix, same time")
        << one << 1 << 1000 << indexed(fixAt(1000, 43.0, 16.0, 45.0), 0) << false;
    QTest::newRow("one fix, later time")
        << one << 1 << 5000 << indexed(fixAt(1000, 43.0, 16.0, 45.0), 0) << false;
    QTest::newRow("one stored fix has no leg: north")
        << oneStored << 1 << 1000 << indexed(fixAt(1000, 43.0, 16.0, 0.0), 0) << false;
    QTest::newRow("fix count below two gives the last fix")
        << five << 1 << 1300 << indexed(fixAt(3400, 43.0, 16.04, eastward), 4) << true;
}

void TestShip::positionAt()
{
    QFETCH(QList<TrackFix>, fixes);
    QFETCH(int, fixCount);
    QFETCH(int, time);
    QFETCH(TrackFix, expected);
    QFETCH(bool, speedChanges);

    Ship ship(1, QStringLiteral("Boot1"), QString(), QString());
    loadTrack(ship, fixes, fixCount);
    ship.speed = 7.5;

    const std::optional<TrackFix> pos = ship.positionAt(time);
    QVERIFY(pos.has_value());
    QVERIFY2(std::abs(pos->lat - expected.lat) < 1e-6, qPrintable(QString::number(pos->lat, 'f', 10)));
    QVERIFY2(std::abs(pos->lng - expected.lng) < 1e-6, qPrintable(QString::number(pos->lng, 'f', 10)));
    QVERIFY2(std::abs(pos->course - expected.course) < 1e-9,
             qPrintable(QString::number(pos->course, 'f', 10)));
    QCOMPARE(pos->time, expected.time);
    QCOMPARE(pos->index, expected.index);
    QCOMPARE(ship.speed != 7.5, speedChanges);
}

void TestShip::positionOnFixHasLegSpeed()
{
    Ship ship(1, QStringLiteral("Boot1"), QString(), QString());
    loadTrack(ship, { fixAt(1000, kA.lat, kA.lng), fixAt(1600, kB.lat, kB.lng) }, 2);

    // the label of a boat standing at its newest fix shows the speed of its last leg
    ship.positionAt(1600);
    QVERIFY2(std::abs(ship.speed - 3.6024274) < 1e-6, qPrintable(QString::number(ship.speed)));
    ship.speed = 0.0;
    ship.positionAt(1000);
    QVERIFY2(std::abs(ship.speed - 3.6024274) < 1e-6, qPrintable(QString::number(ship.speed)));
    // the stored fixes stay without a course of their own
    QVERIFY(std::isnan(ship.track.fix(1).course));
}

void TestShip::positionDoesNotDependOnEarlierQuestions_data()
{
    QTest::addColumn<bool>("ascending");
    QTest::newRow("times ascending, some repeated") << true;
    QTest::newRow("a fix out of order") << false;
}

// A replay asks for one moment after the next, sometimes jumps back or lands on a fix: every
// answer must be the one a boat asked for the first time gives.
void TestShip::positionDoesNotDependOnEarlierQuestions()
{
    QFETCH(bool, ascending);
    QList<TrackFix> fixes;
    int time = 1000;
    for (int i = 0; i < 60; ++i) {
        time += i % 7 == 3 ? 0 : 15 + (i * 37) % 50; // repeated times and uneven gaps
        fixes.append(fixAt(time, 43.0 + 0.001 * i, 16.0 + 0.0007 * ((i * 13) % 17)));
    }
    if (!ascending)
        std::swap(fixes[20], fixes[24]);
    Ship replayed(1, QStringLiteral("Boot1"), QString(), QString());
    loadTrack(replayed, fixes, fixes.size());

    QList<int> moments;
    for (int t = 900; t < time + 100; t += 10)
        moments.append(t);
    for (const TrackFix& f : std::as_const(fixes))
        moments.append(f.time); // on a fix
    moments.append({ 1500, 1490, 1600, 1200, 2400, 1205 }); // jumps back and ahead
    for (int t : std::as_const(moments)) {
        Ship fresh(1, QStringLiteral("Boot1"), QString(), QString());
        loadTrack(fresh, fixes, fixes.size());
        replayed.speed = fresh.speed = 0.0;
        const std::optional<TrackFix> a = replayed.positionAt(t);
        const std::optional<TrackFix> b = fresh.positionAt(t);
        const QString at = QStringLiteral("at %1").arg(t);
        QVERIFY2(a.has_value() && b.has_value(), qPrintable(at));
        QVERIFY2(a->lat == b->lat && a->lng == b->lng && a->course == b->course
                     && a->time == b->time && a->index == b->index
                     && replayed.speed == fresh.speed,
                 qPrintable(at));
        // the state after the position starts from its search
        replayed.updateState(Course(), 0, t, 40);
        fresh.updateState(Course(), 0, t, 40);
        const FixAge searched = fixAgeAt(*fresh.displayTrack, t, 40);
        QVERIFY2(replayed.fixAge.known == searched.known
                     && replayed.fixAge.seconds == searched.seconds
                     && replayed.fixAge.stale == searched.stale
                     && replayed.finishedAt == fresh.finishedAt,
                 qPrintable(at));
    }
}

// The displayed track can change under the boat (another track shown, fixes corrected) with
// the same times: the position is the new track's, not the leg it was on before.
void TestShip::positionFollowsAnotherTrack()
{
    const QList<TrackFix> fixes { fixAt(1000, kA.lat, kA.lng), fixAt(1600, 43.01, 16.02),
                                  fixAt(2200, 43.02, 16.01) };
    Ship ship(1, QStringLiteral("Boot1"), QString(), QString());
    loadTrack(ship, fixes, fixes.size());
    QVERIFY(ship.positionAt(1300).has_value());
    Track moved;
    for (const TrackFix& f : fixes)
        moved.addFix(f.time, f.lat + 0.5, f.lng - 0.25, f.course);
    ship.displayTrack = &moved;

    Ship fresh(1, QStringLiteral("Boot1"), QString(), QString());
    fresh.fixCount = fixes.size();
    fresh.hasFixes = true;
    fresh.displayTrack = &moved;
    for (int t : { 1300, 1310 }) {
        const std::optional<TrackFix> a = ship.positionAt(t);
        const std::optional<TrackFix> b = fresh.positionAt(t);
        QVERIFY(a.has_value() && b.has_value());
        QVERIFY(a->lat == b->lat && a->lng == b->lng && a->course == b->course);
        QVERIFY(ship.speed == fresh.speed);
    }
}

void TestShip::emptyTrackHasNoPosition()
{
    Ship ship(1, QStringLiteral("Boot1"), QString(), QString());
    ship.fixCount = 3;
    // before the race model points it at the full track, the displayed track is empty
    QVERIFY(!ship.positionAt(1000).has_value());
    ship.track.addFix(1000, 43.0, 16.0, 0.0);
    QVERIFY(!ship.positionAt(1000).has_value());
}

void TestShip::segmentsJoinConsecutiveFixes()
{
    Track track;
    QCOMPARE(track.segmentCount(), 0);
    track.addFix(1000, 43.0, 16.0, 0.0);
    QCOMPARE(track.segmentCount(), 0);
    track.addFix(1600, 43.01, 16.1, 0.0);
    track.addFix(2200, 43.02, 16.2, 0.0);
    QCOMPARE(track.segmentCount(), 2);

    const TrackSegment s = track.segment(1);
    QCOMPARE(s.from.lat, 43.01);
    QCOMPARE(s.from.lng, 16.1);
    QCOMPARE(s.to.lat, 43.02);
    QCOMPARE(s.to.lng, 16.2);
    QCOMPARE(s.time, 2200);
    QCOMPARE(track.fix(2).index, 0);
}

void TestShip::unfollowAllResetsWholeFleet()
{
    Ship a(1, QStringLiteral("Boot1"), QString(), QString());
    Ship b(2, QStringLiteral("Boot2"), QString(), QString());
    Ship c(3, QStringLiteral("Boot3"), QString(), QString());
    const QList<Ship*> fleet { &a, &b, &c };
    for (Ship* s : fleet) {
        s->fleet = fleet;
        s->setColorFromName(QStringLiteral("#102030"));
        s->baseColor = s->color;
        s->follow = true;
        s->color = Qt::red;
    }

    b.unfollowAll();

    for (Ship* s : fleet) {
        QVERIFY(!s->follow);
        QCOMPARE(s->color, QColor(0x10, 0x20, 0x30));
    }
}

void TestShip::colourFromName_data()
{
    QTest::addColumn<QString>("farbe");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("hash and six digits") << QStringLiteral("#FA6464") << QColor(250, 100, 100);
    QTest::newRow("lower case") << QStringLiteral("#00ff7f") << QColor(0, 255, 127);
    QTest::newRow("not a colour") << QStringLiteral("no colour") << QColor();
    QTest::newRow("empty") << QString() << QColor();
}

void TestShip::colourFromName()
{
    QFETCH(QString, farbe);
    QFETCH(QColor, expected);

    Ship ship(1, QStringLiteral("Boot1"), QString(), QString());
    ship.setColorFromName(farbe);
    QCOMPARE(ship.color.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(ship.color, expected);
}

QTEST_GUILESS_MAIN(TestShip)
#include "tst_ship.moc"
