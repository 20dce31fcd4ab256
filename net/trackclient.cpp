#include "net/trackclient.h"

#include "app/config.h"
#include "app/version.h"
#include "store/answerstore.h"
#include "store/nametext.h"

#include <QDebug>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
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
    emit transferStarted();
    if (kind == TrackRequestKind::Position) {
        // a fleet of thousands must not open thousands of requests at once
        m_queuedPositions.append(request);
        sendQueuedPositions();
        return;
    }
    waitForReply(get(request));
}

void TrackClient::sendQueuedPositions()
{
    while (m_positionsOut < kPositionsAtOnce && !m_queuedPositions.isEmpty()) {
        ++m_positionsOut;
        get(m_queuedPositions.takeFirst());
    }
}

void TrackClient::dropQueuedPositions()
{
    const int dropped = m_queuedPositions.size();
    m_queuedPositions.clear();
    for (int i = 0; i < dropped; ++i)
        emit transferFinished();
}

QNetworkReply* TrackClient::get(const QNetworkRequest& request)
{
    QNetworkReply* reply = m_manager->get(request);
    // the transfer time-out only fires when nothing arrives: an endless or trickling answer
    // needs a size limit and a deadline of its own
    // Checked on every piece, not on downloadProgress: that signal is throttled, and an answer
    // that arrives within its interval gets it only once the reply has finished, too late for
    // abort(). The answer is read only when complete, so all of it is still buffered.
    const qint64 limit = config::maxAnswerBytes();
    connect(reply, &QIODevice::readyRead, reply, [reply, limit] {
        if (reply->bytesAvailable() <= limit)
            return;
        qWarning().noquote() << "TrackClient, answer larger than" << limit / (1024 * 1024)
                             << "MB, aborted:" << reply->url().toString();
        reply->abort();
    });
    QTimer::singleShot(config::netDeadlineMs(), reply, [reply] {
        if (reply->isFinished())
            return;
        qWarning().noquote() << "TrackClient, answer not complete in time, aborted:"
                             << reply->url().toString();
        reply->abort();
    });
    return reply;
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
    waitForReply(get(request));
    return m_connected;
}

std::optional<RaceAnswer> TrackClient::askRace(int eventId, int taskId)
{
    m_raceAnswer.reset();
    QNetworkRequest request = trackRequest(trackingUrl(racePath(eventId, taskId)));
    request.setPriority(QNetworkRequest::HighPriority);
    waitForReply(get(request));
    return m_raceAnswer;
}

bool TrackClient::newVersionAvailable()
{
    QNetworkRequest request = trackRequest(trackingUrl(kVersionPath));
    request.setPriority(QNetworkRequest::HighPriority);
    waitForReply(get(request));
    return m_updateAvailable;
}

void TrackClient::handleNetworkData(QNetworkReply* reply)
{
    // counted off before the answer is handled, so the last one of a cycle sees none pending
    const bool position = reply->request().attribute(kBoatAttribute).isValid();
    if (position && m_positionsOut > 0)
        --m_positionsOut;
    if (reply->error() != QNetworkReply::NoError) {
        m_connected = false;
        qDebug() << " not connected..." << reply->errorString();
        reply->abort();
    } else {
        handleAnswer(reply->url(), reply->request(), reply->readAll());
    }
    reply->deleteLater();
    emit transferFinished();
    if (position)
        sendQueuedPositions();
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
        m_connected = true;
    }
    if (addressHas(url, "race.php")) {
        m_raceAnswer = parseRaceAnswer(body);
        if (m_raceAnswer && m_raceAnswer->nameCut)
            qWarning().noquote() << "TrackClient, race name cut to" << kMaxNameLength
                                 << "characters without control characters:" << m_raceAnswer->name;
    }
    if (addressHas(url, "version.html") && offersOtherVersion(body))
        m_updateAvailable = true;
}

void TrackClient::storePositionAnswer(const QNetworkRequest& request, const QByteArray& body)
{
    const int tag = request.attribute(kTagAttribute).toInt();
    const int eventId = request.attribute(kEventAttribute).toInt();
    const int boatId = request.attribute(kBoatAttribute).toInt();
    const std::optional<int> lastget
        = m_positionTarget ? m_positionTarget(tag, eventId, boatId) : std::nullopt;
    if (!lastget) {
        qDebug() << "TrackClient::handleNetworkData, position answer for boat index" << tag
                 << "no longer matches the active fleet, dropped";
        return;
    }

    const QList<PositionLine> lines = parsePositionAnswer(body);
    QList<PositionLine> accepted;
    accepted.reserve(lines.size());
    int newest = 0;
    int dropped = 0;
    for (const PositionLine& line : lines) {
        if (!line.ok) {
            // a broken answer may hold millions of bad lines: name the first few, then count
            if (++dropped <= kReportedBadLines) {
                std::printf(" shipidx (httpFinished) = %d, ungleich 5...\n", tag);
                std::fflush(stdout);
            }
            continue;
        }
        // a fix not newer than the boat's newest one would send its track back in time
        if (line.time <= newest || line.time < *lastget)
            continue;
        newest = line.time;
        accepted.append(line);
    }
    if (dropped > kReportedBadLines) {
        std::printf(" shipidx (httpFinished) = %d, %d lines dropped in all\n", tag, dropped);
        std::fflush(stdout);
    }

    // All or nothing: a boat's since-time never moves past a fix that is not in the store,
    // so a failed answer is asked for again at the next poll.
    QString failure;
    if (answerstore::beginWriting(busyBudgetMs(), &failure)) {
        answerstore::FixWriter writer;
        for (const PositionLine& line : std::as_const(accepted)) {
            if (!writer.insert(boatId, eventId, line.lat, line.lng, line.time)) {
                failure = writer.error();
                break;
            }
        }
        if (failure.isEmpty() && newest > *lastget)
            answerstore::FixWriter::updateLastget(boatId, newest, &failure);
        if (failure.isEmpty())
            answerstore::commitWriting(&failure);
        if (!failure.isEmpty())
            answerstore::rollbackWriting();
    }
    if (!failure.isEmpty()) {
        m_storeFailedAt.start();
        qWarning().noquote() << "Positionen nicht gespeichert:" << failure;
        emit positionsNotStored(failure);
        return;
    }
    emit positionsStored(tag, accepted, std::max(newest, *lastget));
}

int TrackClient::busyBudgetMs() const
{
    // after a failure, further answers of the same cycle fail at once instead of each waiting
    // for the lock again; the next poll asks for all of them anyway
    if (m_storeFailedAt.isValid() && m_storeFailedAt.elapsed() < kStoreRetreatMs)
        return 0;
    return kStoreBusyMs;
}

void TrackClient::storeFleetAnswer(const QNetworkRequest& request, const QByteArray& body)
{
    const int requestedEvent = request.attribute(kTagAttribute).toInt();
    const QList<FleetLine> lines = parseFleetAnswer(body);
    int dropped = 0;
    int cut = 0;
    // all or nothing, so a fleet that could not be stored is asked for again whole
    QString failure;
    if (answerstore::beginWriting(busyBudgetMs(), &failure)) {
        answerstore::FleetWriter writer;
        for (const FleetLine& line : lines) {
            if (!line.ok) {
                if (++dropped <= kReportedBadLines)
                    qDebug() << "TrackClient::handleNetworkData, ungleich 10 ...";
                continue;
            }
            cut += line.namesCut ? 1 : 0;
            answerstore::FleetRow row;
            row.id = line.id;
            row.eventId = line.eventId;
            row.name = line.name;
            row.team = line.team;
            row.skipper = line.skipper;
            row.klasse = line.klasse;
            row.farbe = line.farbe;
            row.startnr = line.startnr;
            if (!writer.write(row, requestedEvent, &failure))
                break;
        }
        if (failure.isEmpty())
            answerstore::commitWriting(&failure);
        if (!failure.isEmpty())
            answerstore::rollbackWriting();
    }
    if (dropped > kReportedBadLines)
        qDebug() << "TrackClient::handleNetworkData," << dropped << "fleet lines dropped in all";
    if (cut > 0)
        qWarning().noquote() << "TrackClient, names of" << cut << "boats cut to" << kMaxNameLength
                             << "characters without control characters";
    if (!failure.isEmpty()) {
        m_storeFailedAt.start();
        qWarning().noquote() << "Flotte nicht gespeichert:" << failure;
        emit fleetNotStored(failure);
        return;
    }
    emit fleetStored(requestedEvent);
}
