#include "net/trackclient.h"

#include "app/config.h"
#include "app/version.h"
#include "store/answerstore.h"

#include <QDebug>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>
#include <algorithm>
#include <cstdio>

namespace {

bool addressHas(const QString& url, const char* marker)
{
    return url.contains(QLatin1String(marker), Qt::CaseInsensitive);
}

} // namespace

QString trackingUrl(const QString& path)
{
    return config::trackingBaseUrl() + path;
}

QNetworkRequest trackRequest(const QString& url)
{
    QNetworkRequest request { QUrl(url) };
    request.setRawHeader("User-Agent", kVersionString.toLatin1());
    // a server that accepts and never answers must not hold a blocking wait for ever
    request.setTransferTimeout(config::netTimeoutMs());
    return request;
}

TrackClient::TrackClient(QObject* parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    connect(m_manager, &QNetworkAccessManager::finished, this, &TrackClient::handleNetworkData);
}

TrackClient::~TrackClient()
{
    // the manager aborts pending replies as it goes; they must not reach a half-destroyed client
    disconnect(m_manager, nullptr, this, nullptr);
}

void TrackClient::sendTrackRequest(const QString& url, int tag, TrackRequestKind kind, int eventId,
                                   int boatId)
{
    QNetworkRequest request = trackRequest(url);
    request.setRawHeader("Track-Type",
                         kind == TrackRequestKind::Fleet ? QByteArray("getnewboats")
                                                         : QByteArray("getnewpos"));
    request.setAttribute(kTagAttribute, tag);
    if (kind == TrackRequestKind::Position) {
        request.setAttribute(kEventAttribute, eventId);
        request.setAttribute(kBoatAttribute, boatId);
    }
    // the fleet is waited for, so it goes ahead of any queued position requests
    if (kind == TrackRequestKind::Fleet)
        request.setPriority(QNetworkRequest::HighPriority);
    QNetworkReply* reply = m_manager->get(request);
    emit transferStarted();
    if (kind == TrackRequestKind::Fleet)
        waitForReply(reply);
}

void TrackClient::waitForReply(QNetworkReply* reply)
{
    // other replies (positions of the race just left, say) finish meanwhile and are handled,
    // but only this one, its time-out or a stop ends the wait
    if (!m_waitsEnabled || reply->isFinished())
        return;
    QEventLoop loop;
    connect(m_manager, &QNetworkAccessManager::finished, &loop, [&loop, reply](QNetworkReply* done) {
        if (done == reply)
            loop.quit();
    });
    connect(this, &TrackClient::waitsStopped, &loop, &QEventLoop::quit);
    loop.exec();
}

void TrackClient::setWaitsEnabled(bool on)
{
    m_waitsEnabled = on;
    if (!on)
        emit waitsStopped();
}

bool TrackClient::isServerUp()
{
    QNetworkRequest request = trackRequest(trackingUrl(kProbePath));
    request.setPriority(QNetworkRequest::HighPriority);
    waitForReply(m_manager->get(request));
    return connected;
}

bool TrackClient::newVersionAvailable()
{
    QNetworkRequest request = trackRequest(trackingUrl(kVersionPath));
    request.setPriority(QNetworkRequest::HighPriority);
    waitForReply(m_manager->get(request));
    return updateAvailable;
}

void TrackClient::handleNetworkData(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        connected = false;
        qDebug() << " not connected..." << reply->errorString();
        reply->abort();
    } else {
        handleAnswer(reply->url(), reply->request(), reply->readAll());
    }
    reply->deleteLater();
    emit transferFinished();
}

void TrackClient::handleAnswer(const QUrl& address, const QNetworkRequest& request,
                               const QByteArray& body)
{
    const QString url = address.toString();
    if (addressHas(url, "getPosition.php"))
        storePositionAnswer(request, body);
    if (addressHas(url, "getBoats.php"))
        storeFleetAnswer(request, body);
    if (addressHas(url, "isup.html")) {
        qDebug() << " connected !";
        connected = true;
    }
    if (addressHas(url, "version.html") && offersOtherVersion(body))
        updateAvailable = true;
}

void TrackClient::storePositionAnswer(const QNetworkRequest& request, const QByteArray& body)
{
    const int tag = request.attribute(kTagAttribute).toInt();
    const int eventId = request.attribute(kEventAttribute).toInt();
    const int boatId = request.attribute(kBoatAttribute).toInt();
    const std::optional<int> lastget
        = positionTarget ? positionTarget(tag, eventId, boatId) : std::nullopt;
    if (!lastget) {
        qDebug() << "TrackClient::handleNetworkData, position answer for boat index" << tag
                 << "no longer matches the active fleet, dropped";
        return;
    }

    const QList<PositionLine> lines = parsePositionAnswer(body);
    QList<PositionLine> accepted;
    accepted.reserve(lines.size());
    answerstore::begin();
    answerstore::FixWriter writer;
    int previousTime = 0;
    int newest = 0;
    for (const PositionLine& line : lines) {
        if (!line.ok) {
            std::printf(" shipidx (httpFinished) = %d, ungleich 5...\n", tag);
            std::fflush(stdout);
            continue;
        }
        newest = std::max(newest, line.time);
        if (line.time == previousTime)
            continue;
        accepted.append(line);
        writer.insert(boatId, eventId, line.lat, line.lng, line.time);
        previousTime = line.time;
    }
    // the next poll asks from the newest accepted fix; an answer of older fixes never moves it back
    if (newest > *lastget)
        answerstore::FixWriter::updateLastget(boatId, newest);
    answerstore::commit();
    emit positionsStored(tag, accepted, std::max(newest, *lastget));
}

void TrackClient::storeFleetAnswer(const QNetworkRequest& request, const QByteArray& body)
{
    const int requestedEvent = request.attribute(kTagAttribute).toInt();
    const QList<FleetLine> lines = parseFleetAnswer(body);
    answerstore::begin();
    answerstore::FleetWriter writer;
    for (const FleetLine& line : lines) {
        if (!line.ok) {
            qDebug() << "TrackClient::handleNetworkData, ungleich 10 ...";
            continue;
        }
        answerstore::FleetRow row;
        row.id = line.id;
        row.regattaId = line.eventId;
        row.name = line.name;
        row.team = line.team;
        row.skipper = line.skipper;
        row.klasse = line.klasse;
        row.farbe = line.farbe;
        row.startnr = line.startnr;
        writer.write(row, requestedEvent);
    }
    answerstore::commit();
    emit fleetStored(requestedEvent);
}
