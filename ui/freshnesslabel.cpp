/*
 * Shows when positions last came in and how old the newest one is. The timer, a reception and a
 * newly chosen race all end in refresh, which works out the text afresh from the clock and the
 * race's tracks.
 */
#include "ui/freshnesslabel.h"

#include "race/fixage.h"
#include "race/regatta.h"
#include "race/ship.h"

#include <QDateTime>

namespace {

// the text counts minutes
constexpr int kTickMs = 20000;

} // namespace

FreshnessLabel::FreshnessLabel(QWidget* parent)
    : QLabel(parent), m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
{
    setToolTip(QStringLiteral("Letzter Empfang von Positionen und Alter der neuesten Position"));
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &FreshnessLabel::refresh);
    m_tick.start();
    refresh();
}

void FreshnessLabel::positionsReceived()
{
    m_receivedAt = m_clock();
    refresh();
}

void FreshnessLabel::raceChosen()
{
    // The reception time belonged to the race before; without the reset it would be shown for the
    // new one.
    m_receivedAt.reset();
    refresh();
}

void FreshnessLabel::refresh()
{
    std::optional<qint64> newest;
    if (m_regatta) {
        for (const Ship* ship : std::as_const(m_regatta->ships())) {
            if (ship->track.isEmpty())
                continue;
            // fixes enter a drawn track only when newer than its last
            const qint64 latest = ship->track.fixes().constLast().time;
            // Last fixes at 100, 160 and 130 give 160; with no race or only empty tracks the value
            // stays unset.
            newest = newest ? std::max(*newest, latest) : latest;
        }
    }
    setText(freshnessText(m_receivedAt, newest, m_clock()));
}
