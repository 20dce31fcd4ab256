#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>

// Geographic bounds of one tile, in degrees.
struct TileBounds {
    double bottom = 0.0;
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
};

struct GeoPoint {
    double lat = 0.0;
    double lng = 0.0;
};

inline constexpr int kTileSize = 256;
inline constexpr int kMinZoom = 8;
inline constexpr int kMaxZoom = 15;

// Web Mercator slippy-map arithmetic around a view centre. Every float-to-int conversion
// and integer division truncates toward zero; the pixel of a position inside its tile is
// interpolated linearly between the tile's edges.
class MapProjection {
public:
    double latitude = 42.986766;
    double longitude = 16.0203;
    int zoom = 10;
    double tilesPerAxis = 1024.0;

    // Tile window of the last computeTileWindow(): inclusive corners, and the viewport
    // pixel of the top-left corner of tile (left, top).
    QRect tilesRect;
    QPoint offset;

    void setZoom(int z);

    QPointF tileForCoordinate(double lat, double lng) const;
    double longitudeFromTile(double x) const;
    double latitudeFromTile(double y) const;
    TileBounds tileBounds(int column, int row) const;

    // Recomputes tilesRect and offset for a viewport of w x h; false (and nothing
    // changed) when the viewport is empty.
    bool computeTileWindow(int w, int h);

    // Longitude first. Returns (0, 0) when the position cannot be projected.
    QPoint getPixelPosForCoordinates(double lng, double lat) const;
    GeoPoint coordinatesForPixel(int x, int y, int w, int h) const;
    QRect tileRect(const QPoint& tile) const;

    // Moves the centre so that the map content shifts by delta pixels.
    void panCentre(const QPoint& delta);
};
