/*
 * A graphics view that turns viewport pixels into coordinates through its projection and passes
 * repaint requests to the viewport. Mouse, wheel and key events go straight to the QWidget
 * handlers, past those of QGraphicsView, so the scene does not receive them.
 */
#include "map/karte.h"

#include "map/maphost.h"
#include "map/scheme.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

// Minimal view until the tile machinery lands.
Karte::Karte(Scheme* scene, MapHost* host)
    : QGraphicsView(scene)
    , mainWindow(host)
{
    // The view is the parent and deletes the manager, so the destructor has nothing to do.
    tileManager = new QNetworkAccessManager(this);
    emptyTile = QPixmap(kTileSize, kTileSize);
    emptyTile.fill(QColor(192, 192, 192));
}

Karte::~Karte() = default;

void Karte::invalidate() { }
void Karte::pan(const QPoint&) { }
GeoPoint Karte::getCoordinatesForPixelPos(int x, int y) const
{
    return coordinatesForPixel(x, y, viewport()->width(), viewport()->height());
}
// Deletion waits for the event loop, as the reply may still be emitting the signal that led here.
void Karte::handleNetworkData(QNetworkReply* reply) { reply->deleteLater(); }
void Karte::download() { }
void Karte::updateMap(QRect r) { viewport()->update(r); }
void Karte::mousePressEvent(QMouseEvent* event) { QWidget::mousePressEvent(event); }
void Karte::mouseReleaseEvent(QMouseEvent* event) { QWidget::mouseReleaseEvent(event); }
void Karte::mouseMoveEvent(QMouseEvent* event) { QWidget::mouseMoveEvent(event); }
void Karte::wheelEvent(QWheelEvent* event) { QWidget::wheelEvent(event); }
void Karte::keyPressEvent(QKeyEvent* event) { QWidget::keyPressEvent(event); }
void Karte::resizeEvent(QResizeEvent*) { invalidate(); }
void Karte::drawBackground(QPainter*, const QRectF&) { }
void Karte::zoomStep(int) { }
void Karte::updateStatus(const QPoint&) { }
