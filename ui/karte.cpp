#include "ui/karte.h"

#include "app/config.h"
#include "app/version.h"
#include "ui/maphost.h"
#include "ui/scalebarwidget.h"
#include "ui/scheme.h"
#include "map/tilestore.h"
#include "race/gateitem.h"

#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

#include <exception>

Karte::Karte(Scheme* scene, MapHost* host)
    : QGraphicsView(scene)
    , mainWindow(host)
{
    setRenderHint(QPainter::Antialiasing, false);
    // only for the open-hand cursor; panning is done by our own mouse handlers
    setDragMode(QGraphicsView::ScrollHandDrag);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    emptyTile = QPixmap(kTileSize, kTileSize);
    emptyTile.fill(QColor(192, 192, 192));
    latitude = 42.986766;
    longitude = 16.0203;
    setZoom(10);
    offset = QPoint(0, 0);
    tilesRect = QRect();
    tileRequestUrl.clear();
    dragged = false;

    tileManager = new QNetworkAccessManager(this);
    connect(tileManager, &QNetworkAccessManager::finished, this, &Karte::handleNetworkData);
    connect(this, &Karte::updated, this, &Karte::updateMap);

    // named as the style sheet knows it; the text comes from outside and stays plain
    m_credit = new QLabel(config::tileCredit(), viewport());
    m_credit->setObjectName(QStringLiteral("danklabel"));
    m_credit->setTextFormat(Qt::PlainText);
    m_credit->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeCredit();
    m_scaleBar = new ScaleBarWidget(viewport());

    invalidate();
}

void Karte::placeCredit()
{
    m_credit->adjustSize();
    // a map narrower than the text shows its end, as a credit's source is named last
    const QSize size = m_credit->size().boundedTo(viewport()->size());
    m_credit->setGeometry(viewport()->width() - size.width(),
                          viewport()->height() - size.height(), size.width(), size.height());
}

Karte::~Karte()
{
    // the manager aborts a pending reply as it goes; that must not reach a half-destroyed view
    disconnect(tileManager, nullptr, this, nullptr);
}

void Karte::invalidate()
{
    const int w = viewport()->width();
    const int h = viewport()->height();
    if (scene())
        scene()->setSceneRect(0, 0, w, h);
    if (!computeTileWindow(w, h))
        return;

    tilestore::purge(tilePixmaps, tilesRect);
    if (tileRequestUrl.isEmpty())
        download();

    for (GateItem* gate : std::as_const(gates))
        gate->placeOnMap(this);
    mainWindow->placeShips();
    if (m_scaleBar)
        m_scaleBar->showFor(latitude, zoom);
    emit updated(QRect(0, 0, w, h));
}

void Karte::retryMissingTiles()
{
    const qint64 placeholder = emptyTile.cacheKey();
    for (auto it = tilePixmaps.begin(); it != tilePixmaps.end();) {
        if (it->cacheKey() == placeholder)
            it = tilePixmaps.erase(it);
        else
            ++it;
    }
    if (tileRequestUrl.isEmpty())
        download();
}

void Karte::pan(const QPoint& delta)
{
    // a user pan during the replay ends following, or the next frame would pull the map back
    if (mainWindow->isAnimating())
        mainWindow->stopFollowing();
    panCentre(delta);
    invalidate();
}

GeoPoint Karte::getCoordinatesForPixelPos(int x, int y) const
{
    return coordinatesForPixel(x, y, viewport()->width(), viewport()->height());
}

void Karte::zoomStep(int step)
{
    const int z = zoom + step;
    if (z >= kMinZoom && z <= kMaxZoom) {
        setZoom(z);
        invalidate();
    }
    mainWindow->setZoomStatus(zoom);
}

void Karte::updateStatus(const QPoint& pos)
{
    const GeoPoint g = getCoordinatesForPixelPos(pos.x(), pos.y());
    mainWindow->setXYStatus(pos.x(), pos.y(), g.lat, g.lng, zoom);
}

void Karte::updateMap(QRect r) { viewport()->update(r); }

void Karte::download()
{
    try {
        // tiles found on disk (or placeholders) settle at once; a download ends the pass
        // and its reply starts the next one
        for (;;) {
            const std::optional<QPoint> next
                = tilestore::nextMissingTile(tilesRect, zoom, tilePixmaps);
            if (!next) {
                tileRequestUrl.clear();
                return;
            }
            const QPoint tile = *next;
            const QImage cached = tilestore::loadTile(zoom, tile);
            if (!cached.isNull()) {
                tilePixmaps.insert(tile, QPixmap::fromImage(cached));
            } else if (mainWindow->mapDownloadsEnabled()) {
                requestTile(tile);
                return;
            } else {
                tilePixmaps.insert(tile, emptyTile);
            }
            emit updated(tileRect(tile));
        }
    } catch (const std::exception&) {
        qDebug() << "Exception in Karte::download";
    }
}

void Karte::requestTile(const QPoint& tile)
{
    tileRequestUrl = QUrl(config::tileBaseUrl()
        + QStringLiteral("/%1/%2/%3.png").arg(zoom).arg(tile.x()).arg(tile.y()));
    qDebug().noquote() << QStringLiteral(" downloading ") + tileRequestUrl.toString();
    tilestore::prepareFolders(zoom, tile.x());
    mainWindow->setNetLedOn();

    QNetworkRequest request(tileRequestUrl);
    request.setRawHeader("User-Agent", kVersionString.toUtf8());
    request.setAttribute(QNetworkRequest::User, tile);
    // the reply may come after a zoom change; it is saved under the zoom it was asked for
    request.setAttribute(kZoomAttribute, zoom);
    // tiles come one at a time: a server that never answers must not stop the map
    request.setTransferTimeout(config::tileTimeoutMs());
    tileManager->get(request);
}

void Karte::handleNetworkData(QNetworkReply* reply)
{
    const QNetworkRequest request = reply->request();
    const QPoint tile = request.attribute(QNetworkRequest::User).toPoint();
    const int tileZoom = request.attribute(kZoomAttribute).toInt();

    if (reply->error() != QNetworkReply::NoError) {
        qDebug().noquote() << "Karte::handleNetworkData," << reply->errorString();
        tilePixmaps.insert(tile, emptyTile);
        reply->abort();
    } else {
        // the path comes from the request, never from the (possibly redirected) URL
        acceptTile(tile, tileZoom, reply->readAll());
    }
    reply->deleteLater();

    emit updated(tileRect(tile));
    mainWindow->setNetLedOff();
    download();
}

bool Karte::acceptTile(const QPoint& tile, int tileZoom, const QByteArray& body)
{
    QString problem;
    const std::optional<QImage> image = tilestore::decodeTile(body, &problem);
    if (!image) {
        qDebug().noquote() << "Karte::handleNetworkData, tile" << tile << problem;
        tilePixmaps.insert(tile, emptyTile);
        return false;
    }
    tilePixmaps.insert(tile, QPixmap::fromImage(*image));
    if (tilestore::isValidTile(tileZoom, tile))
        tilestore::saveTile(*image, tileZoom, tile);
    return true;
}

void Karte::drawBackground(QPainter* painter, const QRectF& rect)
{
    if (tilesRect.isNull())
        return;
    const QRect exposed = rect.toAlignedRect();
    // one column and one row beyond the window, as the downloader scans
    for (int column = tilesRect.left(); column <= tilesRect.right() + 1; ++column) {
        for (int row = tilesRect.top(); row <= tilesRect.bottom() + 1; ++row) {
            const QPoint tile(column, row);
            const QRect box = tileRect(tile);
            if (box.intersects(exposed))
                painter->drawPixmap(box, tilePixmaps.value(tile, emptyTile));
        }
    }
}

void Karte::resizeEvent(QResizeEvent*)
{
    placeCredit();
    if (scene())
        scene()->setSceneRect(0, 0, viewport()->width(), viewport()->height());
    invalidate();
}

void Karte::wheelEvent(QWheelEvent* event)
{
    const QPoint angle = event->angleDelta();
    // a sideways wheel counts like an upright one; no movement at all zooms out
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    zoomStep(delta > 0 ? 1 : -1);
    event->ignore();
}

void Karte::mousePressEvent(QMouseEvent* event)
{
    if (event->buttons() != Qt::LeftButton)
        return;
    dragPos = event->position().toPoint();
    // not QGraphicsView's handling: the scene and its items never see presses
    QWidget::mousePressEvent(event);
}

void Karte::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->modifiers() & Qt::ShiftModifier) {
        const QPointF scenePos = mapToScene(pos);
        translate(scenePos.x(), scenePos.y());
        centerOn(scenePos);
        event->ignore();
        return;
    }
    lastMousePos = pos;
    if (event->buttons() == Qt::NoButton) {
        updateStatus(pos);
        emit pointerMoved(pos);
    } else if (event->buttons() == Qt::LeftButton) {
        const QPoint delta = pos - dragPos;
        dragPos = pos;
        dragged = true;
        pan(delta);
        event->ignore();
    }
}

void Karte::leaveEvent(QEvent* event)
{
    emit pointerMoved(QPoint(-100000, -100000));
    QGraphicsView::leaveEvent(event);
}

void Karte::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragged) {
        const QPoint pos = event->position().toPoint();
        mainWindow->followShipAt(pos.x(), pos.y());
    } else {
        dragged = false;
    }
    event->ignore();
}

void Karte::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Left)
        pan(QPoint(kTileSize, 0));
    if (key == Qt::Key_Right)
        pan(QPoint(-kTileSize, 0));
    if (key == Qt::Key_Up)
        pan(QPoint(0, kTileSize));
    if (key == Qt::Key_Down)
        pan(QPoint(0, -kTileSize));
    if (key == Qt::Key_Plus)
        zoomStep(1);
    if (key == Qt::Key_Minus)
        zoomStep(-1);
    if (key == Qt::Key_PageUp)
        mainWindow->advanceFrame();

    updateStatus(lastMousePos);
    // QWidget's handling ignores the key, so the main window sees every key as well
    QWidget::keyPressEvent(event);
}
