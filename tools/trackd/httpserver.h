#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <functional>

class QTcpSocket;
class QTimer;

struct HttpReply {
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QByteArray body;
    QByteArray headers; // further "Name: value\r\n" lines
};

// The HTTP/1.1 framing shared by our servers: GET-style requests without bodies, keep-alive,
// pipelining. A connection gets idleTimeout to send each complete request head (trickling
// bytes do not extend it), unsent answers are capped per connection, and when the connection
// limit is reached the connection that made no progress the longest is dropped.
class HttpServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<HttpReply(const QByteArray& method, const QByteArray& target)>;

    static constexpr qsizetype kMaxHeadBytes = 16 * 1024;
    static constexpr qint64 kMaxUnsentBytes = 256 * 1024; // answers queued before reading pauses
    static constexpr int kDefaultIdleTimeoutMs = 30 * 1000;

    // commonHeaders: "Name: value\r\n" lines sent with every answer.
    HttpServer(Handler handler, const QByteArray& commonHeaders, QObject* parent = nullptr);

    bool listen(const QHostAddress& address, quint16 port);
    quint16 serverPort() const { return m_server->serverPort(); }
    QString errorString() const { return m_server->errorString(); }

    void setIdleTimeout(int ms) { m_idleTimeoutMs = ms; }
    int idleTimeout() const { return m_idleTimeoutMs; }
    // By default a little below the process's limit of open files.
    void setMaxConnections(int count) { m_maxConnections = count; }
    int maxConnections() const { return m_maxConnections; }

private:
    struct Connection {
        QTimer* deadline = nullptr;
        qint64 lastProgress = 0; // on m_clock
        qint64 bodyLeft = 0; // request body bytes still to skip
    };

    void accept();
    void acceptFailed();
    void readRequests(QTcpSocket* socket);
    void progress(QTcpSocket* socket);
    void expire(QTcpSocket* socket);
    void dropStalest();
    void forget(QTcpSocket* socket);
    void send(QTcpSocket* socket, const HttpReply& reply, bool withBody, bool keepAlive);
    void refuse(QTcpSocket* socket, int status, const QByteArray& why);

    Handler m_handler;
    QByteArray m_commonHeaders;
    QTcpServer* m_server;
    QHash<QTcpSocket*, Connection> m_connections;
    QElapsedTimer m_clock;
    int m_idleTimeoutMs = kDefaultIdleTimeoutMs;
    int m_maxConnections;
};
