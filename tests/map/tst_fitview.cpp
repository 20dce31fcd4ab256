/*
 * Checks the zoom and centre that fitView picks for a set of points. A table supplies the points
 * and the expected zoom; the test then projects the points back to viewport pixels with
 * MapProjection and checks the outcome itself: the extent is centred, lies inside the margins, and
 * would overrun them one zoom step closer.
 */
#include "map/fitview.h"

#include <QtTest>

namespace {

// Viewport pixel of a point for a view with the given centre and zoom.
QPointF pixelOf(const ViewFit& fit, const GeoPoint& p, QSize viewport)
{
    MapProjection view;
    view.setZoom(fit.zoom);
    // Tile coordinates are fractional, so their difference times kTileSize is a pixel distance
    // from the viewport's middle.
    const QPointF centre = view.tileForCoordinate(fit.lat, fit.lng);
    const QPointF at = view.tileForCoordinate(p.lat, p.lng);
    return QPointF(viewport.width() / 2.0, viewport.height() / 2.0) + (at - centre) * kTileSize;
}

} // namespace

class TestFitView : public QObject {
    Q_OBJECT

private slots:
    void fitsTheFleet_data();
    void fitsTheFleet();
    void nothingToFit();
};

void TestFitView::fitsTheFleet_data()
{
    QTest::addColumn<QVector<GeoPoint>>("points");
    QTest::addColumn<int>("zoom");

    QTest::newRow("one boat: the closest zoom, centred on it")
        << QVector<GeoPoint> { { 43.1, 16.2 } } << 15;
    // the course from Split to the islands, about 95 km east-west
    QTest::newRow("a fleet spanning the course")
        << QVector<GeoPoint> { { 43.50, 16.44 }, { 42.70, 17.00 }, { 43.05, 15.90 }, { 43.3, 16.1 } }
        << 9;
    // At zoom 14, 0.05 degrees of longitude is about 583 pixels; at zoom 15 it would be 1165, over
    // the 920 left between the margins.
    QTest::newRow("boats close together") << QVector<GeoPoint> { { 43.50, 16.44 }, { 43.53, 16.49 } }
                                          << 14;
    // at zoom 10 a degree of longitude is 728.2 pixels: 903 fit within the margins, 947 only
    // without them
    QTest::newRow("just inside the margins")
        << QVector<GeoPoint> { { 43.0, 16.0 }, { 43.0, 17.24 } } << 10;
    QTest::newRow("into the margins: one step out")
        << QVector<GeoPoint> { { 43.0, 16.0 }, { 43.0, 17.30 } } << 9;
    QTest::newRow("wider than the widest zoom: the widest")
        << QVector<GeoPoint> { { 45.0, 12.0 }, { 40.0, 19.5 } } << kMinZoom;
}

void TestFitView::fitsTheFleet()
{
    QFETCH(QVector<GeoPoint>, points);
    QFETCH(int, zoom);
    const QSize viewport(1000, 700);
    constexpr int margin = 40;

    const std::optional<ViewFit> fit = fitView(points, viewport, margin);
    // Ends the test on an empty optional, before fit is dereferenced.
    QVERIFY(fit);
    QCOMPARE(fit->zoom, zoom);

    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const GeoPoint& p : points) {
        const QPointF px = pixelOf(*fit, p, viewport);
        minX = std::min(minX, px.x()), maxX = std::max(maxX, px.x());
        minY = std::min(minY, px.y()), maxY = std::max(maxY, px.y());
    }
    // centred: the extent's middle is the viewport's
    QVERIFY(std::abs((minX + maxX) / 2 - 500) < 1e-6);
    // Tile rows are not linear in latitude, so this middle differs from the mean of the outer
    // latitudes.
    QVERIFY(std::abs((minY + maxY) / 2 - 350) < 1e-6);
    // At the widest zoom the points may overrun the viewport, as there is no further step out.
    if (zoom == kMinZoom)
        return;
    QVERIFY(minX >= margin && maxX <= 1000 - margin && minY >= margin && maxY <= 700 - margin);
    // and one step closer would not fit
    if (zoom < kMaxZoom) {
        // One zoom step doubles pixel distances.
        const double w = (maxX - minX) * 2, h = (maxY - minY) * 2;
        QVERIFY(w > 1000 - 2 * margin || h > 700 - 2 * margin);
    }
}

void TestFitView::nothingToFit()
{
    QVERIFY(!fitView({}, QSize(1000, 700), 40));
    QVERIFY(!fitView({ { 43.0, 16.0 } }, QSize(0, 0), 40));
}

QTEST_GUILESS_MAIN(TestFitView)
#include "tst_fitview.moc"
