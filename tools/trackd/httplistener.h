#pragma once

#include "tools/trackd/trackservice.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// A small HTTP/1.1 front for the track service: GET and HEAD, keep-alive, no bodies.
class HttpListener : public QObject {
    Q_OBJECT

public:
    explicit HttpListener(const TrackService& service, QObject* parent = nullptr);

    // Port 0 picks a free one; serverPort() tells which.
    bool listen(const QHostAddress& address, quint16 port);
    quint16 serverPort() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

private:
    void accept();
    void readRequests(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const HttpAnswer& answer, bool withBody, bool keepAlive);

    const TrackService& m_service;
    QTcpServer m_server;
};
