#pragma once

#include "race/regatta.h"

#include <QIcon>
#include <QObject>
#include <QPointer>

class QPushButton;
class QTimer;
class TrackClient;

// The polling schedule and the network indicator: the load button, whose icon shows
// transfers under way (with an "A" while positions are fetched automatically), and the
// timer that fetches new positions every few minutes.
class Polling : public QObject {
    Q_OBJECT
public:
    Polling(TrackClient* client, QObject* parent = nullptr);

    QPushButton* button() const { return m_button; }
    QTimer* timer() const { return m_timer; }
    void setRegatta(Regatta* race) { m_regatta = race; }

    bool autoLoad() const { return m_autoLoad; }
    // The stored preference was read: on starts the timer if it is not running.
    void applyAutoLoad(bool on);
    // The user switched automatic loading: the timer starts afresh or stops.
    void setAutoLoad(bool on);
    int pollMinutes() const { return m_pollMinutes; }
    void setPollMinutes(int minutes) { m_pollMinutes = minutes; }

    int netLoadCount() const { return m_netLoadCount; }
    void resetNetLoadCount() { m_netLoadCount = 0; }
    bool gettingData() const { return m_gettingData; }
    void setGettingData(bool on) { m_gettingData = on; }

    const QIcon idleIcon;
    const QIcon loadIcon;
    const QIcon idleAutoIcon;
    const QIcon loadAutoIcon;

public slots:
    // One polling cycle: probe the server, then ask for every boat's new positions.
    void getData();
    void setNetLedOn();
    void setNetLedOff();
    // A race is being opened.
    void raceOpening();
    // A race was opened: one under way whose fixes all came from the store is asked for
    // what the server has gained since at once, not only after a full interval.
    void raceOpened(bool over);

signals:
    void cycleStarted();

private:
    void startTimer();

    TrackClient* m_client = nullptr;
    QPointer<Regatta> m_regatta;
    QPushButton* m_button = nullptr;
    QTimer* m_timer = nullptr;
    bool m_autoLoad = false;
    int m_pollMinutes = 5;
    int m_netLoadCount = 0;
    bool m_gettingData = false;
    int m_transfersSent = 0;
    int m_transfersAtOpening = 0;
};
