#include "tools/trackd/httplistener.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

namespace {

constexpr qsizetype kMaxHeadBytes = 16 * 1024;
const char* const kPendingBodyProperty = "pendingBody"; // request body bytes still to skip

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    default:
        return "Error";
    }
}

} // namespace

HttpListener::HttpListener(const TrackService& service, QObject* parent)
    : QObject(parent)
    , m_service(service)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpListener::accept);
}

bool HttpListener::listen(const QHostAddress& address, quint16 port)
{
    return m_server.listen(address, port);
}

void HttpListener::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequests(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void HttpListener::readRequests(QTcpSocket* socket)
{
    // requests may arrive split or pipelined; answer every complete one in order
    while (socket->state() == QAbstractSocket::ConnectedState) {
        qint64 pending = socket->property(kPendingBodyProperty).toLongLong();
        if (pending > 0) {
            pending -= socket->read(pending).size();
            socket->setProperty(kPendingBodyProperty, pending);
            if (pending > 0)
                return;
        }
        const QByteArray buffered = socket->peek(kMaxHeadBytes + 4);
        const qsizetype headEnd = buffered.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (buffered.size() > kMaxHeadBytes) {
                respond(socket, { 400, "text/plain", "request head too long\n" }, true, false);
            }
            return;
        }
        const QByteArray head = socket->read(headEnd + 4).left(headEnd);
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.")) {
            respond(socket, { 400, "text/plain", "malformed request line\n" }, true, false);
            return;
        }
        const QByteArray& method = requestLine.at(0);
        const bool http10 = requestLine.at(2) == "HTTP/1.0";
        bool keepAlive = !http10;
        qint64 bodyLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = lines.at(i).left(colon).trimmed().toLower();
            const QByteArray value = lines.at(i).mid(colon + 1).trimmed().toLower();
            if (name == "connection")
                keepAlive = http10 ? value == "keep-alive" : value != "close";
            else if (name == "content-length")
                bodyLength = value.toLongLong();
        }
        socket->setProperty(kPendingBodyProperty, bodyLength);

        const bool headOnly = method == "HEAD";
        if (method != "GET" && !headOnly) {
            respond(socket, { 405, "text/plain", "only GET and HEAD\n" }, true, false);
            return;
        }
        const QUrl target = QUrl::fromEncoded(requestLine.at(1));
        const HttpAnswer answer = m_service.answer(
            target.path(), QUrlQuery(target), QDateTime::currentSecsSinceEpoch());
        respond(socket, answer, !headOnly, keepAlive);
        if (!keepAlive)
            return;
    }
}

void HttpListener::respond(
    QTcpSocket* socket, const HttpAnswer& answer, bool withBody, bool keepAlive)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' '
        + reasonPhrase(answer.status) + "\r\n";
    out += "Content-Type: " + answer.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    if (answer.status == 405)
        out += "Allow: GET, HEAD\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "Server: marivo-trackd\r\n\r\n";
    if (withBody)
        out += answer.body;
    socket->write(out);
    if (!keepAlive)
        socket->disconnectFromHost();
}
