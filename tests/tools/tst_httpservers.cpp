// marivo-trackd and marivo-tiled against clients that hold connections, trickle, pipeline
// without reading, or send heads of unusual shape.
#include "tools/coast/coast.h"
#include "tools/tiled/tileserver.h"
#include "tools/trackd/httplistener.h"
#include "tools/trackd/httpserver.h"
#include "tools/trackd/simulation.h"
#include "tools/trackd/trackservice.h"

#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kGuardMs = 10000; // only against a hang
constexpr int kIdleMs = 1000;
const QByteArray kProbe = "GET /isup.html HTTP/1.1\r\nHost: x\r\n\r\n";

// A client socket that collects what it receives; the servers run in this thread, so all
// waiting happens in the event loop.
struct Client {
    explicit Client(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    bool waitConnected()
    {
        return QTest::qWaitFor(
            [this] { return socket.state() == QAbstractSocket::ConnectedState; }, kGuardMs);
    }

    QTcpSocket socket;
    QByteArray received;
    bool closed = false;
};

// Bytes a server holds for its connections: answers not yet sent and requests not yet read.
qint64 bufferedBy(const QObject* server)
{
    qint64 bytes = 0;
    for (const QTcpSocket* socket : server->findChildren<QTcpSocket*>())
        bytes += socket->bytesToWrite() + socket->bytesAvailable();
    return bytes;
}

} // namespace

class TestHttpServers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void idleConnections_data();
    void idleConnections();
    void slowClients_data();
    void slowClients();
    void heads_data();
    void heads();
    void unreadPipeline_data();
    void unreadPipeline();

private:
    // "trackd" or "tiled" in this process; null when it cannot listen.
    std::unique_ptr<QObject> serve(const QString& which, int idleMs, quint16* port);

    std::unique_ptr<Simulation> m_simulation;
    std::unique_ptr<TrackService> m_service;
    CoastMap m_coast; // empty: every tile is 404, which is all these tests need
};

void TestHttpServers::initTestCase()
{
    m_simulation = std::make_unique<Simulation>(2011);
    m_service = std::make_unique<TrackService>(*m_simulation, TrackService::kDefaultVersion, false);
}

std::unique_ptr<QObject> TestHttpServers::serve(const QString& which, int idleMs, quint16* port)
{
    if (which == QLatin1String("trackd")) {
        auto listener = std::make_unique<HttpListener>(*m_service);
        listener->setIdleTimeout(idleMs);
        if (!listener->listen(QHostAddress::LocalHost, 0))
            return {};
        *port = listener->serverPort();
        return listener;
    }
    auto tiles = std::make_unique<TileServer>(m_coast);
    tiles->setIdleTimeout(idleMs);
    if (!tiles->listen(QHostAddress::LocalHost, 0))
        return {};
    *port = tiles->port();
    return tiles;
}

void TestHttpServers::idleConnections_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("trackd") << QStringLiteral("tools/trackd/marivo-trackd");
    QTest::newRow("tiled") << QStringLiteral("tools/tiled/marivo-tiled");
}

// Far more idle connections than the server may open files: a client that comes after them
// is still answered.
void TestHttpServers::idleConnections()
{
    QFETCH(QString, program);
    const QString path = QDir(qEnvironmentVariable("MARIVO_BUILD_DIR")).filePath(program);
    QVERIFY2(QFileInfo(path).isExecutable(), qPrintable(path));
    QProcess server;
    server.setChildProcessModifier([] {
        const rlimit few { 128, 128 };
        setrlimit(RLIMIT_NOFILE, &few);
    });
    server.start(path,
        { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--idle-timeout"),
            QStringLiteral("1") });
    QVERIFY(server.waitForStarted(kGuardMs));
    QByteArray first;
    while (!first.contains('\n') && server.waitForReadyRead(kGuardMs))
        first += server.readAllStandardOutput();
    const auto m = QRegularExpression(QStringLiteral("^listening on http://127\\.0\\.0\\.1:(\\d+)\n"))
                       .match(QString::fromLatin1(first));
    QVERIFY2(m.hasMatch(), first.constData());
    const quint16 port = quint16(m.captured(1).toUInt());

    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 300; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    // not checked: some may wait in the listen queue
    (void)QTest::qWaitFor(
        [&] {
            return std::none_of(idle.cbegin(), idle.cend(), [](const auto& socket) {
                return socket->state() == QAbstractSocket::ConnectingState;
            });
        },
        3000);

    Client client(port);
    client.socket.write("GET /isup.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    (void)QTest::qWaitFor([&] { return client.received.contains("\r\n\r\n"); }, kGuardMs);
    server.kill();
    server.waitForFinished(kGuardMs);
    QVERIFY2(client.received.startsWith("HTTP/1.1 "), client.received.constData());
}

void TestHttpServers::slowClients_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("trickle"); // one byte of a never-ending head every 100 ms
    QTest::addColumn<QByteArray>("answer");

    for (const QString& server : { QStringLiteral("trackd"), QStringLiteral("tiled") }) {
        QTest::addRow("%s, silent", qPrintable(server)) << server << false << QByteArray();
        QTest::addRow("%s, trickling", qPrintable(server))
            << server << true << QByteArray("HTTP/1.1 408 ");
    }
}

// The idle time-out is on the whole request head: bytes coming in now and then do not
// keep a connection.
void TestHttpServers::slowClients()
{
    QFETCH(QString, server);
    QFETCH(bool, trickle);
    QFETCH(QByteArray, answer);

    quint16 port = 0;
    const auto served = serve(server, kIdleMs, &port);
    QVERIFY(served);
    Client client(port);
    QVERIFY(client.waitConnected());
    QTimer drip;
    if (trickle) {
        client.socket.write("GET /isup.html HTTP/1.1\r\nX-Slow: ");
        connect(&drip, &QTimer::timeout, &client.socket, [&] { client.socket.write("a"); });
        connect(&client.socket, &QTcpSocket::disconnected, &drip, &QTimer::stop);
        drip.start(100);
    }
    QVERIFY(QTest::qWaitFor([&] { return client.closed; }, kGuardMs));
    QVERIFY2(client.received.startsWith(answer), client.received.constData());
    if (answer.isEmpty())
        QCOMPARE(client.received, QByteArray());
}

void TestHttpServers::heads_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("closes");

    const QByteArray big = "X-Big: " + QByteArray(20000, 'a');
    const QByteArray head431 = "HTTP/1.1 431";
    for (const QString& server : { QStringLiteral("trackd"), QStringLiteral("tiled") }) {
        // what the server answers for /isup.html
        const QByteArray ordinary = server == QLatin1String("trackd") ? "HTTP/1.1 200" : "HTTP/1.1 404";
        const char* name = server == QLatin1String("trackd") ? "trackd" : "tiled";
        QTest::addRow("%s, bare LF", name)
            << server << QByteArray("GET /isup.html HTTP/1.1\nHost: x\n\n") << ordinary << false;
        QTest::addRow("%s, LF and CRLF mixed", name)
            << server << QByteArray("GET /isup.html HTTP/1.1\r\nHost: x\n\r\n") << ordinary
            << false;
        QTest::addRow("%s, blank line first", name)
            << server << QByteArray("\r\nGET /isup.html HTTP/1.1\r\nHost: x\r\n\r\n") << ordinary
            << false;
        QTest::addRow("%s, oversized complete head", name)
            << server << "GET /isup.html HTTP/1.1\r\n" + big + "\r\n\r\n" << head431 << true;
        QTest::addRow("%s, oversized unfinished head", name)
            << server << "GET /isup.html HTTP/1.1\r\n" + big << head431 << true;
        QTest::addRow("%s, chunked body", name)
            << server
            << QByteArray("GET /isup.html HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "0\r\n\r\n")
            << QByteArray("HTTP/1.1 400") << true;
    }
}

void TestHttpServers::heads()
{
    QFETCH(QString, server);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, status);
    QFETCH(bool, closes);

    quint16 port = 0;
    const auto served = serve(server, HttpServer::kDefaultIdleTimeoutMs, &port);
    QVERIFY(served);
    Client client(port);
    client.socket.write(request);
    QVERIFY(QTest::qWaitFor(
        [&] { return client.received.contains("\r\n\r\n") && (client.closed || !closes); },
        kGuardMs));
    QVERIFY2(client.received.startsWith(status + ' '), client.received.left(200).constData());
}

void TestHttpServers::unreadPipeline_data()
{
    QTest::addColumn<QString>("server");
    QTest::newRow("trackd") << QStringLiteral("trackd");
    QTest::newRow("tiled") << QStringLiteral("tiled");
}

// A client sends 100,000 requests and reads nothing: the server holds back its answers and
// the rest of the requests instead of buffering them all, and answers everything once the
// client reads.
void TestHttpServers::unreadPipeline()
{
    QFETCH(QString, server);
    constexpr int kRequests = 100000;

    quint16 port = 0;
    const auto served = serve(server, HttpServer::kDefaultIdleTimeoutMs, &port);
    QVERIFY(served);
    QTcpSocket client;
    client.setReadBufferSize(4096); // stop taking data off the socket, too
    client.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(QTest::qWaitFor(
        [&] { return client.state() == QAbstractSocket::ConnectedState; }, kGuardMs));
    client.write(kProbe.repeated(kRequests));

    // until neither side moves for half a second
    qint64 last = -1;
    QElapsedTimer still;
    still.start();
    (void)QTest::qWaitFor(
        [&] {
            const qint64 now = client.bytesToWrite() + bufferedBy(served.get());
            if (now != last) {
                last = now;
                still.restart();
            }
            return still.elapsed() > 500;
        },
        kGuardMs);
    // unbounded, this would be several MB of answers
    const qint64 buffered = bufferedBy(served.get());
    QVERIFY2(buffered < 1024 * 1024, qPrintable(QString::number(buffered)));

    // an event loop of its own: polling in steps would make this slow
    int answers = 0;
    QByteArray carry;
    QEventLoop loop;
    const auto take = [&] {
        const QByteArray data = carry + client.readAll();
        answers += data.count("HTTP/1.1 ");
        carry = data.right(8); // too short to hold a whole "HTTP/1.1 "
        if (answers >= kRequests)
            loop.quit();
    };
    connect(&client, &QTcpSocket::readyRead, &loop, take);
    connect(&client, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(3 * kGuardMs, &loop, &QEventLoop::quit);
    client.setReadBufferSize(0);
    take();
    if (answers < kRequests)
        loop.exec();
    QCOMPARE(answers, kRequests);
    QCOMPARE(client.state(), QAbstractSocket::ConnectedState);
}

QTEST_MAIN(TestHttpServers)
#include "tst_httpservers.moc"
