#pragma once

#include "map/projection.h"

#include <QGraphicsView>
#include <QList>

class GateItem;
class MapHost;
class QLabel;
class ScaleBarWidget;
class Scheme;
class TileLoader;

// The map widget: OpenStreetMap tiles as background, gates and boats as scene items
// placed in viewport pixels.
class Karte : public QGraphicsView, public MapProjection {
    Q_OBJECT
public:
    Karte(Scheme* scene, MapHost* mainWindow);
    ~Karte() override;

    // Recomputes the tile window, purges and fetches tiles, re-places gates and boats.
    void invalidate();
    // While held, invalidate leaves the boats where they are; the release places them once
    // if the view changed meanwhile. Opening a race moves the view several times before its
    // first frame.
    void holdPlacement();
    void releasePlacement();
    void pan(const QPoint& delta);
    GeoPoint getCoordinatesForPixelPos(int x, int y) const;
    // Forgets grey placeholders and fetches those tiles again (downloads were just allowed).
    void retryMissingTiles();
    void setGates(const QList<GateItem*>& list) { m_gates = list; }
    const QList<GateItem*>& gates() const { return m_gates; } // not owned
    // What fetches and keeps the tiles drawn as the background.
    TileLoader* tiles() const { return m_tiles; }

    // the tile source's credit, in the map's lower right corner
    QLabel* creditLabel() const { return m_credit; }
    // the scale at the map's centre, in its lower left corner
    ScaleBarWidget* scaleBar() const { return m_scaleBar; }

    MapHost* mainWindow() const { return m_mainWindow; }

private:
    void placeCredit();
    QLabel* m_credit = nullptr;
    ScaleBarWidget* m_scaleBar = nullptr;

signals:
    void updated(QRect rect);
    // The pointer moved over the map without a button; off the map it is far outside.
    void pointerMoved(QPoint pos);

public slots:
    void updateMap(QRect r);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    void zoomStep(int step);
    void updateStatus(const QPoint& pos);

    TileLoader* m_tiles = nullptr;
    MapHost* m_mainWindow = nullptr;
    QList<GateItem*> m_gates;
    // a left-button move since the press makes the release end a pan, not a click
    bool m_dragged = false;
    QPoint m_dragPos;
    // where key zooms and pans report the position under the pointer
    QPoint m_lastMousePos;
    int m_placementHolds = 0;
    bool m_placementPending = false;
};
