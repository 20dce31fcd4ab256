#include "map/tileloader.h"

#include "app/config.h"
#include "app/version.h"
#include "map/projection.h"
#include "map/tilestore.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <exception>

namespace {

// Request attribute holding the zoom of a tile request, next to the tile in User.
constexpr auto kZoomAttribute = static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 1);

} // namespace

TileLoader::TileLoader(QObject* parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_emptyTile(kTileSize, kTileSize)
{
    m_emptyTile.fill(QColor(192, 192, 192));
    connect(m_manager, &QNetworkAccessManager::finished, this, &TileLoader::handleNetworkData);
}

TileLoader::~TileLoader()
{
    // the manager aborts a pending reply as it goes; that must not reach a half-destroyed loader
    disconnect(m_manager, nullptr, this, nullptr);
}

void TileLoader::setDownloadsAllowed(std::function<bool()> allowed)
{
    m_downloadsAllowed = std::move(allowed);
}

void TileLoader::showWindow(const QRect& window, int zoom)
{
    m_window = window;
    m_zoom = zoom;
    tilestore::purge(m_pixmaps, m_window);
    if (m_requestUrl.isEmpty())
        download();
}

void TileLoader::retryMissingTiles()
{
    const qint64 placeholder = m_emptyTile.cacheKey();
    for (auto it = m_pixmaps.begin(); it != m_pixmaps.end();) {
        if (it->cacheKey() == placeholder)
            it = m_pixmaps.erase(it);
        else
            ++it;
    }
    if (m_requestUrl.isEmpty())
        download();
}

void TileLoader::download()
{
    if (m_window.isNull())
        return;
    try {
        // tiles found on disk (or placeholders) settle at once; a download ends the pass
        // and its reply starts the next one
        for (;;) {
            const std::optional<QPoint> next
                = tilestore::nextMissingTile(m_window, m_zoom, m_pixmaps);
            if (!next) {
                m_requestUrl.clear();
                return;
            }
            const QPoint tile = *next;
            const QImage cached = tilestore::loadTile(m_zoom, tile);
            if (!cached.isNull()) {
                m_pixmaps.insert(tile, QPixmap::fromImage(cached));
            } else if (m_downloadsAllowed && m_downloadsAllowed()) {
                requestTile(tile);
                return;
            } else {
                m_pixmaps.insert(tile, m_emptyTile);
            }
            emit tileReady(tile);
        }
    } catch (const std::exception&) {
        qDebug() << "Exception in TileLoader::download";
    }
}

void TileLoader::requestTile(const QPoint& tile)
{
    m_requestUrl = QUrl(config::tileBaseUrl()
        + QStringLiteral("/%1/%2/%3.png").arg(m_zoom).arg(tile.x()).arg(tile.y()));
    qDebug().noquote() << QStringLiteral(" downloading ") + m_requestUrl.toString();
    tilestore::prepareFolders(m_zoom, tile.x());
    emit transferStarted();

    QNetworkRequest request(m_requestUrl);
    request.setRawHeader("User-Agent", kVersionString.toUtf8());
    request.setAttribute(QNetworkRequest::User, tile);
    // the reply may come after a zoom change; it is saved under the zoom it was asked for
    request.setAttribute(kZoomAttribute, m_zoom);
    // tiles come one at a time: a server that never answers must not stop the map
    request.setTransferTimeout(config::tileTimeoutMs());
    m_manager->get(request);
}

void TileLoader::handleNetworkData(QNetworkReply* reply)
{
    const QNetworkRequest request = reply->request();
    const QPoint tile = request.attribute(QNetworkRequest::User).toPoint();
    const int tileZoom = request.attribute(kZoomAttribute).toInt();

    if (reply->error() != QNetworkReply::NoError) {
        qDebug().noquote() << "TileLoader::handleNetworkData," << reply->errorString();
        m_pixmaps.insert(tile, m_emptyTile);
        reply->abort();
    } else {
        // the path comes from the request, never from the (possibly redirected) URL
        acceptTile(tile, tileZoom, reply->readAll());
    }
    reply->deleteLater();

    emit tileReady(tile);
    emit transferFinished();
    download();
}

bool TileLoader::acceptTile(const QPoint& tile, int tileZoom, const QByteArray& body)
{
    QString problem;
    const std::optional<QImage> image = tilestore::decodeTile(body, &problem);
    if (!image) {
        qDebug().noquote() << "TileLoader::acceptTile, tile" << tile << problem;
        m_pixmaps.insert(tile, m_emptyTile);
        return false;
    }
    m_pixmaps.insert(tile, QPixmap::fromImage(*image));
    if (tilestore::isValidTile(tileZoom, tile))
        tilestore::saveTile(*image, tileZoom, tile);
    return true;
}
