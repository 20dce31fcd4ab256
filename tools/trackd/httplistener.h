#pragma once

#include "tools/trackd/httpserver.h"
#include "tools/trackd/trackservice.h"

#include <QHostAddress>
#include <QObject>

// The track service over HTTP/1.1: GET and HEAD, keep-alive, no bodies.
class HttpListener : public QObject {
    Q_OBJECT

public:
    explicit HttpListener(const TrackService& service, QObject* parent = nullptr);

    // Port 0 picks a free one; serverPort() tells which.
    bool listen(const QHostAddress& address, quint16 port);
    quint16 serverPort() const { return m_http->serverPort(); }
    QString errorString() const { return m_http->errorString(); }
    // How long a connection may take to send a request before it is closed.
    void setIdleTimeout(int ms) { m_http->setIdleTimeout(ms); }

private:
    HttpReply answer(const QByteArray& method, const QByteArray& target) const;

    const TrackService& m_service;
    HttpServer* m_http;
};
