#include "tools/trackd/httpserver.h"

#include <QTcpSocket>
#include <QTimer>
#include <sys/resource.h>

namespace {

// Descriptors kept free for connections the listener has taken but not handed over yet
// (up to its 30 pending) and for files the program opens itself.
constexpr int kSpareFiles = 64;
constexpr int kAcceptRetryMs = 100;
constexpr qsizetype kShortHeadBytes = 1024;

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
    case 408:
        return "Request Timeout";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    default:
        return "Error";
    }
}

int defaultMaxConnections()
{
    rlimit files {};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return 1024;
    return int(qMax<rlim_t>(16, qMin<rlim_t>(files.rlim_cur, 1 << 20) - kSpareFiles));
}

// Offset just past the blank line that ends the head, or -1; lines may end in CRLF or LF.
qsizetype headEnd(const QByteArray& buffered)
{
    qsizetype lineStart = 0;
    for (;;) {
        const qsizetype newline = buffered.indexOf('\n', lineStart);
        if (newline < 0)
            return -1;
        qsizetype length = newline - lineStart;
        if (length > 0 && buffered.at(newline - 1) == '\r')
            --length;
        if (length == 0)
            return newline + 1;
        lineStart = newline + 1;
    }
}

} // namespace

HttpServer::HttpServer(Handler handler, const QByteArray& commonHeaders, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_commonHeaders(commonHeaders)
    , m_server(new QTcpServer(this))
    , m_maxConnections(defaultMaxConnections())
{
    m_clock.start();
    connect(m_server, &QTcpServer::newConnection, this, &HttpServer::accept);
    connect(m_server, &QTcpServer::acceptError, this, &HttpServer::acceptFailed);
}

bool HttpServer::listen(const QHostAddress& address, quint16 port)
{
    return m_server->listen(address, port);
}

void HttpServer::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        while (m_connections.size() >= qMax(1, m_maxConnections))
            dropStalest();
        // Reading pauses when this much is buffered, so a client cannot fill our memory.
        socket->setReadBufferSize(4 * kMaxHeadBytes);
        Connection& connection = m_connections[socket];
        connection.deadline = new QTimer(socket);
        connection.deadline->setSingleShot(true);
        connect(connection.deadline, &QTimer::timeout, this, [this, socket] { expire(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequests(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            // the client reads: it is alive, and answers held back may go out now
            progress(socket);
            readRequests(socket);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
        progress(socket);
        if (socket->bytesAvailable() > 0)
            readRequests(socket);
    }
}

void HttpServer::acceptFailed()
{
    // Out of descriptors, most likely: the listener has paused; make room and go on.
    if (!m_connections.isEmpty())
        dropStalest();
    QTimer::singleShot(kAcceptRetryMs, m_server, &QTcpServer::resumeAccepting);
}

void HttpServer::progress(QTcpSocket* socket)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->lastProgress = m_clock.elapsed();
    it->deadline->start(m_idleTimeoutMs);
}

void HttpServer::expire(QTcpSocket* socket)
{
    if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() == 0) {
        const bool midRequest = socket->bytesAvailable() > 0 || m_connections.value(socket).bodyLeft > 0;
        progress(socket); // the close below gets one more period to finish
        if (midRequest)
            refuse(socket, 408, "request not complete in time");
        else
            socket->disconnectFromHost();
        return;
    }
    // the client takes no answers, or not even our close
    forget(socket);
    socket->abort();
}

void HttpServer::dropStalest()
{
    QTcpSocket* stalest = nullptr;
    qint64 oldest = 0;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        if (!stalest || it->lastProgress < oldest) {
            stalest = it.key();
            oldest = it->lastProgress;
        }
    }
    if (!stalest)
        return;
    forget(stalest);
    stalest->abort();
}

void HttpServer::forget(QTcpSocket* socket)
{
    if (m_connections.remove(socket))
        socket->deleteLater();
}

void HttpServer::readRequests(QTcpSocket* socket)
{
    // requests may arrive split or pipelined; answer every complete one in order
    while (socket->state() == QAbstractSocket::ConnectedState) {
        const auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        if (it->bodyLeft > 0) {
            it->bodyLeft -= socket->skip(qMin(it->bodyLeft, socket->bytesAvailable()));
            if (it->bodyLeft > 0)
                return;
        }
        // a client that does not take its answers gets no more until it does
        if (socket->bytesToWrite() > kMaxUnsentBytes)
            return;

        // most heads are short: look at the whole allowance only when needed
        QByteArray buffered = socket->peek(kShortHeadBytes);
        // blank lines ahead of a request are allowed
        qsizetype blank = 0;
        while (blank < buffered.size() && (buffered.at(blank) == '\r' || buffered.at(blank) == '\n'))
            ++blank;
        if (blank > 0) {
            socket->skip(blank);
            continue;
        }
        qsizetype end = headEnd(buffered);
        if (end < 0 && buffered.size() == kShortHeadBytes) {
            buffered = socket->peek(kMaxHeadBytes);
            end = headEnd(buffered);
        }
        if (end < 0) {
            if (buffered.size() >= kMaxHeadBytes)
                refuse(socket, 431, "request head longer than 16 KiB");
            return;
        }
        const QByteArray head = socket->read(end);
        QList<QByteArray> lines = head.split('\n');
        for (QByteArray& line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
        }
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.")) {
            refuse(socket, 400, "malformed request line");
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
            if (name == "connection") {
                keepAlive = http10 ? value.contains("keep-alive") : !value.contains("close");
            } else if (name == "content-length") {
                bool ok = false;
                bodyLength = value.toLongLong(&ok);
                if (!ok || bodyLength < 0) {
                    refuse(socket, 400, "bad Content-Length");
                    return;
                }
            } else if (name == "transfer-encoding") {
                // without a length we could not tell where the next request starts
                refuse(socket, 400, "request bodies need a Content-Length");
                return;
            }
        }
        it->bodyLeft = bodyLength;
        progress(socket);
        send(socket, m_handler(method, requestLine.at(1)), method != "HEAD", keepAlive);
        if (!keepAlive)
            return;
    }
}

void HttpServer::send(QTcpSocket* socket, const HttpReply& reply, bool withBody, bool keepAlive)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
        + reasonPhrase(reply.status) + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += reply.headers;
    out += m_commonHeaders;
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (withBody)
        out += reply.body;
    socket->write(out);
    if (!keepAlive) {
        socket->readAll(); // unread input would turn our close into a reset
        socket->disconnectFromHost();
    }
}

void HttpServer::refuse(QTcpSocket* socket, int status, const QByteArray& why)
{
    send(socket, { status, "text/plain; charset=utf-8", why + '\n', {} }, true, false);
}
