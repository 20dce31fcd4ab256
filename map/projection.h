#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>

#include <climits>

// Geographic bounds of one tile, in degrees.
struct TileBounds {
    double bottom = 0.0;
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
};

// The tile a run of positions last fell in, handed from one position to the next; it
// counts only at the zoom it was found at.
struct TileCarry {
    TileBounds bounds;
    QPoint tile { INT_MIN, INT_MIN };
    double tilesPerAxis = 0.0;
};

// Where a position falls at one zoom: its tile and its pixel offset inside that tile,
// which do not depend on the tile window.
struct TilePosition {
    int column = 0;
    int row = 0;
    double x = 0.0;
    double y = 0.0;
    bool ok = false; // false: the position cannot be projected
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

    // Longitude first. Returns (0, 0) when the position cannot be projected. `carry` as for
    // tilePosition.
    QPoint getPixelPosForCoordinates(double lng, double lat, TileCarry* carry = nullptr) const;
    // The window-independent part of getPixelPosForCoordinates. `carry` may hold the tile
    // the last position of a run fell in, so positions in the same tile skip its bounds and
    // mostly the Mercator row; it is updated to this position's tile.
    TilePosition tilePosition(double lng, double lat, TileCarry* carry = nullptr) const;
    GeoPoint coordinatesForPixel(int x, int y, int w, int h) const;
    QRect tileRect(const QPoint& tile) const;

    // Moves the centre so that the map content shifts by delta pixels.
    void panCentre(const QPoint& delta);
};
