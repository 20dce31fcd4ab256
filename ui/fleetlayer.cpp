#include "ui/fleetlayer.h"

#include "race/regatta.h"
#include "race/ship.h"
#include "race/workshare.h"

#include <QPainter>
#include <algorithm>

namespace {

// over the gates, whenever they were added to the scene
constexpr qreal kFleetZ = 1.0;
// boats the painter must draw (followed, stale, complete tracks, ...) above which a frame is
// drawn in order: each one stops the threads and starts them again
constexpr int kMostPaintedBoats = 16;

// the box around a boat's pixel that a click or the pointer picks it in
bool picks(QPoint boat, QPoint pos)
{
    return boat.x() >= pos.x() - 10 && boat.x() <= pos.x() + 9 && boat.y() >= pos.y() - 10
        && boat.y() <= pos.y() + 9;
}

} // namespace

FleetLayer::FleetLayer()
{
    setZValue(kFleetZ);
}

FleetLayer::~FleetLayer()
{
    m_keepingAhead.finish();
    QObject::disconnect(m_cleared);
    QObject::disconnect(m_destroyed);
}

void FleetLayer::setRegatta(const Regatta* race)
{
    if (m_regatta == race)
        return;
    QObject::disconnect(m_cleared);
    QObject::disconnect(m_destroyed);
    clear();
    m_regatta = race;
    if (race) {
        // the boats are deleted after either; their drawings go first
        m_cleared = QObject::connect(race, &Regatta::fleetCleared, race, [this] { clear(); });
        m_destroyed = QObject::connect(race, &QObject::destroyed, [this] { clear(); });
    }
}

void FleetLayer::clear()
{
    m_keepingAhead.finish();
    m_ships.clear();
    m_drawings.clear();
    m_pictures.clear();
    m_stripLoaded = false; // a new race reads the strip again
    update();
}

void FleetLayer::sync()
{
    const QList<Ship*> ships = m_regatta ? m_regatta->ships() : QList<Ship*>();
    // not QList's ==: Qt 6.4 hands memcmp the null data of an empty list
    if (ships.size() == m_ships.size()
        && std::equal(ships.cbegin(), ships.cend(), m_ships.cbegin()))
        return;
    if (!m_stripLoaded) {
        m_strip = QPixmap(QStringLiteral("sprites/shipstrip.png"), "png");
        m_stripLoaded = true;
    }
    // boats that stay keep their drawing and its caches
    QHash<const Ship*, BoatDrawing*> kept;
    for (qsizetype i = 0; i < m_ships.size(); ++i)
        kept.insert(m_ships.at(i), m_drawings[i].release());
    std::vector<std::unique_ptr<BoatDrawing>> drawings;
    drawings.reserve(ships.size());
    for (const Ship* ship : ships) {
        BoatDrawing* d = kept.take(ship);
        if (!d) {
            d = new BoatDrawing;
            d->labelContent = m_labelContent;
        }
        drawings.emplace_back(d);
    }
    qDeleteAll(kept);
    m_drawings = std::move(drawings);
    m_ships = ships;
    m_pictures.reserveFor(int(ships.size()));
}

void FleetLayer::place(const MapProjection* view, const QRect& viewport)
{
    m_keepingAhead.finish();
    sync();
    // each boat is placed from its own data into its own drawing, so the fleet goes in parts
    const int n = int(m_ships.size());
    // a new view walks every line afresh, all of a complete track, where a replay step walks
    // a few fixes: then even a small fleet gains from the threads
    const PlacedView placed { view->zoom, view->tilesRect.topLeft(), view->offset, viewport };
    const bool newView = !(placed == m_placedView);
    m_placedView = placed;
    const int parts = newView && n >= kLeastBoatsForNewView && m_parts <= 0
        ? workshare::parts()
        : partsFor(n);
    workshare::forChunks(n, parts, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            if (i + 2 < end)
                m_drawings[i + 2]->prefetchFields(*m_ships.at(i + 2));
            m_drawings[i]->place(*m_ships.at(i), view, viewport, m_strip);
        }
    });
    ++m_placement;
    const int keepParts = partsFor(n);
    if (m_hasLastTarget && keepParts > 1) {
        m_keepingAhead.start(n, keepParts, [this, target = m_lastTarget,
                                            placement = m_placement](int begin, int end) {
            for (int i = begin; i < end; ++i)
                m_drawings[size_t(i)]->keepAhead(target, placement);
        });
    }
    const QRectF bounds(viewport);
    if (bounds != m_bounds) {
        prepareGeometryChange();
        m_bounds = bounds;
    }
    update();
}

void FleetLayer::layOutLabels(const ShipRank& rank)
{
    struct Claim {
        qsizetype boat;
        int order[3];
    };
    QVector<Claim> claims;
    for (qsizetype i = 0; i < m_ships.size(); ++i) {
        const Ship* ship = m_ships.at(i);
        if (!m_drawings[i]->hasLabel(*ship))
            continue;
        claims.append(Claim { i,
                              { m_drawings[i]->hovered ? 0 : 1, ship->follow ? 0 : 1,
                                rank ? rank(ship) : int(i) } });
    }
    std::stable_sort(claims.begin(), claims.end(), [](const Claim& a, const Claim& b) {
        return std::lexicographical_compare(a.order, a.order + 3, b.order, b.order + 3);
    });
    QVector<QRectF> boxes;
    boxes.reserve(claims.size());
    for (const Claim& claim : std::as_const(claims))
        boxes.append(m_drawings[claim.boat]->labelRect(*m_ships.at(claim.boat)));
    const QVector<bool> kept = keepLabels(boxes);
    bool changed = false;
    for (qsizetype k = 0; k < claims.size(); ++k) {
        BoatDrawing& d = *m_drawings[claims.at(k).boat];
        if (d.labelShown != kept.at(k)) {
            d.labelShown = kept.at(k);
            changed = true;
        }
    }
    if (changed)
        update();
}

void FleetLayer::setLabelContent(LabelContent content)
{
    if (content == m_labelContent)
        return;
    m_labelContent = content;
    for (const auto& d : m_drawings)
        d->labelContent = content;
    update();
}

Ship* FleetLayer::boatAt(QPoint pos) const
{
    for (qsizetype i = 0; i < m_ships.size(); ++i) {
        Ship* ship = m_ships.at(i);
        const BoatDrawing& d = *m_drawings[i];
        if (ship->fixCount > 0 && ship->show && d.placed && picks(d.pixelPos, pos))
            return ship;
    }
    return nullptr;
}

void FleetLayer::setHovered(const Ship* ship)
{
    for (qsizetype i = 0; i < m_ships.size(); ++i) {
        BoatDrawing& d = *m_drawings[i];
        const bool on = m_ships.at(i) == ship;
        if (d.hovered != on) {
            d.hovered = on;
            update();
        }
    }
}

Ship* FleetLayer::hovered() const
{
    for (qsizetype i = 0; i < m_ships.size(); ++i) {
        if (m_drawings[i]->hovered)
            return m_ships.at(i);
    }
    return nullptr;
}

const BoatDrawing* FleetLayer::drawing(const Ship* ship) const
{
    m_keepingAhead.finish(); // its line as kept
    const qsizetype i = m_ships.indexOf(const_cast<Ship*>(ship));
    return i >= 0 ? m_drawings[i].get() : nullptr;
}

std::optional<QPoint> FleetLayer::pixelOf(const Ship* ship) const
{
    const BoatDrawing* d = drawing(ship);
    if (!d || !d->placed)
        return std::nullopt;
    return d->pixelPos;
}

QRectF FleetLayer::boundingRect() const
{
    return m_bounds;
}

void FleetLayer::setParts(int parts)
{
    m_parts = std::max(0, parts);
}

int FleetLayer::partsFor(int boats) const
{
    return m_parts > 0 ? m_parts : workshare::partsFor(boats);
}

void FleetLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    m_keepingAhead.finish();
    // every boat starts from the painter as the scene hands it over, as an item of its own would
    const QPen pen = painter->pen();
    const int parts = partsFor(int(m_ships.size()));
    if (parts <= 1 || !paintInBands(painter, pen, parts))
        paintInOrder(painter, pen);
    // labels last, so no later hull or line covers one
    BoatDrawing::setUpLabels(painter, pen);
    for (qsizetype i = 0; i < m_ships.size(); ++i)
        m_drawings[i]->paintLabel(*m_ships.at(i), painter);
    painter->setRenderHint(QPainter::Antialiasing, false);
}

void FleetLayer::paintInOrder(QPainter* painter, const QPen& pen)
{
    const qsizetype n = m_ships.size();
    for (qsizetype i = 0; i < n; ++i) {
        // two boats ahead the fields, one ahead what they point to
        if (i + 2 < n)
            m_drawings[i + 2]->prefetchFields(*m_ships.at(i + 2));
        if (i + 1 < n)
            m_drawings[i + 1]->prefetchLine();
        m_drawings[i]->paint(*m_ships.at(i), painter, pen, m_strip, m_pictures);
    }
}

// The same pixels as paintInOrder, set by several threads: the lines are kept a share of the
// boats each, then each thread sets every boat's pixels in its own band of rows, in fleet
// order, so a pixel is set by one thread in the order the boats are drawn. Boats the painter
// must draw go between bands in their turn. False, with nothing drawn, where the painter,
// its pen or its image is not one the pixels can be set in straight.
bool FleetLayer::paintInBands(QPainter* painter, const QPen& pen, int parts)
{
    DirectImage image;
    if (!directImage(painter, image) || !HullPictures::blendsInto(image, painter))
        return false;
    // a line's pen as paint() sets it for a boat that is not followed, in an opaque colour
    const bool antialiased = painter->testRenderHint(QPainter::Antialiasing);
    painter->setPen(BoatDrawing::boatPen(pen, 1, Qt::black));
    painter->setRenderHint(QPainter::Antialiasing, false);
    TrackLine::Target target;
    const bool lines = TrackLine::target(painter, target);
    painter->setPen(pen);
    painter->setRenderHint(QPainter::Antialiasing, antialiased);
    if (!lines)
        return false;
    // lines kept ahead at this placement count where they were kept for this target
    const bool sameTarget = m_hasLastTarget && target == m_lastTarget;
    const quint64 ahead = sameTarget ? m_placement : 0;
    m_lastTarget = target;
    m_hasLastTarget = true;

    const int n = int(m_ships.size());
    m_bands.resize(size_t(n));
    bool aliased = !antialiased;
    int painted = 0;
    for (int i = 0; i < n; ++i) {
        const BoatDrawing::Band band
            = m_drawings[i]->band(*m_ships.at(i), aliased, m_strip, m_pictures);
        m_bands[i] = band;
        painted += band == BoatDrawing::Band::Painter ? 1 : 0;
    }
    // each boat the painter draws parts the bands; many are drawn faster in order
    if (painted > kMostPaintedBoats) {
        m_hasLastTarget = false; // nothing to keep ahead for a frame drawn in order
        return false;
    }

    m_boatRows.resize(size_t(n));
    workshare::forChunks(n, parts, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            if (m_bands[i] != BoatDrawing::Band::Direct)
                continue;
            if (m_drawings[i]->keepLine(target, ahead))
                m_boatRows[i] = m_drawings[i]->bandRows(target);
            else
                m_bands[i] = BoatDrawing::Band::Painter;
        }
    });

    aliased = !antialiased;
    for (int i = 0; i < n;) {
        if (m_bands[i] == BoatDrawing::Band::Painter) {
            // the painter as the boats before it left it
            painter->setRenderHint(QPainter::Antialiasing, !aliased);
            m_drawings[i]->paint(*m_ships.at(i), painter, pen, m_strip, m_pictures);
            aliased = aliased || BoatDrawing::leavesAliased(*m_ships.at(i));
            ++i;
            continue;
        }
        int end = i;
        while (end < n && m_bands[end] != BoatDrawing::Band::Painter)
            ++end;
        storeInBands(image, target, i, end, parts);
        for (; i < end; ++i)
            aliased = aliased || BoatDrawing::leavesAliased(*m_ships.at(i));
    }
    painter->setRenderHint(QPainter::Antialiasing, !aliased);
    return true;
}

void FleetLayer::storeInBands(const DirectImage& image, const TrackLine::Target& target,
                              int begin, int end, int parts)
{
    // Bands of about the same work: a fleet is seldom spread evenly over the rows, and a boat
    // is read whole by every band its rows meet. The work of band [a, b) is that of the boats
    // that start above b less that of those that end above a.
    const int rows = image.size.height();
    m_startWork.assign(size_t(rows) + 1, 0);
    m_endWork.assign(size_t(rows) + 1, 0);
    for (int i = begin; i < end; ++i) {
        if (m_bands[i] != BoatDrawing::Band::Direct)
            continue;
        const TrackLine::Rows& r = m_boatRows[i];
        if (r.top > r.bottom || r.bottom < 0 || r.top >= rows)
            continue;
        const qint64 work = m_drawings[i]->bandWork();
        m_startWork[size_t(std::max(r.top, 0)) + 1] += work;
        m_endWork[size_t(std::min(r.bottom, rows - 1)) + 1] += work;
    }
    for (int row = 0; row < rows; ++row) {
        m_startWork[size_t(row) + 1] += m_startWork[size_t(row)];
        m_endWork[size_t(row) + 1] += m_endWork[size_t(row)];
    }
    const auto work = [&](int a, int b) { return m_startWork[size_t(b)] - m_endWork[size_t(a)]; };
    std::vector<int> edges { 0 };
    for (int part = 1; part < parts; ++part) {
        const int from = edges.back();
        // the band takes its share of what the bands below it will have, boats that cross the
        // edge counted in both
        int edge = from;
        while (edge < rows && work(from, edge) * (parts - part) < work(edge, rows))
            ++edge;
        edges.push_back(edge);
    }
    edges.push_back(rows);
    workshare::run(parts, [&](int part) {
        const int top = edges[size_t(part)];
        const int bottom = edges[size_t(part) + 1] - 1;
        if (top > bottom)
            return;
        const DirectImage band = image.band(top, bottom);
        // the boats' rows lie together: a thread reads only its own boats' drawings
        for (int i = begin; i < end; ++i) {
            if (m_bands[i] == BoatDrawing::Band::Direct && m_boatRows[i].meet(top, bottom))
                m_drawings[i]->storeInBand(*m_ships.at(i), band, top, bottom, target, m_pictures);
        }
    });
}
