/*
 * Pins down how MapProjection turns coordinates into tiles and pixels and back. Most cases start
 * from one view at zoom 10 whose figures can be worked out by hand, call computeTileWindow, which
 * the pixel methods are used after, and compare tiles, offsets and pixels. The last two tests take
 * the same position with and without a TileCarry, the tile remembered from the previous call, and
 * demand identical results.
 */
#include "map/projection.h"

#include <QtTest>

#include <cmath>

namespace {

// The centre fields are set directly; setZoom also sets tilesPerAxis, 1024 at zoom 10, and leaves
// the centre alone.
MapProjection viewAt(double lat, double lng, int zoom = 10)
{
    MapProjection p;
    p.latitude = lat;
    p.longitude = lng;
    p.setZoom(zoom);
    return p;
}

// A longitude whose fractional tile column at zoom 10 is exactly frac.
double lngForColumnFraction(double frac) { return (557.0 + frac) / 1024.0 * 360.0 - 180.0; }

} // namespace

class TestProjection : public QObject {
    Q_OBJECT

private slots:
    void startViewFigures();
    void tileWindow_data();
    void tileWindow();
    void tileEdgesLandOnTileRows();
    void pan_data();
    void pan();
    void offTheMapStillProjects();
    void zoomKeepsCentre();
    void carriedTileGivesTheSamePosition_data();
    void carriedTileGivesTheSamePosition();
    void carriedTileCountsOnlyAtItsZoom();
};

void TestProjection::startViewFigures()
{
    MapProjection p = viewAt(42.986766, 16.0203);
    const QPointF ct = p.tileForCoordinate(p.latitude, p.longitude);
    QVERIFY(std::abs(ct.x() - 557.5688533) < 1e-6);
    QVERIFY(std::abs(ct.y() - 376.3195400) < 1e-6);

    const TileBounds b = p.tileBounds(557, 376);
    QVERIFY(std::abs(b.bottom - 42.8115217) < 1e-6);
    QCOMPARE(b.left, 15.8203125);
    QVERIFY(std::abs(b.top - 43.0688878) < 1e-6);
    QCOMPARE(b.right, 16.171875);

    QVERIFY(p.computeTileWindow(800, 600));
    // The centre comes out one pixel short of (400, 300) because two values are truncated: the
    // tile's left edge, 400 - 145.6 = 254.4, becomes 254, and the position within the tile, 145.6,
    // becomes 145; the sum is 399.
    QCOMPARE(p.getPixelPosForCoordinates(16.0203, 42.986766), QPoint(399, 299));
    const GeoPoint back = p.coordinatesForPixel(400, 300, 800, 600);
    QVERIFY(std::abs(back.lat - 42.986766) < 1e-9);
    QVERIFY(std::abs(back.lng - 16.0203) < 1e-9);
    QCOMPARE(p.tileRect(QPoint(557, 376)), QRect(254, 218, 256, 256));
}

void TestProjection::tileWindow_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<double>("lng");
    QTest::addColumn<QRect>("tiles");
    QTest::addColumn<QPoint>("offset");

    // The centre tile's left edge is at 254, so (254 + 255) / 256 = 1 column lies to its left and
    // the window starts at 254 - 256 = -2. Four columns reach 1022, past the width of 800; three
    // would end at 766.
    QTest::newRow("800x600 start view")
        << 800 << 600 << 16.0203 << QRect(QPoint(556, 375), QPoint(559, 377)) << QPoint(-2, -38);
    // xp = 1 - 101 = -100: no column to the left, (-100 + 255) / 256 truncates to 0
    QTest::newRow("centre tile starts left of the view")
        << 2 << 600 << lngForColumnFraction(101.0 / 256)
        << QRect(QPoint(557, 375), QPoint(557, 377)) << QPoint(-100, -38);
    // xp = (int)(0 - 0.5) = 0
    QTest::newRow("half a pixel truncates to zero")
        << 1 << 600 << lngForColumnFraction(0.5 / 256) << QRect(QPoint(557, 375), QPoint(557, 377))
        << QPoint(0, -38);
}

void TestProjection::tileWindow()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(double, lng);
    QFETCH(QRect, tiles);
    QFETCH(QPoint, offset);

    MapProjection p = viewAt(42.986766, lng);
    QVERIFY(p.computeTileWindow(w, h));
    QCOMPARE(p.tilesRect, tiles);
    QCOMPARE(p.offset, offset);
    // The first column must cover pixel 0: a positive offset would leave a gap, one of -256 or
    // less a wholly hidden column.
    QVERIFY(p.offset.x() <= 0 && p.offset.x() > -kTileSize);

    // an empty viewport leaves the window alone
    QVERIFY(!p.computeTileWindow(0, h));
    QVERIFY(!p.computeTileWindow(w, -1));
    QCOMPARE(p.tilesRect, tiles);
}

void TestProjection::tileEdgesLandOnTileRows()
{
    MapProjection p = viewAt(42.986766, 16.0203);
    QVERIFY(p.computeTileWindow(800, 600));
    const TileBounds b = p.tileBounds(557, 376);
    const QRect box = p.tileRect(QPoint(557, 376));

    const QPoint topLeft = p.getPixelPosForCoordinates(b.left, b.top);
    QCOMPARE(topLeft, box.topLeft());
    // the bottom edge belongs to the next tile, 256 rows lower
    const QPoint bottomLeft = p.getPixelPosForCoordinates(b.left, b.bottom);
    QCOMPARE(bottomLeft.y(), box.top() + kTileSize);
    QCOMPARE(p.tileRect(QPoint(557, 377)).top(), bottomLeft.y());
}

void TestProjection::pan_data()
{
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lng");

    // A drag to the left moves the centre east, here by 256 pixels, which at zoom 10 is 360 / 1024
    // = 0.3515625 degrees.
    QTest::newRow("one tile east") << QPoint(-256, 0) << 42.986766 << 16.3718625;
    QTest::newRow("one tile west") << QPoint(256, 0) << 42.986766 << 15.6687375;
    QTest::newRow("one tile north") << QPoint(0, 256) << 43.2434 << 16.0203;
    QTest::newRow("no movement") << QPoint(0, 0) << 42.986766 << 16.0203;
}

void TestProjection::pan()
{
    QFETCH(QPoint, delta);
    QFETCH(double, lat);
    QFETCH(double, lng);

    MapProjection p = viewAt(42.986766, 16.0203);
    p.panCentre(delta);
    QVERIFY2(std::abs(p.longitude - lng) < 1e-9, qPrintable(QString::number(p.longitude, 'f', 9)));
    QVERIFY2(std::abs(p.latitude - lat) < 1e-4, qPrintable(QString::number(p.latitude, 'f', 9)));
    QCOMPARE(p.zoom, 10);
}

void TestProjection::offTheMapStillProjects()
{
    MapProjection p = viewAt(42.986766, 16.0203);
    QVERIFY(p.computeTileWindow(800, 600));
    // The column is (180.5 + 180) / 360 * 1024 = 1025.4, past the last one, 1023.
    QVERIFY(p.tileForCoordinate(43.0, 180.5).x() >= p.tilesPerAxis);
    // The square Web Mercator map ends near 85.05 degrees, so this latitude lies above row 0.
    QVERIFY(p.tileForCoordinate(85.2, 16.0).y() < 0);

    // far east of the window, but still a pixel
    QVERIFY(p.getPixelPosForCoordinates(180.5, 43.0).x() > 800);
    // panning past the date line is not clamped
    p.longitude = 179.9;
    p.panCentre(QPoint(-2 * kTileSize, 0));
    QVERIFY(p.longitude > 180.0);
    QVERIFY(p.computeTileWindow(800, 600));
    QVERIFY(p.tilesRect.right() >= 1024);
}

void TestProjection::zoomKeepsCentre()
{
    MapProjection p = viewAt(42.986766, 16.0203);
    p.setZoom(11);
    QCOMPARE(p.tilesPerAxis, 2048.0);
    QCOMPARE(p.latitude, 42.986766);
    QCOMPARE(p.longitude, 16.0203);
    QVERIFY(p.computeTileWindow(800, 600));
    QVERIFY(p.tilesRect.left() > 1100);
    QCOMPARE(p.getPixelPosForCoordinates(16.0203, 42.986766), QPoint(399, 299));
}

void TestProjection::carriedTileGivesTheSamePosition_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<double>("lat");
    for (const int zoom : { kMinZoom, 10, kMaxZoom }) {
        QTest::addRow("zoom %d, north", zoom) << zoom << 42.9;
        QTest::addRow("zoom %d, south", zoom) << zoom << -54.8;
    }
}

// A boat crossing tile rows and columns in small steps, with fixes on, a hair inside and a
// hair outside the edges of the tile it comes from: the tile carried from fix to fix must
// not change where any of them lands.
void TestProjection::carriedTileGivesTheSamePosition()
{
    QFETCH(int, zoom);
    QFETCH(double, lat);
    MapProjection p = viewAt(lat, 16.0, zoom);
    double fixLat = lat;
    double fixLng = 16.0;
    const double step = 0.37 / p.tilesPerAxis; // a few hundred fixes per tile
    TileCarry carry;
    const QPoint& tile = carry.tile;
    // Longitude advances 3000 steps in total, 1110 / tilesPerAxis degrees against a tile width of
    // 360 / tilesPerAxis, so the boat crosses at least three column edges whatever the zoom.
    for (int i = 0; i < 6000; ++i) {
        fixLat -= step * (i % 3 == 0 ? 1.3 : 0.4);
        fixLng += step * (i % 5 == 0 ? 1.7 : 0.2);
        double probeLat = fixLat;
        double probeLng = fixLng;
        // INT_MIN marks a carry that holds no tile yet, as at i = 0, where there are no edges to
        // probe.
        if (i % 7 == 0 && tile.x() != INT_MIN) {
            const TileBounds b = p.tileBounds(tile.x(), tile.y());
            const double edges[] = { b.top, b.bottom };
            // Even fixes take the top edge, odd ones the bottom. Fix 21 sits exactly on the bottom
            // edge, fix 7 a hair north of it and so inside, fix 35 a hair south and so outside.
            probeLat = edges[i % 2];
            if (i % 3 == 1)
                probeLat = std::nextafter(probeLat, 90.0);
            else if (i % 3 == 2)
                probeLat = std::nextafter(probeLat, -90.0);
            // i % 4 == 0 implies an even i, so the right edge is paired with the top edge.
            if (i % 4 == 0)
                probeLng = b.right;
        }
        // The call without a carry is the reference. The carried one must agree to the last bit,
        // hence the plain == below.
        const TilePosition plain = p.tilePosition(probeLng, probeLat);
        const TilePosition carried = p.tilePosition(probeLng, probeLat, &carry);
        const QString where = QStringLiteral("fix %1 at %2, %3")
                                  .arg(i)
                                  .arg(probeLat, 0, 'g', 17)
                                  .arg(probeLng, 0, 'g', 17);
        QVERIFY2(carried.ok == plain.ok && carried.column == plain.column
                     && carried.row == plain.row && carried.x == plain.x && carried.y == plain.y,
                 qPrintable(where));
    }
}

// A tile carried from zoom 10 whose column number is also the column of a position at zoom 11,
// at a latitude inside the zoom-10 tile: the row must be the zoom-11 row.
void TestProjection::carriedTileCountsOnlyAtItsZoom()
{
    MapProjection at10 = viewAt(42.9, 16.0, 10);
    TileCarry carry;
    const TilePosition first = at10.tilePosition(16.0, 42.9, &carry);
    const TileBounds b = at10.tileBounds(first.column, first.row);
    MapProjection at11 = viewAt(42.9, 16.0, 11);
    // At zoom 10 longitude 16 is in column 557; at zoom 11 the middle of column 557 is near -82
    // degrees.
    const double lng = at11.longitudeFromTile(first.column + 0.5);
    const double lat = (b.top + b.bottom) / 2;
    const TilePosition plain = at11.tilePosition(lng, lat);
    // Secures the setup: unless the column numbers agree, a carry matched by its column alone
    // would go unnoticed.
    QCOMPARE(plain.column, first.column);
    const TilePosition carried = at11.tilePosition(lng, lat, &carry);
    QCOMPARE(carried.row, plain.row);
    QCOMPARE(carried.y, plain.y);
    // The call must relabel the carry with the new zoom, or the next position would be checked
    // against the old one.
    QCOMPARE(carry.tilesPerAxis, at11.tilesPerAxis);
}

QTEST_GUILESS_MAIN(TestProjection)
#include "tst_projection.moc"
