#pragma once

// A boat with what the fleet layer keeps for it, placed and painted on its own.

#include "map/projection.h"
#include "race/ship.h"
#include "ui/boatdrawing.h"
#include "ui/hullpictures.h"

#include <QPainter>

// A projection whose tile (tx, ty) has its top-left corner at viewport pixel (272, 172).
struct PixelView {
    MapProjection projection;
    int tx = 0;
    int ty = 0;

    PixelView()
    {
        projection.setZoom(10);
        const QPointF tile = projection.tileForCoordinate(43.0, 16.0);
        tx = static_cast<int>(tile.x());
        ty = static_cast<int>(tile.y());
        projection.tilesRect = QRect(tx, ty, 4, 3);
        projection.offset = QPoint(272, 172);
    }

    // The centre of viewport pixel (x, y); exact for pixels of that tile.
    TrackFix at(int x, int y, int time) const
    {
        const TileBounds b = projection.tileBounds(tx, ty);
        TrackFix f;
        f.lng = b.left + (x - 272 + 0.5) * (b.right - b.left) / kTileSize;
        f.lat = b.top + (y - 172 + 0.5) * (b.bottom - b.top) / kTileSize;
        f.time = time;
        return f;
    }

    QPoint pixel(const TrackFix& f) const
    {
        return projection.getPixelPosForCoordinates(f.lng, f.lat);
    }
};

struct DrawnBoat : Ship {
    explicit DrawnBoat(int boatId = 1)
        : Ship(boatId, QStringLiteral("Boot%1").arg(boatId), QString(), QString())
    {
    }
    BoatDrawing drawing;
    HullPictures pictures;
    QPixmap strip;
    QRect viewport { 0, 0, 800, 600 };

    void place(const MapProjection& projection)
    {
        drawing.place(*this, &projection, viewport, strip);
    }
    // The boat and then its label, as the layer draws one boat.
    void paint(QPainter* painter)
    {
        paintBoat(painter);
        paintLabel(painter);
    }
    void paintBoat(QPainter* painter)
    {
        drawing.paint(*this, painter, painter->pen(), strip, pictures);
    }
    void paintLabel(QPainter* painter)
    {
        BoatDrawing::setUpLabels(painter, painter->pen());
        drawing.paintLabel(*this, painter);
    }
};
