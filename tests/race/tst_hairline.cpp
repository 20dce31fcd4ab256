// Track lines drawn from computed pixels must be the engine's own stroke, pixel for pixel.
#include "race/trackline.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QtTest>

#include <cstring>
#include <random>

namespace {

constexpr QSize kDevice(320, 200);

// Painter conditions applied alike to the reference stroke and to the drawing under test, so that
// a difference between the two images comes from the line itself.
struct Setup {
    QPoint translate;
    Qt::PenCapStyle cap = Qt::SquareCap;
    // In the painter's coordinates, so it moves with translate: QRect(40, 30, 150, 90) under a
    // shift of (7, -3) covers device columns 47 to 196 and rows 27 to 116. The system clip below
    // is in device pixels and does not move.
    QRect clip; // none when empty
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    QRegion systemClip; // as a widget's exposed region sets it; none when empty
};

// The format is passed in because images of different formats never compare equal, and a 16-bit
// device rounds the fill colour.
QImage blank(QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage image(kDevice, format);
    image.fill(QColor(250, 250, 240));
    return image;
}

// Call before the painter begins on the image.
void limitToSystemClip(QImage& image, const Setup& setup)
{
    if (!setup.systemClip.isEmpty())
        image.paintEngine()->setSystemClip(setup.systemClip);
}

// The translation comes before the clip, which is therefore read in moved coordinates; the other
// way round the clip would stay put. The pen is cosmetic, so its width is one device pixel
// whatever the transform.
void prepare(QPainter& painter, const Setup& setup, const QColor& colour)
{
    painter.translate(setup.translate);
    if (!setup.clip.isEmpty())
        painter.setClipRect(setup.clip);
    QPen pen = painter.pen();
    pen.setCosmetic(true);
    pen.setWidth(1);
    pen.setCapStyle(setup.cap);
    pen.setColor(colour);
    painter.setPen(pen);
}

// The reference picture: the same line as a plain path through QPainter, drawn from scratch on a
// fresh image with nothing kept from earlier calls.
QImage stroked(const QPolygon& line, const Setup& setup)
{
    QImage image = blank(setup.format);
    limitToSystemClip(image, setup);
    QPainter painter(&image);
    prepare(painter, setup, Qt::darkBlue);
    QPainterPath path;
    path.addPolygon(line);
    painter.drawPath(path);
    return image;
}

// The track line is passed by reference because it keeps work from one call to the next; version
// and kept tell it what it may reuse. A refusal gives a null image, which equals no reference, so
// the comparison in the test fails.
QImage drawn(TrackLine& trackLine, const QPolygon& line, const Setup& setup, quint64 version,
             int kept)
{
    QImage image = blank(setup.format);
    limitToSystemClip(image, setup);
    QPainter painter(&image);
    prepare(painter, setup, Qt::darkBlue);
    if (!trackLine.paint(&painter, line, version, kept))
        return QImage();
    return image;
}

// A random walk of whole pixels: steps of up to `step` pixels, often repeating a pixel, and
// reaching `outside` pixels beyond the device.
QPolygon randomLine(std::mt19937& rng, int points, int step, int outside)
{
    // A move of (0, 0) can be drawn as well, and that is where repeated pixels come from.
    std::uniform_int_distribution<int> move(-step, step);
    std::uniform_int_distribution<int> startX(-outside, kDevice.width() + outside);
    std::uniform_int_distribution<int> startY(-outside, kDevice.height() + outside);
    QPolygon line;
    QPoint p(startX(rng), startY(rng));
    for (int i = 0; i < points; ++i) {
        line << p;
        p += QPoint(move(rng), move(rng));
        // Both limits are included, so even with outside 0 the walk can reach x = 320, one column
        // past the last pixel at 319. Points that would go further are held at the limit.
        p.setX(qBound(-outside, p.x(), kDevice.width() + outside));
        p.setY(qBound(-outside, p.y(), kDevice.height() + outside));
    }
    return line;
}

} // namespace

class TestHairline : public QObject {
    Q_OBJECT
private slots:
    void matchesTheStroke_data();
    void matchesTheStroke();
    void windowFollowsTheBoat_data();
    void windowFollowsTheBoat();
    void leavesOtherPaintingToTheStroke_data();
    void leavesOtherPaintingToTheStroke();
};

void TestHairline::matchesTheStroke_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("outside");
    QTest::addColumn<QPoint>("translate");
    QTest::addColumn<int>("cap");
    QTest::addColumn<QRect>("clip");
    QTest::addColumn<int>("format");
    QTest::addColumn<QRegion>("systemClip");

    const int premultiplied = QImage::Format_ARGB32_Premultiplied;
    const QRegion none;
    QTest::newRow("pixel steps") << 1 << 0 << QPoint() << int(Qt::SquareCap) << QRect()
                                 << premultiplied << none;
    QTest::newRow("short steps") << 3 << 0 << QPoint() << int(Qt::SquareCap) << QRect()
                                 << premultiplied << none;
    QTest::newRow("long strokes") << 90 << 0 << QPoint() << int(Qt::SquareCap) << QRect()
                                  << premultiplied << none;
    QTest::newRow("across the edges") << 6 << 4 << QPoint() << int(Qt::SquareCap) << QRect()
                                      << premultiplied << none;
    // Points range from -600 to 920 across and from -600 to 800 down, so many segments lie wholly
    // outside and others cross the device with neither end on it.
    QTest::newRow("far off the device") << 400 << 600 << QPoint() << int(Qt::SquareCap)
                                        << QRect() << premultiplied << none;
    QTest::newRow("flat caps") << 3 << 2 << QPoint() << int(Qt::FlatCap) << QRect()
                               << premultiplied << none;
    QTest::newRow("round caps") << 2 << 0 << QPoint() << int(Qt::RoundCap) << QRect()
                                << premultiplied << none;
    QTest::newRow("moved painter") << 4 << 30 << QPoint(-23, 41) << int(Qt::SquareCap)
                                   << QRect() << premultiplied << none;
    QTest::newRow("clipped painter") << 5 << 3 << QPoint(7, -3) << int(Qt::SquareCap)
                                     << QRect(40, 30, 150, 90) << premultiplied << none;
    // the pixels are set straight into these devices, within the exposed region only
    QTest::newRow("RGB32 window surface") << 4 << 3 << QPoint() << int(Qt::SquareCap)
                                          << QRect() << int(QImage::Format_RGB32) << none;
    QTest::newRow("ARGB32 image") << 4 << 3 << QPoint() << int(Qt::SquareCap) << QRect()
                                  << int(QImage::Format_ARGB32) << none;
    // Columns 130 to 149 belong to neither rectangle, so a line crossing from one part to the
    // other has to break off in the gap and start again.
    QTest::newRow("exposed region of two parts")
        << 6 << 4 << QPoint(3, 5) << int(Qt::SquareCap) << QRect() << int(QImage::Format_RGB32)
        << QRegion(10, 10, 120, 80).united(QRegion(150, 60, 100, 130));
    // A pixel has to lie in both the clip and the region. What is left is columns 50 to 159 in
    // rows 20 to 119, and columns 200 to 249 in rows 50 to 109.
    QTest::newRow("exposed region and a clipped painter")
        << 6 << 4 << QPoint() << int(Qt::SquareCap) << QRect(50, 20, 200, 100) << premultiplied
        << QRegion(0, 0, 160, 200).united(QRegion(200, 50, 60, 60));
    // The shift equals the region's top left corner, as for a widget whose origin lies at (31, 17)
    // in its window.
    QTest::newRow("a widget's part of its window")
        << 6 << 4 << QPoint(31, 17) << int(Qt::SquareCap) << QRect() << int(QImage::Format_RGB32)
        << QRegion(31, 17, 170, 150);
    // Both pictures round to the same 5-6-5 colour, so they can still be compared for exact
    // equality.
    QTest::newRow("16-bit device") << 5 << 3 << QPoint() << int(Qt::SquareCap) << QRect()
                                   << int(QImage::Format_RGB16) << QRegion(20, 20, 200, 100);
}

void TestHairline::matchesTheStroke()
{
    QFETCH(int, step);
    QFETCH(int, outside);
    QFETCH(QPoint, translate);
    QFETCH(int, cap);
    QFETCH(QRect, clip);
    QFETCH(int, format);
    QFETCH(QRegion, systemClip);
    const Setup setup { translate, Qt::PenCapStyle(cap), clip, QImage::Format(format),
                        systemClip };

    // The seed comes from the row's own numbers, so a failing round can be repeated. Rows with
    // equal step and outside start from the same seed: the RGB32 and ARGB32 rows both use 4 * 1009
    // + 3 = 4039.
    std::mt19937 rng(step * 1009 + outside);
    std::uniform_int_distribution<int> length(2, 120);
    for (int round = 0; round < 300; ++round) {
        const QPolygon line = randomLine(rng, length(rng), step, outside);
        if (line.first() == line.last())
            continue; // closed lines are left to the stroke
        const QImage expected = stroked(line, setup);
        const QString what = QStringLiteral("round %1, %2 points").arg(round).arg(line.size());

        // the first time every segment is worked out; then the older part is kept
        TrackLine trackLine;
        // Counts from the old end of the line, the boat being at index 0. A line of two points,
        // the shortest drawn here, gives 0.
        const int kept = int(line.size()) - 2;
        QVERIFY2(drawn(trackLine, line, setup, 1, kept) == expected, qPrintable(what));
        QVERIFY2(drawn(trackLine, line, setup, 1, kept) == expected, qPrintable(what));

        // the line grows at the boat's end while its older part stays
        QPolygon longer = line;
        std::uniform_int_distribution<int> grow(1, 3);
        for (int g = 0; g < 4; ++g) {
            // Taken before the line grows: with 50 points it is 48, although all 50 remain the
            // tail of the longer line. It must not count new points, for those were not there in
            // the last call.
            const int keptNow = int(longer.size()) - 2;
            // One to three points are left after the last is removed. They start at a random place
            // of their own, so the segment joining them to the old line can be long even in the
            // rows with small steps.
            QPolygon head = randomLine(rng, grow(rng) + 1, step, outside);
            head.removeLast();
            head << longer;
            longer = head;
            // A closed line is refused by paint, so the growing stops here.
            if (longer.first() == longer.last())
                break;
            QVERIFY2(drawn(trackLine, longer, setup, 1, keptNow) == stroked(longer, setup),
                     qPrintable(what + QStringLiteral(", grown %1 times").arg(g + 1)));
        }
    }
}

void TestHairline::windowFollowsTheBoat_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("outside");
    QTest::addColumn<int>("cap");
    QTest::addColumn<int>("format");
    QTest::addColumn<QRegion>("systemClip");
    QTest::addColumn<bool>("carried");
    const int premultiplied = QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("pixel steps") << 1 << 0 << int(Qt::SquareCap) << premultiplied << QRegion()
                                 << false;
    QTest::newRow("short steps across the edges")
        << 4 << 5 << int(Qt::SquareCap) << premultiplied << QRegion() << false;
    QTest::newRow("flat caps") << 2 << 0 << int(Qt::FlatCap) << premultiplied << QRegion()
                               << false;
    QTest::newRow("long strokes") << 30 << 10 << int(Qt::SquareCap) << premultiplied << QRegion()
                                  << false;
    QTest::newRow("window surface, part exposed")
        << 3 << 2 << int(Qt::SquareCap) << int(QImage::Format_RGB32)
        << QRegion(0, 0, 200, 120).united(QRegion(60, 150, 200, 40)) << false;
    QTest::newRow("a widget's part of its window")
        << 3 << 2 << int(Qt::SquareCap) << int(QImage::Format_RGB32) << QRegion(40, 25, 150, 160)
        << false;
    // the caller vouches for the points it kept; now and then a line is placed but not drawn
    QTest::newRow("pixel steps, carried") << 1 << 0 << int(Qt::SquareCap) << premultiplied
                                          << QRegion() << true;
    QTest::newRow("short steps across the edges, carried")
        << 4 << 5 << int(Qt::SquareCap) << premultiplied << QRegion() << true;
}

// How far the new line repeats the last one, as a caller that keeps its points knows: the
// longest run of points before the last that are the old line's at one offset.
static LineCarry carryOf(const QPolygon& path, const QVector<int>& fixes, const QPolygon& before,
                  const QVector<int>& beforeFixes, quint64 serial)
{
    LineCarry carry;
    carry.serial = serial;
    // Names the line this one is compared with, so that the drawing can tell whether it is the one
    // it last saw.
    carry.previous = serial - 1;
    const int end = path.size() - 2;
    const int at = beforeFixes.indexOf(fixes.value(end, -1));
    // With no earlier line, with too few points, or when the fix is gone or on another pixel,
    // nothing is vouched for and from keeps its default.
    if (end < 1 || at < 0 || before.at(at) != path.at(end))
        return carry;
    const int offset = end - at;
    int from = end;
    // Stops before index 0: the boat's own point moves from frame to frame and is never carried.
    // The second bound keeps the index into the old line from going negative.
    while (from - 1 >= 1 && from - 1 - offset >= 0
           && fixes.at(from - 1) == beforeFixes.at(from - 1 - offset)
           && path.at(from - 1) == before.at(from - 1 - offset))
        --from;
    carry.from = from;
    return carry;
}

// A line cut at both ends as a boat sails on: new fixes at the boat, old ones dropped at the
// window's end, sometimes a jump; every frame must equal the stroke of the whole line.
void TestHairline::windowFollowsTheBoat()
{
    QFETCH(int, step);
    QFETCH(int, outside);
    QFETCH(int, cap);
    QFETCH(int, format);
    QFETCH(QRegion, systemClip);
    QFETCH(bool, carried);
    const Setup setup { QPoint(), Qt::PenCapStyle(cap), QRect(), QImage::Format(format),
                        systemClip };

    std::mt19937 rng(step * 31 + outside);
    QPolygon before;
    QVector<int> beforeFixes;
    quint64 placed = 0;
    // The newest index grows by at most 2 a frame and so stays below 200 + 600 * 2 = 1400, well
    // within the 3000 points.
    const QPolygon course = randomLine(rng, 3000, step, outside); // oldest first
    std::uniform_int_distribution<int> advance(0, 2);
    std::uniform_int_distribution<int> jitter(-1, 1);
    TrackLine trackLine;
    int newest = 200;
    int oldest = 60;
    for (int frame = 0; frame < 600; ++frame) {
        if (frame % 97 == 96) {
            // Both ends go back together, so the window keeps its length and the line again takes
            // in fixes it had left behind.
            newest -= 50; // back in time
            oldest -= 50;
        } else {
            newest += advance(rng);
            oldest += advance(rng);
            // Keeps at least three points of the course in the window, however the two random
            // advances fall.
            oldest = std::min(oldest, newest - 2);
        }
        QPolygon path;
        QVector<int> fixes;
        // The boat lies up to one pixel from the newest fix in each direction, so the first
        // segment changes nearly every frame while the older points stay.
        path << course.at(newest) + QPoint(jitter(rng), jitter(rng)); // the boat
        // Marks the boat's place as no fix of the course. Indexes into the course are far smaller,
        // so it cannot be mistaken for one.
        fixes << INT_MAX;
        for (int i = newest; i >= oldest; --i) {
            // Walking from new to old, the newest of several fixes on one pixel is kept. When the
            // boat sits exactly on the newest fix, that fix is left out too, and fixes stays in
            // step with path.
            if (course.at(i) == path.constLast())
                continue; // repeated pixels are left out
            path << course.at(i);
            fixes << i;
        }
        // Skipped before a serial is given out and before the line is remembered, so the next
        // carry is still worked out against the last line placed.
        if (path.size() < 2 || path.first() == path.last())
            continue;
        // Without carrying, the default LineCarry makes no promise about repeated points. The
        // serials rise by one for each line placed, drawn or not.
        const LineCarry carry = carried
            ? carryOf(path, fixes, before, beforeFixes, ++placed)
            : LineCarry();
        // Remembered even when the frame is not drawn, for the next carry is measured against the
        // last line placed.
        before = path;
        beforeFixes = fixes;
        if (carried && frame % 13 == 5)
            continue; // placed, not drawn: the next carry names a line the drawing never saw
        QImage image = blank(setup.format);
        limitToSystemClip(image, setup);
        QPainter painter(&image);
        prepare(painter, setup, Qt::darkBlue);
        // The paint also leaves the window's pixels in the track line, where windowRows and
        // storeWindow below pick them up; it has to run before both.
        QVERIFY(trackLine.paintWindow(&painter, path, fixes, carry));
        painter.end();
        if (image != stroked(path, setup))
            QFAIL(qPrintable(QStringLiteral("frame %1 draws other pixels").arg(frame)));
        // every row the line set a pixel in is one of its rows
        const TrackLine::Rows rows = trackLine.windowRows();
        // Rows are compared byte by byte with an untouched image. The formats in this test take 32
        // bits a pixel, so a row has no padding bytes that could differ. Rows claimed but left
        // unpainted are not counted as an error.
        const QImage empty = blank(setup.format);
        for (int y = 0; y < kDevice.height(); ++y) {
            if (std::memcmp(image.constScanLine(y), empty.constScanLine(y),
                            size_t(image.bytesPerLine()))
                    != 0
                && !rows.meet(y, y))
                QFAIL(qPrintable(QStringLiteral("frame %1 sets row %2 outside the line's rows")
                                     .arg(frame)
                                     .arg(y)));
        }

        // the same set in bands of rows, as the fleet's threads set it: a band takes the line
        // where the line's rows meet its own, and skips the pixels that lie off them
        QImage banded = blank(setup.format);
        limitToSystemClip(banded, setup);
        QPainter bandPainter(&banded);
        DirectImage direct;
        if (!directImage(&bandPainter, direct))
            continue; // a device the pixels are not set in straight
        // 200 / 3 + 1 = 67, which makes bands of rows 0 to 66, 67 to 133 and 134 to 199; the last
        // one is cut at the edge of the device.
        const int band = kDevice.height() / 3 + 1;
        for (int top = 0; top < kDevice.height(); top += band) {
            const int bottom = std::min(kDevice.height(), top + band) - 1;
            if (trackLine.windowRows().meet(top, bottom))
                trackLine.storeWindow(direct.band(top, bottom), QColor(Qt::darkBlue).rgb());
        }
        bandPainter.end();
        if (banded != image)
            QFAIL(qPrintable(QStringLiteral("frame %1 draws other pixels in bands").arg(frame)));
    }
}

void TestHairline::leavesOtherPaintingToTheStroke_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("wide pen") << QStringLiteral("width");
    QTest::newRow("antialiased") << QStringLiteral("antialiasing");
    QTest::newRow("translucent colour") << QStringLiteral("alpha");
    QTest::newRow("scaled") << QStringLiteral("scale");
    QTest::newRow("half-pixel shift") << QStringLiteral("half");
    QTest::newRow("brush set") << QStringLiteral("brush");
    QTest::newRow("painter opacity") << QStringLiteral("opacity");
    QTest::newRow("closed line") << QStringLiteral("closed");
}

void TestHairline::leavesOtherPaintingToTheStroke()
{
    QFETCH(QString, change);
    QImage image = blank();
    QPainter painter(&image);
    // The default setup with an open line is one that matchesTheStroke shows to be painted, so a
    // refusal here comes from the one change made below.
    prepare(painter, Setup(), Qt::darkBlue);
    QPolygon line { QPoint(10, 10), QPoint(50, 20), QPoint(60, 70) };
    QPen pen = painter.pen();
    if (change == QLatin1String("width"))
        pen.setWidth(2);
    else if (change == QLatin1String("alpha"))
        pen.setColor(QColor(0, 0, 255, 128));
    // The pen was a copy, so its changes count only once it is set again.
    painter.setPen(pen);
    if (change == QLatin1String("antialiasing"))
        painter.setRenderHint(QPainter::Antialiasing);
    else if (change == QLatin1String("scale"))
        painter.scale(2, 2);
    else if (change == QLatin1String("half"))
        painter.translate(0.5, 0);
    else if (change == QLatin1String("brush"))
        painter.setBrush(Qt::red);
    else if (change == QLatin1String("opacity"))
        painter.setOpacity(0.5);
    else if (change == QLatin1String("closed"))
        line << line.first();

    TrackLine trackLine;
    // A refusal has to come before the first pixel is set; the caller would otherwise stroke over
    // a half-drawn line.
    QVERIFY(!trackLine.paint(&painter, line, 1, 1));
    painter.end();
    QCOMPARE(image, blank()); // nothing drawn: the caller strokes
}

QTEST_MAIN(TestHairline)
#include "tst_hairline.moc"
