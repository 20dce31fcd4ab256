#pragma once

// Test doubles for the map view: a host window that records what the view asks of it, and a
// loopback HTTP tile server with scripted replies.

#include "ui/karte.h"
#include "map/tileloader.h"
#include "ui/maphost.h"
#include "ui/scheme.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QTcpServer>
#include <QTcpSocket>

struct XYStatus {
    int x;
    int y;
    qreal lat;
    qreal lng;
    int zoom;
};

class FakeHost : public MapHost {
public:
    bool downloads = false;
    bool animating = false;

    int netLedOn = 0;
    int netLedOff = 0;
    int placeShipsCalls = 0;
    int advanceFrameCalls = 0;
    int stopFollowingCalls = 0;
    QList<int> zoomStatus;
    QList<XYStatus> xyStatus;
    QList<QPoint> clicks;

    bool mapDownloadsEnabled() const override { return downloads; }
    bool isAnimating() const override { return animating; }
    void setNetLedOn() override { ++netLedOn; }
    void setNetLedOff() override { ++netLedOff; }
    void setXYStatus(int x, int y, qreal lat, qreal lng, int zoom) override
    {
        xyStatus.append(XYStatus { x, y, lat, lng, zoom });
    }
    void setZoomStatus(int zoom) override { zoomStatus.append(zoom); }
    void advanceFrame() override { ++advanceFrameCalls; }
    void placeShips() override { ++placeShipsCalls; }
    void stopFollowing() override { ++stopFollowingCalls; }
    void followShipAt(int x, int y) override { clicks.append(QPoint(x, y)); }
};

inline QByteArray pngBytes(const QColor& colour)
{
    QImage image(kTileSize, kTileSize, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QColor tileColour(const Karte& karte, const QPoint& tile)
{
    return karte.tiles()->pixmaps().value(tile).toImage().pixelColor(128, 128);
}

struct ScriptedReply {
    int status = 200; // 0: accept the request and never answer
    QByteArray body;
    QByteArray location; // for redirects
};

struct RecordedRequest {
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // names in lower case
};

// Answers every GET with the next scripted reply for its path, or with a blue PNG.
class TileServer {
public:
    TileServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                    [this, socket] { onReadyRead(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString baseUrl(const QString& prefix = QString()) const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()) + prefix;
    }

    QList<QByteArray> paths() const
    {
        QList<QByteArray> out;
        for (const RecordedRequest& r : requests)
            out << r.path;
        return out;
    }

    QTcpServer server;
    QList<RecordedRequest> requests;
    QHash<QByteArray, QList<ScriptedReply>> script;
    QByteArray defaultBody = pngBytes(Qt::blue);

private:
    void onReadyRead(QTcpSocket* socket)
    {
        QByteArray& buffer = pending[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        pending.remove(socket);

        RecordedRequest request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.path = requestLine.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(
                    lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        requests.append(request);

        ScriptedReply reply;
        reply.body = defaultBody;
        QList<ScriptedReply>& queue = script[request.path];
        if (!queue.isEmpty())
            reply = queue.takeFirst();
        if (reply.status == 0)
            return;

        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
        if (!reply.location.isEmpty())
            head += "Location: " + reply.location + "\r\n";
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head + reply.body);
        socket->disconnectFromHost();
    }

    QHash<QTcpSocket*, QByteArray> pending;
};

// A view shown with a viewport of exactly w x h pixels. The host starts with downloads off so
// that the constructor's pass, made before the real size is known, fetches nothing.
struct MapFixture {
    explicit MapFixture(int w = 800, int h = 600)
    {
        karte.setFrameShape(QFrame::NoFrame);
        karte.resize(w, h);
        karte.show();
    }

    // Forgets what the start-up passes stored and begins again with downloads on.
    void startDownloads()
    {
        karte.tiles()->forgetPixmaps();
        host.downloads = true;
        karte.invalidate();
    }

    FakeHost host;
    Scheme scene;
    Karte karte { &scene, &host };
};
