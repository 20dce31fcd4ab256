#include "map/fitview.h"

#include <algorithm>

std::optional<ViewFit> fitView(const QVector<GeoPoint>& points, QSize viewport, int margin)
{
    if (points.isEmpty() || viewport.isEmpty())
        return std::nullopt;
    const double roomX = std::max(1, viewport.width() - 2 * margin);
    const double roomY = std::max(1, viewport.height() - 2 * margin);

    // the extent in tiles at the top zoom; every zoom step below halves it
    MapProjection top;
    top.setZoom(kMaxZoom);
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    for (int i = 0; i < points.size(); ++i) {
        const QPointF t = top.tileForCoordinate(points.at(i).lat, points.at(i).lng);
        if (i == 0) {
            minX = maxX = t.x();
            minY = maxY = t.y();
        } else {
            minX = std::min(minX, t.x());
            maxX = std::max(maxX, t.x());
            minY = std::min(minY, t.y());
            maxY = std::max(maxY, t.y());
        }
    }
    ViewFit fit;
    fit.zoom = kMinZoom;
    for (int z = kMaxZoom; z >= kMinZoom; --z) {
        const double scale = double(kTileSize) / double(1 << (kMaxZoom - z));
        if ((maxX - minX) * scale <= roomX && (maxY - minY) * scale <= roomY) {
            fit.zoom = z;
            break;
        }
    }
    // the middle of the extent in Mercator, so the margins come out even
    fit.lng = top.longitudeFromTile((minX + maxX) / 2.0);
    fit.lat = top.latitudeFromTile((minY + maxY) / 2.0);
    return fit;
}
