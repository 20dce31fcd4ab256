/*
 * Checks the coastline map and the tile server built on it, from parsing text up to a running
 * server program. The parser and the land queries are first tested on a small hand-written map
 * whose answers can be worked out by eye, then on the real coast file with known places. Rendered
 * tiles are compared with the same land queries by turning pixel colours back into land or sea.
 * The HTTP tests go from direct calls, through sockets served in this thread, to a separate
 * process. initTestCase() must succeed first, since it loads both maps and starts the server that
 * later tests share.
 */
#include "tools/coast/coast.h"
#include "tools/tiled/tileserver.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <memory>

namespace {

// Shore is also the catch-all: a colour that is not close enough to plain sea or plain land ends
// up there, so the tests treat it as undecided.
enum class Px { Sea, Land, Shore };

// Sum of the channel differences, from 0 for equal colours to 765 for black against white; alpha
// is ignored. b is laid out as 0xRRGGBB.
int colourDistance(QRgb a, unsigned b)
{
    // The casts to int matter: the masked channels of b are unsigned, and subtracting them
    // unsigned would wrap round instead of going below zero.
    return std::abs(qRed(a) - int((b >> 16) & 0xff)) + std::abs(qGreen(a) - int((b >> 8) & 0xff))
        + std::abs(qBlue(a) - int(b & 0xff));
}

// Nearest of the three tile colours; anti-aliased shoreline pixels come out as Shore.
Px classify(QRgb c)
{
    const int sea = colourDistance(c, CoastMap::kSeaRgb);
    const int land = colourDistance(c, CoastMap::kLandRgb);
    const int shore = colourDistance(c, CoastMap::kShoreRgb);
    // The limit is on the sum of three channels: a colour off by 3 in each gives 9 and is still
    // sea, off by 4 in each gives 12 and is Shore.
    if (sea <= land && sea <= shore && sea < 12)
        return Px::Sea;
    if (land <= sea && land <= shore && land < 12)
        return Px::Land;
    return Px::Shore;
}

// Geographic position of a pixel centre of tile (zoom, column, row), exact Web Mercator.
LatLng pixelCentre(int zoom, int column, int row, double px, double py)
{
    // Width of the whole world in pixels, 256 * 2^zoom: 262144 at zoom 10.
    const double world = std::ldexp(256.0, zoom);
    // px counts from the tile's left edge and the 0.5 moves to the pixel's centre. Passing -0.5
    // therefore gives the tile's edge itself, which tileBorders() relies on.
    const double x = column * 256.0 + px + 0.5;
    const double y = row * 256.0 + py + 0.5;
    // Inverse Mercator. Rows grow southwards: y = 0 is about 85.05 N, and y = world / 2 makes the
    // sinh argument zero, which is the equator.
    const double lat = std::atan(std::sinh(kGeoPi * (1.0 - 2.0 * y / world))) * kDegPerRad;
    return { lat, x / world * 360.0 - 180.0 };
}

// Inverse of pixelCentre(): the pixel a position falls in, counted from the top left corner of the
// given tile. A position outside that tile gives values below 0 or above 255; with tile 0, 0 the
// result is the pixel in the whole world map.
QPoint pixelOf(int zoom, int column, int row, double lat, double lng)
{
    const double world = std::ldexp(256.0, zoom);
    const double phi = lat / kDegPerRad;
    const double x = (lng + 180.0) / 360.0 * world - column * 256.0;
    const double y = (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / kGeoPi) / 2.0 * world
        - row * 256.0;
    // Floor, not a plain cast: -0.3 must become -1, outside the tile, while truncation would make
    // it pixel 0.
    return QPoint(int(std::floor(x)), int(std::floor(y)));
}

// A 2 x 2 degree region: a square island holding a lake with an islet, a thin island
// strip in the west, and land along the east border that runs off the region.
const char* kSmallMap = R"(# test map
region 0 2 40 42
ring 1 4
0.5 40.5
1.5 40.5
1.5 41.5
0.5 41.5
ring 2 4
0.8 40.8
0.8 41.2
1.2 41.2
1.2 40.8
ring 3 4
0.95 40.95
1.05 40.95
1.05 41.05
0.95 41.05
ring 1 4
0.2 40.1
0.21 40.1
0.21 41.9
0.2 41.9
ring 1 4
1.8 40
2 40
2 42
1.8 42
)";

// What get() brings back. The status stays 0 when no HTTP answer came, so a comparison with 200 or
// 404 then fails.
struct Reply {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

} // namespace

// Qt Test runs initTestCase() first and then the other private slots in the order declared. A slot
// ending in _data is not a test: it supplies the rows with which the slot of the same name is run,
// once for each row.
class TestCoast : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void parseRejects_data();
    void parseRejects();
    void smallMapLand_data();
    void smallMapLand();
    void smallMapSegments_data();
    void smallMapSegments();

    void landAndSea_data();
    void landAndSea();
    void segments_data();
    void segments();
    void agreesWithTiles_data();
    void agreesWithTiles();
    void tileBorders_data();
    void tileBorders();
    void coverage_data();
    void coverage();
    void findFile();

    void serverAnswers_data();
    void serverAnswers();
    void serverRoundTrip();
    void pipelinedRequests();
    void serverProgram();

private:
    Reply get(quint16 port, const QString& path);

    CoastMap m_coast;
    CoastMap m_small;
    // Declared after m_coast, so it is destroyed before the map it was built from.
    std::unique_ptr<TileServer> m_server;
    QNetworkAccessManager m_manager;
};

// A failed check here makes Qt Test skip the test functions, so they may take loaded maps and a
// listening server for granted.
void TestCoast::initTestCase()
{
    const QString path = CoastMap::findFile();
    QVERIFY2(!path.isEmpty(), "data/coast/adriatic.txt not found");
    QString error;
    QVERIFY2(m_coast.load(path, &error), qPrintable(error));
    // Parsing alone could succeed on a file with hardly any coast in it; the count catches that.
    QVERIFY(m_coast.ringCount() > 100);
    QVERIFY2(m_small.parse(kSmallMap, &error), qPrintable(error));
    m_server = std::make_unique<TileServer>(m_coast);
    // Port 0 lets the system choose a free port, so parallel runs do not collide; the tests read
    // the number back with port().
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
}

void TestCoast::parseRejects_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no region") << QByteArray("ring 1 3\n0 0\n1 0\n1 1\n");
    // The header announces 4 points but only 3 follow.
    QTest::newRow("ring cut short") << QByteArray("region 0 1 0 1\nring 1 4\n0 0\n1 0\n1 1\n");
    QTest::newRow("two-point ring") << QByteArray("region 0 1 0 1\nring 1 2\n0 0\n1 0\n");
    QTest::newRow("bad number") << QByteArray("region 0 1 0 1\nring 1 3\n0 0\n1 x\n1 1\n");
    QTest::newRow("three columns") << QByteArray("region 0 1 0 1\nring 1 3\n0 0 0\n1 0\n1 1\n");
    // Region lines give west, east, south, north: here west equals east, and in the next row south
    // lies above north.
    QTest::newRow("empty region") << QByteArray("region 1 1 0 1\n");
    QTest::newRow("region reversed") << QByteArray("region 0 1 1 0\n");
    QTest::newRow("unknown line") << QByteArray("region 0 1 0 1\npolygon 3\n");
    // The header announces 3 points, so the fourth pair belongs to no ring.
    QTest::newRow("extra points") << QByteArray("region 0 1 0 1\nring 1 3\n0 0\n1 0\n1 1\n0 1\n");
}

// A failed parse must give a message and leave the map empty yet usable: the land query still has
// to answer, with false, for a point inside the 0 to 1 square that several rows declare.
void TestCoast::parseRejects()
{
    QFETCH(QByteArray, text);
    CoastMap map;
    QString error;
    QVERIFY(!map.parse(text, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(map.isEmpty());
    QVERIFY(!map.isLand(0.5, 0.5));
}

// The rows give latitude first, while the map text gives longitude first.
void TestCoast::smallMapLand_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lng");
    QTest::addColumn<bool>("land");
    QTest::newRow("island") << 40.6 << 0.6 << true;
    // 1.1 is inside the lake ring (0.8 to 1.2) but outside the islet ring (0.95 to 1.05), so it is
    // water; the next row, at 1.0, is inside all three nested rings and is land again.
    QTest::newRow("lake") << 41.1 << 1.1 << false;
    QTest::newRow("island in lake") << 41.0 << 1.0 << true;
    QTest::newRow("sea west") << 41.0 << 0.35 << false;
    QTest::newRow("thin strip") << 41.0 << 0.205 << true;
    QTest::newRow("land off the east border") << 41.0 << 1.9 << true;
    QTest::newRow("sea near corner") << 40.05 << 0.05 << false;
    // The eastern land runs up to the border at longitude 2; beyond it there is no data, which
    // counts as not land.
    QTest::newRow("outside the region") << 41.0 << 2.5 << false;
    QTest::newRow("north of the region") << 42.5 << 1.0 << false;
}

void TestCoast::smallMapLand()
{
    QFETCH(double, lat);
    QFETCH(double, lng);
    QFETCH(bool, land);
    QCOMPARE(m_small.isLand(lat, lng), land);
}

void TestCoast::smallMapSegments_data()
{
    QTest::addColumn<double>("lat1");
    QTest::addColumn<double>("lng1");
    QTest::addColumn<double>("lat2");
    QTest::addColumn<double>("lng2");
    QTest::addColumn<bool>("crosses");
    // Passes between the shapes: the island begins at latitude 40.5, the strip ends at longitude
    // 0.21 and the eastern land begins at 1.8.
    QTest::newRow("open sea") << 40.2 << 0.4 << 40.4 << 1.6 << false;
    // Both ends are at sea and the strip is only 0.01 degrees wide, so testing the end points or a
    // few samples would miss it.
    QTest::newRow("over the thin strip") << 41.0 << 0.1 << 41.0 << 0.3 << true;
    QTest::newRow("through the island") << 40.4 << 0.4 << 41.6 << 1.6 << true;
    QTest::newRow("within the lake") << 40.9 << 0.85 << 40.85 << 1.15 << false;
    // Stays at longitude 0.9, west of the islet's edge at 0.95, so the line is in lake water for
    // its whole length.
    QTest::newRow("lake onto island in lake") << 40.9 << 0.9 << 41.1 << 0.9 << false;
    QTest::newRow("lake across island in lake") << 40.9 << 0.9 << 41.1 << 1.1 << true;
    // Both ends are water, but the island's rim between longitudes 0.8 and 0.5 lies between them.
    QTest::newRow("lake to sea") << 41.0 << 0.9 << 41.0 << 0.4 << true;
    QTest::newRow("ends on land") << 40.3 << 1.0 << 40.3 << 1.9 << true;
    QTest::newRow("sea out of the region") << 40.3 << 1.0 << 39.5 << 1.0 << false;
    // A start outside the region must not end the search early: the strip at 0.2 is still on the
    // way.
    QTest::newRow("from outside over the strip") << 41.0 << -0.5 << 41.0 << 0.4 << true;
}

void TestCoast::smallMapSegments()
{
    QFETCH(double, lat1);
    QFETCH(double, lng1);
    QFETCH(double, lat2);
    QFETCH(double, lng2);
    QFETCH(bool, crosses);
    QCOMPARE(m_small.segmentCrossesLand({ lat1, lng1 }, { lat2, lng2 }), crosses);
    // The answer may not depend on the direction of travel, so each row is also checked with its
    // ends swapped.
    QCOMPARE(m_small.segmentCrossesLand({ lat2, lng2 }, { lat1, lng1 }), crosses);
}

// Expected values checked with `gmt select -Dh -Ns/k` on the GSHHG data.
void TestCoast::landAndSea_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lng");
    QTest::addColumn<bool>("land");
    QTest::newRow("Vis") << 43.05 << 16.15 << true;
    QTest::newRow("Split") << 43.51 << 16.44 << true;
    QTest::newRow("Brac") << 43.31 << 16.65 << true;
    QTest::newRow("Hvar") << 43.14 << 16.65 << true;
    QTest::newRow("Istria") << 45.2 << 13.75 << true;
    QTest::newRow("Foggia") << 41.46 << 15.55 << true;
    QTest::newRow("Mostar") << 43.34 << 17.81 << true;
    QTest::newRow("open sea") << 43.2 << 15.5 << false;
    QTest::newRow("south of Vis") << 42.6 << 16.3 << false;
    QTest::newRow("off Venice") << 45.2 << 13.0 << false;
    QTest::newRow("Hvar channel") << 43.24 << 16.6 << false;
    QTest::newRow("mid Adriatic") << 43.5 << 14.5 << false;
    QTest::newRow("south Adriatic") << 42.0 << 18.0 << false;
    // A lake surrounded by land counts as water, as in the small map.
    QTest::newRow("Lake Skadar") << 42.2 << 19.3 << false;
    // Land in reality, but outside the data, so the answer is false like that for any unknown
    // place here.
    QTest::newRow("Alps, no data") << 47.0 << 13.0 << false;
}

void TestCoast::landAndSea()
{
    QFETCH(double, lat);
    QFETCH(double, lng);
    QFETCH(bool, land);
    QCOMPARE(m_coast.isLand(lat, lng), land);
}

// Checked by sampling each line every few metres with `gmt select`.
void TestCoast::segments_data()
{
    QTest::addColumn<double>("lat1");
    QTest::addColumn<double>("lng1");
    QTest::addColumn<double>("lat2");
    QTest::addColumn<double>("lng2");
    QTest::addColumn<bool>("crosses");
    QTest::newRow("over Svetac, both ends at sea") << 43.2 << 15.5 << 42.6 << 16.3 << true;
    QTest::newRow("across Vis") << 43.05 << 15.9 << 43.05 << 16.4 << true;
    QTest::newRow("along the Hvar channel") << 43.24 << 16.3 << 43.24 << 16.9 << false;
    QTest::newRow("over Korcula") << 43.0 << 17.2 << 42.75 << 17.6 << true;
    QTest::newRow("Split channel to Brac") << 43.4 << 16.2 << 43.0 << 16.6 << true;
    QTest::newRow("open water, Kornati side") << 44.0 << 14.0 << 44.2 << 14.3 << false;
    QTest::newRow("south of Vis") << 42.9 << 16.0 << 42.8 << 16.5 << false;
    QTest::newRow("Split channel") << 43.45 << 16.3 << 43.38 << 16.7 << false;
    QTest::newRow("towards Pianosa, short of it") << 42.3 << 16.0 << 42.5 << 15.6 << false;
    // An end point on land is enough to count as crossing, even though the line then leaves the
    // coast.
    QTest::newRow("starts in Split") << 43.51 << 16.44 << 43.2 << 15.5 << true;
}

void TestCoast::segments()
{
    QFETCH(double, lat1);
    QFETCH(double, lng1);
    QFETCH(double, lat2);
    QFETCH(double, lng2);
    QFETCH(bool, crosses);
    QCOMPARE(m_coast.segmentCrossesLand({ lat1, lng1 }, { lat2, lng2 }), crosses);
    QCOMPARE(m_coast.segmentCrossesLand({ lat2, lng2 }, { lat1, lng1 }), crosses);
}

// The pixel under a known place shows land or sea, at several zooms.
void TestCoast::agreesWithTiles_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lng");
    QTest::addColumn<bool>("land");
    for (int zoom : { 8, 10, 13, 15 }) {
        // The zoom goes into the row name to keep the names of the four rounds distinct.
        const QByteArray z = QByteArray::number(zoom);
        QTest::newRow("Vis z" + z) << zoom << 43.05 << 16.15 << true;
        QTest::newRow("Hvar z" + z) << zoom << 43.14 << 16.65 << true;
        QTest::newRow("Hvar channel z" + z) << zoom << 43.24 << 16.6 << false;
        QTest::newRow("Istria z" + z) << zoom << 45.2 << 13.75 << true;
        QTest::newRow("south of Vis z" + z) << zoom << 42.6 << 16.3 << false;
        QTest::newRow("Lake Skadar z" + z) << zoom << 42.2 << 19.3 << false;
    }
}

// Works out which tile holds the place, renders it and looks at the one pixel under the place.
// Shore fails in both cases, so the places must lie clear of the shoreline even at zoom 8, where a
// pixel covers the most ground.
void TestCoast::agreesWithTiles()
{
    QFETCH(int, zoom);
    QFETCH(double, lat);
    QFETCH(double, lng);
    QFETCH(bool, land);
    const double n = std::ldexp(1.0, zoom);
    // Vis at zoom 10: (16.15 + 180) / 360 * 1024 is 557.9, so column 557.
    const int column = int((lng + 180.0) / 360.0 * n);
    // Relative to tile 0, 0 this is the pixel in the whole world map, so dividing y by 256 gives
    // the row, 376 for Vis at zoom 10.
    const QPoint origin = pixelOf(zoom, 0, 0, lat, lng);
    const int row = origin.y() / 256;
    const QImage tile = m_coast.renderTile(zoom, column, row);
    QCOMPARE(tile.size(), QSize(256, 256));
    const QPoint p = pixelOf(zoom, column, row, lat, lng);
    // Reading a pixel outside the image would give a meaningless colour, so a mismatch between
    // tile and pixel arithmetic is caught first.
    QVERIFY(tile.rect().contains(p));
    QCOMPARE(classify(tile.pixel(p)), land ? Px::Land : Px::Sea);
}

// Neighbouring tiles agree along their common edge, and both agree with isLand there.
void TestCoast::tileBorders_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("horizontal"); // neighbour to the right, else below
    QTest::newRow("z10 Split") << 10 << 558 << 374 << true;
    QTest::newRow("z10 Brac, Hvar") << 10 << 558 << 375 << true;
    QTest::newRow("z10 Vis") << 10 << 557 << 376 << true;
    QTest::newRow("z10 Istria") << 10 << 550 << 366 << true;
    QTest::newRow("z10 Istria below") << 10 << 550 << 366 << false;
    QTest::newRow("z10 Split below") << 10 << 558 << 374 << false;
    QTest::newRow("z10 Omis below") << 10 << 560 << 374 << false;
    // Each zoom step doubles column and row: 2234 / 4 and 1497 / 4 round down to 558 and 374, so
    // this pair lies inside the first row's tile.
    QTest::newRow("z12 Split") << 12 << 2234 << 1497 << true;
    QTest::newRow("z13 Split") << 13 << 4470 << 2994 << true;
    QTest::newRow("z15 Split below") << 15 << 17879 << 11974 << false;
}

// Renders two neighbours separately and walks the 256 pixels of their common edge. Each plain land
// or sea pixel must find a match close by on the other side, and those of the first tile also in
// isLand().
void TestCoast::tileBorders()
{
    QFETCH(int, zoom);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(bool, horizontal);
    const int column2 = horizontal ? column + 1 : column;
    const int row2 = horizontal ? row : row + 1;
    const QImage first = m_coast.renderTile(zoom, column, row);
    const QImage second = m_coast.renderTile(zoom, column2, row2);
    // Pixel i along the common edge, on the first tile's side and on the second's.
    auto edgeA = [&](int i) { return horizontal ? first.pixel(255, i) : first.pixel(i, 255); };
    auto edgeB = [&](int i) { return horizontal ? second.pixel(0, i) : second.pixel(i, 0); };
    auto expected = [&](int i) {
        // The -0.5 cancels the half pixel added in pixelCentre(), so the point lies exactly on the
        // border line, while i stays at a pixel's centre along it.
        const LatLng g = horizontal ? pixelCentre(zoom, column2, row2, -0.5, i)
                                    : pixelCentre(zoom, column2, row2, i, -0.5);
        return m_coast.isLand(g.lat, g.lng) ? Px::Land : Px::Sea;
    };
    constexpr int kSlack = 2; // rows: anti-aliasing and the pen
    int land = 0, sea = 0;
    for (int i = 0; i < 256; ++i) {
        const Px a = classify(edgeA(i));
        const Px b = classify(edgeB(i));
        land += a == Px::Land;
        sea += a == Px::Sea;
        // Accepts a match within kSlack pixels either way, cut off at the tile's corners: i = 0
        // looks at 0 to 2, i = 100 at 98 to 102. Shore counts as a match because either side of a
        // shoreline may be meant.
        auto near = [&](auto&& get, Px want) {
            for (int j = std::max(0, i - kSlack); j <= std::min(255, i + kSlack); ++j)
                if (get(j) == want || get(j) == Px::Shore)
                    return true;
            return false;
        };
        if (a != Px::Shore)
            QVERIFY2(near([&](int j) { return classify(edgeB(j)); }, a),
                qPrintable(QStringLiteral("edge pixel %1 differs across the border").arg(i)));
        // The reverse direction is needed too: a speck of land present only in the second tile
        // would go unnoticed when looking from the first.
        if (b != Px::Shore)
            QVERIFY2(near([&](int j) { return classify(edgeA(j)); }, b),
                qPrintable(QStringLiteral("edge pixel %1 differs across the border").arg(i)));
        if (a != Px::Shore)
            QVERIFY2(near(expected, a),
                qPrintable(QStringLiteral("edge pixel %1 disagrees with isLand").arg(i)));
    }
    // The pair is only a test if a shoreline crosses the common edge.
    QVERIFY2(land > 0 && sea > 0, "no shoreline crosses this border");
}

void TestCoast::coverage_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("covered");
    // Every zoom-8 tile that touches 42-45.5 N, 13-19 E.
    for (int x = 137; x <= 141; ++x)
        for (int y = 91; y <= 95; ++y)
            QTest::addRow("z8 %d/%d", x, y) << 8 << x << y << true;
    // A zoom-8 tile is 360 / 256 = 1.40625 degrees wide, so column 136 ends at 12.66 E, short of
    // 13 E, and column 142 begins at 19.69 E.
    QTest::newRow("z8 west") << 8 << 136 << 93 << false;
    QTest::newRow("z8 east") << 8 << 142 << 93 << false;
    QTest::newRow("z8 north") << 8 << 139 << 90 << false;
    QTest::newRow("z8 south") << 8 << 139 << 96 << false;
    QTest::newRow("z7 inside") << 7 << 69 << 46 << true;
    // Made up of zoom-8 columns 136 and 137. The first is not covered, and a tile that is covered
    // only in part counts as not covered.
    QTest::newRow("z7 reaching west") << 7 << 68 << 46 << false;
    QTest::newRow("z15 inside") << 15 << 17879 << 11976 << true;
    QTest::newRow("negative") << 9 << -1 << 190 << false;
    // Zoom 2 has columns 0 to 3 only.
    QTest::newRow("past the grid") << 2 << 4 << 1 << false;
}

void TestCoast::coverage()
{
    QFETCH(int, zoom);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(bool, covered);
    QCOMPARE(m_coast.coversTile(zoom, column, row), covered);
}

void TestCoast::findFile()
{
    const QString real = CoastMap::findFile();
    // An explicit path that exists comes back unchanged; one that does not gives an empty result
    // instead of falling back to another place.
    QCOMPARE(CoastMap::findFile(real), real);
    QVERIFY(CoastMap::findFile(QStringLiteral("/nonexistent/coast.txt")).isEmpty());
    const QByteArray saved = qgetenv("MARIVO_COAST_FILE");
    // The variable follows the same rule: naming a missing file must give nothing, not the default
    // file.
    qputenv("MARIVO_COAST_FILE", "/nonexistent/coast.txt");
    const QString viaMissingEnv = CoastMap::findFile();
    qputenv("MARIVO_COAST_FILE", QFile::encodeName(real));
    const QString viaEnv = CoastMap::findFile();
    // An unset variable reads as empty, so it is removed again rather than set to an empty value.
    if (saved.isEmpty())
        qunsetenv("MARIVO_COAST_FILE");
    else
        qputenv("MARIVO_COAST_FILE", saved);
    // Checked only after the environment is restored: a failing check returns at once and would
    // leave the changed variable to the tests that follow.
    QVERIFY(viaMissingEnv.isEmpty());
    QCOMPARE(viaEnv, real);
}

// Fetches a path and waits for it in a local event loop. The loop is needed because the server
// under test may live in this same thread and could not answer during a blocking wait.
Reply TestCoast::get(quint16 port, const QString& path)
{
    const QUrl url(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
    QNetworkReply* reply = m_manager.get(QNetworkRequest(url));
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit); // only a guard against a hang
    loop.exec();
    Reply out;
    // When the guard timer ended the loop the reply is unfinished, and the empty Reply with status
    // 0 is returned.
    if (reply->isFinished()) {
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        out.body = reply->readAll();
    }
    reply->deleteLater();
    return out;
}

void TestCoast::serverAnswers_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::newRow("tile") << QByteArray("GET") << QByteArray("/9/279/188.png") << 200;
    QTest::newRow("tile with query") << QByteArray("GET") << QByteArray("/9/279/188.png?v=2") << 200;
    QTest::newRow("head") << QByteArray("HEAD") << QByteArray("/8/139/93.png") << 200;
    QTest::newRow("zoom 15") << QByteArray("GET") << QByteArray("/15/17879/11976.png") << 200;
    // The same place as the zoom 15 row, with column and row doubled, so only the zoom can be the
    // reason for the 404.
    QTest::newRow("zoom 16") << QByteArray("GET") << QByteArray("/16/35758/23952.png") << 404;
    // coverage() expects this tile to be covered, so here too it is the zoom that is refused.
    QTest::newRow("zoom 7") << QByteArray("GET") << QByteArray("/7/69/46.png") << 404;
    QTest::newRow("outside the data") << QByteArray("GET") << QByteArray("/9/10/10.png") << 404;
    QTest::newRow("edge tile outside") << QByteArray("GET") << QByteArray("/8/142/93.png") << 404;
    QTest::newRow("not png") << QByteArray("GET") << QByteArray("/9/279/188.jpg") << 404;
    QTest::newRow("root") << QByteArray("GET") << QByteArray("/") << 404;
    QTest::newRow("negative") << QByteArray("GET") << QByteArray("/9/-1/188.png") << 404;
    QTest::newRow("extra part") << QByteArray("GET") << QByteArray("/a/9/279/188.png") << 404;
    QTest::newRow("post") << QByteArray("POST") << QByteArray("/9/279/188.png") << 405;
}

// Calls answer() directly, without a socket. The HEAD row must yield a full PNG here as well; that
// its body is not sent is checked in pipelinedRequests().
void TestCoast::serverAnswers()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    const TileServer::Answer a = m_server->answer(method, target);
    QCOMPARE(a.status, status);
    if (status == 200) {
        QCOMPARE(a.contentType, QByteArray("image/png"));
        QImage image;
        QVERIFY(image.loadFromData(a.body, "PNG"));
        QCOMPARE(image.size(), QSize(256, 256));
    }
}

void TestCoast::serverRoundTrip()
{
    const Reply tile = get(m_server->port(), QStringLiteral("/9/279/188.png"));
    QCOMPARE(tile.status, 200);
    QCOMPARE(tile.contentType, QByteArray("image/png"));
    QImage image;
    QVERIFY(image.loadFromData(tile.body, "PNG"));
    QCOMPARE(image.size(), QSize(256, 256));
    // The decoded PNG and the rendered tile may use different pixel formats, so both are brought
    // to one format before comparing.
    QCOMPARE(image.convertToFormat(QImage::Format_ARGB32),
        m_coast.renderTile(9, 279, 188).convertToFormat(QImage::Format_ARGB32));
    // The cached copy is the same tile.
    QCOMPARE(get(m_server->port(), QStringLiteral("/9/279/188.png")).body, tile.body);
    QCOMPARE(get(m_server->port(), QStringLiteral("/7/69/46.png")).status, 404);
}

// Sends three requests in one write on one connection. The answers must come back complete and in
// order, and the close asked for by the last request must not cut off the earlier ones.
void TestCoast::pipelinedRequests()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_server->port());
    // Blocking is possible here although the server shares the thread: the system completes the
    // connection from the listen queue before the server accepts it.
    QVERIFY(socket.waitForConnected(30000));
    socket.write("GET /8/139/93.png HTTP/1.1\r\nHost: x\r\n\r\n"
                 "GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n"
                 "HEAD /8/139/93.png HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // The server runs in this thread: wait in an event loop, not in a blocking call.
    QByteArray all;
    QEventLoop loop;
    connect(&socket, &QTcpSocket::readyRead, &loop, [&] { all += socket.readAll(); });
    connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit); // only a guard against a hang
    loop.exec();
    all += socket.readAll();
    // Tells a close by the server from a loop ended by the guard timer, which would leave the
    // socket connected.
    QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(all.count("HTTP/1.1 200 OK"), 2);
    QCOMPARE(all.count("HTTP/1.1 404 Not Found"), 1);
    QVERIFY(all.indexOf("200 OK") < all.indexOf("404 Not Found"));
    // The HEAD answer closes the stream without a body.
    QVERIFY(all.trimmed().endsWith("Connection: close"));
    // Offset of the first body: just past the blank line that ends the first answer's head.
    const int length = all.indexOf("\r\n\r\n") + 4;
    // The first match belongs to the first answer, the GET of the tile. Cutting out exactly that
    // many bytes shows that the declared length is not too short for the image.
    const int declared
        = QRegularExpression(QStringLiteral("Content-Length: (\\d+)")).match(QString::fromLatin1(all)).captured(1).toInt();
    QImage image;
    QVERIFY(image.loadFromData(all.mid(length, declared), "PNG"));
    QCOMPARE(image.size(), QSize(256, 256));
}

// Runs the built program from MARIVO_BUILD_DIR as a separate process and fetches one tile from it.
void TestCoast::serverProgram()
{
    const QString program
        = QDir(qEnvironmentVariable("MARIVO_BUILD_DIR")).filePath(QStringLiteral("tools/tiled/marivo-tiled"));
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
    QProcess server;
    // Keeps error output out of the text searched for the port.
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start(program, { QStringLiteral("--port"), QStringLiteral("0") });
    QVERIFY(server.waitForStarted(30000));
    QByteArray first;
    // The line may arrive in pieces, so reading goes on until a newline; it also stops when
    // nothing comes in time or the program ends, and the match below then fails.
    while (!first.contains('\n') && server.waitForReadyRead(30000))
        first += server.readAllStandardOutput();
    const auto m = QRegularExpression(QStringLiteral("^listening on http://127\\.0\\.0\\.1:(\\d+)\n"))
                       .match(QString::fromLatin1(first));
    QVERIFY2(m.hasMatch(), first.constData());
    const Reply tile = get(quint16(m.captured(1).toUInt()), QStringLiteral("/10/558/374.png"));
    // Stopped before the result is checked, so a failing check does not return with the program
    // still running.
    server.kill();
    server.waitForFinished(30000);
    QCOMPARE(tile.status, 200);
    QImage image;
    QVERIFY(image.loadFromData(tile.body, "PNG"));
    QCOMPARE(image.size(), QSize(256, 256));
}

QTEST_MAIN(TestCoast)
#include "tst_coast.moc"
