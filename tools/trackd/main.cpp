/*
 * Checks the command line, then computes a Simulation, builds a TrackService on it to answer
 * requests and an HttpListener on that service, so the three must be created in this order. The
 * event loop then runs until the application quits. Standard output gets the address and the
 * races, standard error the complaints. A bad option value exits with 2, a failure to listen with
 * 1.
 */
#include "tools/coast/coast.h"
#include "tools/trackd/httplistener.h"
#include "tools/trackd/simulation.h"
#include "tools/trackd/trackservice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QHostAddress>
#include <QTextStream>

namespace {

constexpr int kLiveRunningFor = 6 * 3600; // a live race has been under way this long

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("marivo-trackd"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Reference tracking server for Marivo: serves a simulated fleet for the two catalogue "
        "races over the tracking-server protocol."));
    parser.addHelpOption();
    const QCommandLineOption listenOption(QStringLiteral("listen"),
        QStringLiteral("Address to listen on (default 127.0.0.1)."), QStringLiteral("address"),
        QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port; 0 picks a free one (default 8080)."), QStringLiteral("n"),
        QStringLiteral("8080"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
        QStringLiteral("Seed of the simulation (default 2011)."), QStringLiteral("n"),
        QStringLiteral("2011"));
    const QCommandLineOption liveOption(QStringLiteral("live"),
        QStringLiteral("Run the 2011 race now: it started six hours ago and positions are only "
                       "known up to the current time."));
    const QCommandLineOption versionOption(QStringLiteral("offer-version"),
        QStringLiteral("Version text to offer for download."), QStringLiteral("text"),
        TrackService::kDefaultVersion);
    const QCommandLineOption idleOption(QStringLiteral("idle-timeout"),
        QStringLiteral("Seconds a connection may take to send a request before it is closed "
                       "(default 30)."),
        QStringLiteral("seconds"), QStringLiteral("30"));
    parser.addOptions(
        { listenOption, portOption, seedOption, liveOption, versionOption, idleOption });
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    // Takes a literal IPv4 or IPv6 address; a host name is not looked up and leaves the address
    // null.
    const QHostAddress address(parser.value(listenOption));
    bool portOk = false;
    // A failed conversion also yields 0, which is a valid port and seed, so only the flag tells
    // the two apart.
    const uint port = parser.value(portOption).toUInt(&portOk);
    bool seedOk = false;
    const quint32 seed = parser.value(seedOption).toUInt(&seedOk);
    // The range is checked on the full uint, since the later cast to quint16 would turn 65536 into
    // 0, which means any free port.
    if (address.isNull() || !portOk || port > 65535 || !seedOk) {
        err << "marivo-trackd: bad --listen, --port or --seed value\n";
        return 2;
    }
    bool idleOk = false;
    const uint idleSeconds = parser.value(idleOption).toUInt(&idleOk);
    // The upper limit keeps the later conversion to milliseconds inside an int: 86400 s becomes
    // 86400000.
    if (!idleOk || idleSeconds < 1 || idleSeconds > 86400) {
        err << "marivo-trackd: bad --idle-timeout: " << parser.value(idleOption)
            << " (whole seconds, 1 to 86400)\n";
        return 2;
    }

    const bool live = parser.isSet(liveOption);
    int liveStart = 0;
    if (live) {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // Rounded down to a whole report interval, so restarts within the same ten-minute slot
        // give the same race: 1700000000 - 21600 = 1699978400 becomes 1699978200.
        liveStart
            = int((now - kLiveRunningFor) / Simulation::kFixInterval * Simulation::kFixInterval);
    }
    // This call loads the map; the Simulation constructor's default argument then gets the same
    // cached pointer.
    if (!Simulation::defaultCoast())
        err << "marivo-trackd: no coast data (data/coast/adriatic.txt); boats may cross land" << Qt::endl;
    const Simulation simulation(seed, liveStart);
    const TrackService service(simulation, parser.value(versionOption), live);
    HttpListener listener(service);
    listener.setIdleTimeout(int(idleSeconds) * 1000);
    if (!listener.listen(address, quint16(port))) {
        err << "marivo-trackd: cannot listen on " << address.toString() << ':' << port << ": "
            << listener.errorString() << '\n';
        return 1;
    }

    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
        ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
        : address.toString();
    // The port comes from the listener because --port 0 leaves the choice to the system; Qt::endl
    // flushes, so a program reading a pipe sees the line at once.
    out << "listening on http://" << host << ':' << listener.serverPort() << Qt::endl;
    for (const SimRace& race : simulation.races()) {
        out << "race rg=" << race.eventId << " wf=" << race.taskId << " \"" << race.name
            << "\" von " << race.von << " bis " << race.bis << ", " << race.boats.size() << " boats"
            << Qt::endl;
    }
    return app.exec();
}
