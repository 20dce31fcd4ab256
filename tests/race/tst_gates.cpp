/*
 * Checks the built-in courses, the geometry worked out from their gates, and the choice between an
 * imported and a built-in course. Gates are looked up by name and their end points and centres
 * compared with fixed coordinates, once through the GateItem and once through gateGeometry, so
 * both ways must agree. The last test writes courses to the store and reads them back through
 * raceCourse, which falls back to the built-in ones.
 */
#include "support/racesupport.h"

#include "ui/gateitem.h"
#include "race/gatetable.h"

#include <QtTest>

namespace {

// Returns the first gate of that name in the course of event 10, task 88. An unknown name gives a
// default GateSpec, which the caller notices by comparing the name.
GateSpec gateNamed(const QString& name)
{
    const QList<GateSpec> gates = courseGates(10, 88);
    for (const GateSpec& g : gates) {
        if (g.name == name)
            return g;
    }
    return GateSpec {};
}

// Compares degrees to within 1e-6, about 11 cm of latitude. A failure is recorded, but QVERIFY2
// returns only from this helper, so the calling test goes on and reports its other values too.
void verifyNear(double actual, double expected)
{
    QVERIFY2(std::abs(actual - expected) < 1e-6,
             qPrintable(QStringLiteral("%1 instead of %2")
                            .arg(actual, 0, 'f', 8)
                            .arg(expected, 0, 'f', 8)));
}

} // namespace

class TestGates : public QObject {
    Q_OBJECT
private slots:
    void racesWithGates_data();
    void racesWithGates();
    void endPointsAndCentres_data();
    void endPointsAndCentres();
    void importedCourseFirst_data();
    void importedCourseFirst();
};

void TestGates::racesWithGates_data()
{
    QTest::addColumn<int>("eventId");
    QTest::addColumn<int>("taskId");
    QTest::addColumn<int>("count");

    QTest::newRow("event 10, task 88") << 10 << 88 << 11;
    QTest::newRow("event 21, task 120") << 21 << 120 << 11;
    // Both numbers occur in the rows above but not together: event and task must match as a pair,
    // or the course is empty.
    QTest::newRow("event 21, task 88") << 21 << 88 << 0;
    QTest::newRow("event 10, task 120") << 10 << 120 << 0;
}

void TestGates::racesWithGates()
{
    QFETCH(int, eventId);
    QFETCH(int, taskId);
    QFETCH(int, count);

    const QList<GateSpec> gates = courseGates(eventId, taskId);
    QCOMPARE(gates.size(), count);
    // first() and last() must not be called on an empty list, which two of the rows expect.
    if (count > 0) {
        QCOMPARE(gates.first().name, QStringLiteral("Biograd Start"));
        QCOMPARE(gates.last().name, QStringLiteral("Biograd Ziel"));
    }
}

void TestGates::endPointsAndCentres_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("lat2");
    QTest::addColumn<double>("lng2");
    QTest::addColumn<double>("centreLat");
    QTest::addColumn<double>("centreLng");

    QTest::newRow("computed end, midpoint centre")
        << QStringLiteral("Mulo (1)") << 43.131386 << 15.392017 << 43.323220 << 15.654470;
    // The centre equals the first point here, and the computed end lies on the same longitude
    // about 0.09 degrees further south.
    QTest::newRow("computed end, first point is the centre")
        << QStringLiteral("Palagruza") << 42.301909 << 16.255316 << 42.391933 << 16.255316;
    QTest::newRow("given end stays as given")
        << QStringLiteral("Hvar") << 43.1651 << 16.4369 << 43.119053 << 16.345864;
    QTest::newRow("short start line") << QStringLiteral("Biograd Start") << 43.977300
                                      << 15.359501 << 43.978650 << 15.362750;
    // Here the end lies north: 44.233731 - 44.188733 is about 0.045 degrees, with the longitude
    // unchanged.
    QTest::newRow("point gate due north")
        << QStringLiteral("Dugi Otok North") << 44.2337310 << 14.845183 << 44.188733 << 14.845183;
    // same first point as "Mulo (1)", the other way and shorter
    QTest::newRow("computed end north-east, midpoint centre")
        << QStringLiteral("Mulo (2)") << 43.5399024 << 15.9536874 << 43.5271775 << 15.9361315;
}

void TestGates::endPointsAndCentres()
{
    QFETCH(QString, name);
    QFETCH(double, lat2);
    QFETCH(double, lng2);
    QFETCH(double, centreLat);
    QFETCH(double, centreLng);

    const GateSpec spec = gateNamed(name);
    // Stops here if gateNamed() found nothing, before a default gate is measured.
    QCOMPARE(spec.name, name);
    // the item is what the map draws and the gate menu centres on
    const GateItem gate(spec.name, spec.useMidpoint, spec.lat1, spec.lng1, spec.lat2, spec.lng2,
                        spec.bearing, spec.length);

    verifyNear(gate.lat2, lat2);
    verifyNear(gate.lng2, lng2);
    verifyNear(gate.centerLat, centreLat);
    verifyNear(gate.centerLng, centreLng);
    if (!spec.useMidpoint) {
        // QCOMPARE on doubles is far stricter than verifyNear: without a midpoint the centre has
        // to be the first point itself, not merely close to it.
        QCOMPARE(gate.centerLat, spec.lat1);
        QCOMPARE(gate.centerLng, spec.lng1);
    }

    // the simulated fleet sails through the same geometry without an item
    const GateGeometry geometry = gateGeometry(spec);
    QCOMPARE(geometry.first.lat, spec.lat1);
    QCOMPARE(geometry.first.lng, spec.lng1);
    verifyNear(geometry.second.lat, lat2);
    verifyNear(geometry.second.lng, lng2);
    verifyNear(geometry.centre.lat, centreLat);
    verifyNear(geometry.centre.lng, centreLng);
}

void TestGates::importedCourseFirst_data()
{
    QTest::addColumn<int>("regattaId");
    QTest::addColumn<int>("eventId");
    QTest::addColumn<int>("taskId");
    QTest::addColumn<QStringList>("names");

    const QStringList imported = { "Start", "Tonne" };
    QStringList builtIn;
    // The names come from event 10, task 88, yet serve as the expected result for event 21, task
    // 120, so both pairs must give the same course.
    for (const GateSpec& gate : courseGates(10, 88))
        builtIn << gate.name;
    QTest::newRow("imported for Siroccata 2010") << 1 << 10 << 88 << imported;
    // Nothing is stored for regatta 2, so the built-in course has to appear even though regatta 1
    // has an imported one.
    QTest::newRow("the same built-in course for Siroccata 2011") << 2 << 21 << 120 << builtIn;
    QTest::newRow("imported for a new race") << 7 << 55 << 300 << imported;
    // Neither a stored nor a built-in course exists for these ids, and the result is an empty
    // list.
    QTest::newRow("a new race without one") << 8 << 56 << 300 << QStringList();
}

void TestGates::importedCourseFirst()
{
    QFETCH(int, regattaId);
    FreshStore store;
    const QList<GateSpec> course = {
        { QStringLiteral("Start"), true, 43.0, 15.0, 43.0, 15.1, 0.0, 0.0 },
        { QStringLiteral("Tonne"), true, 43.1, 15.05, 0.0, 0.0, 0.0, 0.0, 0.2 },
    };
    // Both courses are stored again for each data row, so regattas 2 and 8 are tested while other
    // races do have imported courses.
    QVERIFY(storeRaceCourse(1, course));
    QVERIFY(storeRaceCourse(7, course));

    QFETCH(int, eventId);
    QFETCH(int, taskId);
    QStringList names;
    const QList<GateSpec> gates = raceCourse(regattaId, eventId, taskId);
    for (const GateSpec& gate : gates)
        names << gate.name;
    QTEST(names, "names");
    // The names matched by now, as QTEST returns on failure, so at(1) exists. "Tonne" was given
    // 0.0, 0.0 as its second point, but its geometry must end at its own longitude, 15.05, and not
    // at zero.
    if (regattaId == 7) {
        // a mark keeps its point and its distance
        QCOMPARE(gateGeometry(gates.at(1)).second.lng, 15.05);
        QCOMPARE(gates.at(1).markRadiusNm, 0.2);
    }
}

QTEST_GUILESS_MAIN(TestGates)
#include "tst_gates.moc"
