#include "race/ship.h"

#include "map/projection.h"
#include "race/hulltint.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QCache>
#include <QHash>
#include <QPainterPath>
#include <algorithm>

namespace {

constexpr int kIconSize = 32;
constexpr int kIconHalf = 16;
constexpr int kCircleSize = 35;
constexpr int kRecentTrackSeconds = 10800;
constexpr int kCourseCells = 360;
constexpr double kSecondsPerHour = 3600.0;
// Fixes newer than the kept line's anchor that a placement walks before it builds anew; a
// replay step adds about one, and the scratch for the newest part stays small.
constexpr int kSpliceSpan = 64;

LatLng latLngOf(const TrackFix& fix)
{
    return LatLng { fix.lat, fix.lng };
}

QFont labelFont()
{
    QFont font(QStringLiteral("Arial"), 10);
    font.setWeight(QFont::Bold);
    return font;
}

QString speedLabel(double knots)
{
    return QString::number(knots, 'f', 1);
}

// Tinted pictures by sprite strip, course cell and colour: a boat turns a cell only every
// few frames, and repainting the tint costs more than the rest of its placement.
struct IconKey {
    qint64 strip;
    int cell;
    QRgb colour;
    bool operator==(const IconKey& o) const
    {
        return strip == o.strip && cell == o.cell && colour == o.colour;
    }
};

size_t qHash(const IconKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.strip, key.cell, key.colour);
}

QCache<IconKey, QPixmap>& iconCache()
{
    static QCache<IconKey, QPixmap> cache(2048);
    return cache;
}

// The sprite strip's pixels, converted once per strip.
const QImage& stripImage(const QPixmap& strip)
{
    static qint64 key = 0;
    static QImage image;
    if (key != strip.cacheKey() || image.isNull()) {
        image = hullStripImage(strip.toImage());
        key = strip.cacheKey();
    }
    return image;
}

// The label's box at the origin, by text; speeds repeat, so the set stays small.
QRectF labelBox(const QString& text)
{
    static const QFontMetricsF metrics(labelFont());
    static QHash<QString, QRectF> boxes;
    auto it = boxes.constFind(text);
    if (it == boxes.constEnd())
        it = boxes.insert(text, metrics.boundingRect(text));
    return *it;
}

} // namespace

Ship::Ship(int shipId, const QString& shipName, const QString& kind, const QString& url)
    : id(shipId), name(shipName), requestKind(kind), requestUrl(url),
      displayTrack(&m_initialDisplayTrack)
{
    // pixmaps need a GUI application; the race model is also used without one
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        icon = QPixmap(kIconSize, kIconSize);
        // a transparent fill gives the picture an alpha channel for the tinting
        icon.fill(Qt::transparent);
    }
    setBoundingRegionGranularity(0.5);
}

Ship::~Ship() = default;

std::optional<TrackFix> Ship::positionAt(int t)
{
    Track& trk = *displayTrack;
    const int n = trk.size();
    if (n == 0)
        return std::nullopt;
    const int last = n - 1;

    if (trk.fix(last).time <= t || fixCount < 2 || n < 2) {
        TrackFix& lastFix = trk.fix(last);
        if (last > 0)
            lastFix.course = geoBearing(latLngOf(trk.fix(last - 1)), latLngOf(lastFix));
        TrackFix result = lastFix;
        result.index = last;
        return result;
    }

    int lo = 0;
    int hi = last;
    int mid = (n - 1) / 2;
    for (;;) {
        const TrackFix& m = trk.fix(mid);
        if (m.time == t) {
            TrackFix result = m;
            result.index = mid;
            return result;
        }
        if (m.time < t)
            lo = mid;
        else
            hi = mid;
        if (lo >= hi - 1)
            break;
        mid = (lo + hi) / 2;
    }
    // before the first fix of a two-fix track the search collapses onto fix 0
    hi = std::max(hi, lo + 1);

    const TrackFix& a = trk.fix(lo);
    const TrackFix& b = trk.fix(hi);
    if (b.time == a.time) {
        TrackFix result = a;
        result.index = lo;
        return result;
    }
    const double kmPerSecond = geoDistance(latLngOf(a), latLngOf(b)) / (b.time - a.time);
    speed = kmPerSecond * kSecondsPerHour / kNauticalMileKm;
    const double bearing = geoBearing(latLngOf(a), latLngOf(b));
    const LatLng pos = geoDestination(latLngOf(a), (t - a.time) * kmPerSecond, bearing);

    TrackFix result;
    result.lat = pos.lat;
    result.lng = pos.lng;
    result.course = bearing;
    result.time = t;
    result.index = lo + 1;
    return result;
}

void Ship::unfollowAll()
{
    for (Ship* boat : std::as_const(fleet)) {
        boat->follow = false;
        boat->color = boat->baseColor;
    }
}

void Ship::setColorFromName(const QString& farbe)
{
    color = QColor::fromString(farbe);
}

void Ship::placeOnMap(const MapProjection* view)
{
    if (fixCount <= 0 || !hasFixes || !current)
        return;

    pixelPos = view->getPixelPosForCoordinates(current->lng, current->lat);

    if (showIcon)
        paintIcon();

    QRectF line;
    if (showTrack)
        line = placeTrack(view);
    else if (!trackPath.isEmpty())
        line = trackPath.boundingRect();

    const QRectF bounds = computeBounds(line);
    if (bounds != m_bounds) {
        prepareGeometryChange();
        m_bounds = bounds;
    }
    update();
}

namespace {

struct Extent {
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    bool empty = true;

    void add(const QPointF* p, qsizetype n)
    {
        for (qsizetype i = 0; i < n; ++i)
            add(p[i].x(), p[i].y(), p[i].x(), p[i].y());
    }
    void add(double x0, double y0, double x1, double y1)
    {
        if (empty) {
            minX = x0, minY = y0, maxX = x1, maxY = y1;
            empty = false;
            return;
        }
        minX = std::min(minX, x0);
        minY = std::min(minY, y0);
        maxX = std::max(maxX, x1);
        maxY = std::max(maxY, y1);
    }
    // as QPolygonF::boundingRect gives it
    QRectF rect() const { return QRectF(minX, minY, maxX - minX, maxY - minY); }
};

} // namespace

QRectF Ship::placeTrack(const MapProjection* view)
{
    const Track& trk = *displayTrack;
    const int limit = replayTime - kRecentTrackSeconds;
    const int newest = std::min(current->index, trk.size()) - 1;
    m_trackCache.update(trk, *view, newest + 1);
    const QRect viewport = scene() ? scene()->sceneRect().toAlignedRect() : QRect();

    LineKey key;
    key.track = &trk;
    key.generation = m_trackCache.generation();
    key.zoom = view->zoom;
    key.tilesPerAxis = view->tilesPerAxis;
    key.tilesTopLeft = view->tilesRect.topLeft();
    key.offset = view->offset;
    key.viewport = viewport;
    key.pathSize = trackPath.size();

    OlderLine& older = m_older;
    const bool kept = older.anchor >= 0 && older.key == key;
    // the anchor's pixel differs from the next fix's, so the walk always appends it
    const int spliceAt
        = completeTrack && kept && older.anchor < newest && newest - older.anchor <= kSpliceSpan
        ? older.anchor
        : -1;

    // Segment i ends at fix i + 1; the one crossing the limit is still drawn whole. With
    // ascending times the walk's lowest fix is known beforehand.
    const bool searched = !completeTrack && trk.timesAscending();
    const int lowest = searched ? std::max(trk.lastAtOrBefore(limit), 0) : 0;
    const bool joinable = searched && m_tails.valid && m_tails.key == key
        && lowest >= m_tails.lowest && m_pointFixes.size() == trackPath.size();
    if (joinable)
        m_oldFixes.swap(m_pointFixes);

    QPolygonF& out = spliceAt >= 0 || joinable ? m_head : trackPath;
    out.clear();
    out.append(pixelPos);
    // Repeated pixels are left out where the line draws the same without them: not at
    // its start or end, where the repeat takes the pen's cap, and not off the viewport,
    // where it resets the rasterizer's joining of the next segment.
    const bool anyViewport = viewport.isValid();
    const int left = viewport.left(), right = viewport.right();
    const int top = viewport.top(), bottom = viewport.bottom();
    const auto inViewport = [&](QPoint p) {
        return anyViewport && p.x() >= left && p.x() <= right && p.y() >= top && p.y() <= bottom;
    };
    // with three-hour tails the line is cut anew each time; the fix of every point lets the
    // drawing find the segments it had before
    QVector<int>* fixes = completeTrack ? nullptr : &m_pointFixes;
    m_pointFixes.clear();
    if (fixes)
        fixes->append(INT_MAX);
    QPoint previous = pixelPos;
    bool repeated = false;
    int repeatFix = -1;
    bool spliced = false;
    int anchor = -1; // newest fix below `newest` whose pixel is appended
    qsizetype anchorEnd = 0;
    int joinAt = -1; // where the walk meets the previous line
    qsizetype oldAt = 1;
    for (int i = newest; i >= lowest; --i) {
        if (!completeTrack && !searched && i + 1 < trk.size() && trk.fix(i + 1).time <= limit)
            break;
        const QPoint p = m_trackCache.pixel(i, trk, *view);
        if (p == previous) {
            repeated = true;
            repeatFix = i;
            continue;
        }
        if (repeated && (out.size() == 1 || !inViewport(previous))) {
            out.append(previous);
            if (fixes)
                fixes->append(repeatFix);
        }
        out.append(p);
        if (fixes)
            fixes->append(i);
        previous = p;
        repeated = false;
        if (joinable) {
            // the previous line starts a run at this fix too: from here on both walks agree
            while (oldAt < m_oldFixes.size() && m_oldFixes[oldAt] > i)
                ++oldAt;
            if (oldAt < m_oldFixes.size() && m_oldFixes[oldAt] == i
                && trackPath[oldAt] == QPointF(p) && trackPath[oldAt - 1] != QPointF(p)) {
                joinAt = int(oldAt);
                break;
            }
        }
        if (anchor < 0 && i < newest) {
            anchor = i;
            anchorEnd = out.size();
        }
        if (i == spliceAt) {
            spliced = true;
            break;
        }
    }
    if (repeated) {
        out.append(previous);
        if (fixes)
            fixes->append(repeatFix);
    }

    if (joinAt >= 0)
        joinTails(joinAt, lowest);
    if (joinable)
        trackPath.swap(m_head);
    if (!completeTrack) {
        m_tails.valid = true;
        m_tails.lowest = lowest;
    } else {
        m_tails.valid = false;
    }

    if (spliced) {
        // swap the old head in front of the kept tail for the new one
        const qsizetype headSize = m_head.size();
        if (older.start >= headSize)
            trackPath.remove(0, older.start - headSize);
        else
            trackPath.insert(0, headSize - older.start, QPointF());
        std::copy(m_head.cbegin(), m_head.cend(), trackPath.begin());
        // the new anchor's tail: the head beyond it and the old tail
        Extent tail;
        tail.add(m_head.constData() + anchorEnd, headSize - anchorEnd);
        if (older.start < older.key.pathSize)
            tail.add(older.minX, older.minY, older.maxX, older.maxY);
        older.anchor = anchor;
        older.start = anchorEnd;
        older.key.pathSize = trackPath.size();
        if (!tail.empty)
            older.minX = tail.minX, older.minY = tail.minY, older.maxX = tail.maxX,
            older.maxY = tail.maxY;
        Extent all = tail;
        all.add(m_head.constData(), anchorEnd);
        return all.rect();
    }
    if (spliceAt >= 0) {
        // not expected: the walk missed the anchor, and m_head holds the whole line
        trackPath.swap(m_head);
    }

    older.anchor = -1;
    ++m_lineVersion; // the line was built anew
    Extent tail;
    if (completeTrack && anchor >= 0) {
        tail.add(trackPath.constData() + anchorEnd, trackPath.size() - anchorEnd);
        older.anchor = anchor;
        older.start = anchorEnd;
        older.key = key;
        older.key.pathSize = trackPath.size();
        if (!tail.empty)
            older.minX = tail.minX, older.minY = tail.minY, older.maxX = tail.maxX,
            older.maxY = tail.maxY;
    }
    m_tails.key = key;
    m_tails.key.pathSize = trackPath.size();
    Extent all = tail;
    all.add(trackPath.constData(), completeTrack && anchor >= 0 ? anchorEnd : trackPath.size());
    return all.rect();
}

// The new head in m_head (with its fixes in m_pointFixes) ends with the point the previous
// line, still in trackPath, has at `joinAt`; the previous line goes on from there. It is cut
// after its last point at or above the lowest fix; a run of one pixel cut there ends in a
// repeat of its pixel, as the walk ends a line. (A repeat point at the cut already is one:
// its run's oldest fix is the lowest.)
void Ship::joinTails(int joinAt, int lowest)
{
    int end = int(m_oldFixes.size()) - 1;
    while (end > joinAt && m_oldFixes[end] < lowest)
        --end;
    const qsizetype from = joinAt + 1;
    const qsizetype count = end + 1 - from;
    const qsizetype at = m_head.size();
    m_head.resize(at + count);
    std::copy(trackPath.cbegin() + from, trackPath.cbegin() + from + count, m_head.begin() + at);
    m_pointFixes.append(m_oldFixes.mid(from, count));
    if (m_oldFixes[end] > lowest) {
        m_head.append(trackPath[end]);
        m_pointFixes.append(lowest);
    }
}

void Ship::paintIcon()
{
    const int cell = static_cast<int>(current->course);
    const QRect source(kIconSize * cell, 0, kIconSize, kIconSize);
    const bool hasCell = cell >= 0 && cell < kCourseCells && strip.rect().contains(source);
    const IconKey key { hasCell ? strip.cacheKey() : 0, hasCell ? cell : -1,
                        hasCell ? color.rgba() : 0 };
    if (const QPixmap* cached = iconCache().object(key)) {
        icon = *cached;
        return;
    }
    QImage picture;
    if (hasCell) {
        picture = tintedHull(stripImage(strip), cell, color);
    } else {
        picture = QImage(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
    }
    icon = QPixmap::fromImage(std::move(picture));
    iconCache().insert(key, new QPixmap(icon));
}

QRectF Ship::computeBounds(const QRectF& line) const
{
    QRectF rect = line;
    // picture, follow circle and label stick out around the boat
    const QRectF decoration(pixelPos.x() - kIconHalf, pixelPos.y() - kIconHalf, kCircleSize,
                            kCircleSize);
    // room for a wider label too, in case the speed changes before the next placement
    static const QRectF wide = labelBox(QStringLiteral("88.8"));
    QRectF label = labelBox(speedLabel(speed)).united(wide);
    label.translate(pixelPos.x() - 7, pixelPos.y() - 16);
    rect = rect.united(decoration).united(label);
    // room for the two-pixel pens and antialiasing
    return rect.adjusted(-2, -2, 2, 2);
}

QRectF Ship::boundingRect() const
{
    return m_bounds;
}

QPainterPath Ship::shape() const
{
    QPainterPath path;
    path.addPolygon(trackPath);
    return path;
}

void Ship::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!show || !hasFixes || fixCount <= 0)
        return;

    QPen pen = painter->pen();
    pen.setStyle(Qt::SolidLine);
    pen.setCosmetic(true);

    if (showIcon) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->drawPixmap(pixelPos.x() - kIconHalf, pixelPos.y() - kIconHalf, icon);
        if (follow) {
            pen.setWidth(2);
            pen.setColor(Qt::red);
            painter->setPen(pen);
            painter->drawEllipse(QRect(QPoint(pixelPos.x() - kIconHalf, pixelPos.y() - kIconHalf),
                                       QPoint(pixelPos.x() + 18, pixelPos.y() + 18)));
        }
        pen.setWidth(2);
        pen.setColor(Qt::black);
        painter->setPen(pen);
        painter->setFont(labelFont());
        painter->drawText(QPoint(pixelPos.x() - 7, pixelPos.y() - 16), speedLabel(speed));
        painter->setRenderHint(QPainter::Antialiasing, false);
    }

    if (showTrack) {
        pen.setWidth(follow ? 2 : 1);
        pen.setColor(displayTrack->color);
        painter->setPen(pen);
        const int kept = m_older.anchor >= 0 && m_older.key.pathSize == trackPath.size()
            ? int(trackPath.size() - m_older.start)
            : 0;
        const bool drawn = !completeTrack && m_pointFixes.size() == trackPath.size()
            ? m_line.paintWindow(painter, trackPath, m_pointFixes)
            : m_line.paint(painter, trackPath, m_lineVersion, kept);
        if (!drawn)
            painter->drawPath(shape());
    }
}
