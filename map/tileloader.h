#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// Gets the tiles of the map window: from the disk cache, else one at a time from the tile
// server (saved to the cache as they come), and keeps their pictures. Announces each tile
// when its picture is ready; the map view only draws.
class TileLoader : public QObject {
    Q_OBJECT
public:
    explicit TileLoader(QObject* parent = nullptr);
    ~TileLoader() override;

    // Asked before each download; when it says no, a missing tile gets the grey placeholder.
    void setDownloadsAllowed(std::function<bool()> allowed);
    // The tiles now wanted: forgets pictures far outside the window and fills it.
    void showWindow(const QRect& window, int zoom);
    // Forgets the grey placeholders and gets those tiles again (downloads were just allowed).
    void retryMissingTiles();
    // Keeps a downloaded tile body and caches it on disk; false (grey tile) when it does not
    // decode.
    bool acceptTile(const QPoint& tile, int tileZoom, const QByteArray& body);

    // The picture of a tile; the grey placeholder until it is ready.
    QPixmap pixmap(const QPoint& tile) const { return m_pixmaps.value(tile, m_emptyTile); }
    const QHash<QPoint, QPixmap>& pixmaps() const { return m_pixmaps; }
    void forgetPixmaps() { m_pixmaps.clear(); }
    const QPixmap& emptyTile() const { return m_emptyTile; }
    // The tile request under way; empty when none is.
    QUrl pendingUrl() const { return m_requestUrl; }

signals:
    void tileReady(const QPoint& tile);
    void transferStarted();
    void transferFinished();

private:
    void download();
    void requestTile(const QPoint& tile);
    void handleNetworkData(QNetworkReply* reply);

    QNetworkAccessManager* m_manager = nullptr;
    QHash<QPoint, QPixmap> m_pixmaps;
    QPixmap m_emptyTile;
    QUrl m_requestUrl;
    QRect m_window;
    int m_zoom = 0;
    std::function<bool()> m_downloadsAllowed;
};
