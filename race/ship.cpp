#include "race/ship.h"

#include "map/projection.h"
#include "race/hulltint.h"
#include "race/timetext.h"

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
#include <cmath>

namespace {

constexpr int kIconSize = 32;
constexpr int kIconHalf = 16;
constexpr int kCircleSize = 35;
constexpr int kCourseCells = 360;
constexpr double kSecondsPerHour = 3600.0;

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

// "im Ziel 16.04. 14:32 MESZ": the moment of finishing, in the window's time zone
QString finishLabel(double moment)
{
    return QStringLiteral("im Ziel ") + localTimeText(qint64(moment), QStringLiteral("dd.MM. hh:mm"));
}

// Only the hull's rim, two pixels wide: what lies within two pixels of its outside.
QImage hollowed(const QImage& hull)
{
    constexpr int kOpaque = 128;
    constexpr int kRim = 2;
    QImage out = hull;
    const int w = hull.width();
    const int h = hull.height();
    const auto solid = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && qAlpha(hull.pixel(x, y)) >= kOpaque;
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bool inner = true;
            for (int dy = -kRim; dy <= kRim && inner; ++dy) {
                for (int dx = -kRim; dx <= kRim && inner; ++dx)
                    inner = solid(x + dx, y + dy);
            }
            if (inner)
                out.setPixel(x, y, 0);
        }
    }
    return out;
}

// Tinted pictures by sprite strip, course cell and colour: a boat turns a cell only every
// few frames, and repainting the tint costs more than the rest of its placement.
QCache<HullPictureKey, QPixmap>& iconCache()
{
    static QCache<HullPictureKey, QPixmap> cache(2048);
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

size_t qHash(const HullPictureKey& key, size_t seed)
{
    return qHashMulti(seed, key.strip, key.cell, key.colour, key.hollow);
}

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

TrackFix Ship::fixWithMotion(const Track& trk, int i)
{
    TrackFix result = trk.fix(i);
    result.index = i;
    // the leg that ends at the fix; a boat's first fix takes the leg after it
    const int from = i > 0 ? i - 1 : 0;
    const int to = i > 0 ? i : 1;
    if (to >= trk.size()) {
        if (!std::isfinite(result.course))
            result.course = 0.0;
        return result;
    }
    const TrackFix a = trk.fix(from);
    const TrackFix b = trk.fix(to);
    // a fix from the server that has a course of its own keeps it
    if (!std::isfinite(result.course))
        result.course = geoBearing(latLngOf(a), latLngOf(b));
    if (b.time > a.time)
        speed = geoDistance(latLngOf(a), latLngOf(b)) / (b.time - a.time) * kSecondsPerHour
            / kNauticalMileKm;
    return result;
}

std::optional<TrackFix> Ship::positionAt(int t)
{
    Track& trk = *displayTrack;
    const int n = trk.size();
    if (n == 0)
        return std::nullopt;
    const int last = n - 1;

    if (trk.fix(last).time <= t || fixCount < 2 || n < 2)
        return fixWithMotion(trk, last);

    int lo = 0;
    int hi = last;
    // A replay moves on by a fix or so per step. With times ascending, a fix before t and the
    // next one after it are the pair the search ends with; try the last pair and the next.
    bool bracketed = false;
    if (trk.timesAscending()) {
        for (int h = m_searchHint; h <= m_searchHint + 1 && !bracketed; ++h) {
            if (h >= 0 && h < last && trk.fix(h).time < t && t < trk.fix(h + 1).time) {
                lo = h;
                hi = h + 1;
                bracketed = true;
            }
        }
    }
    int mid = (n - 1) / 2;
    for (; !bracketed;) {
        const TrackFix& m = trk.fix(mid);
        if (m.time == t)
            return fixWithMotion(trk, mid);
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
    m_searchHint = lo;

    const TrackFix& a = trk.fix(lo);
    const TrackFix& b = trk.fix(hi);
    if (b.time == a.time)
        return fixWithMotion(trk, lo);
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

void Ship::updateState(const Course& course, int raceStart, int t, int staleSeconds)
{
    fixAge = fixAgeAt(*displayTrack, t, staleSeconds);
    progress.update(course, *displayTrack, raceStart);
    finishedAt = progress.finishedBy(course, displayTrack->lastAtOrBefore(t));
    // a boat in port after the finish sends nothing, and is not lost
    if (finishedAt)
        fixAge.stale = false;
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

    // a boat stays in its tile for many steps: its tile is carried, as the track's is
    pixelPos = view->getPixelPosForCoordinates(current->lng, current->lat, &m_positionTile);

    if (showIcon)
        paintIcon();

    QRectF line;
    if (!completeTrack && tailSeconds <= 0) {
        if (!trackPath.isEmpty()) {
            trackPath.clear();
            m_pointFixes.clear();
            m_older.anchor = -1;
            m_tails.valid = false;
            ++m_lineVersion;
        }
    } else if (showTrack)
        line = placeTrack(view);
    else if (!trackPath.isEmpty())
        line = QPolygonF(trackPath).boundingRect(); // the extent of the points, as placed

    const QRectF bounds = computeBounds(line);
    if (bounds != m_bounds) {
        prepareGeometryChange();
        m_bounds = bounds;
    }
    update();
}

void Ship::paintIcon()
{
    const int cell = std::isfinite(current->course) ? static_cast<int>(current->course) : 0;
    const QRect source(kIconSize * cell, 0, kIconSize, kIconSize);
    const bool hasCell = cell >= 0 && cell < kCourseCells && strip.rect().contains(source);
    const bool hollow = fixAge.stale;
    const HullPictureKey key { hasCell ? strip.cacheKey() : 0, hasCell ? cell : -1,
                               hasCell ? color.rgba() : 0, hasCell && hollow };
    // most steps leave the boat in its cell: its picture is the one it has
    if (m_hasIconKey && key == m_iconKey)
        return;
    m_iconKey = key;
    m_hasIconKey = true;
    if (const QPixmap* cached = iconCache().object(key)) {
        icon = *cached;
        return;
    }
    QImage picture;
    if (hasCell) {
        picture = tintedHull(stripImage(strip), cell, color);
        if (hollow)
            picture = hollowed(picture);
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
    QRectF label = this->label().box.united(wide);
    label.translate(pixelPos.x() - 7, pixelPos.y() - 16);
    rect = rect.united(decoration).united(label);
    // room for the two-pixel pens and antialiasing
    return rect.adjusted(-2, -2, 2, 2);
}

const Ship::Label& Ship::label() const
{
    // the text changes when the boat passes a fix, far less often than it is asked for
    Label& l = m_label;
    const bool same = l.valid && l.stale == fixAge.stale && l.hovered == hovered
        && l.finishedAt == finishedAt
        && (fixAge.stale ? l.seconds == fixAge.seconds : l.speed == speed)
        && (!hovered || l.name == name);
    if (!same) {
        const QString state = finishedAt ? finishLabel(*finishedAt)
            : fixAge.stale               ? fixAgeText(fixAge.seconds)
                                         : speedLabel(speed);
        l.text = hovered ? name + QStringLiteral("  ") + state : state;
        l.box = labelBox(l.text);
        l.valid = true;
        l.stale = fixAge.stale;
        l.hovered = hovered;
        l.seconds = fixAge.seconds;
        l.finishedAt = finishedAt;
        l.speed = speed;
        l.name = name;
    }
    return l;
}

QString Ship::labelText() const
{
    return label().text;
}

QRectF Ship::labelRect() const
{
    return label().box.translated(pixelPos.x() - 7, pixelPos.y() - 16);
}

QRectF Ship::boundingRect() const
{
    return m_bounds;
}

QPainterPath Ship::shape() const
{
    QPainterPath path;
    path.addPolygon(QPolygonF(trackPath));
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
        if (labelShown || hovered)
            painter->drawText(QPoint(pixelPos.x() - 7, pixelPos.y() - 16), labelText());
        painter->setRenderHint(QPainter::Antialiasing, false);
    }

    if (showTrack && (completeTrack || tailSeconds > 0)) {
        pen.setWidth(follow ? 2 : 1);
        pen.setColor(displayTrack->color);
        painter->setPen(pen);
        const int kept = m_older.anchor >= 0 && m_older.key.pathSize == trackPath.size()
            ? int(trackPath.size() - m_older.start)
            : 0;
        const bool drawn = !completeTrack && m_pointFixes.size() == trackPath.size()
            ? m_line.paintWindow(painter, trackPath, m_pointFixes,
                                 { m_lineVersion, m_carryPrevious, m_carryFrom })
            : m_line.paint(painter, trackPath, m_lineVersion, kept);
        if (!drawn)
            painter->drawPath(shape());
    }
}
