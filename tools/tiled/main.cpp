// marivo-tiled: serves offline map tiles drawn from the GSHHG coast polygons.
#include "tools/tiled/tileserver.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

// Checks everything that can fail before the event loop starts: coast data first, then the
// options, then the listening socket. Exits with 1 when the data or the socket fails and with 2 on
// a bad option value.
int main(int argc, char** argv)
{
    // Drawing needs no display; the offscreen platform keeps the server headless.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("marivo-tiled"));
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "Serves map tiles GET /<z>/<x>/<y>.png (zoom %1-%2) drawn from the coast data.")
            .arg(TileServer::kMinZoom)
            .arg(TileServer::kMaxZoom));
    cli.addHelpOption();
    cli.addOption({ QStringLiteral("listen"), QStringLiteral("Address to listen on."),
        QStringLiteral("address"), QStringLiteral("127.0.0.1") });
    cli.addOption({ QStringLiteral("port"), QStringLiteral("TCP port; 0 picks a free one."),
        QStringLiteral("port"), QStringLiteral("0") });
    cli.addOption({ QStringLiteral("coast"),
        QStringLiteral("Coast file [$MARIVO_COAST_FILE, else data/coast/adriatic.txt]."),
        QStringLiteral("file") });
    cli.addOption({ QStringLiteral("idle-timeout"),
        QStringLiteral("Seconds a connection may take to send a request before it is closed."),
        QStringLiteral("seconds"), QStringLiteral("30") });
    cli.process(app);

    QTextStream err(stderr);
    const QString path = CoastMap::findFile(cli.value(QStringLiteral("coast")));
    if (path.isEmpty()) {
        err << "marivo-tiled: coast file not found (use --coast or MARIVO_COAST_FILE)\n";
        return 1;
    }
    CoastMap coast;
    QString error;
    if (!coast.load(path, &error)) {
        err << "marivo-tiled: " << path << ": " << error << "\n";
        return 1;
    }
    QHostAddress address;
    // setAddress only parses numeric addresses and looks up no names, so "localhost" is turned
    // down here.
    if (!address.setAddress(cli.value(QStringLiteral("listen")))) {
        err << "marivo-tiled: not an IP address: " << cli.value(QStringLiteral("listen")) << "\n";
        return 2;
    }
    bool ok = false;
    const uint port = cli.value(QStringLiteral("port")).toUInt(&ok);
    // The range must be checked before the cast to quint16 below: 65536 would wrap to 0, which
    // means any free port.
    if (!ok || port > 65535) {
        err << "marivo-tiled: bad port: " << cli.value(QStringLiteral("port")) << "\n";
        return 2;
    }
    const uint idleSeconds = cli.value(QStringLiteral("idle-timeout")).toUInt(&ok);
    // The upper limit also keeps the product below in range: 86400 * 1000 = 86,400,000 ms fits an
    // int.
    if (!ok || idleSeconds < 1 || idleSeconds > 86400) {
        err << "marivo-tiled: bad idle time-out (whole seconds, 1 to 86400): "
            << cli.value(QStringLiteral("idle-timeout")) << "\n";
        return 2;
    }
    // The server keeps a reference to coast, not a copy. As coast is declared earlier, it is
    // destroyed after the server.
    TileServer server(coast);
    server.setIdleTimeout(int(idleSeconds) * 1000);
    if (!server.listen(address, quint16(port))) {
        err << "marivo-tiled: cannot listen: " << server.errorString() << "\n";
        return 1;
    }
    // An IPv6 address needs brackets in a URL, or its colons would run into the port's, as in
    // [::1]:8080.
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
        ? QStringLiteral("[%1]").arg(address.toString())
        : address.toString();
    // Prints the port really in use, which differs from the option when that was 0.
    std::printf("listening on http://%s:%u\n", qPrintable(host), unsigned(server.port()));
    // Standard output to a pipe or file is block-buffered, so without the flush the line could
    // stay unseen while the server runs.
    std::fflush(stdout);
    err << "marivo-tiled: " << coast.ringCount() << " rings from " << path << "\n";
    // exec blocks until the program quits, and the stream would hold its text back until then.
    err.flush();
    return app.exec();
}
