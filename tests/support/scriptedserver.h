#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

// What the loopback server does with a request.
struct ScriptedReply {
    enum Mode {
        Answer, // status line, headers, whole body, then close
        Hold, // keep the connection open and say nothing until released
        CloseMidAnswer, // headers promising more body than is sent, then close
    };
    int status = 200;
    QByteArray body;
    Mode mode = Answer;

    static ScriptedReply ok(const QByteArray& body) { return { 200, body, Answer }; }
    static ScriptedReply withStatus(int code) { return { code, QByteArray(), Answer }; }
    static ScriptedReply hold() { return { 200, QByteArray(), Hold }; }
    static ScriptedReply cut() { return { 200, QByteArray("0123456789"), CloseMidAnswer }; }
};

struct RecordedRequest {
    QString path; // with the query
    QMap<QByteArray, QByteArray> headers; // names in lower case
    bool has(const char* name) const { return headers.contains(QByteArray(name).toLower()); }
    QByteArray header(const char* name) const { return headers.value(QByteArray(name).toLower()); }
};

// A tracking server on 127.0.0.1 with a free port, answering each request by the newest
// rule whose text occurs in the request path; requests without a rule get 404.
class ScriptedServer {
public:
    ScriptedServer();
    ~ScriptedServer();

    QString baseUrl() const;
    // Points the program's tracking address at this server.
    void useForTracking() const;

    void script(const QString& pathPart, const ScriptedReply& reply);
    // Answers every held request whose path contains pathPart; returns how many.
    int release(const QString& pathPart, const ScriptedReply& reply);
    int held(const QString& pathPart = QString()) const;

    QStringList paths() const;
    QList<RecordedRequest> requests;
    // Called for every request after it was recorded and before it is answered.
    std::function<void(const RecordedRequest&)> onRequest;

    // A loopback address on which nothing listens.
    static QString refusingUrl();

private:
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const ScriptedReply& reply);

    QTcpServer* m_server;
    QList<QPair<QString, ScriptedReply>> m_rules;
    QList<QPair<QString, QTcpSocket*>> m_held;
    QMap<QTcpSocket*, QByteArray> m_buffers;
};
