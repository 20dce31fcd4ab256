#pragma once

// A loopback HTTP server that answers every request with exactly the bytes it was given,
// in pieces with pauses between them, so a test can send broken, slow or binary answers.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

class RawServer {
public:
    struct Piece {
        int delayMs; // pause before the piece is written
        QByteArray bytes;
    };

    RawServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    }

    QString baseUrl() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }

    // Status line and headers with a Content-Length that matches the body.
    static QByteArray response(int status, const QByteArray& body)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: text/plain\r\n"
            + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n"
            + body;
    }

    // The next requests are answered with these pieces, then the connection is closed.
    void script(const QList<Piece>& pieces) { m_pieces = pieces; }
    void script(const QByteArray& whole) { m_pieces = { { 0, whole } }; }

    int requests = 0;

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                m_buffer += socket->readAll();
                if (!m_buffer.contains("\r\n\r\n"))
                    return;
                m_buffer.clear();
                ++requests;
                send(socket, m_pieces, 0);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    static void send(QTcpSocket* socket, const QList<Piece>& pieces, int index)
    {
        if (index >= pieces.size()) {
            socket->disconnectFromHost();
            return;
        }
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(pieces.at(index).delayMs, socket, [guard, pieces, index] {
            if (!guard || guard->state() != QAbstractSocket::ConnectedState)
                return;
            guard->write(pieces.at(index).bytes);
            send(guard, pieces, index + 1);
        });
    }

    QTcpServer m_server;
    QList<Piece> m_pieces;
    QByteArray m_buffer;
};
