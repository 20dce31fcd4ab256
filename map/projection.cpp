/*
 * Converts between degrees, fractional tile positions on the Web Mercator grid and pixels of a
 * view. setZoom fixes the grid size on which the other conversions rest. computeTileWindow derives
 * the visible tiles and their pixel offset from centre and view size; getPixelPosForCoordinates
 * and tileRect read both, so it must run again after a change of zoom, centre or size.
 * coordinatesForPixel and panCentre work from the centre alone.
 */
#include "map/projection.h"

#include <QDebug>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegPerRad = 57.29577951308232;
// 1/256, one pixel as a fraction of a tile; it has to match kTileSize.
constexpr double kPixelToTile = 0.00390625;

// Rows count from the north: latitude 0 gives log 1 = 0 and so the middle, row 4 of 8. Beyond 90
// degrees the logarithm is NaN, which fitsInt rejects in computeTileWindow and tilePosition.
double mercatorRow(double lat, double tilesPerAxis)
{
    const double phi = lat * kPi / 180.0;
    return (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / kPi) * 0.5 * tilesPerAxis;
}

// Converting a double outside the range of int is undefined, so this check precedes the casts.
bool fitsInt(double v)
{
    return std::isfinite(v) && v > std::numeric_limits<int>::min()
        && v < std::numeric_limits<int>::max();
}

} // namespace

void MapProjection::setZoom(int z)
{
    zoom = z;
    tilesPerAxis = static_cast<double>(1 << z);
}

QPointF MapProjection::tileForCoordinate(double lat, double lng) const
{
    const double x = (lng + 180.0) / 360.0 * tilesPerAxis;
    return QPointF(x, mercatorRow(lat, tilesPerAxis));
}

double MapProjection::longitudeFromTile(double x) const
{
    return x / tilesPerAxis * 360.0 - 180.0;
}

double MapProjection::latitudeFromTile(double y) const
{
    // Undoes mercatorRow: y in the middle of the grid gives v = 0 and latitude 0.
    const double v = kPi - kTwoPi * y / tilesPerAxis;
    const double sinhV = (std::exp(v) - std::exp(-v)) * 0.5;
    return std::atan(sinhV) * kDegPerRad;
}

TileBounds MapProjection::tileBounds(int column, int row) const
{
    TileBounds b;
    b.left = 360.0 / tilesPerAxis * column - 180.0;
    b.right = b.left + 360.0 / tilesPerAxis;
    b.top = latitudeFromTile(row);
    b.bottom = latitudeFromTile(row + 1);
    return b;
}

bool MapProjection::computeTileWindow(int w, int h)
{
    if (w <= 0 || h <= 0)
        return false;
    const QPointF ct = tileForCoordinate(latitude, longitude);
    if (!fitsInt(ct.x()) || !fitsInt(ct.y()))
        return false;
    // top-left corner of the centre tile
    const int xp = static_cast<int>(w / 2 - (ct.x() - std::floor(ct.x())) * kTileSize);
    const int yp = static_cast<int>(h / 2 - (ct.y() - std::floor(ct.y())) * kTileSize);
    // Whole tiles needed to reach the left and top edges, rounded up. With 256-pixel tiles, a
    // width of 800 and a centre at column 5.25, xp is 400 - 64 = 336 and xa is 2. The offset
    // becomes 336 - 512 = -176 and the columns run from 3 to 6.
    const int xa = (xp + kTileSize - 1) / kTileSize;
    const int ya = (yp + kTileSize - 1) / kTileSize;
    const int cx = static_cast<int>(ct.x());
    const int cy = static_cast<int>(ct.y());
    offset = QPoint(xp - xa * kTileSize, yp - ya * kTileSize);
    tilesRect = QRect(QPoint(cx - xa, cy - ya),
                      QPoint(cx + (w - 1 - xp) / kTileSize, cy + (h - 1 - yp) / kTileSize));
    return true;
}

TilePosition MapProjection::tilePosition(double lng, double lat, TileCarry* carry) const
{
    TilePosition p;
    const double column = (lng + 180.0) / 360.0 * tilesPerAxis;
    if (!fitsInt(column))
        return p;
    p.column = static_cast<int>(column);
    // A track's fixes mostly stay in the tile of the one before: a latitude well inside that
    // tile's edges is in its row without the logarithm. Near an edge the row is computed, as
    // rounding could put the two sides of the comparison apart.
    const bool sameZoom = carry && carry->tilesPerAxis == tilesPerAxis;
    // The carried bounds hold for one grid size only, so a change of zoom rules them out.
    if (sameZoom && carry->tile.x() == p.column) {
        const TileBounds& b = carry->bounds;
        const double margin = (b.top - b.bottom) * 1e-6;
        if (lat > b.bottom + margin && lat < b.top - margin) {
            p.row = carry->tile.y();
            p.x = (lng - b.left) * kTileSize / (b.right - b.left);
            p.y = (lat - b.top) * kTileSize / (b.bottom - b.top);
            p.ok = true;
            return p;
        }
    }
    const double row = mercatorRow(lat, tilesPerAxis);
    if (!fitsInt(row))
        return p;
    p.row = static_cast<int>(row);
    TileBounds local;
    TileBounds& b = carry ? carry->bounds : local;
    // Refreshes the bounds only when the tile changes. Through the reference they land in the
    // carry, ready for the next fix. Without a carry sameZoom is false, so the null pointer is not
    // read.
    if (!sameZoom || carry->tile != QPoint(p.column, p.row)) {
        b = tileBounds(p.column, p.row);
        if (carry) {
            carry->tile = QPoint(p.column, p.row);
            carry->tilesPerAxis = tilesPerAxis;
        }
    }
    p.x = (lng - b.left) * kTileSize / (b.right - b.left);
    // Latitude is interpolated linearly within the tile, with the same formula as in the shortcut
    // above, so both ways give the same pixel.
    p.y = (lat - b.top) * kTileSize / (b.bottom - b.top);
    p.ok = true;
    return p;
}

QPoint MapProjection::getPixelPosForCoordinates(double lng, double lat, TileCarry* carry) const
{
    const TilePosition p = tilePosition(lng, lat, carry);
    // A failure yields (0, 0), which callers cannot tell from a real pixel there.
    if (!p.ok) {
        qDebug() << "Exception in MapProjection::getPixelPosForCoordinates";
        return QPoint(0, 0);
    }
    // In the example of computeTileWindow the centre has p.x = 64 in column 5: 64 + 2 * 256 - 176
    // = 400, half the width.
    const double x = p.x + static_cast<double>(p.column - tilesRect.left()) * kTileSize;
    const double y = p.y + static_cast<double>(p.row - tilesRect.top()) * kTileSize;
    if (!fitsInt(x) || !fitsInt(y)) {
        qDebug() << "Exception in MapProjection::getPixelPosForCoordinates";
        return QPoint(0, 0);
    }
    return QPoint(static_cast<int>(x) + offset.x(), static_cast<int>(y) + offset.y());
}

GeoPoint MapProjection::coordinatesForPixel(int x, int y, int w, int h) const
{
    const int dx = w / 2 - x;
    const int dy = h / 2 - y;
    const QPointF ct = tileForCoordinate(latitude, longitude);
    const double tx = ct.x() - dx * kPixelToTile;
    const double ty = ct.y() - dy * kPixelToTile;
    return GeoPoint { latitudeFromTile(ty), longitudeFromTile(tx) };
}

QRect MapProjection::tileRect(const QPoint& tile) const
{
    return QRect((tile.x() - tilesRect.left()) * kTileSize + offset.x(),
                 (tile.y() - tilesRect.top()) * kTileSize + offset.y(), kTileSize, kTileSize);
}

void MapProjection::panCentre(const QPoint& delta)
{
    QPointF ct = tileForCoordinate(latitude, longitude);
    // The map follows the drag, so the centre moves the other way: 256 pixels to the right shift
    // it one tile west.
    ct.rx() -= delta.x() * kPixelToTile;
    ct.ry() -= delta.y() * kPixelToTile;
    latitude = latitudeFromTile(ct.y());
    longitude = longitudeFromTile(ct.x());
}
