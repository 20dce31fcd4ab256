#include "tools/tiled/tileserver.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTcpSocket>

namespace {

constexpr int kMaxHeaderBytes = 16 * 1024;
constexpr int kCacheBytes = 64 * 1024 * 1024;

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 431: return "Request Header Fields Too Large";
    default: return "Internal Server Error";
    }
}

QByteArray frame(int status, const QByteArray& contentType, const QByteArray& body, bool head,
    bool close)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (status == 200)
        out += "Cache-Control: public, max-age=86400\r\n";
    out += "Access-Control-Allow-Origin: *\r\n";
    out += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "\r\n";
    if (!head)
        out += body;
    return out;
}

} // namespace

TileServer::TileServer(const CoastMap& coast, QObject* parent)
    : QObject(parent)
    , m_coast(coast)
    , m_tiles(kCacheBytes)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TileServer::accept);
}

TileServer::~TileServer()
{
    // Open sockets are the server's children and would report their end to a half-gone us.
    const auto sockets = m_server.findChildren<QTcpSocket*>();
    for (QTcpSocket* socket : sockets)
        socket->disconnect(this);
}

bool TileServer::listen(const QHostAddress& address, quint16 port)
{
    return m_server.listen(address, port);
}

TileServer::Answer TileServer::answer(const QByteArray& method, const QByteArray& target)
{
    const QByteArray plain = "text/plain; charset=utf-8";
    if (method != "GET" && method != "HEAD")
        return { 405, plain, "only GET and HEAD\n" };
    static const QRegularExpression tilePath(
        QStringLiteral("^/(\\d{1,2})/(\\d{1,7})/(\\d{1,7})\\.png$"));
    const int query = target.indexOf('?');
    const QByteArray path = query < 0 ? target : target.first(query);
    const auto m = tilePath.match(QString::fromLatin1(path));
    if (!m.hasMatch())
        return { 404, plain, "not a tile: expected /<z>/<x>/<y>.png\n" };
    const int z = m.captured(1).toInt(), x = m.captured(2).toInt(), y = m.captured(3).toInt();
    if (z < kMinZoom || z > kMaxZoom || !m_coast.coversTile(z, x, y))
        return { 404, plain, "no map data for this tile\n" };
    const quint64 key = (quint64(z) << 48) | (quint64(x) << 24) | quint64(y);
    if (const QByteArray* png = m_tiles.object(key))
        return { 200, "image/png", *png };
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!m_coast.renderTile(z, x, y).save(&buffer, "PNG"))
        return { 500, plain, "cannot encode the tile\n" };
    m_tiles.insert(key, new QByteArray(png), png.size());
    return { 200, "image/png", png };
}

void TileServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void TileServer::readFrom(QTcpSocket* socket)
{
    QByteArray& buf = m_pending[socket];
    buf += socket->readAll();
    // Several requests may arrive back to back on a kept-alive connection.
    for (;;) {
        const int end = buf.indexOf("\r\n\r\n");
        if (end < 0) {
            if (buf.size() > kMaxHeaderBytes) {
                socket->write(frame(431, "text/plain", "header too large\n", false, true));
                socket->disconnectFromHost();
                buf.clear();
            }
            return;
        }
        const QByteArray header = buf.left(end);
        buf.remove(0, end + 4);
        const QList<QByteArray> lines = header.split('\n');
        const QList<QByteArray> request = lines.first().trimmed().split(' ');
        if (request.size() != 3 || !request[2].startsWith("HTTP/1.")) {
            socket->write(frame(400, "text/plain", "bad request line\n", false, true));
            socket->disconnectFromHost();
            buf.clear();
            return;
        }
        bool close = request[2] == "HTTP/1.0";
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed().toLower();
            if (line.startsWith("connection:")) {
                const QByteArray value = line.mid(11).trimmed();
                close = value.contains("close") || (close && !value.contains("keep-alive"));
            } else if (line.startsWith("content-length:") && line.mid(15).trimmed() != "0") {
                // No request of ours carries a body; refuse rather than misread the stream.
                socket->write(frame(400, "text/plain", "request body not supported\n", false, true));
                socket->disconnectFromHost();
                buf.clear();
                return;
            }
        }
        const Answer a = answer(request[0], request[1]);
        socket->write(frame(a.status, a.contentType, a.body, request[0] == "HEAD", close));
        if (close) {
            socket->disconnectFromHost();
            buf.clear();
            return;
        }
    }
}
