#include "race/fixcheck.h"
#include "race/geodesy.h"
#include "race/track.h"

#include <QtTest>

// Which fixes enter a track: the limit on speed must hold to the last digit whichever way
// a leg's length is reckoned.
class TestFixCheck : public QObject {
    Q_OBJECT
private slots:
    void speedLimit_data();
    void speedLimit();
    void farApartTimes();
};

namespace {

constexpr double kMaxKnots = 70.0;

// The point in the direction (dLat, dLng) from `from` whose great-circle distance is `km`.
LatLng pointAt(const LatLng& from, double dLat, double dLng, double km)
{
    double low = 0.0;
    double high = 1.0;
    while (geoDistance(from, { from.lat + high * dLat, from.lng + high * dLng }) < km && high < 1e3)
        high *= 2.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = (low + high) / 2.0;
        if (geoDistance(from, { from.lat + mid * dLat, from.lng + mid * dLng }) < km)
            low = mid;
        else
            high = mid;
    }
    return { from.lat + low * dLat, from.lng + low * dLng };
}

} // namespace

void TestFixCheck::speedLimit_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lng");
    QTest::addColumn<double>("dLat"); // direction of the leg
    QTest::addColumn<double>("dLng");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<double>("ofLimit"); // the leg's speed as a share of the limit

    struct Place {
        const char* name;
        double lat, lng, dLat, dLng;
    };
    const Place places[] = {
        { "north at the equator", 0.0, 15.0, 1.0, 0.0 },
        { "east in the Adriatic", 43.0, 15.0, 0.0, 1.0 },
        { "north-east at 60", 60.0, 5.0, 1.0, 1.0 },
        { "south-west near the pole", 89.5, 10.0, -0.2, -1.0 },
        { "south-west across the antimeridian", -40.0, -179.99, -0.3, -1.0 },
    };
    const double shares[] = { 0.2, 0.999999, 1.000001, 3.0 };
    for (const Place& p : places) {
        for (const int seconds : { 1, 30, 3600 }) {
            for (const double share : shares) {
                QTest::addRow("%s, %d s, %g of the limit", p.name, seconds, share)
                    << p.lat << p.lng << p.dLat << p.dLng << seconds << share;
            }
        }
    }
}

void TestFixCheck::speedLimit()
{
    QFETCH(double, lat);
    QFETCH(double, lng);
    QFETCH(double, dLat);
    QFETCH(double, dLng);
    QFETCH(int, seconds);
    QFETCH(double, ofLimit);

    const double km = kMaxKnots * ofLimit * kNauticalMileKm * seconds / 3600.0;
    LatLng to = pointAt({ lat, lng }, dLat, dLng, km);
    QVERIFY(std::abs(geoDistance({ lat, lng }, to) / km - 1.0) < 1e-9);
    if (to.lng < -180.0)
        to.lng += 360.0;
    Track track;
    QVERIFY(addSoundFix(track, 1000, lat, lng, kNoCourse, kMaxKnots));
    QCOMPARE(
        addSoundFix(track, 1000 + seconds, to.lat, to.lng, kNoCourse, kMaxKnots), ofLimit <= 1.0);
    QCOMPARE(track.size(), ofLimit <= 1.0 ? 2 : 1);
}

void TestFixCheck::farApartTimes()
{
    // a boat silent for decades may turn up anywhere, also across the time's whole range
    Track track;
    QVERIFY(addSoundFix(track, -2000000000, 43.0, 15.0, kNoCourse, kMaxKnots));
    QVERIFY(addSoundFix(track, 2000000000, -43.0, -165.0, kNoCourse, kMaxKnots));
    QCOMPARE(track.size(), 2);
}

QTEST_GUILESS_MAIN(TestFixCheck)
#include "tst_fixcheck.moc"
