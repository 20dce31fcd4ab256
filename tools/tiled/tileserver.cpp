/*
 * Turns HTTP requests into PNG map tiles. The constructor hands HttpServer a handler that calls
 * answer() and adds headers to suit the status. answer() checks the method, path, zoom and region
 * before it does any costly work, then takes the tile from the memory cache or renders and stores
 * it.
 */
#include "tools/tiled/tileserver.h"

#include <QBuffer>
#include <QRegularExpression>

namespace {

// Each tile's cost is its PNG size; beyond this total QCache drops the least recently used tiles.
constexpr int kCacheBytes = 64 * 1024 * 1024;

} // namespace

TileServer::TileServer(const CoastMap& coast, QObject* parent)
    : QObject(parent)
    , m_coast(coast)
    , m_tiles(kCacheBytes)
{
    const auto serve = [this](const QByteArray& method, const QByteArray& target) {
        const Answer a = answer(method, target);
        QByteArray headers;
        if (a.status == 200)
            headers = "Cache-Control: public, max-age=86400\r\n";
        else if (a.status == 405)
            headers = "Allow: GET, HEAD\r\n";
        return HttpReply { a.status, a.contentType, a.body, headers };
    };
    m_http = new HttpServer(serve, "Access-Control-Allow-Origin: *\r\n", this);
}

bool TileServer::listen(const QHostAddress& address, quint16 port)
{
    return m_http->listen(address, port);
}

TileServer::Answer TileServer::answer(const QByteArray& method, const QByteArray& target)
{
    const QByteArray plain = "text/plain; charset=utf-8";
    if (method != "GET" && method != "HEAD")
        return { 405, plain, "only GET and HEAD\n" };
    static const QRegularExpression tilePath(
        QStringLiteral("^/(\\d{1,2})/(\\d{1,7})/(\\d{1,7})\\.png$"));
    // A query is ignored, so /9/276/182.png?v=1 is the same tile and shares its cache entry.
    const int query = target.indexOf('?');
    const QByteArray path = query < 0 ? target : target.first(query);
    const auto m = tilePath.match(QString::fromLatin1(path));
    if (!m.hasMatch())
        return { 404, plain, "not a tile: expected /<z>/<x>/<y>.png\n" };
    const int z = m.captured(1).toInt(), x = m.captured(2).toInt(), y = m.captured(3).toInt();
    if (z < kMinZoom || z > kMaxZoom || !m_coast.coversTile(z, x, y))
        return { 404, plain, "no map data for this tile\n" };
    // The pattern allows seven digits, and 9,999,999 is below 2^24 = 16,777,216, so x and y cannot
    // overlap in the key.
    const quint64 key = (quint64(z) << 48) | (quint64(x) << 24) | quint64(y);
    if (const QByteArray* png = m_tiles.object(key))
        return { 200, "image/png", *png };
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!m_coast.renderTile(z, x, y).save(&buffer, "PNG"))
        return { 500, plain, "cannot encode the tile\n" };
    // The cache owns the new QByteArray and may delete it at any insert, so the reply uses the
    // local one.
    m_tiles.insert(key, new QByteArray(png), png.size());
    return { 200, "image/png", png };
}
