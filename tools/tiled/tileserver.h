#pragma once

#include "tools/coast/coast.h"
#include "tools/trackd/httpserver.h"

#include <QByteArray>
#include <QCache>
#include <QHostAddress>
#include <QObject>

// Minimal HTTP/1.1 server for map tiles: GET or HEAD /<z>/<x>/<y>.png answers a PNG drawn
// from the coast data, for zoom kMinZoom..kMaxZoom and tiles lying wholly inside the
// data's region; anything else is 404. Rendered tiles are kept in memory.
class TileServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kMinZoom = 8;
    static constexpr int kMaxZoom = 15;

    struct Answer {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
    };

    explicit TileServer(const CoastMap& coast, QObject* parent = nullptr);

    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return m_http->serverPort(); }
    QString errorString() const { return m_http->errorString(); }
    // How long a connection may take to send a request before it is closed.
    void setIdleTimeout(int ms) { m_http->setIdleTimeout(ms); }

    // The answer to one request, without the HTTP framing.
    Answer answer(const QByteArray& method, const QByteArray& target);

private:
    const CoastMap& m_coast;
    QCache<quint64, QByteArray> m_tiles; // cost: bytes
    HttpServer* m_http;
};
