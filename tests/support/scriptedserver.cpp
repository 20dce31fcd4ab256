/*
 * Answers HTTP requests with scripted replies from the event loop of the thread that made the
 * server, so nothing moves while that loop stands still. Each connection gets a buffer in which
 * readFrom() gathers bytes until the headers are complete. It then records the request, picks a
 * rule and either answers or parks the socket in m_held until release(). A disconnect takes the
 * socket out of both containers before it is deleted, so neither keeps a dangling pointer.
 */
#include "scriptedserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

ScriptedServer::ScriptedServer()
    : m_server(new QTcpServer)
{
    m_server->listen(QHostAddress::LocalHost, 0);
    QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
        // One signal may stand for several waiting connections, so all of them are taken.
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            m_buffers.insert(socket, QByteArray());
            QObject::connect(socket, &QTcpSocket::readyRead, m_server,
                             [this, socket] { readFrom(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, m_server, [this, socket] {
                m_buffers.remove(socket);
                // Counting down keeps the indices still to be visited valid after a removal.
                for (int i = m_held.size() - 1; i >= 0; --i) {
                    if (m_held.at(i).second == socket)
                        m_held.removeAt(i);
                }
                // The socket is still emitting its signal here, so it must not be deleted at once.
                socket->deleteLater();
            });
        }
    });
}

ScriptedServer::~ScriptedServer()
{
    delete m_server; // its sockets are its children
}

QString ScriptedServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort());
}

void ScriptedServer::useForTracking() const
{
    qputenv("MARIVO_TRACKING_URL", baseUrl().toLatin1());
}

void ScriptedServer::script(const QString& pathPart, const ScriptedReply& reply)
{
    for (int i = m_rules.size() - 1; i >= 0; --i) {
        if (m_rules.at(i).first == pathPart)
            m_rules.removeAt(i);
    }
    // Appending makes this the newest rule even if its text was scripted before, and readFrom()
    // searches from the end.
    m_rules.append({ pathPart, reply });
}

int ScriptedServer::release(const QString& pathPart, const ScriptedReply& reply)
{
    int count = 0;
    // The index moves on only past entries that stay. With /a, /b, /a held and "/a" released, the
    // first is taken, /b moves to index 0 and is skipped, then the second /a is taken: the result
    // is 2.
    for (int i = 0; i < m_held.size();) {
        if (!m_held.at(i).first.contains(pathPart)) {
            ++i;
            continue;
        }
        // Taken out before answering, because closing the socket can run the disconnect handler,
        // which edits m_held too.
        QTcpSocket* socket = m_held.takeAt(i).second;
        answer(socket, reply);
        ++count;
    }
    return count;
}

int ScriptedServer::held(const QString& pathPart) const
{
    int count = 0;
    for (const auto& entry : m_held) {
        if (entry.first.contains(pathPart))
            ++count;
    }
    return count;
}

QStringList ScriptedServer::paths() const
{
    QStringList out;
    for (const RecordedRequest& request : requests)
        out << request.path;
    return out;
}

QString ScriptedServer::refusingUrl()
{
    // Listening for a moment is how a free port number is found; after close() connections to it
    // are refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

void ScriptedServer::readFrom(QTcpSocket* socket)
{
    // A reference into the map, valid only while the entry exists; it is not used after onRequest,
    // which may cause the entry to be removed.
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    // The headers may arrive in pieces; the next readyRead continues with what is buffered.
    if (end < 0)
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.remove(0, end + 4);

    RecordedRequest request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.path = QString::fromLatin1(requestLine.value(1));
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    requests.append(request);

    ScriptedReply reply = ScriptedReply::withStatus(404);
    for (int i = m_rules.size() - 1; i >= 0; --i) {
        if (request.path.contains(m_rules.at(i).first)) {
            reply = m_rules.at(i).second;
            break;
        }
    }
    QPointer<QTcpSocket> guard(socket);
    // The reply was copied above, so a script() call made in here counts from the next request on.
    // The callback may also let the socket be deleted, which empties the guard.
    if (onRequest)
        onRequest(request);
    if (!guard)
        return;
    if (reply.mode == ScriptedReply::Hold)
        m_held.append({ request.path, socket });
    else
        answer(socket, reply);
}

void ScriptedServer::answer(QTcpSocket* socket, const ScriptedReply& reply)
{
    // For cut() the body has 10 bytes and 1010 are promised. Hold is not treated specially here,
    // so release() sends such a reply like a normal answer.
    const qsizetype promised = reply.mode == ScriptedReply::CloseMidAnswer
        ? reply.body.size() + 1000
        : reply.body.size();
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status)
        + "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(promised)
        + "\r\nConnection: close\r\n\r\n" + reply.body;
    socket->write(out);
    // a close before the promised length is a broken answer to the client
    socket->disconnectFromHost();
}
