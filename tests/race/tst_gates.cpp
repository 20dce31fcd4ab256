#include "race/gateitem.h"
#include "race/gatetable.h"

#include <QtTest>

namespace {

GateSpec gateNamed(const QString& name)
{
    const QList<GateSpec> gates = courseGates(10, 88);
    for (const GateSpec& g : gates) {
        if (g.name == name)
            return g;
    }
    return GateSpec {};
}

} // namespace

class TestGates : public QObject {
    Q_OBJECT
private slots:
    void racesWithGates_data();
    void racesWithGates();
    void endPointsAndCentres_data();
    void endPointsAndCentres();
};

void TestGates::racesWithGates_data()
{
    QTest::addColumn<int>("eventId");
    QTest::addColumn<int>("taskId");
    QTest::addColumn<int>("count");

    QTest::newRow("event 10, task 88") << 10 << 88 << 11;
    QTest::newRow("event 21, task 120") << 21 << 120 << 11;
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
    QTest::newRow("computed end, first point is the centre")
        << QStringLiteral("Palagruza") << 42.301909 << 16.255316 << 42.391933 << 16.255316;
    QTest::newRow("given end stays as given")
        << QStringLiteral("Hvar") << 43.1651 << 16.4369 << 43.119053 << 16.345864;
    QTest::newRow("short start line") << QStringLiteral("Biograd Start") << 43.977300
                                      << 15.359501 << 43.978650 << 15.362750;
}

void TestGates::endPointsAndCentres()
{
    QFETCH(QString, name);
    QFETCH(double, lat2);
    QFETCH(double, lng2);
    QFETCH(double, centreLat);
    QFETCH(double, centreLng);

    const GateSpec spec = gateNamed(name);
    QCOMPARE(spec.name, name);
    // the item is what the map draws and the gate menu centres on
    const GateItem gate(spec.name, spec.useMidpoint, spec.lat1, spec.lng1, spec.lat2, spec.lng2,
                        spec.bearing, spec.length);

    const double tolerance = 1e-6;
    QVERIFY2(std::abs(gate.lat2 - lat2) < tolerance, qPrintable(QString::number(gate.lat2, 'f', 8)));
    QVERIFY2(std::abs(gate.lng2 - lng2) < tolerance, qPrintable(QString::number(gate.lng2, 'f', 8)));
    QVERIFY2(std::abs(gate.centerLat - centreLat) < tolerance,
             qPrintable(QString::number(gate.centerLat, 'f', 8)));
    QVERIFY2(std::abs(gate.centerLng - centreLng) < tolerance,
             qPrintable(QString::number(gate.centerLng, 'f', 8)));
    if (!spec.useMidpoint) {
        QCOMPARE(gate.centerLat, spec.lat1);
        QCOMPARE(gate.centerLng, spec.lng1);
    }

    const GateGeometry geometry = gateGeometry(spec);
    QCOMPARE(geometry.second.lat, gate.lat2);
    QCOMPARE(geometry.second.lng, gate.lng2);
    QCOMPARE(geometry.centre.lat, gate.centerLat);
    QCOMPARE(geometry.centre.lng, gate.centerLng);
}

QTEST_GUILESS_MAIN(TestGates)
#include "tst_gates.moc"
