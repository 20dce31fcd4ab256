/*
 * Checks cached track pixels against plain, uncached work. Tests build random or wandering tracks,
 * compute a view's tile window, call TrackCache::update for a run of fixes and compare the cached
 * pixels with MapProjection's own result for each fix. The later tests go through a boat instead:
 * current and replayTime are set, place fills drawing.trackPath, and paint draws it for comparison
 * with a line stroked separately. Equality is exact throughout, in pixels and in points. After a
 * change of zoom or centre the tile window has to be computed again before anything is projected.
 */
#include "map/projection.h"
#include "race/ship.h"
#include "support/drawnboat.h"
#include "race/trackcache.h"

#include <QPainter>
#include <QPainterPath>
#include <QtTest>

#include <memory>
#include <random>

namespace {

// The tile window, the boats' viewports and the images share this size; images of different sizes
// would never compare equal.
constexpr int kWidth = 1000;
constexpr int kHeight = 700;

// Takes the top 24 bits of a draw and divides by 2^24, giving a value from lo up to but not
// including hi. The standard leaves the algorithm of std::uniform_real_distribution open, while
// mt19937 is fixed, so this yields the same tracks with every standard library.
double uniform(std::mt19937& rng, double lo, double hi)
{
    return lo + (hi - lo) * ((rng() >> 8) * (1.0 / 16777216.0));
}

// Random fixes around a centre, with some on tile edges and pixel edges, where truncation
// is most easily disturbed, and a few far off the map.
Track randomTrack(std::mt19937& rng, double lat, double lng, int zoom, int count)
{
    // Only the zoom matters here: the tile edges aimed at below belong to this zoom, so a track
    // meant to stress a view has to be built with that view's zoom.
    MapProjection p;
    p.setZoom(zoom);
    Track track;
    for (int i = 0; i < count; ++i) {
        double fixLat = uniform(rng, lat - 1.0, lat + 1.0);
        double fixLng = uniform(rng, lng - 1.5, lng + 1.5);
        // The random position only picks a tile; the cases below then move the fix to a chosen
        // place in it.
        const QPointF tile = p.tileForCoordinate(fixLat, fixLng);
        const TileBounds b = p.tileBounds(int(tile.x()), int(tile.y()));
        // Of every ten fixes three are moved onto or next to an edge, by index rather than by
        // chance, so that even short tracks contain them.
        switch (i % 10) {
        case 0: // on the tile's left and top edges
            fixLng = b.left;
            fixLat = b.top;
            break;
        case 1: // on a pixel edge inside the tile
            // The truncated draw gives a whole pixel from 0 to 255, so the fix falls on the left
            // or top edge of that pixel as closely as a double allows.
            fixLng = b.left + int(uniform(rng, 0, 256)) * (b.right - b.left) / kTileSize;
            fixLat = b.top + int(uniform(rng, 0, 256)) * (b.bottom - b.top) / kTileSize;
            break;
        case 2: // a hair before a pixel edge
            // One representable double west of pixel column 17 and one north of pixel row 3.
            // Truncation should put such a fix in column 16 and row 2, and a slightly different
            // order of arithmetic in the cache could tip it over.
            fixLng = std::nextafter(b.left + 17 * (b.right - b.left) / kTileSize, -1000.0);
            fixLat = std::nextafter(b.top + 3 * (b.bottom - b.top) / kTileSize, 1000.0);
            break;
        default:
            break;
        }
        // Overrides whatever the switch chose, so the newest fix of each track is the one off the
        // map.
        if (i == count - 1) {
            fixLat = 89.9999; // beyond the projection's edge
            fixLng = 200.0;
        }
        track.addFix(1000 + i, fixLat, fixLng, 0.0);
    }
    return track;
}

// Walks the run the cache really holds, which may be wider than the one asked for; pixel takes the
// fix's index in the track, not in the run. QFAIL returns from this helper only, so the calling
// test carries on after a failure is recorded.
void compareAll(const TrackCache& cache, const Track& track, const MapProjection& view)
{
    for (int i = cache.first(); i < cache.first() + cache.size(); ++i) {
        const TrackFix& fix = track.fix(i);
        const QPoint plain = view.getPixelPosForCoordinates(fix.lng, fix.lat);
        if (cache.pixel(i, track, view) != plain) {
            QFAIL(qPrintable(QStringLiteral("fix %1 (%2, %3) at zoom %4")
                                 .arg(i)
                                 .arg(fix.lat, 0, 'g', 17)
                                 .arg(fix.lng, 0, 'g', 17)
                                 .arg(view.zoom)));
        }
    }
}

// The original drawing: a path through every projected fix, duplicates included.
QImage plainTrackImage(const DrawnBoat& ship, const MapProjection& view)
{
    // The line runs from the boat back to the oldest fix. The boat's own pixel stands first,
    // followed by the fixes from current->index - 1 down to 0, so current must be set and the boat
    // placed before this is called.
    QPolygonF line;
    line << QPointF(ship.drawing.pixelPos);
    const Track& track = *ship.displayTrack;
    for (int i = ship.current->index - 1; i >= 0; --i) {
        const TrackFix& fix = track.fix(i);
        line << QPointF(view.getPixelPosForCoordinates(fix.lng, fix.lat));
    }
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The pen has to match the one the boat paints with, including 2 pixels for a followed boat
    // and 1 otherwise, or the images differ for reasons that have nothing to do with the line.
    QPen pen = painter.pen();
    pen.setStyle(Qt::SolidLine);
    pen.setCosmetic(true);
    pen.setWidth(ship.follow ? 2 : 1);
    pen.setColor(track.color);
    painter.setPen(pen);
    QPainterPath path;
    path.addPolygon(line);
    painter.drawPath(path);
    return image;
}

// The boat's own line stroked as a whole, into a kept image.
void strokeInto(QImage& image, const DrawnBoat& ship)
{
    // The image is reused from step to step, so the previous frame has to be wiped first. The line
    // comes from drawing.trackPath, not from the fixes: this checks how the line is painted, not
    // where its points lie.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QPen pen = painter.pen();
    pen.setCosmetic(true);
    pen.setWidth(ship.follow ? 2 : 1);
    pen.setColor(ship.displayTrack->color);
    painter.setPen(pen);
    QPainterPath path;
    path.addPolygon(QPolygonF(ship.drawing.trackPath));
    painter.drawPath(path);
}

void paintInto(QImage& image, DrawnBoat& ship)
{
    image.fill(Qt::transparent);
    QPainter painter(&image);
    ship.paint(&painter);
}

// Allocates an image for each call, which suits a test with few frames; paintInto serves the long
// run.
QImage shipImage(DrawnBoat& ship)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    ship.paint(&painter);
    return image;
}

} // namespace

// Qt Test runs a slot once for each row of the matching _data slot; followsAppendedFixesAndZoom
// has no rows and runs once.
class TestTrackCache : public QObject {
    Q_OBJECT
private slots:
    void matchesPlainProjection_data();
    void matchesPlainProjection();
    void followsAppendedFixesAndZoom();
    void keepsTheRunOfFixesAsked_data();
    void keepsTheRunOfFixesAsked();
    void trackLineDrawsTheSamePixels_data();
    void trackLineDrawsTheSamePixels();
    void keptLineMatchesAFreshPlacement_data();
    void keptLineMatchesAFreshPlacement();
};

void TestTrackCache::matchesPlainProjection_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lng");
    for (int zoom = kMinZoom; zoom <= kMaxZoom; ++zoom) {
        QTest::addRow("zoom %d, Adriatic", zoom) << zoom << 42.986766 << 16.0203;
        QTest::addRow("zoom %d, south-west", zoom) << zoom << -33.8 << -70.6;
    }
}

void TestTrackCache::matchesPlainProjection()
{
    QFETCH(int, zoom);
    QFETCH(double, lat);
    QFETCH(double, lng);

    // Each row gets its own repeatable track: zoom 10 gives 79190 + 42 = 79232 for the Adriatic
    // and 79190 - 33 = 79157 for the south-west.
    std::mt19937 rng(zoom * 7919 + int(lat));
    const Track track = randomTrack(rng, lat, lng, zoom, 4000);
    MapProjection view;
    view.setZoom(zoom);
    view.latitude = lat;
    view.longitude = lng;
    QVERIFY(view.computeTileWindow(kWidth, kHeight));

    TrackCache cache;
    cache.update(track, view, 0, track.size());
    QCOMPARE(cache.size(), track.size());
    compareAll(cache, track, view);

    // pans of every size move only the tile window
    for (int pan = 0; pan < 40; ++pan) {
        // The pans add up, since the view is never put back, and the window also changes size from
        // 1000 x 700 to 961 x 817. Cached pixels must follow both.
        view.panCentre(QPoint(int(uniform(rng, -3000, 3000)), int(uniform(rng, -3000, 3000))));
        QVERIFY(view.computeTileWindow(kWidth - pan, kHeight + 3 * pan));
        cache.update(track, view, 0, track.size());
        compareAll(cache, track, view);
    }
}

void TestTrackCache::followsAppendedFixesAndZoom()
{
    std::mt19937 rng(5);
    Track track = randomTrack(rng, 43.0, 16.0, 10, 500);
    MapProjection view;
    view.setZoom(10);
    QVERIFY(view.computeTileWindow(kWidth, kHeight));

    TrackCache cache;
    // The last two arguments are the first fix and one past the last, so this asks for fixes 0 to
    // 199 and leaves 300 of the track unasked.
    cache.update(track, view, 0, 200);
    QCOMPARE(cache.size(), 200);
    // The times from 5000 on lie after the track's last, 1499, so these fixes extend it at the
    // end. The next update has to add both the 300 fixes left out before and these 300, reaching
    // 800.
    for (int i = 0; i < 300; ++i)
        track.addFix(5000 + i, uniform(rng, 42.5, 43.5), uniform(rng, 15.5, 16.5), 0.0);
    cache.update(track, view, 0, track.size());
    QCOMPARE(cache.size(), 800);
    compareAll(cache, track, view);

    view.setZoom(13);
    QVERIFY(view.computeTileWindow(kWidth, kHeight));
    cache.update(track, view, 0, track.size());
    compareAll(cache, track, view);

    // another track in its place is projected anew
    const Track other = randomTrack(rng, 43.2, 16.3, 13, 800);
    // The other track also has 800 fixes and the zoom is unchanged, so neither the count nor the
    // view tells the cache that its pixels are stale.
    cache.update(other, view, 0, other.size());
    compareAll(cache, other, view);
}

void TestTrackCache::keepsTheRunOfFixesAsked_data()
{
    // (from, count) asked one after the other, as a tail moves with the replay
    QTest::addColumn<QVector<QPoint>>("asks");
    // Each pair goes to update as first fix and one past the last: { 300, 400 } means fixes 300 to
    // 399. Here successive runs overlap by 90 fixes.
    QTest::addRow("forward") << QVector<QPoint> { { 300, 400 }, { 310, 410 }, { 320, 420 } };
    QTest::addRow("back by steps")
        << QVector<QPoint> { { 900, 1000 }, { 890, 990 }, { 880, 990 }, { 100, 200 } };
    // Leaves a gap from 50 to 699 between the first two runs, then widens the second at both ends.
    QTest::addRow("jump past the run") << QVector<QPoint> { { 0, 50 }, { 700, 800 }, { 650, 810 } };
    QTest::addRow("back to the start") << QVector<QPoint> { { 999, 1000 }, { 0, 1000 } };
    // An empty run and a reversed one must do no harm to the real request for fixes 20 to 29 that
    // follows.
    QTest::addRow("nothing asked") << QVector<QPoint> { { 500, 500 }, { 600, 400 }, { 20, 30 } };
}

void TestTrackCache::keepsTheRunOfFixesAsked()
{
    QFETCH(QVector<QPoint>, asks);
    std::mt19937 rng(11);
    const Track track = randomTrack(rng, 43.0, 16.0, 12, 1000);
    MapProjection view;
    view.setZoom(12);
    view.latitude = 43.0;
    view.longitude = 16.0;
    QVERIFY(view.computeTileWindow(kWidth, kHeight));

    TrackCache cache;
    // An empty request ties the cache to this track and view, so that the generation read next is
    // the one all later requests must keep.
    cache.update(track, view, 0, 0);
    const quint64 generation = cache.generation();
    for (const QPoint& ask : std::as_const(asks)) {
        cache.update(track, view, ask.x(), ask.y());
        // The cache may hold more than was asked but not less. Empty and reversed requests have no
        // range to check, only the pixels of whatever is held.
        if (ask.x() < ask.y()) {
            QVERIFY(cache.first() <= ask.x());
            QVERIFY(cache.first() + cache.size() >= ask.y());
        }
        compareAll(cache, track, view);
    }
    // the same view's pixels: what was derived from the cache stays good
    QCOMPARE(cache.generation(), generation);
}

void TestTrackCache::trackLineDrawsTheSamePixels_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<double>("metresPerFix");
    QTest::addColumn<bool>("follow");
    QTest::addColumn<double>("startNorth"); // degrees north of the view centre

    QTest::newRow("zoom 10, slow boat") << 10 << 20.0 << false << 0.0;
    QTest::newRow("zoom 10, slow boat followed") << 10 << 20.0 << true << 0.0;
    QTest::newRow("zoom 8, slow boat") << 8 << 40.0 << false << 0.0;
    QTest::newRow("zoom 12, fast boat") << 12 << 300.0 << false << 0.0;
    QTest::newRow("zoom 15, fast boat followed") << 15 << 300.0 << true << 0.0;
    QTest::newRow("zoom 10, anchored") << 10 << 0.0 << false << 0.0;
    // With 256-pixel tiles near 43 degrees north, 0.17 degree is about 340 pixels at zoom 11,
    // close to half the 700-pixel height, so the boat wanders over the edge.
    QTest::newRow("zoom 11, slow boat across the top edge") << 11 << 15.0 << false << 0.17;
    QTest::newRow("zoom 13, slow boat off the viewport") << 13 << 5.0 << true << 0.2;
    QTest::newRow("zoom 9, anchored off the viewport") << 9 << 0.0 << false << 2.0;
}

void TestTrackCache::trackLineDrawsTheSamePixels()
{
    QFETCH(int, zoom);
    QFETCH(double, metresPerFix);
    QFETCH(bool, follow);
    QFETCH(double, startNorth);

    MapProjection view;
    view.setZoom(zoom);
    QVERIFY(view.computeTileWindow(kWidth, kHeight));

    // a wandering boat whose consecutive fixes often share a pixel
    std::mt19937 rng(zoom * 31 + int(metresPerFix));
    DrawnBoat ship;
    ship.viewport = QRect(0, 0, kWidth, kHeight);
    double lat = view.latitude + startNorth;
    double lng = view.longitude;
    double heading = 0.0;
    for (int i = 0; i < 3000; ++i) {
        ship.track.addFix(1000 + 10 * i, lat, lng, 0.0);
        heading += uniform(rng, -0.3, 0.3);
        // Turns metres into degrees; 81300 metres to a degree of longitude fits latitudes near 43
        // degrees. At zoom 10 a pixel there is about 112 metres, so a step of 20 metres leaves
        // five or six fixes on one pixel.
        lat += std::cos(heading) * metresPerFix / 111200.0;
        lng += std::sin(heading) * metresPerFix / 81300.0;
    }
    ship.track.color = QColor(0, 140, 30);
    ship.fixCount = ship.track.size();
    ship.hasFixes = true;
    ship.displayTrack = &ship.track;
    ship.follow = follow;

    // Fixes are 10 seconds apart from 1000 on. The times are 5 seconds after the last fix, 3
    // seconds after fix 1500, exactly on fix 7 and exactly on the first, so the same boat is
    // placed ever further back.
    for (const int t : { 1000 + 10 * 2999 + 5, 1000 + 10 * 1500 + 3, 1000 + 10 * 7, 1000 }) {
        ship.current = ship.positionAt(t);
        ship.replayTime = t;
        ship.place(view);
        // The plain image holds the line alone, so an icon would make the two differ.
        ship.showIcon = false;
        QCOMPARE(shipImage(ship), plainTrackImage(ship, view));

        // every change of pixel of the plain projection is kept, in order
        QPolygonF changes;
        changes << QPointF(ship.drawing.pixelPos);
        for (int i = ship.current->index - 1; i >= 0; --i) {
            const TrackFix& fix = ship.track.fix(i);
            const QPointF p(view.getPixelPosForCoordinates(fix.lng, fix.lat));
            if (p != changes.constLast())
                changes << p;
        }
        // Repeats are folded here as well, because trackPath may contain the same pixel twice in a
        // row; what must agree is the sequence of distinct pixels.
        QPolygonF kept;
        for (const QPointF p : std::as_const(ship.drawing.trackPath)) {
            if (kept.isEmpty() || p != kept.constLast())
                kept << p;
        }
        QCOMPARE(kept, changes);
        // The plain line has current->index + 1 points, the boat's pixel and the fixes before it.
        // The kept line may have one more, so thinning can never make it noticeably longer.
        QVERIFY(ship.drawing.trackPath.size() <= ship.current->index + 2);

        view.panCentre(QPoint(123, -77));
        QVERIFY(view.computeTileWindow(kWidth, kHeight));
    }
}

// A boat placed frame after frame keeps the older part of its line and of its pixels; every
// placement must give what a boat placed for the first time gives, and every frame what
// stroking the whole line gives, through steps, jumps back, pans, zooms, switching the complete
// track off and on, and fixes arriving.
void TestTrackCache::keptLineMatchesAFreshPlacement_data()
{
    QTest::addColumn<bool>("tails");
    QTest::addColumn<QPoint>("pan"); // of the view before the first placement
    QTest::newRow("complete track") << false << QPoint();
    QTest::newRow("three-hour tails") << true << QPoint();
    QTest::newRow("three-hour tails across the viewport's edge") << true << QPoint(300, 0);
    QTest::newRow("complete track across the viewport's edge") << false << QPoint(0, -250);
}

void TestTrackCache::keptLineMatchesAFreshPlacement()
{
    QFETCH(bool, tails);
    QFETCH(QPoint, pan);
    MapProjection view;
    view.setZoom(11);
    QVERIFY(view.computeTileWindow(kWidth, kHeight));

    std::mt19937 rng(7);
    Track source;
    double lat = view.latitude;
    double lng = view.longitude;
    double heading = 0.0;
    for (int i = 0; i < 5000; ++i) { // room for the 8 x 200 fixes that arrive
        source.addFix(1000 + 10 * i, lat, lng, 0.0);
        heading += uniform(rng, -0.3, 0.3);
        lat += std::cos(heading) * 30.0 / 111200.0;
        lng += std::sin(heading) * 30.0 / 81300.0;
    }
    // The track was laid out from the unpanned centre, so this shifts the view relative to it;
    // panning before the loop would carry the track along.
    view.panCentre(pan);
    QVERIFY(view.computeTileWindow(kWidth, kHeight));

    // Gives a boat its own copy of the first fixes of source. displayTrack points into the boat
    // itself, so the boat must stay at its address afterwards, and fixCount has to be kept in step
    // with the track by hand.
    auto setUp = [&](Ship& ship, int fixes) {
        ship.track = Track();
        for (int i = 0; i < fixes; ++i) {
            const TrackFix& f = source.fix(i);
            ship.track.addFix(f.time, f.lat, f.lng, f.course);
        }
        ship.track.color = QColor(0, 140, 30);
        ship.fixCount = ship.track.size();
        ship.hasFixes = true;
        ship.displayTrack = &ship.track;
    };
    auto keptBoat = std::make_unique<DrawnBoat>(1);
    DrawnBoat* kept = keptBoat.get();
    kept->viewport = QRect(0, 0, kWidth, kHeight);
    int fixes = 3000;
    setUp(*kept, fixes);
    kept->showIcon = false;
    kept->completeTrack = !tails;
    // two frames kept for the whole run: allocating them anew each step costs more than the test
    QImage painted(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    QImage stroked(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);

    int t = 1000 + 10 * 1200;
    for (int step = 0; step < 400; ++step) {
        // Every 50 steps run through the same events, eight times in all. Steps 0 to 9 add 7 to 16
        // seconds each and take t from 13000 to 13115, then step 10 drops it to 10115.
        switch (step % 50) {
        case 10:
            t -= 10 * 300; // back in time
            break;
        case 20:
            view.panCentre(QPoint(37, -11));
            QVERIFY(view.computeTileWindow(kWidth, kHeight));
            break;
        case 30:
            view.setZoom(view.zoom == 11 ? 12 : 11);
            QVERIFY(view.computeTileWindow(kWidth, kHeight));
            break;
        case 35:
            // Shows the other kind of line for three frames, steps 35 to 37 of each round, before
            // step 38 restores the row's own kind.
            kept->completeTrack = tails;
            break;
        case 38:
            kept->completeTrack = !tails;
            break;
        case 40:
            // The first new fix has time 1000 + 10 * 3000 = 31000, later than t ever gets, so the
            // arrival must leave the line already shown unchanged.
            for (int i = fixes; i < fixes + 200; ++i) {
                const TrackFix& f = source.fix(i);
                kept->track.addFix(f.time, f.lat, f.lng, f.course);
            }
            fixes += 200;
            kept->fixCount = fixes;
            break;
        default:
            // Steps of 7 to 19 seconds against fixes 10 seconds apart pass at most two fixes, and
            // sometimes none.
            t += 7 + step % 13;
            break;
        }
        kept->current = kept->positionAt(t);
        kept->replayTime = t;
        kept->place(view);

        // A new boat in every step has nothing kept from earlier frames. It must share the
        // viewport, the number of fixes and completeTrack with the kept boat, or the lines could
        // differ rightly.
        DrawnBoat fresh(2);
        fresh.viewport = kept->viewport;
        setUp(fresh, fixes);
        fresh.completeTrack = kept->completeTrack;
        fresh.current = fresh.positionAt(t);
        fresh.replayTime = t;
        fresh.place(view);
        if (kept->drawing.trackPath != fresh.drawing.trackPath)
            QFAIL(qPrintable(QStringLiteral("step %1 places another line").arg(step)));
        // The points are known to match by now, so a difference here comes from how paint reuses
        // pixels it kept. Only the kept boat is painted, as it alone has earlier frames to reuse.
        paintInto(painted, *kept);
        strokeInto(stroked, *kept);
        if (painted != stroked)
            QFAIL(qPrintable(QStringLiteral("step %1 draws other pixels").arg(step)));
    }
}

QTEST_MAIN(TestTrackCache)
#include "tst_trackcache.moc"
