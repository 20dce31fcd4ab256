/*
 * Draws boats into off-screen images and compares pixels, placed geometry or label text with
 * values worked out in the tests. A boat case loads fixes into the boat's track, sets its options,
 * places it through a projection, and then renders it or reads the placed geometry; placing must
 * come after the fixes and the current position, because it turns both into pixels. The strips
 * generated here have known alpha patterns, so a wrong cell or a wrong blend shows in the picture.
 * The tint and blend cases leave the boat out and compare single cells with what QPainter makes of
 * them.
 */
#include "map/projection.h"
#include "race/hulltint.h"
#include "race/ship.h"
#include "support/drawnboat.h"
#include "ui/boatdrawing.h"
#include "ui/hullpictures.h"

#include <QPainter>
#include <QtTest>

#include <functional>

namespace {

// One 32-pixel cell for each whole degree of course, 0 to 359, which makes a strip 11520 pixels
// wide.
constexpr int kStripCells = 360;
const QColor kBoatColour(20, 40, 200);
// Has to differ from the boat's colour: the tests find the hull and the line by exact colour.
const QColor kTrackColour(0, 160, 0);

// Every cell opaque; the tint then fills the whole picture.
QPixmap solidStrip()
{
    QImage strip(32 * kStripCells, 32, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::white);
    return QPixmap::fromImage(strip);
}

// Cell k is opaque in one pixel only, (k % 32, k / 32), so the picture tells the cell apart.
QPixmap markedStrip()
{
    QImage strip(32 * kStripCells, 32, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    // Cell 33 gets its mark at (1, 1) and cell 359 at (7, 11), so no two cells share a position
    // and the rows used stay within the 32 available.
    for (int k = 0; k < kStripCells; ++k)
        strip.setPixelColor(32 * k + k % 32, k / 32, Qt::white);
    return QPixmap::fromImage(strip);
}

// Every alpha value, in every position of the cells.
QImage gradedStrip()
{
    QImage strip(32 * kStripCells, 32, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 32; ++y) {
        // 7 has no factor in common with 256, so 256 neighbouring columns run through every alpha
        // value once; row 0 starts 0, 7, 14. Each row starts 13 further on than the one above,
        // modulo 256.
        for (int x = 0; x < strip.width(); ++x)
            strip.setPixelColor(x, y, QColor(255, 255, 255, (x * 7 + y * 13) % 256));
    }
    return strip;
}

// Rows of clear, solid and partly clear runs of every length, cut at the cells' edges too.
QImage runsStrip()
{
    QImage strip(32 * kStripCells, 32, QImage::Format_ARGB32_Premultiplied);
    // A fixed seed gives the same strip on each run, so a failing cell can be reproduced.
    quint32 state = 777;
    for (int y = 0; y < 32; ++y) {
        auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
        // The column is advanced by the inner loop, so a run carries on across cell edges and is
        // cut only at the end of the row.
        for (int x = 0; x < strip.width();) {
            // Unsigned arithmetic wraps at 32 bits by definition. Length and kind are taken from
            // the higher bits because the low bits of such a generator repeat after a few steps.
            state = state * 1664525u + 1013904223u;
            const int length = 1 + int((state >> 8) % 12);
            const uint kind = (state >> 24) % 3;
            for (int k = 0; k < length && x < strip.width(); ++k, ++x) {
                // The partly clear kind stays within 1 to 254, so it never turns into a clear or a
                // solid pixel.
                const uint a = kind == 0 ? 0 : kind == 1 ? 255 : 1 + (x * 31 + y) % 254;
                // Writing through the scan line bypasses Qt's conversion, so the value must
                // already be premultiplied as the image format demands.
                line[x] = qPremultiply(qRgba(255, 255, 255, int(a)));
            }
        }
    }
    return strip;
}

// The picture as a painter makes it: the colour, then the cell over it in DestinationIn mode.
QImage paintedHull(const QPixmap& strip, int cell, const QColor& colour)
{
    QImage picture(32, 32, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    QPainter p(&picture);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // DestinationIn keeps the colour already in the picture and multiplies it by the cell's alpha:
    // 0 clears a pixel, 255 leaves it as it was. The cell's own colour plays no part.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawPixmap(QRect(0, 0, 32, 32), strip, QRect(32 * cell, 0, 32, 32));
    return picture;
}

using Boat = DrawnBoat;

void place(Boat& ship, const MapProjection& projection)
{
    ship.place(projection);
}

// Sets by hand what a boat needs before it can be placed. Call it once per boat, since the count
// is set to the size of this list, not added to. The displayed track points into the boat itself,
// so the boat must stay where it is while it is in use.
void loadFixes(Ship& ship, const QList<TrackFix>& fixes)
{
    for (const TrackFix& f : fixes)
        ship.track.addFix(f.time, f.lat, f.lng, f.course);
    ship.track.color = kTrackColour;
    ship.fixCount = fixes.size();
    ship.hasFixes = true;
    ship.displayTrack = &ship.track;
    ship.color = kBoatColour;
}

// Needs a loaded track, because the position is worked out from it. Position and time are set
// before placing, so that the placed geometry belongs to the new moment.
void replayTo(Boat& ship, int time, const MapProjection& projection)
{
    ship.current = ship.positionAt(time);
    ship.replayTime = time;
    place(ship, projection);
}

// The image starts fully transparent, so any pixel with alpha was painted by the boat. Place the
// boat first: painting here uses the geometry of the last placement.
QImage render(Boat& ship)
{
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    ship.paint(&painter);
    painter.end();
    return image;
}

// Uniting with a null rectangle gives the other one, so the box starts at the first match and
// stays null when nothing matches. Its right and bottom are the last matching pixels: columns 384
// to 415 make a width of 32.
template <typename Pred>
QRect boxOf(const QImage& image, Pred pred)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (pred(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Thresholds instead of an exact colour, because antialiasing softens the circle's edge. The
// boat's blue, the track's green and the black label all fail the test for red.
bool isRed(const QColor& c)
{
    return c.alpha() > 100 && c.red() > 150 && c.green() < 80 && c.blue() < 80;
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name ending in _data, and once
// if there is none.
class TestBoatDrawing : public QObject {
    Q_OBJECT
private slots:
    void drawsPictureLabelAndCircle_data();
    void drawsPictureLabelAndCircle();
    void courseSelectsCell_data();
    void courseSelectsCell();
    void trackLine_data();
    void trackLine();
    void hiddenBoatIsPlacedButNotDrawn();
    void keptLabelIsAFreshOne();
    void staleBoatIsHollowWithItsAge();
    void tintMatchesThePainter_data();
    void tintMatchesThePainter();
    void blendedHullMatchesDrawnPicture_data();
    void blendedHullMatchesDrawnPicture();
};

void TestBoatDrawing::drawsPictureLabelAndCircle_data()
{
    QTest::addColumn<bool>("follow");
    QTest::addColumn<int>("lineWidth");

    QTest::newRow("not followed") << false << 1;
    QTest::newRow("followed") << true << 2;
}

void TestBoatDrawing::drawsPictureLabelAndCircle()
{
    QFETCH(bool, follow);
    QFETCH(int, lineWidth);

    const PixelView view;
    Boat ship;
    ship.strip = solidStrip();
    // arriving from the west at (400, 300)
    loadFixes(ship, { view.at(200, 300, 1000), view.at(400, 300, 2000) });
    ship.follow = follow;
    // The follow flag is set before this call, so it already holds for the placement. The boat
    // stands exactly on the second fix.
    replayTo(ship, 2000, view.projection);
    // Set after the placement and still expected in the label, rounded to one decimal: 3.6024
    // reads 3,6.
    ship.speed = 3.6024;
    QCOMPARE(ship.drawing.pixelPos, QPoint(400, 300));

    const QImage image = render(ship);

    // The hull is centred on the boat: 400 - 16 = 384 to 415 across, 284 to 315 down.
    const QRect picture = boxOf(image, [](const QColor& c) { return c == kBoatColour; });
    QCOMPARE(picture, QRect(QPoint(384, 284), QPoint(415, 315)));

    const QRect circle = boxOf(image, isRed);
    if (follow) {
        // box (384, 284)-(418, 318); the two-pixel pen straddles its outline
        QCOMPARE(circle, QRect(QPoint(384, 284), QPoint(418, 318)).adjusted(-1, -1, 1, 1));
    } else {
        QVERIFY(circle.isNull());
    }

    // the track line runs west along row 300; its width shows at column 300
    int lineRows = 0;
    // Column 300 lies halfway between the two fixes and well clear of the hull. Only rows in the
    // exact track colour count, so a line blurred over more rows would fail.
    for (int y = 290; y <= 310; ++y)
        lineRows += image.pixelColor(300, y) == kTrackColour ? 1 : 0;
    QCOMPARE(lineRows, lineWidth);

    // the label, name and speed, with its baseline starting at (393, 284), above the picture
    QImage label(image.size(), image.format());
    // The expected label is drawn with the same font, pen and antialiasing on an image of the same
    // size and format, so the two can be compared pixel by pixel.
    label.fill(Qt::transparent);
    QPainter painter(&label);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::black, 2);
    pen.setCosmetic(true);
    painter.setPen(pen);
    QFont font(QStringLiteral("Arial"), 10);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.drawText(QPoint(393, 284), QStringLiteral("Boot1  3,6 kn"));
    painter.end();
    // Covers rows 200 to 283 and so ends just above the hull, which starts at row 284.
    const QRect labelArea(300, 200, 200, 84);
    // The circle's two-pixel pen reaches up to row 283, inside the label area, so a followed boat
    // would not match a plain label there.
    if (!follow)
        QCOMPARE(image.copy(labelArea), label.copy(labelArea));
}

void TestBoatDrawing::courseSelectsCell_data()
{
    QTest::addColumn<double>("course");
    QTest::addColumn<QPoint>("opaquePixel"); // (-1, -1): picture fully transparent

    QTest::newRow("359.9 uses cell 359") << 359.9 << QPoint(359 % 32, 359 / 32);
    QTest::newRow("0.99 uses cell 0") << 0.99 << QPoint(0, 0);
    QTest::newRow("89.5 uses cell 89") << 89.5 << QPoint(89 % 32, 89 / 32);
    // Conversion to int cuts towards zero, so everything above -1 lands in cell 0; rounding down
    // would give -1 and no cell.
    QTest::newRow("-0.5 truncates to cell 0") << -0.5 << QPoint(0, 0);
    // Index 360 would be one past the last cell. The course is not wrapped round to 0, and nothing
    // of the hull is drawn.
    QTest::newRow("360 has no cell") << 360.0 << QPoint(-1, -1);
    QTest::newRow("-1.5 has no cell") << -1.5 << QPoint(-1, -1);
}

void TestBoatDrawing::courseSelectsCell()
{
    QFETCH(double, course);
    QFETCH(QPoint, opaquePixel);

    const PixelView view;
    Boat ship;
    ship.strip = markedStrip();
    loadFixes(ship, { view.at(400, 300, 1000) });
    // The position is set by hand instead of through replayTo(), so that the course is exactly the
    // one in the row.
    TrackFix position = ship.track.fix(0);
    position.course = course;
    ship.current = position;
    place(ship, view.projection);

    // Without this the label could paint into the square that is checked.
    ship.drawing.labelShown = false;
    const QImage picture = render(ship).copy(400 - 16, 300 - 16, 32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // For the rows without a cell the expected pixel is (-1, -1), which no loop step
            // reaches, so all 1024 pixels must be transparent.
            const QColor expected = QPoint(x, y) == opaquePixel ? kBoatColour : QColor(0, 0, 0, 0);
            QCOMPARE(picture.pixelColor(x, y).rgba(), expected.rgba());
        }
    }
}

void TestBoatDrawing::trackLine_data()
{
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<int>("replayTime");
    QTest::addColumn<bool>("completeTrack");
    QTest::addColumn<QList<int>>("fixesDrawn"); // after the boat, newest first
    QTest::addColumn<int>("tailSeconds");

    const QList<int> hourly { 0, 3600, 7200, 10800, 14400, 18000, 21600, 25200 };
    // 19000 lies between fix 5 at 18000 and fix 6 at 21600, so the line goes from the boat back to
    // fix 5 and on to fix 0.
    QTest::newRow("between fix 5 and 6") << hourly << 19000 << true
                                         << QList<int> { 5, 4, 3, 2, 1, 0 } << kDefaultTailSeconds;
    QTest::newRow("exactly at fix 5, the boat is fix 5") << hourly << 18000 << true
                                                         << QList<int> { 4, 3, 2, 1, 0 } << kDefaultTailSeconds;

    const int t = 100000;
    // Seen from t, the fixes are 20000, 11000, 7000 and 100 seconds old, and the last one is still
    // to come. Three hours are 10800 seconds: fix 1 is too old itself, but it ends the leg that
    // begins at fix 2 and is therefore drawn.
    const QList<int> spaced { t - 20000, t - 11000, t - 7000, t - 100, t + 500 };
    QTest::newRow("recent only: the leg crossing three hours is whole")
        << spaced << t << false << QList<int> { 3, 2, 1 } << kDefaultTailSeconds;
    QTest::newRow("complete track past three hours") << spaced << t << true
                                                     << QList<int> { 3, 2, 1, 0 } << kDefaultTailSeconds;
    QTest::newRow("recent only, boat on a fix older than three hours")
        << QList<int> { t - 20000, t - 11000 } << t << false << QList<int> {} << kDefaultTailSeconds;
    // Walking back, fix 6 is 100 seconds old and fix 5 is 11000, so the leg between them is drawn
    // and the walk ends. Fix 4, only 5000 seconds old, is no longer reached.
    QTest::newRow("recent only, a fix out of order: the walk stops at the first old leg")
        << QList<int> { t - 20000, t - 19000, t - 18000, t - 17000, t - 5000, t - 11000,
                        t - 100, t + 500 }
        << t << false << QList<int> { 6, 5 } << kDefaultTailSeconds;

    QTest::newRow("one hour: the leg crossing one hour is whole")
        << spaced << t << false << QList<int> { 3, 2 } << 3600;
    // 21600 seconds is more than the 20000 of the oldest fix, so the tail covers the whole track
    // up to the boat.
    QTest::newRow("six hours reach back to the first fix")
        << spaced << t << false << QList<int> { 3, 2, 1, 0 } << 21600;
    QTest::newRow("24 hours") << spaced << t << false << QList<int> { 3, 2, 1, 0 } << 86400;
    // A fix exactly at the limit ends the tail: fix 1 is 3600 seconds old and drawn, fix 0 beyond
    // it is not.
    QTest::newRow("one hour, exactly on a fix an hour back")
        << QList<int> { t - 7200, t - 3600, t - 1800, t - 100, t + 500 } << t << false
        << QList<int> { 3, 2, 1 } << 3600;
    QTest::newRow("off: no line at all") << spaced << t << false << QList<int> {} << 0;
    QTest::newRow("complete wins over off") << spaced << t << true << QList<int> { 3, 2, 1, 0 }
                                            << 0;
}

void TestBoatDrawing::trackLine()
{
    QFETCH(QList<int>, times);
    QFETCH(int, replayTime);
    QFETCH(bool, completeTrack);
    QFETCH(QList<int>, fixesDrawn);
    QFETCH(int, tailSeconds);

    const PixelView view;
    QList<TrackFix> fixes;
    for (int i = 0; i < times.size(); ++i)
        fixes << view.at(300 + 12 * i, 250 + 7 * (i % 3), times.at(i));

    Boat ship;
    loadFixes(ship, fixes);
    ship.completeTrack = completeTrack;
    ship.tailSeconds = tailSeconds;
    replayTo(ship, replayTime, view.projection);

    QPolygon expected;
    // The boat's own pixel leads the line even when no fix follows it. With the tail off and no
    // complete track the path must be empty, without even that point.
    if (completeTrack || tailSeconds > 0)
        expected << ship.drawing.pixelPos;
    for (int i : fixesDrawn)
        expected << view.pixel(fixes.at(i));
    // The fixes have pixels 12 columns apart, so equal polygons mean the same fixes in the same
    // order.
    QCOMPARE(ship.drawing.trackPath, expected);

    // the tail follows a change of length at the next placement
    ship.tailSeconds = kDefaultTailSeconds;
    replayTo(ship, replayTime, view.projection);
    // Applies to the row with the tail switched off: back at the default length, the path must
    // hold more than the boat's own point.
    if (!completeTrack && tailSeconds == 0)
        QVERIFY(ship.drawing.trackPath.size() > 1);
}

void TestBoatDrawing::staleBoatIsHollowWithItsAge()
{
    const PixelView view;
    Boat ship;
    ship.strip = solidStrip();
    loadFixes(ship, { view.at(200, 300, 1000), view.at(400, 300, 2000) });
    // The newest fix is at 2000 and the clock at 14000, so the age is 12000 seconds, 3 h 20 min.
    // It is set before placing and painting, which take it from the boat.
    ship.fixAge = fixAgeAt(ship.track, 2000 + 3 * 3600 + 20 * 60, kDefaultStaleSeconds);
    QVERIFY(ship.fixAge.stale);
    replayTo(ship, 2000 + 3 * 3600 + 20 * 60, view.projection);
    // A stale boat shows the age of its fix in place of its speed.
    QCOMPARE(ship.drawing.labelText(ship), QStringLiteral("Boot1  vor 3 h 20 min"));

    const QImage image = render(ship);
    // the rim in the boat's colour, the middle open (off row 300, where the track runs)
    QCOMPARE(image.pixelColor(384, 290), kBoatColour);
    QCOMPARE(image.pixelColor(385, 290), kBoatColour);
    QCOMPARE(image.pixelColor(395, 284), kBoatColour);
    QVERIFY(image.pixelColor(395, 292) != kBoatColour);
    QVERIFY(image.pixelColor(392, 310) != kBoatColour);

    // a fresh fix again: solid
    ship.fixAge = fixAgeAt(ship.track, 2000 + 3600, kDefaultStaleSeconds);
    // The same boat is used again with an age of one hour, so the hollow hull and the age text
    // must both give way.
    replayTo(ship, 2000 + 3600, view.projection);
    QCOMPARE(render(ship).pixelColor(395, 292), kBoatColour);
    // standing at its newest fix, the boat shows the speed of the leg that ended there
    QCOMPARE(ship.drawing.labelText(ship), QStringLiteral("Boot1  43,5 kn"));
}

// A label is kept from step to step; whatever changed in between, it must say and measure
// what the label of a boat drawn for the first time does.
void TestBoatDrawing::keptLabelIsAFreshOne()
{
    const PixelView view;
    Boat ship;
    ship.strip = solidStrip();
    loadFixes(ship, { view.at(200, 300, 1000), view.at(400, 300, 2000) });
    replayTo(ship, 1500, view.projection);
    // The changes build on each other and are never undone between steps, so their order matters:
    // the label is still set to speed only when the boat is hovered. A new entry must fit the
    // state left by the one before.
    const struct {
        const char* change;
        std::function<void(Boat&)> apply;
    } changes[] = {
        { "faster", [](Boat& b) { b.speed = 7.25; } },
        { "the same text", [](Boat& b) { b.speed = 7.26; } },
        { "no name", [](Boat& b) { b.name.clear(); } },
        { "slower without a name", [](Boat& b) { b.speed = 3.0; } },
        { "a long name", [](Boat& b) { b.name = QStringLiteral("Mistral   Nummer  Sieben"); } },
        { "a letter of it changed", [](Boat& b) { b.name[0] = QLatin1Char('N'); } },
        { "speed only", [](Boat& b) { b.drawing.labelContent = LabelContent::Speed; } },
        { "faster, speed only", [](Boat& b) { b.speed = 12.0; } },
        { "hovered", [](Boat& b) { b.drawing.hovered = true; } },
        { "faster, hovered", [](Boat& b) { b.speed = 13.0; } },
        { "name only", [](Boat& b) { b.drawing.hovered = false; b.drawing.labelContent = LabelContent::Name; } },
        { "faster, name only", [](Boat& b) { b.speed = 14.0; } },
        { "both again", [](Boat& b) { b.drawing.labelContent = LabelContent::NameAndSpeed; } },
        { "stale", [](Boat& b) { b.fixAge = fixAgeAt(b.track, 2000 + 3 * 3600, kDefaultStaleSeconds); } },
        { "staler", [](Boat& b) { b.fixAge = fixAgeAt(b.track, 2000 + 5 * 3600, kDefaultStaleSeconds); } },
        { "finished", [](Boat& b) { b.finishedAt = 1900.0; } },
        { "racing again", [](Boat& b) { b.finishedAt.reset(); b.fixAge = FixAge(); b.speed = -0.01; } },
        { "no labels", [](Boat& b) { b.drawing.labelContent = LabelContent::None; } },
    };
    for (const auto& c : changes) {
        c.apply(ship);
        // Places without replayTo(), so the boat stays at its position of time 1500 and nothing
        // but the listed change differs.
        ship.place(view.projection);
        // A drawing with no earlier label to keep. Label content and hover are stored in the
        // drawing, so they are copied over; the rest comes from the boat passed to place().
        BoatDrawing fresh;
        fresh.labelContent = ship.drawing.labelContent;
        fresh.hovered = ship.drawing.hovered;
        fresh.place(ship, &view.projection, ship.viewport, ship.strip);
        QVERIFY2(ship.drawing.labelText(ship) == fresh.labelText(ship), c.change);
        QVERIFY2(ship.drawing.labelRect(ship) == fresh.labelRect(ship), c.change);
        QVERIFY2(ship.drawing.hasLabel(ship) == fresh.hasLabel(ship), c.change);
    }
}

void TestBoatDrawing::hiddenBoatIsPlacedButNotDrawn()
{
    const PixelView view;
    Boat ship;
    ship.strip = solidStrip();
    loadFixes(ship, { view.at(200, 300, 1000), view.at(400, 300, 2000) });
    ship.show = false;
    replayTo(ship, 2000, view.projection);

    QCOMPARE(ship.drawing.pixelPos, QPoint(400, 300));
    // At time 2000 the boat stands on the second fix, so the path is the boat and the first fix.
    // Hiding affects painting, not placing.
    QCOMPARE(ship.drawing.trackPath.size(), 2);
    const QImage image = render(ship);
    QVERIFY(boxOf(image, [](const QColor& c) { return c.alpha() > 0; }).isNull());
}

void TestBoatDrawing::tintMatchesThePainter_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::newRow("blue") << kBoatColour;
    QTest::newRow("yellow") << QColor(255, 215, 0);
    QTest::newRow("black") << QColor(Qt::black);
    QTest::newRow("white") << QColor(Qt::white);
    // Channels next to 0, next to the middle and next to 255 bring out rounding differences
    // between the tint and the painter.
    QTest::newRow("odd channels") << QColor(1, 127, 254);
    QTest::newRow("translucent") << QColor(200, 30, 90, 128);
}

void TestBoatDrawing::tintMatchesThePainter()
{
    QFETCH(QColor, colour);
    // The variable must name the source directory; if it is unset, the path starts at /data and
    // the check for a null picture below stops the test.
    const QString dataDir = qEnvironmentVariable("MARIVO_SOURCE_DIR") + QStringLiteral("/data");
    const QPixmap shipped(dataDir + QStringLiteral("/sprites/shipstrip.png"));
    QVERIFY(!shipped.isNull());
    const QPixmap graded = QPixmap::fromImage(gradedStrip());
    for (const QPixmap& strip : { shipped, graded }) {
        // Converted once per strip and then used for each of its 360 cells.
        const QImage image = hullStripImage(strip.toImage());
        for (int cell = 0; cell < kStripCells; ++cell) {
            // Image comparison has no tolerance: a single channel off by one in one pixel fails
            // the cell.
            if (tintedHull(image, cell, colour) != paintedHull(strip, cell, colour))
                QFAIL(qPrintable(QStringLiteral("cell %1 differs").arg(cell)));
        }
    }
}

// A background with every kind of pixel a frame may hold under a boat: clear, translucent in
// any channel mix (premultiplied), opaque.
QImage noisyBackground(QImage::Format format)
{
    QImage image(120, 90, format);
    quint32 state = 12345;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            // The top byte of the state becomes the alpha, except that multiples of 4 turn into
            // 255: 9 stays 9, 8 becomes opaque. About a quarter of the pixels are opaque this way.
            const uint a = (state >> 24) % 4 == 0 ? 255 : (state >> 24);
            // A premultiplied channel must not exceed its alpha, so each is scaled down: 200 at
            // alpha 128 becomes 100.
            const uint r = ((state >> 16) & 0xff) * a / 255;
            const uint g = ((state >> 8) & 0xff) * a / 255;
            const uint b = (state & 0xff) * a / 255;
            // An RGB32 pixel carries 255 in its unused alpha byte, which qRgb() fills in.
            line[x] = format == QImage::Format_RGB32 ? qRgb(r, g, b) : qRgba(r, g, b, a);
        }
    }
    return image;
}

void TestBoatDrawing::blendedHullMatchesDrawnPicture_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QPoint>("corner");
    QTest::addColumn<QPoint>("shift");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("hollow");
    QTest::addColumn<bool>("clipped");
    QTest::addColumn<bool>("blended"); // false: the picture itself must be drawn

    const auto rgb32 = int(QImage::Format_RGB32);
    const auto premultiplied = int(QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("inside, premultiplied")
        << premultiplied << QPoint(40, 30) << QPoint() << kBoatColour << false << false << true;
    QTest::newRow("inside, opaque image")
        << rgb32 << QPoint(40, 30) << QPoint() << QColor(1, 127, 254) << false << false << true;
    // Of the 32 x 32 hull, 12 columns and 23 rows remain inside the image.
    QTest::newRow("over the top left corner") << premultiplied << QPoint(-20, -9) << QPoint()
                                              << QColor(Qt::white) << false << false << true;
    QTest::newRow("over the left edge") << premultiplied << QPoint(-5, 40) << QPoint()
                                        << QColor(90, 200, 10) << false << false << true;
    QTest::newRow("over the right edge") << rgb32 << QPoint(113, 20) << QPoint()
                                         << QColor(255, 0, 128) << false << false << true;
    QTest::newRow("over the bottom right corner")
        << rgb32 << QPoint(100, 75) << QPoint() << QColor(Qt::black) << false << false << true;
    // Nothing is left to blend, but this still counts as done, so the caller has no picture to
    // draw.
    QTest::newRow("wholly outside")
        << premultiplied << QPoint(200, -50) << QPoint() << kBoatColour << false << false << true;
    // The corner alone lies inside the image; with the shift it becomes (-5, 17) and crosses the
    // left edge, so a blend that overlooks the translation is found out.
    QTest::newRow("painter moved") << premultiplied << QPoint(20, 10) << QPoint(-25, 7)
                                   << QColor(255, 215, 0) << false << false << true;
    // This row and the three after it are the cases blend() must turn down: a translucent colour,
    // straight alpha, a hollow hull and a clipped painter.
    QTest::newRow("translucent colour") << premultiplied << QPoint(40, 30) << QPoint()
                                        << QColor(200, 30, 90, 128) << false << false << false;
    QTest::newRow("straight alpha image") << int(QImage::Format_ARGB32) << QPoint(40, 30)
                                          << QPoint() << kBoatColour << false << false << false;
    QTest::newRow("stale: only the rim")
        << premultiplied << QPoint(40, 30) << QPoint() << kBoatColour << true << false << false;
    QTest::newRow("painter clipped")
        << premultiplied << QPoint(40, 30) << QPoint() << kBoatColour << false << true << false;
}

// The hull blended straight into the frame is the pixels of the tinted picture drawn there.
void TestBoatDrawing::blendedHullMatchesDrawnPicture()
{
    QFETCH(int, format);
    QFETCH(QPoint, corner);
    QFETCH(QPoint, shift);
    QFETCH(QColor, colour);
    QFETCH(bool, hollow);
    QFETCH(bool, clipped);
    QFETCH(bool, blended);

    const QString dataDir = qEnvironmentVariable("MARIVO_SOURCE_DIR") + QStringLiteral("/data");
    const QPixmap shipped(dataDir + QStringLiteral("/sprites/shipstrip.png"));
    QVERIFY(!shipped.isNull());
    const QPixmap graded = QPixmap::fromImage(gradedStrip());
    const QPixmap runs = QPixmap::fromImage(runsStrip());
    const QImage background = noisyBackground(QImage::Format(format));
    for (const QPixmap& strip : { shipped, graded, runs }) {
        HullPictures pictures;
        // Every seventh cell, 0 to 357, gives 52 cells per strip.
        for (int cell = 0; cell < kStripCells; cell += 7) {
            const HullPictureKey key = HullPictures::keyOf(strip, cell, colour, hollow);
            // Both images share the background's data until they are painted on, so the background
            // itself stays unchanged for the next cell.
            QImage direct = background;
            QImage drawn = background;
            {
                // The inner block ends the painter before the finished image is compared below.
                QPainter painter(&direct);
                painter.translate(shift);
                painter.setRenderHint(QPainter::Antialiasing, true);
                if (clipped)
                    painter.setClipRect(QRect(0, 0, 60, 50));
                // The hull at (40, 30) reaches beyond the 60 x 50 clip, so in the clipped row a
                // blend that ignored the clip would write outside it.
                QCOMPARE(pictures.blend(&painter, strip, key, corner), blended);
                if (!blended) {
                    // A refusal must leave the frame untouched, since the caller then draws the
                    // picture itself. There is no blended result to compare, so the cell ends
                    // here.
                    QCOMPARE(direct, background);
                    continue;
                }
            }
            {
                // The same shift and hints as for the blend, so the way the hull reaches the image
                // is the only difference.
                QPainter painter(&drawn);
                painter.translate(shift);
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.drawPixmap(corner, pictures.picture(strip, key, colour));
            }
            if (direct != drawn)
                QFAIL(qPrintable(QStringLiteral("cell %1 differs").arg(cell)));
        }
    }
}

// Creates the QApplication that pixmaps and fonts need before the slots run. The moc output is
// included because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestBoatDrawing)
#include "tst_boatdrawing.moc"
