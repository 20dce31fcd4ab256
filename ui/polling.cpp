/*
 * Runs the cycles that fetch new boat positions and shows on a button whether transfers are out. A
 * cycle checks the race, probes the server and has the race model load; the client's started and
 * finished signals move a counter, whose return to zero ends the cycle. raceOpening must run
 * before raceOpened, which compares transfer totals to decide on a first load.
 */
#include "ui/polling.h"

#include "net/trackclient.h"
#include "race/regatta.h"

#include <QPixmap>
#include <QPushButton>
#include <QTimer>

Polling::Polling(TrackClient* client, QObject* parent)
    : QObject(parent)
    , idleIcon(QStringLiteral("img/idleicon.png"))
    , loadIcon(QStringLiteral("img/loadicon.png"))
    , idleAutoIcon(QStringLiteral("img/idleicon_auto.png"))
    , loadAutoIcon(QStringLiteral("img/loadicon_auto.png"))
    , m_client(client)
    , m_button(new QPushButton)
    , m_timer(new QTimer(this))
{
    m_button->setIcon(idleIcon);
    m_button->setIconSize(QPixmap(QStringLiteral("img/playbutton.png")).size());
    m_button->setToolTip(QStringLiteral("neueste Positionsdaten holen"));
    connect(m_timer, &QTimer::timeout, this, &Polling::getData);
    connect(m_client, &TrackClient::transferStarted, this, &Polling::setNetLedOn);
    // A running total that is not reduced when transfers finish, unlike m_netLoadCount, so
    // raceOpened can tell whether any were sent in between.
    connect(m_client, &TrackClient::transferStarted, this, [this] { ++m_transfersSent; });
    connect(m_client, &TrackClient::transferFinished, this, &Polling::setNetLedOff);
}

void Polling::startTimer()
{
    m_timer->setInterval(m_pollMinutes * 60000);
    m_timer->start();
}

// Leaves a running timer and the button's icon alone, whereas setAutoLoad restarts the interval
// from the beginning and updates the icon.
void Polling::applyAutoLoad(bool on)
{
    m_autoLoad = on;
    if (m_autoLoad && !m_timer->isActive())
        startTimer();
}

void Polling::setAutoLoad(bool on)
{
    m_autoLoad = on;
    if (m_timer->isActive())
        m_timer->stop();
    if (m_autoLoad) {
        startTimer();
        m_button->setIcon(m_gettingData ? loadAutoIcon : idleAutoIcon);
    } else {
        m_button->setIcon(m_gettingData ? loadIcon : idleIcon);
    }
}

void Polling::getData()
{
    emit cycleStarted();
    if (!m_regatta)
        return;
    if (nowSeconds() < m_regatta->von())
        return;
    // a race being rebuilt must not be walked from a nested wait
    if (m_regatta->isLoading())
        return;
    if (!m_client->isServerUp())
        return;
    // the probe waited in a nested loop, where a race may have been chosen or another cycle
    // started; one whose answers are still out is not started twice
    if (m_gettingData || !m_regatta || m_regatta->isLoading())
        return;
    if (m_autoLoad && m_timer->isActive())
        m_timer->stop();
    m_gettingData = true;
    m_regatta->loadShipsNewPos();
    if (m_autoLoad)
        startTimer();
}

void Polling::setNetLedOn()
{
    ++m_netLoadCount;
    m_button->setIcon(m_autoLoad ? loadAutoIcon : loadIcon);
    m_button->setToolTip(QStringLiteral("Übertragung stoppen"));
}

void Polling::setNetLedOff()
{
    // A finish without a counted start must not push the count below zero, or later cycles would
    // miss the zero test that clears m_gettingData.
    --m_netLoadCount;
    if (m_netLoadCount < 0)
        m_netLoadCount = 0;
    if (m_netLoadCount == 0) {
        m_button->setIcon(m_autoLoad ? idleAutoIcon : idleIcon);
        m_button->setToolTip(QStringLiteral("neueste Positionsdaten holen"));
        m_gettingData = false;
    }
}

void Polling::raceOpened(bool over)
{
    if (over || !m_autoLoad)
        return;
    // a load that asked the server itself has what it has
    if (m_transfersSent == m_transfersAtOpening)
        getData();
}

void Polling::raceOpening()
{
    m_transfersAtOpening = m_transfersSent;
}
