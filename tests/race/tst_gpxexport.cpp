// GPX of a race read back as another GPS program would read it: the tracks, their points in
// time order with UTC times, the boats' texts escaped, the gates as waypoints and a route, each
// track's colour in the two extensions other programs read, and the whole file valid GPX 1.1.
#include "support/racesupport.h"
#include "support/testsupport.h"

#include "race/gatetable.h"
#include "race/gpxexport.h"
#include "race/storedfleet.h"
#include "race/track.h"

#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Serves trkpt, wpt and rtept alike. Only a trkpt gets its time filled in; for the other two it
// stays empty even when the document gives one.
struct ReadPoint {
    double lat = 0.0;
    double lng = 0.0;
    QString time;
};

// Filled piece by piece while the reader is inside a trk. An empty string stands for an absent
// element as well as for one without text, so trackColours also looks at the raw bytes.
struct ReadTrack {
    QString name;
    QString desc;
    QVector<ReadPoint> points;
    QString displayColor; // Garmin track extension
    QString lineColor; // GPX style extension
};

// Gate names and gate positions sit in separate lists, since a name comes from a child element and
// a position from attributes. Index k means the same gate in both as long as each wpt and rtept
// holds exactly one name.
struct ReadGpx {
    // False after any XML error, a cut-off document included. What was read before the error stays
    // in the other fields, so the tests check this first.
    bool ok = false;
    QString version;
    QStringList waypoints;
    QStringList routePoints;
    QVector<ReadPoint> waypointsAt;
    QVector<ReadPoint> routePointsAt;
    QVector<ReadTrack> tracks;
};

// One forward pass without building a tree. Containers such as trk and trkpt become the parent and
// are appended at their start tag; name, desc and time are then filed under that parent, into the
// last entry of its list.
ReadGpx readGpx(const QByteArray& data)
{
    ReadGpx gpx;
    QXmlStreamReader xml(data);
    const QString ns = QStringLiteral("http://www.topografix.com/GPX/1/1");
    // The last container opened; it is not set back when one closes. A track's name, desc and
    // extensions are therefore recognised only before its first trkseg, which is the order GPX 1.1
    // prescribes.
    QString parent;
    int extensionDepth = 0; // inside <extensions>, where other namespaces may appear
    while (!xml.atEnd()) {
        xml.readNext();
        // The depth counts open elements from extensions inward: extensions itself is 1, a wrapper
        // inside it 2, a colour inside the wrapper 3. Each end tag takes one off, and at 0 normal
        // reading resumes.
        if (xml.isEndElement() && extensionDepth > 0)
            --extensionDepth;
        if (!xml.isStartElement())
            continue;
        if (extensionDepth > 0) {
            ++extensionDepth;
            const QString name = xml.name().toString();
            // Extensions under another container are still counted, so that the depth comes out
            // right, but their content is ignored.
            if (parent != QLatin1String("trk") || gpx.tracks.isEmpty())
                continue;
            // Matched by namespace and local name, so the prefix the exporter picks does not
            // matter.
            if (xml.namespaceUri() == kGarminGpxNamespace && name == QLatin1String("DisplayColor")) {
                gpx.tracks.last().displayColor = xml.readElementText();
                // readElementText stops on the element's own end tag and the next readNext steps
                // past it, so the check at the top of the loop never sees that tag. Without this
                // line the depth would stay one too high, and everything after the extensions
                // would be taken for extension content.
                --extensionDepth;
            } else if (xml.namespaceUri() == kGpxStyleNamespace
                       && name == QLatin1String("color")) {
                gpx.tracks.last().lineColor = xml.readElementText();
                --extensionDepth;
            }
            continue;
        }
        // other programs skip what is in another namespace, as inside <extensions>
        if (xml.namespaceUri() != ns) {
            // Drops the whole subtree, so a foreign element cannot add points or overwrite names
            // through children that look like GPX.
            xml.skipCurrentElement();
            continue;
        }
        const QString name = xml.name().toString();
        if (name == QLatin1String("extensions")) {
            // The parent is left as it is, which lets the colours inside be matched to the trk
            // around them.
            extensionDepth = 1;
            continue;
        }
        if (name == QLatin1String("gpx")) {
            gpx.version = xml.attributes().value(QStringLiteral("version")).toString();
        } else if (name == QLatin1String("name") || name == QLatin1String("desc")
                   || name == QLatin1String("time")) {
            // The text is read even where no branch below wants it, as for a route's own name. A
            // child element within the text is an error to readElementText and turns ok false.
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
            // Built for each container, though only the three point kinds use it. A missing or
            // unreadable attribute gives 0.0, which the position checks would show.
            ReadPoint point;
            point.lat = xml.attributes().value(QStringLiteral("lat")).toDouble();
            point.lng = xml.attributes().value(QStringLiteral("lon")).toDouble();
            if (name == QLatin1String("trkpt"))
                gpx.tracks.last().points.append(point);
            else if (name == QLatin1String("wpt"))
                gpx.waypointsAt.append(point);
            else if (name == QLatin1String("rtept"))
                gpx.routePointsAt.append(point);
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
    void trackColours_data();
    void trackColours();
    void validGpx11();
};

void TestGpxExport::boatTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("skipper");

    QTest::newRow("plain") << "Bora" << "Ana Horvat";
    // The name holds all five characters that have predefined XML entities. The skipper adds a
    // letter outside ASCII, so a wrong encoding shows too.
    QTest::newRow("markup characters") << "<Bura> & \"Jugo\" 'II'" << "Ivo \"Brzi\" <Ivić>";
    // The name's sequence may not stand in plain XML text and would also end a CDATA section
    // early. Written raw, the skipper would close desc after the x and leave a stray end tag,
    // which the reader reports as an error.
    QTest::newRow("closing sequence") << "a]]>b" << "x</desc>y";
}

void TestGpxExport::boatTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, skipper);
    Track track;
    // The boat only points to this track, so the track has to outlive the export call.
    track.addFix(1270539000, 43.96, 15.3, 0.0);
    const StandingsBoat boat { 5, QStringLiteral("ORC & <Open>"), QStringLiteral("7"), name,
                               skipper, &track };
    // The title carries markup of its own. It is not compared below, but its angle brackets
    // written raw would be malformed XML and turn ok false.
    const ReadGpx gpx = readGpx(gpxDocument(QStringLiteral("Race \"<1>\""), { boat }, {}));
    QVERIFY(gpx.ok);
    QCOMPARE(gpx.version, QStringLiteral("1.1"));
    QCOMPARE(gpx.tracks.size(), 1);
    QCOMPARE(gpx.tracks[0].name, name);
    // Class, sail number and skipper share one desc. Comparing it whole also catches text escaped
    // twice, which would read back with the entities still visible.
    QCOMPARE(gpx.tracks[0].desc, QStringLiteral("Klasse: ORC & <Open>, Segelnummer: 7, Skipper: ")
                                     + skipper);
    QCOMPARE(gpx.tracks[0].points.size(), 1);
}

void TestGpxExport::fixesInTimeOrder()
{
    // the second fix arrived late from the server
    Track track;
    // The three times are 07:30, 07:40 and then 07:35 UTC, so the export has to move the last one
    // added into the middle.
    track.addFix(1270539000, 43.0, 15.0, 0.0);
    track.addFix(1270539600, 43.2, 15.2, 0.0);
    track.addFix(1270539300, 43.1, 15.1, 0.0);
    const StandingsBoat boat { 5, QStringLiteral("ORC"), QStringLiteral("1"),
                               QStringLiteral("Bora"), QString(), &track };
    const ReadGpx gpx = readGpx(gpxDocument(QStringLiteral("R"), { boat }, {}));
    QVERIFY(gpx.ok);
    // value(0) gives an empty track when none was read, so the size check fails instead of an
    // index running out of range. The reference keeps that temporary alive to the end of the test.
    const QVector<ReadPoint>& points = gpx.tracks.value(0).points;
    QCOMPARE(points.size(), 3);
    QCOMPARE(points[0].time, QStringLiteral("2010-04-06T07:30:00Z"));
    QCOMPARE(points[1].time, QStringLiteral("2010-04-06T07:35:00Z"));
    QCOMPARE(points[2].time, QStringLiteral("2010-04-06T07:40:00Z"));
    // The middle position is that of the fix added last: place and time have to move together.
    QCOMPARE(points[1].lat, 43.1);
    QCOMPARE(points[1].lng, 15.1);
}

void TestGpxExport::storedRaceReadBack()
{
    FreshStore store;
    QVERIFY(store.created);
    // Boat 6 has its fixes stored out of order, at 16:00, 16:30 and 16:10 UTC, so its second point
    // must be the third row, at latitude 43.97. Boat 7 has markup in its name and a single fix
    // west of Greenwich, which checks that the sign of the longitude survives.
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
    const ReadGpx gpx = readGpx(
        gpxDocument(QStringLiteral("Siroccata 2010"), fleet.boats, gates, fleet.colours));
    QVERIFY(gpx.ok);
    QCOMPARE(gpx.tracks.size(), 2);
    QCOMPARE(gpx.tracks[0].name, QStringLiteral("Jugo"));
    QCOMPARE(gpx.tracks[1].name, QStringLiteral("<Bura> & \"Co\""));
    QCOMPARE(gpx.tracks[0].points.size(), 3);
    QCOMPARE(gpx.tracks[0].points[1].time, QStringLiteral("2010-04-06T16:10:00Z"));
    QCOMPARE(gpx.tracks[0].points[1].lat, 43.97);
    QCOMPARE(gpx.tracks[1].points.size(), 1);
    QCOMPARE(gpx.tracks[1].points[0].lng, -15.25);
    // The stored #ff0000 comes back twice: as a colour name, and as six upper-case hex digits
    // without the hash.
    QCOMPARE(gpx.tracks[0].displayColor, QStringLiteral("Red"));
    QCOMPARE(gpx.tracks[0].lineColor, QStringLiteral("FF0000"));
    QCOMPARE(gpx.tracks[1].displayColor, QStringLiteral("Green"));
    QCOMPARE(gpx.tracks[1].lineColor, QStringLiteral("00FF00"));
    QStringList gateNames;
    for (const GateSpec& gate : gates)
        gateNames << gate.name;
    // Whole lists are compared, so a missing, doubled or swapped gate fails.
    QCOMPARE(gpx.waypoints, gateNames);
    QCOMPARE(gpx.routePoints, gateNames);

    // the gate centres, worked out apart (tests/figures/gpx_waypoints.py)
    const QVector<ReadPoint> centres = {
        { 43.9786500, 15.3627505, {} }, // Biograd Start
        { 44.1887330, 14.8451830, {} }, // Dugi Otok North
        { 43.3232200, 15.6544701, {} }, // Mulo (1)
        { 42.9967604, 16.0436042, {} }, // Bisevo-Vis
        { 42.3919330, 16.2553160, {} }, // Palagruza
        { 42.6861830, 17.7481500, {} }, // Mljet
        { 42.9038360, 16.4980003, {} }, // Korcula
        { 43.1190525, 16.3458645, {} }, // Hvar
        { 43.5271775, 15.9361315, {} }, // Mulo (2)
        { 43.7940575, 15.4828667, {} }, // Prisnjak
        { 43.9359249, 15.4353445, {} }, // Biograd Ziel
    };
    for (const QVector<ReadPoint>* read : { &gpx.waypointsAt, &gpx.routePointsAt }) {
        QCOMPARE(read->size(), centres.size());
        for (int k = 0; k < centres.size(); ++k) {
            // The centres are given to seven decimals. The tolerance is two units of the last one,
            // about 2 cm on the ground, and leaves room for rounding.
            QVERIFY2(qAbs(read->at(k).lat - centres[k].lat) < 2e-7
                         && qAbs(read->at(k).lng - centres[k].lng) < 2e-7,
                     qPrintable(gateNames.at(k)));
        }
    }
}

void TestGpxExport::trackColours_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("displayColor");
    QTest::addColumn<QString>("lineColor");

    QTest::newRow("named exactly") << QColor(0xff, 0, 0) << "Red" << "FF0000";
    // The value gives E6 for red (230). Green and blue are 230 * (255 - 210) / 255 = 40.6, rounded
    // to 41, which is 29 in hex. The name is only near the colour, while the hex digits keep it
    // exactly.
    QTest::newRow("a boat of our server") << QColor::fromHsv(0, 210, 230) << "Red" << "E62929";
    QTest::newRow("dark shade") << QColor(0x70, 0x08, 0x10) << "DarkRed" << "700810";
    QTest::newRow("sea blue") << QColor(0xaa, 0xd3, 0xdf) << "LightGray" << "AAD3DF";
    QTest::newRow("near black") << QColor(0x10, 0x10, 0x18) << "Black" << "101018";
    QTest::newRow("olive") << QColor(0x90, 0x88, 0x10) << "DarkYellow" << "908810";
    // An invalid colour stands for a boat without an entry in the colour table.
    QTest::newRow("no colour stored") << QColor() << "" << "";
}

void TestGpxExport::trackColours()
{
    QFETCH(QColor, colour);
    QFETCH(QString, displayColor);
    QFETCH(QString, lineColor);
    Track track;
    track.addFix(1270539000, 43.96, 15.3, 0.0);
    const StandingsBoat boat { 5, QStringLiteral("ORC"), QStringLiteral("7"),
                               QStringLiteral("Bora"), QString(), &track };
    QHash<int, QColor> colours;
    // The table is keyed by boat id, 5 as in the boat above.
    if (colour.isValid())
        colours.insert(5, colour);
    const QByteArray document = gpxDocument(QStringLiteral("R"), { boat }, {}, colours);
    const ReadGpx gpx = readGpx(document);
    QVERIFY(gpx.ok);
    QCOMPARE(gpx.tracks.size(), 1);
    QCOMPARE(gpx.tracks[0].displayColor, displayColor);
    QCOMPARE(gpx.tracks[0].lineColor, lineColor);
    // Looked up in the raw document, because the reader gives empty strings both for no extensions
    // and for empty ones. A boat without a colour must not get the block at all.
    QCOMPARE(document.contains("<extensions>"), colour.isValid());
}

void TestGpxExport::validGpx11()
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        QSKIP("xmllint (libxml2-utils) is not installed");
    const QString schema = qEnvironmentVariable("MARIVO_SOURCE_DIR")
                           + QStringLiteral("/tests/data/gpx/gpx.xsd");
    // A missing tool skips the test, but a missing schema fails it, so a wrong source directory
    // cannot pass unnoticed.
    QVERIFY2(QFile::exists(schema), qPrintable(schema));

    Track track;
    track.addFix(1270539000, 43.0, 15.0, 0.0);
    track.addFix(1270539300, 43.1, -15.1, 0.0);
    const StandingsBoat coloured { 5, QStringLiteral("ORC & <Open>"), QStringLiteral("7"),
                                   QStringLiteral("<Bura>"), QStringLiteral("Ivo"), &track };
    // No colour, no skipper and no track: the document has to stay valid around such a boat too.
    const StandingsBoat plain { 6, QStringLiteral("ORC"), QStringLiteral("8"),
                                QStringLiteral("Jugo"), QString(), nullptr };
    const QByteArray document
        = gpxDocument(QStringLiteral("Siroccata 2010"), { coloured, plain }, courseGates(10, 88),
                      { { 5, QColor(0x30, 0x80, 0xe0) } });

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // the schema must catch a misplaced element, or a pass below would prove nothing
    QByteArray misplaced = document;
    // A desc after a trkseg breaks the element order of trk while the XML stays well formed, so
    // only the schema can object. If the replacement found nothing, this copy would equal the
    // document and the first check below would fail.
    misplaced.replace("<trkseg>", "<trkseg/><desc/><trkseg>");
    // Gives an empty string for a valid document, otherwise the reason, be it a failed write, a
    // timeout or the messages of xmllint.
    const auto validate = [&](const QByteArray& gpx, const QString& name) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(gpx) != gpx.size())
            return QStringLiteral("cannot write ") + file.fileName();
        // Closing flushes the buffered bytes; xmllint, a separate process, could otherwise read a
        // file cut short.
        file.close();
        QProcess lint;
        // The --nonet option keeps xmllint from fetching anything over the network, so the result
        // rests on local files.
        lint.start(xmllint, { QStringLiteral("--noout"), QStringLiteral("--nonet"),
                              QStringLiteral("--schema"), schema, file.fileName() });
        if (!lint.waitForFinished(60000))
            return QStringLiteral("xmllint did not finish");
        return lint.exitCode() == 0 ? QString()
                                    : QString::fromLocal8Bit(lint.readAllStandardError());
    };
    QVERIFY(!validate(misplaced, QStringLiteral("misplaced.gpx")).isEmpty());
    const QString problem = validate(document, QStringLiteral("race.gpx"));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

int main(int argc, char** argv)
{
    return runWidgetTest<TestGpxExport>(argc, argv, __FILE__);
}

#include "tst_gpxexport.moc"
