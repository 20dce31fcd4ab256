// GPX of a race read back as another GPS program would read it: the tracks, their points in
// time order with UTC times, the boats' texts escaped, the gates as waypoints and a route.
#include "support/racesupport.h"
#include "support/testsupport.h"

#include "race/gatetable.h"
#include "race/gpxexport.h"
#include "race/storedfleet.h"
#include "race/track.h"

#include <QSqlQuery>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct ReadPoint {
    double lat = 0.0;
    double lng = 0.0;
    QString time;
};

struct ReadTrack {
    QString name;
    QString desc;
    QVector<ReadPoint> points;
};

struct ReadGpx {
    bool ok = false;
    QString version;
    QStringList waypoints;
    QStringList routePoints;
    QVector<ReadTrack> tracks;
};

ReadGpx readGpx(const QByteArray& data)
{
    ReadGpx gpx;
    QXmlStreamReader xml(data);
    const QString ns = QStringLiteral("http://www.topografix.com/GPX/1/1");
    QString parent;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // other programs skip what is in another namespace, as inside <extensions>
        if (xml.namespaceUri() != ns) {
            xml.skipCurrentElement();
            continue;
        }
        const QString name = xml.name().toString();
        if (name == QLatin1String("gpx")) {
            gpx.version = xml.attributes().value(QStringLiteral("version")).toString();
        } else if (name == QLatin1String("name") || name == QLatin1String("desc")
                   || name == QLatin1String("time")) {
            const QString text = xml.readElementText();
            if (name == QLatin1String("time") && parent == QLatin1String("trkpt"))
                gpx.tracks.last().points.last().time = text;
            else if (parent == QLatin1String("wpt") && name == QLatin1String("name"))
                gpx.waypoints << text;
            else if (parent == QLatin1String("rtept") && name == QLatin1String("name"))
                gpx.routePoints << text;
            else if (parent == QLatin1String("trk") && name == QLatin1String("name"))
                gpx.tracks.last().name = text;
            else if (parent == QLatin1String("trk") && name == QLatin1String("desc"))
                gpx.tracks.last().desc = text;
        } else {
            parent = name;
            if (name == QLatin1String("trk"))
                gpx.tracks.append(ReadTrack());
            if (name == QLatin1String("trkpt")) {
                ReadPoint point;
                point.lat = xml.attributes().value(QStringLiteral("lat")).toDouble();
                point.lng = xml.attributes().value(QStringLiteral("lon")).toDouble();
                gpx.tracks.last().points.append(point);
            }
        }
    }
    gpx.ok = !xml.hasError();
    return gpx;
}

} // namespace

class TestGpxExport : public QObject {
    Q_OBJECT
private slots:
    void boatTexts_data();
    void boatTexts();
    void fixesInTimeOrder();
    void storedRaceReadBack();
};

void TestGpxExport::boatTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("skipper");

    QTest::newRow("plain") << "Bora" << "Ana Horvat";
    QTest::newRow("markup characters") << "<Bura> & \"Jugo\" 'II'" << "Ivo \"Brzi\" <Ivić>";
    QTest::newRow("closing sequence") << "a]]>b" << "x</desc>y";
}

void TestGpxExport::boatTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, skipper);
    Track track;
    track.addFix(1270539000, 43.96, 15.3, 0.0);
    const StandingsBoat boat { 5, QStringLiteral("ORC & <Open>"), QStringLiteral("7"), name,
                               skipper, &track };
    const ReadGpx gpx = readGpx(gpxDocument(QStringLiteral("Race \"<1>\""), { boat }, {}));
    QVERIFY(gpx.ok);
    QCOMPARE(gpx.version, QStringLiteral("1.1"));
    QCOMPARE(gpx.tracks.size(), 1);
    QCOMPARE(gpx.tracks[0].name, name);
    QCOMPARE(gpx.tracks[0].desc, QStringLiteral("Klasse: ORC & <Open>, Segelnummer: 7, Skipper: ")
                                     + skipper);
    QCOMPARE(gpx.tracks[0].points.size(), 1);
}

void TestGpxExport::fixesInTimeOrder()
{
    // the second fix arrived late from the server
    Track track;
    track.addFix(1270539000, 43.0, 15.0, 0.0);
    track.addFix(1270539600, 43.2, 15.2, 0.0);
    track.addFix(1270539300, 43.1, 15.1, 0.0);
    const StandingsBoat boat { 5, QStringLiteral("ORC"), QStringLiteral("1"),
                               QStringLiteral("Bora"), QString(), &track };
    const ReadGpx gpx = readGpx(gpxDocument(QStringLiteral("R"), { boat }, {}));
    QVERIFY(gpx.ok);
    const QVector<ReadPoint>& points = gpx.tracks.value(0).points;
    QCOMPARE(points.size(), 3);
    QCOMPARE(points[0].time, QStringLiteral("2010-04-06T07:30:00Z"));
    QCOMPARE(points[1].time, QStringLiteral("2010-04-06T07:35:00Z"));
    QCOMPARE(points[2].time, QStringLiteral("2010-04-06T07:40:00Z"));
    QCOMPARE(points[1].lat, 43.1);
    QCOMPARE(points[1].lng, 15.1);
}

void TestGpxExport::storedRaceReadBack()
{
    FreshStore store;
    QVERIFY(store.created);
    QVERIFY(runFixtureSql(QStringList {
        "INSERT INTO ship (id, regatta_id, name, skipper, team, klasse, startnr, farbe, lastget, "
        "show, follow) VALUES (6, 10, 'Jugo', 'Marko', 'T', 'ORC', '1', '#ff0000', 0, 'true', "
        "'false')",
        "INSERT INTO ship (id, regatta_id, name, skipper, team, klasse, startnr, farbe, lastget, "
        "show, follow) VALUES (7, 10, '<Bura> & \"Co\"', 'Ivo', 'T', 'Open', '2', '#00ff00', 0, "
        "'true', 'false')",
        "INSERT INTO track (ship_id, regatta_id, tstamp, lat, lng) VALUES (6, 10, 1270569600, "
        "43.98, 15.35)",
        "INSERT INTO track (ship_id, regatta_id, tstamp, lat, lng) VALUES (6, 10, 1270571400, "
        "43.99, 15.34)",
        "INSERT INTO track (ship_id, regatta_id, tstamp, lat, lng) VALUES (6, 10, 1270570200, "
        "43.97, 15.36)",
        "INSERT INTO track (ship_id, regatta_id, tstamp, lat, lng) VALUES (7, 10, 1270569600, "
        "43.5, -15.25)" }));
    const StoredFleet fleet = readStoredFleet(10);
    QVERIFY(fleet.ok);
    const QList<GateSpec> gates = courseGates(10, 88);
    const ReadGpx gpx = readGpx(gpxDocument(QStringLiteral("Siroccata 2010"), fleet.boats, gates));
    QVERIFY(gpx.ok);
    QCOMPARE(gpx.tracks.size(), 2);
    QCOMPARE(gpx.tracks[0].name, QStringLiteral("Jugo"));
    QCOMPARE(gpx.tracks[1].name, QStringLiteral("<Bura> & \"Co\""));
    QCOMPARE(gpx.tracks[0].points.size(), 3);
    QCOMPARE(gpx.tracks[0].points[1].time, QStringLiteral("2010-04-06T16:10:00Z"));
    QCOMPARE(gpx.tracks[0].points[1].lat, 43.97);
    QCOMPARE(gpx.tracks[1].points.size(), 1);
    QCOMPARE(gpx.tracks[1].points[0].lng, -15.25);
    QStringList gateNames;
    for (const GateSpec& gate : gates)
        gateNames << gate.name;
    QCOMPARE(gpx.waypoints, gateNames);
    QCOMPARE(gpx.routePoints, gateNames);
}

int main(int argc, char** argv)
{
    return runWidgetTest<TestGpxExport>(argc, argv, __FILE__);
}

#include "tst_gpxexport.moc"
