#include "ui/karte.h"

#include "app/config.h"

#include "ui/maphost.h"
#include "ui/scalebarwidget.h"
#include "ui/scheme.h"
#include "map/tileloader.h"
#include "ui/gateitem.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

Karte::Karte(Scheme* scene, MapHost* host)
    : QGraphicsView(scene)
    , m_mainWindow(host)
{
    setRenderHint(QPainter::Antialiasing, false);
    // only for the open-hand cursor; panning is done by our own mouse handlers
    setDragMode(QGraphicsView::ScrollHandDrag);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    latitude = 42.986766;
    longitude = 16.0203;
    setZoom(10);
    offset = QPoint(0, 0);
    tilesRect = QRect();
    m_dragged = false;

    m_tiles = new TileLoader(this);
    m_tiles->setDownloadsAllowed([this] { return m_mainWindow->mapDownloadsEnabled(); });
    connect(m_tiles, &TileLoader::tileReady, this,
            [this](const QPoint& tile) { emit updated(tileRect(tile)); });
    connect(m_tiles, &TileLoader::transferStarted, this, [this] { m_mainWindow->setNetLedOn(); });
    connect(m_tiles, &TileLoader::transferFinished, this, [this] { m_mainWindow->setNetLedOff(); });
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
    // a map narrower than the text shows its end, as a credit's source is named last
    const QSize size = m_credit->sizeHint().boundedTo(viewport()->size());
    int bottom = viewport()->height();
    // where it does not fit beside the scale bar, it goes above it
    if (m_scaleBar && m_scaleBar->isVisibleTo(viewport())
        && size.width() > viewport()->width() - m_scaleBar->width())
        bottom -= m_scaleBar->height();
    const QRect place(viewport()->width() - size.width(), bottom - size.height(), size.width(),
                      size.height());
    if (m_credit->geometry() != place)
        m_credit->setGeometry(place);
}

Karte::~Karte()
{
    // the loader goes after the view; nothing it says may reach a half-destroyed view
    disconnect(m_tiles, nullptr, this, nullptr);
}

void Karte::invalidate()
{
    const int w = viewport()->width();
    const int h = viewport()->height();
    if (scene())
        scene()->setSceneRect(0, 0, w, h);
    if (!computeTileWindow(w, h))
        return;

    m_tiles->showWindow(tilesRect, zoom);

    for (GateItem* gate : std::as_const(m_gates))
        gate->placeOnMap(this);
    if (m_placementHolds > 0)
        m_placementPending = true;
    else
        m_mainWindow->placeShips();
    if (m_scaleBar) {
        m_scaleBar->showFor(latitude, zoom);
        placeCredit();
    }
    emit updated(QRect(0, 0, w, h));
}

void Karte::holdPlacement()
{
    ++m_placementHolds;
}

void Karte::releasePlacement()
{
    if (m_placementHolds > 0 && --m_placementHolds == 0 && m_placementPending) {
        m_placementPending = false;
        invalidate();
    }
}

void Karte::retryMissingTiles()
{
    m_tiles->retryMissingTiles();
}

void Karte::pan(const QPoint& delta)
{
    // a user pan during the replay ends following, or the next frame would pull the map back
    if (m_mainWindow->isAnimating())
        m_mainWindow->stopFollowing();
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
    m_mainWindow->setZoomStatus(zoom);
}

void Karte::updateStatus(const QPoint& pos)
{
    const GeoPoint g = getCoordinatesForPixelPos(pos.x(), pos.y());
    m_mainWindow->setXYStatus(pos.x(), pos.y(), g.lat, g.lng, zoom);
}

void Karte::updateMap(QRect r) { viewport()->update(r); }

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
                painter->drawPixmap(box, m_tiles->pixmap(tile));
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
    m_dragPos = event->position().toPoint();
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
    m_lastMousePos = pos;
    if (event->buttons() == Qt::NoButton) {
        updateStatus(pos);
        emit pointerMoved(pos);
    } else if (event->buttons() == Qt::LeftButton) {
        const QPoint delta = pos - m_dragPos;
        m_dragPos = pos;
        m_dragged = true;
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
    if (!m_dragged) {
        const QPoint pos = event->position().toPoint();
        m_mainWindow->followShipAt(pos.x(), pos.y());
    } else {
        m_dragged = false;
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
        m_mainWindow->advanceFrame();

    updateStatus(m_lastMousePos);
    // QWidget's handling ignores the key, so the main window sees every key as well
    QWidget::keyPressEvent(event);
}
