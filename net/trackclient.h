#pragma once

#include "net/csvanswer.h"

#include <QElapsedTimer>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

enum class TrackRequestKind { Fleet, Position };

// Request attributes that travel with a tracking-server request (never transmitted).
inline constexpr auto kTagAttribute = QNetworkRequest::User; // fleet: event id; position: boat index
inline constexpr auto kEventAttribute = static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 1);
inline constexpr auto kBoatAttribute = static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 2);

// Full address of a tracking-server path under the configured base address.
QString trackingUrl(const QString& path);

// Builds a GET with the User-Agent header and the transfer time-out.
QNetworkRequest trackRequest(const QString& url);

// The tracking-server client: sends the requests, waits where the caller must have the
// answer, parses and stores what comes back and reports it by signals.
class TrackClient : public QObject {
    Q_OBJECT
public:
    explicit TrackClient(QObject* parent = nullptr);
    ~TrackClient() override;

    QNetworkAccessManager* manager() const { return m_manager; }

    // Sends a fleet or position request and reports a transfer under way. A fleet request
    // then waits until its own reply was handled.
    void sendTrackRequest(const QString& url, int tag, TrackRequestKind kind, int eventId = 0,
                          int boatId = 0);
    // Position requests out or waiting to be sent.
    int pendingPositions() const { return m_positionsOut + int(m_queuedPositions.size()); }
    // Forgets position requests not sent yet (the fleet they were for is gone).
    void dropQueuedPositions();
    // Probes the server in a blocking wait; true when it answered.
    bool isServerUp();
    // Asks the server about a race in a blocking wait; none when it does not know it or
    // offers no such request.
    std::optional<RaceAnswer> askRace(int eventId, int taskId);
    // Asks for the offered version in a blocking wait; true when it differs from ours.
    bool newVersionAvailable();
    // Runs a nested event loop until `reply` was handled, or waits were stopped.
    void waitForReply(QNetworkReply* reply);
    // Off: every wait ends at once and the next returns at once (the window was closed).
    void setWaitsEnabled(bool on);

    void handleNetworkData(QNetworkReply* reply);
    // What the reply handler does with a good answer; `address` is where it came from.
    void handleAnswer(const QUrl& address, const QNetworkRequest& request, const QByteArray& body);

    // Who a position answer is for: given the boat index, event and boat id the request was
    // sent with, the boat's current since-time, or nothing when it no longer belongs to the
    // active fleet (the answer is then dropped unstored). An empty target drops every answer.
    using PositionTarget = std::function<std::optional<int>(int tag, int eventId, int boatId)>;
    void setPositionTarget(PositionTarget target) { m_positionTarget = std::move(target); }

    // The last probe was answered; a failed reply clears it.
    bool isConnected() const { return m_connected; }
    // The server offered another version since the last forgetUpdateOffer().
    bool offersUpdate() const { return m_updateAvailable; }
    void forgetUpdateOffer() { m_updateAvailable = false; }

signals:
    void transferStarted();
    void transferFinished();
    // The accepted lines of a position answer were stored; `newest` is the boat's since-time now.
    void positionsStored(int tag, const QList<PositionLine>& fixes, int newest);
    void fleetStored(int eventId);
    // The fleet answer could not be stored (a full disk, a locked store); nothing of it was.
    void fleetNotStored(const QString& reason);
    // A position answer was not stored (full disk, store locked): nothing of it was kept.
    void positionsNotStored(const QString& reason);
    void waitsStopped();

private:
    static constexpr int kReportedBadLines = 20;
    static constexpr int kStoreBusyMs = 2000;
    static constexpr int kStoreRetreatMs = 30000;
    static constexpr int kPositionsAtOnce = 12;

    int busyBudgetMs() const;
    QNetworkReply* get(const QNetworkRequest& request);
    void sendQueuedPositions();
    void storePositionAnswer(const QNetworkRequest& request, const QByteArray& body);
    void storeFleetAnswer(const QNetworkRequest& request, const QByteArray& body);

    QNetworkAccessManager* m_manager = nullptr;
    PositionTarget m_positionTarget;
    // set by replies handled in nested waits, read once the wait is over
    bool m_connected = false;
    bool m_updateAvailable = false;
    std::optional<RaceAnswer> m_raceAnswer; // of the last askRace
    bool m_waitsEnabled = true;
    QElapsedTimer m_storeFailedAt;
    QList<QNetworkRequest> m_queuedPositions;
    int m_positionsOut = 0;
};
