/*
 * Reads a coastline as text, answers land and crossing queries on it, and paints it as map tiles.
 * parse() fills one flat point array in which each ring is a contiguous run, then derives the edge
 * links, the shore flags and, last, a grid of cells. The queries read that shared state without
 * changing it, so a map must be loaded first; until then they report no land and tiles come out as
 * plain sea. Queries work in degrees with longitude as x, while drawing projects to Web Mercator
 * pixels. Land is decided by odd-even parity throughout, so a ring inside a land ring is water.
 */
#include "tools/coast/coast.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kTile = 256;
// Tiles are drawn from geometry clipped a few pixels beyond their edges, so a shoreline
// near a border is drawn, and anti-aliased, the same way in both neighbouring tiles.
constexpr double kClipMargin = 6.0;
// In degrees: how far both ends of an edge may lie from a region border and still count as on it.
constexpr double kBorderEps = 1e-7;

// Gives pixels down from the north edge of a square world of the given width. Latitude 0 makes the
// logarithm 0 and so yields world / 2. The clamp keeps tan and 1/cos from running off near the
// poles.
double mercatorY(double latDeg, double world)
{
    const double lat = std::clamp(latDeg, -85.05112878, 85.05112878) / kDegPerRad;
    return (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / kGeoPi) / 2.0 * world;
}

// Inverse of mercatorY: y = world / 2 gives 0 and y = 0 gives about 85.05. It does not clamp, so a
// y slightly outside the world, as a tile margin produces, still gives a usable latitude below 90.
double latitudeOfY(double y, double world)
{
    return std::atan(std::sinh(kGeoPi * (1.0 - 2.0 * y / world))) * kDegPerRad;
}

// Twice the signed area of triangle a-b-c: positive when c is left of a->b with y pointing up,
// zero when the three are in line. For (0,0), (1,0), (0,1) it is 1.
double orient(double ax, double ay, double bx, double by, double cx, double cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Half-open crossing test: a shared vertex lying exactly on the line p-q is counted for
// one of its two edges only, so crossings of a ring stay even.
bool crossesHalfOpen(double px, double py, double qx, double qy, double ax, double ay, double bx,
    double by)
{
    // Zero is grouped with the negative side. If a ring passes from above the line through a
    // vertex on it to below, the first edge differs in side and counts, the second does not. If
    // both neighbours are above, both edges count and cancel out.
    if ((orient(px, py, qx, qy, ax, ay) > 0) == (orient(px, py, qx, qy, bx, by) > 0))
        return false;
    // The ends p and q are tested strictly, so an edge whose line passes exactly through one of
    // them is no crossing.
    const double sp = orient(ax, ay, bx, by, px, py);
    const double sq = orient(ax, ay, bx, by, qx, qy);
    return (sp > 0 && sq < 0) || (sp < 0 && sq > 0);
}

// Closed test: touching counts.
bool segmentsTouch(double px, double py, double qx, double qy, double ax, double ay, double bx,
    double by)
{
    const double d1 = orient(ax, ay, bx, by, px, py);
    const double d2 = orient(ax, ay, bx, by, qx, qy);
    const double d3 = orient(px, py, qx, qy, ax, ay);
    const double d4 = orient(px, py, qx, qy, bx, by);
    // A proper crossing needs each segment to have its ends strictly on opposite sides of the
    // other.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    // This is only a bounding box test. It proves that r is on s-t only because each use first
    // checks that the orientation is zero. Overlapping collinear segments are caught here too,
    // since an end of one then lies within the other.
    auto onSegment = [](double sx, double sy, double tx, double ty, double rx, double ry) {
        return std::min(sx, tx) <= rx && rx <= std::max(sx, tx) && std::min(sy, ty) <= ry
            && ry <= std::max(sy, ty);
    };
    return (d1 == 0 && onSegment(ax, ay, bx, by, px, py))
        || (d2 == 0 && onSegment(ax, ay, bx, by, qx, qy))
        || (d3 == 0 && onSegment(px, py, qx, qy, ax, ay))
        || (d4 == 0 && onSegment(px, py, qx, qy, bx, by));
}

// Liang-Barsky: clips p-q to the rectangle; false when nothing is left.
bool clipSegment(QPointF& p, QPointF& q, double x0, double y0, double x1, double y1)
{
    // The part kept runs from t0 to t1 along p-q. With p = (-2,5), q = (8,5) and a rectangle from
    // 0 to 10, the left side gives t = -2 / -10 = 0.2 and the right side 12 / 10 = 1.2, so t0 =
    // 0.2, t1 stays 1 and the result is (0,5) to (8,5).
    double t0 = 0.0, t1 = 1.0;
    const double dx = q.x() - p.x(), dy = q.y() - p.y();
    const double ps[4] = { -dx, dx, -dy, dy };
    const double qs[4] = { p.x() - x0, x1 - p.x(), p.y() - y0, y1 - p.y() };
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: dividing would fail, and the segment is either wholly outside it
        // or not limited by it.
        if (ps[i] == 0) {
            if (qs[i] < 0)
                return false;
            continue;
        }
        const double t = qs[i] / ps[i];
        // A negative value means the segment enters across this side, so it can only raise the
        // start; otherwise it leaves and can only lower the end.
        if (ps[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        // Equal values pass, so a segment touching the rectangle at one point is kept with zero
        // length. On false, p and q are still unchanged.
        if (t0 > t1)
            return false;
    }
    // Both new ends are measured from the old p, which the next line overwrites.
    const QPointF start = p;
    p = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
    q = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
    return true;
}

// Sutherland-Hodgman against an axis-parallel rectangle; keeps huge zoom-15 coordinates
// away from the rasteriser.
QPolygonF clipPolygon(const QPolygonF& poly, double x0, double y0, double x1, double y1)
{
    // Each pass cuts against one side and feeds its result to the next. A concave shape that falls
    // into several parts stays one polygon, linked by edges along the rectangle; renderTile puts
    // those in the margin outside the tile.
    QPolygonF in = poly;
    QPolygonF out;
    for (int side = 0; side < 4 && !in.isEmpty(); ++side) {
        auto inside = [&](const QPointF& p) {
            switch (side) {
            case 0: return p.x() >= x0;
            case 1: return p.x() <= x1;
            case 2: return p.y() >= y0;
            default: return p.y() <= y1;
            }
        };
        // Called only for two points on opposite sides of the line, so the divisor is not zero.
        auto cut = [&](const QPointF& a, const QPointF& b) {
            double t;
            switch (side) {
            case 0: t = (x0 - a.x()) / (b.x() - a.x()); break;
            case 1: t = (x1 - a.x()) / (b.x() - a.x()); break;
            case 2: t = (y0 - a.y()) / (b.y() - a.y()); break;
            default: t = (y1 - a.y()) / (b.y() - a.y()); break;
            }
            return a + (b - a) * t;
        };
        out.clear();
        for (int i = 0; i < in.size(); ++i) {
            const QPointF& cur = in[i];
            // The first vertex is paired with the last, which closes the polygon without a
            // repeated point.
            const QPointF& prev = in[(i + in.size() - 1) % in.size()];
            const bool curIn = inside(cur), prevIn = inside(prev);
            if (curIn) {
                // On entering, the cut point must come before the vertex itself to keep the
                // outline in order.
                if (!prevIn)
                    out.append(cut(prev, cur));
                out.append(cur);
            } else if (prevIn) {
                out.append(cut(prev, cur));
            }
        }
        in.swap(out);
    }
    return in;
}

} // namespace

// If the file cannot be opened, the map keeps its old content; a parse failure leaves it empty.
// The error pointer may be null.
bool CoastMap::load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    return parse(file.readAll(), error);
}

// Expects one region line, then rings: a line with level and point count, followed by that many
// lines of longitude and latitude. Blank lines and # lines are skipped even inside a ring.
bool CoastMap::parse(const QByteArray& text, QString* error)
{
    // Clears the map on failure so that no caller can query half-loaded rings.
    auto fail = [&](int lineNo, const char* what) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(lineNo).arg(QLatin1String(what));
        *this = CoastMap();
        return false;
    };
    *this = CoastMap();
    bool haveRegion = false;
    int pending = 0; // points still expected for the current ring
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // simplified() turns tabs and runs of blanks into single spaces, so split yields no empty
        // fields.
        const QList<QByteArray> f = line.simplified().split(' ');
        bool ok1 = false, ok2 = false;
        // Checked before the keywords: while a ring is incomplete, every data line must be a
        // point, and an early "ring" line fails here.
        if (pending > 0) {
            if (f.size() != 2)
                return fail(i + 1, "expected: lon lat");
            const double x = f[0].toDouble(&ok1), y = f[1].toDouble(&ok2);
            if (!ok1 || !ok2 || !std::isfinite(x) || !std::isfinite(y))
                return fail(i + 1, "bad coordinate");
            m_points.append({ x, y });
            Ring& r = m_rings.last();
            r.west = std::min(r.west, x);
            r.east = std::max(r.east, x);
            r.south = std::min(r.south, y);
            r.north = std::max(r.north, y);
            --pending;
        } else if (f[0] == "region") {
            if (f.size() != 5 || haveRegion)
                return fail(i + 1, "bad region line");
            bool ok[4];
            m_region = { f[1].toDouble(&ok[0]), f[2].toDouble(&ok[1]), f[3].toDouble(&ok[2]),
                f[4].toDouble(&ok[3]) };
            // The 85 degree limit keeps the region within the latitudes that mercatorY does not
            // clamp.
            if (!(ok[0] && ok[1] && ok[2] && ok[3]) || m_region.west >= m_region.east
                || m_region.south >= m_region.north || m_region.south < -85.0
                || m_region.north > 85.0)
                return fail(i + 1, "bad region");
            haveRegion = true;
        } else if (f[0] == "ring") {
            if (!haveRegion)
                return fail(i + 1, "ring before region");
            if (f.size() != 3)
                return fail(i + 1, "bad ring line");
            const int level = f[1].toInt(&ok1), count = f[2].toInt(&ok2);
            if (!ok1 || !ok2 || count < 3)
                return fail(i + 1, "bad ring line");
            Ring r;
            r.first = m_points.size();
            r.count = count;
            r.level = level;
            // The box starts inside out, so the first point sets all four sides.
            r.west = r.south = 1e300;
            r.east = r.north = -1e300;
            m_rings.append(r);
            pending = count;
        } else {
            return fail(i + 1, "unknown line");
        }
    }
    if (pending > 0)
        return fail(lines.size(), "ring cut short");
    if (!haveRegion)
        return fail(lines.size(), "no region");

    // Edge i starts at point i, so points and edges share one numbering. In a ring with first = 10
    // and count = 4, the edge of point 13 goes to 10 + 4 % 4 = 10, closing the ring.
    m_edgeNext.resize(m_points.size());
    m_shore.resize(m_points.size());
    for (const Ring& r : m_rings) {
        for (int k = 0; k < r.count; ++k) {
            const int i = r.first + k;
            const int j = r.first + (k + 1) % r.count;
            m_edgeNext[i] = j;
            // Edges along the region border close the land area but are not coast: they count for
            // parity, yet are neither stroked nor tested as shore.
            m_shore[i] = !isBorderEdge(m_points[i], m_points[j]);
        }
    }
    // Must come last, as it follows m_edgeNext and measures from the region.
    buildIndex();
    return true;
}

// Both ends must lie on the same border line; an edge from the west border to the south one is
// still shore.
bool CoastMap::isBorderEdge(const Point& a, const Point& b) const
{
    auto on = [](double u, double v, double line) {
        return std::abs(u - line) < kBorderEps && std::abs(v - line) < kBorderEps;
    };
    return on(a.x, b.x, m_region.west) || on(a.x, b.x, m_region.east)
        || on(a.y, b.y, m_region.south) || on(a.y, b.y, m_region.north);
}

void CoastMap::buildIndex()
{
    const Region& g = m_region;
    // Rounded up, so the last column or row may reach past the region: a width of 3.1 with cells
    // of 0.5 gives 7 columns.
    m_cellsX = std::max(1, int(std::ceil((g.east - g.west) / m_cellSize)));
    m_cellsY = std::max(1, int(std::ceil((g.north - g.south) / m_cellSize)));
    m_cells = QVector<Cell>(m_cellsX * m_cellsY);
    // The clamp puts a point exactly on the east border, or beyond the region, into an outer cell
    // instead of past the array.
    auto cellX = [&](double x) {
        return std::clamp(int(std::floor((x - g.west) / m_cellSize)), 0, m_cellsX - 1);
    };
    auto cellY = [&](double y) {
        return std::clamp(int(std::floor((y - g.south) / m_cellSize)), 0, m_cellsY - 1);
    };
    for (int i = 0; i < m_points.size(); ++i) {
        const Point& a = m_points[i];
        const Point& b = m_points[m_edgeNext[i]];
        // An edge is listed in every cell its bounding box meets, including some it misses. That
        // costs time but no accuracy, and it appears once per cell, so parity is not disturbed.
        for (int cy = cellY(std::min(a.y, b.y)); cy <= cellY(std::max(a.y, b.y)); ++cy)
            for (int cx = cellX(std::min(a.x, b.x)); cx <= cellX(std::max(a.x, b.x)); ++cx)
                m_cells[cellIndex(cx, cy)].edges.append(i);
    }
    // Land at each cell centre: odd-even count of crossings on a ray to the east.
    QVector<double> crossings;
    for (int cy = 0; cy < m_cellsY; ++cy) {
        const double yc = g.south + (cy + 0.5) * m_cellSize;
        crossings.clear();
        for (int i = 0; i < m_points.size(); ++i) {
            const Point& a = m_points[i];
            const Point& b = m_points[m_edgeNext[i]];
            // The half-open test counts a vertex on the ray once and leaves out level edges, which
            // would divide by zero.
            if ((a.y > yc) != (b.y > yc))
                crossings.append(a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        for (int cx = 0; cx < m_cellsX; ++cx) {
            const double xc = g.west + (cx + 0.5) * m_cellSize;
            // With crossings at 1, 4, 6 and 9, a centre at 5 has two to its east and is sea; one
            // at 7 has one and is land.
            const auto east = std::upper_bound(crossings.begin(), crossings.end(), xc);
            m_cells[cellIndex(cx, cy)].centreLand = (crossings.end() - east) % 2 == 1;
        }
    }
}

bool CoastMap::covers(double lat, double lng) const
{
    return !isEmpty() && lng >= m_region.west && lng <= m_region.east && lat >= m_region.south
        && lat <= m_region.north;
}

// True only if the whole tile lies inside the region. Rows count from the north, so row gives the
// north edge and row + 1 the south.
bool CoastMap::coversTile(int zoom, int column, int row) const
{
    if (isEmpty() || zoom < 0 || zoom > 30)
        return false;
    // A double, so column / n keeps its fraction: at zoom 1, column 1 spans 0 to 180 degrees.
    const double n = std::ldexp(1.0, zoom);
    if (column < 0 || row < 0 || column >= n || row >= n)
        return false;
    const double world = n * kTile;
    const double west = column / n * 360.0 - 180.0;
    const double east = (column + 1) / n * 360.0 - 180.0;
    const double north = latitudeOfY(row * double(kTile), world);
    const double south = latitudeOfY((row + 1) * double(kTile), world);
    return west >= m_region.west && east <= m_region.east && south >= m_region.south
        && north <= m_region.north;
}

// Starts from the stored state of the cell centre and flips it for each edge crossed on the way to
// the point. Points outside the region give false as well; covers() tells the two cases apart.
bool CoastMap::isLand(double lat, double lng) const
{
    if (!covers(lat, lng))
        return false;
    // Must match the cell formula in buildIndex, or the point would be checked against another
    // cell's edges.
    const int cx = std::clamp(int(std::floor((lng - m_region.west) / m_cellSize)), 0, m_cellsX - 1);
    const int cy
        = std::clamp(int(std::floor((lat - m_region.south) / m_cellSize)), 0, m_cellsY - 1);
    const Cell& cell = m_cells[cellIndex(cx, cy)];
    const double xc = m_region.west + (cx + 0.5) * m_cellSize;
    const double yc = m_region.south + (cy + 0.5) * m_cellSize;
    bool land = cell.centreLand;
    // Centre and point share a cell, so any edge between them passes through it and is in this
    // list.
    for (int i : cell.edges) {
        const Point& a = m_points[i];
        const Point& b = m_points[m_edgeNext[i]];
        if (crossesHalfOpen(xc, yc, lng, lat, a.x, a.y, b.x, b.y))
            land = !land;
    }
    return land;
}

bool CoastMap::segmentCrossesLand(const LatLng& a, const LatLng& b) const
{
    if (isEmpty())
        return false;
    // Catches a segment lying wholly on land, which would meet no shore edge. After this, only
    // contact with the shore can make the answer true.
    if (isLand(a.lat, a.lng) || isLand(b.lat, b.lng))
        return true;
    const Region& g = m_region;
    // Clipping to the region bounds the cell loops below, however long the segment is.
    QPointF p(a.lng, a.lat), q(b.lng, b.lat);
    if (!clipSegment(p, q, g.west, g.south, g.east, g.north))
        return false;
    auto cellX = [&](double x) {
        return std::clamp(int(std::floor((x - g.west) / m_cellSize)), 0, m_cellsX - 1);
    };
    auto cellY = [&](double y) {
        return std::clamp(int(std::floor((y - g.south) / m_cellSize)), 0, m_cellsY - 1);
    };
    for (int cy = cellY(std::min(p.y(), q.y())); cy <= cellY(std::max(p.y(), q.y())); ++cy) {
        for (int cx = cellX(std::min(p.x(), q.x())); cx <= cellX(std::max(p.x(), q.x())); ++cx) {
            QPointF s = p, t = q;
            const double x0 = g.west + cx * m_cellSize, y0 = g.south + cy * m_cellSize;
            // The loops cover the segment's bounding box; this skips the cells a slanting segment
            // does not reach.
            if (!clipSegment(s, t, x0, y0, x0 + m_cellSize, y0 + m_cellSize))
                continue;
            for (int i : m_cells[cellIndex(cx, cy)].edges) {
                if (!m_shore[i])
                    continue;
                const Point& u = m_points[i];
                const Point& v = m_points[m_edgeNext[i]];
                // Tests against p-q, not the piece in this cell, so rounding at cell borders
                // cannot open a gap between pieces.
                if (segmentsTouch(p.x(), p.y(), q.x(), q.y(), u.x, u.y, v.x, v.y))
                    return true;
            }
        }
    }
    return false;
}

QImage CoastMap::renderTile(int zoom, int column, int row) const
{
    QImage image(kTile, kTile, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgb(kSeaRgb));
    if (isEmpty() || zoom < 0 || zoom > 30)
        return image;
    const double world = std::ldexp(1.0, zoom) * kTile;
    const double ox = double(column) * kTile, oy = double(row) * kTile;
    const double lo = -kClipMargin, hi = kTile + kClipMargin;
    // The bounds include the clip margin, so a ring that only reaches the margin is still drawn.
    const double tileWest = (ox + lo) / world * 360.0 - 180.0;
    const double tileEast = (ox + hi) / world * 360.0 - 180.0;
    const double tileNorth = latitudeOfY(oy + lo, world);
    const double tileSouth = latitudeOfY(oy + hi, world);

    QPainterPath land;
    // Matches the parity used by isLand: a ring inside land stays unfilled and shows the sea
    // colour.
    land.setFillRule(Qt::OddEvenFill);
    QPainterPath shore;
    QPolygonF projected;
    for (const Ring& r : m_rings) {
        if (r.east < tileWest || r.west > tileEast || r.north < tileSouth || r.south > tileNorth)
            continue;
        projected.resize(r.count);
        for (int k = 0; k < r.count; ++k) {
            const Point& p = m_points[r.first + k];
            // Subtracting the tile origin makes the coordinates local to the tile. At zoom 0,
            // longitude 0 falls at 0.5 * 256 = 128.
            projected[k] = QPointF((p.x + 180.0) / 360.0 * world - ox, mercatorY(p.y, world) - oy);
        }
        const QPolygonF clipped = clipPolygon(projected, lo, lo, hi, hi);
        if (clipped.size() >= 3) {
            land.addPolygon(clipped);
            land.closeSubpath();
        }
        // Shore pieces are clipped from the projected ring, not taken from the clipped polygon,
        // whose added sides would be stroked as coast. Consecutive unclipped edges form one line:
        // three of them give one moveTo and three lineTo, with proper joins between.
        bool joined = false; // the last shore piece ends where the next one starts
        for (int k = 0; k < r.count; ++k) {
            if (!m_shore[r.first + k]) {
                joined = false;
                continue;
            }
            QPointF s = projected[k], t = projected[(k + 1) % r.count];
            const QPointF origStart = s, origEnd = t;
            if (!clipSegment(s, t, lo, lo, hi, hi)) {
                joined = false;
                continue;
            }
            if (!joined || s != origStart)
                shore.moveTo(s);
            shore.lineTo(t);
            // If the end was clipped, the line stops at the margin and the next visible piece
            // needs its own moveTo.
            joined = t == origEnd;
        }
    }

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Filled before the stroke, so the shoreline lies on top of the land edge.
    painter.fillPath(land, QColor::fromRgb(kLandRgb));
    const double penWidth = zoom <= 9 ? 0.8 : zoom <= 11 ? 1.0 : 1.4;
    QPen pen(QColor::fromRgb(kShoreRgb), penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.strokePath(shore, pen);
    // The painter still exists at the return, so it is detached from the image first.
    painter.end();
    return image;
}

// An explicit path, or else the environment variable, is final: if that file is missing the result
// is empty, with no fallback. Otherwise the first existing candidate wins, so their order is the
// priority.
QString CoastMap::findFile(const QString& explicitPath)
{
    if (!explicitPath.isEmpty())
        return QFileInfo::exists(explicitPath) ? explicitPath : QString();
    const QString env = qEnvironmentVariable("MARIVO_COAST_FILE");
    if (!env.isEmpty())
        return QFileInfo::exists(env) ? env : QString();
    const QString rel = QStringLiteral("data/coast/adriatic.txt");
    QStringList candidates;
    const QString sourceDir = qEnvironmentVariable("MARIVO_SOURCE_DIR");
    if (!sourceDir.isEmpty())
        candidates << QDir(sourceDir).filePath(rel);
#ifdef MARIVO_COAST_SOURCE_FILE
    candidates << QStringLiteral(MARIVO_COAST_SOURCE_FILE);
#endif
    candidates << QDir::current().filePath(rel) << QDir::current().filePath(QStringLiteral("../") + rel);
    // applicationDirPath() needs an application object, so these places are tried only when one
    // exists.
    if (QCoreApplication::instance()) {
        const QDir bin(QCoreApplication::applicationDirPath());
        candidates << bin.filePath(QStringLiteral("../") + rel)
                   << bin.filePath(QStringLiteral("../../") + rel)
                   << bin.filePath(QStringLiteral("../share/marivo/coast/adriatic.txt"));
    }
    for (const QString& c : candidates)
        if (QFileInfo::exists(c))
            return QDir::cleanPath(c);
    return QString();
}
