#pragma once

#include "map/projection.h"

#include <QGraphicsView>
#include <QHash>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QUrl>

class GateItem;
class MapHost;
class QLabel;
class ScaleBarWidget;
class QNetworkAccessManager;
class Scheme;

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
    // Shows a downloaded tile body and caches it on disk; false (grey tile) when it does not
    // decode.
    bool acceptTile(const QPoint& tile, int tileZoom, const QByteArray& body);

    // Request attribute holding the zoom of a tile request, next to the tile in User.
    static constexpr QNetworkRequest::Attribute kZoomAttribute
        = static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 1);

    QList<GateItem*> gates; // not owned
    // the tile source's credit, in the map's lower right corner
    QLabel* creditLabel() const { return m_credit; }
    // the scale at the map's centre, in its lower left corner
    ScaleBarWidget* scaleBar() const { return m_scaleBar; }

    QHash<QPoint, QPixmap> tilePixmaps;
    QPixmap emptyTile;
    QUrl tileRequestUrl;
    QNetworkAccessManager* tileManager = nullptr;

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
    void handleNetworkData(QNetworkReply* reply);
    void download();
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
    void requestTile(const QPoint& tile);
};
