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
    void pan(const QPoint& delta);
    GeoPoint getCoordinatesForPixelPos(int x, int y) const;
    // Forgets grey placeholders and fetches those tiles again (downloads were just allowed).
    void retryMissingTiles();
    void setGates(const QList<GateItem*>& list) { gates = list; }
    // What fetches and keeps the tiles drawn as the background.
    TileLoader* tiles() const { return m_tiles; }

    QList<GateItem*> gates; // not owned
    // the tile source's credit, in the map's lower right corner
    QLabel* creditLabel() const { return m_credit; }
    // the scale at the map's centre, in its lower left corner
    ScaleBarWidget* scaleBar() const { return m_scaleBar; }

    MapHost* mainWindow = nullptr;
    bool dragged = false;
    QPoint dragPos;
    QPoint lastMousePos;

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
};
