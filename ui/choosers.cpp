/*
 * Turns menu choices into calls on the race and the map. A race chosen by menu, by ids or while
 * the menu is filled goes through activate(), which selects it and has the map place the boats
 * once; a gate choice just moves the map's centre. A menu action carries only its text, so its
 * entry is looked up by name in the list last filled in. The entries belong to the caller and must
 * stay alive until the next fill.
 */
#include "ui/choosers.h"

#include "ui/gateitem.h"
#include "race/regatta.h"
#include "ui/karte.h"
#include "ui/replay.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

Choosers::Choosers(QMenu* raceMenu, QMenu* gateMenu, Karte* karte, Replay* replay,
                   QObject* parent)
    : QObject(parent)
    , m_raceMenu(raceMenu)
    , m_gateMenu(gateMenu)
    , m_karte(karte)
    , m_replay(replay)
{
}

void Choosers::activate(RegattaEntry* entry)
{
    // The menu is off while selectRegatta runs, so that no second race is picked from it
    // meanwhile.
    m_raceMenu->setEnabled(false);
    // the boats are placed once, for the time and framing the opening ends with
    m_karte->holdPlacement();
    m_regatta->selectRegatta(entry);
    m_raceMenu->setEnabled(true);
    emit raceActivated(entry);
    m_karte->releasePlacement();
}

void Choosers::fillRaceMenu(const QList<RegattaEntry*>& raceList, int eventId, int taskId)
{
    m_races = raceList;
    // the menu is new or was cleared with the catalogue
    if (m_raceMenu->isEmpty() && !m_head.isEmpty()) {
        m_raceMenu->addActions(m_head);
        m_raceMenu->addSeparator();
    }
    RegattaEntry* candidate = nullptr;
    for (RegattaEntry* entry : std::as_const(m_races)) {
        addRaceAction(entry->name);
        if (entry->eventId == eventId && entry->taskId == taskId)
            candidate = entry;
    }
    if (candidate && m_regatta)
        activate(candidate);
    QCoreApplication::processEvents();
    m_karte->invalidate();
}

void Choosers::refillRaceMenu(const QList<RegattaEntry*>& raceList)
{
    m_raceMenu->clear();
    fillRaceMenu(raceList, -1, -1);
}

// Unlike a menu choice this goes by the ids and stops at the first match. Unknown ids, or a race
// still loading, leave everything as it is, the replay included.
void Choosers::activateRace(int eventId, int taskId)
{
    if (!m_regatta || m_regatta->isLoading())
        return;
    for (RegattaEntry* entry : std::as_const(m_races)) {
        if (entry->eventId == eventId && entry->taskId == taskId) {
            m_replay->stopAnimation();
            activate(entry);
            m_karte->invalidate();
            return;
        }
    }
}

void Choosers::fillGateMenu(const QList<GateItem*>& gateItems)
{
    m_gates = gateItems;
    m_gateMenu->clear();
    for (GateItem* gate : std::as_const(m_gates))
        addGateAction(gate->name);
}

void Choosers::addRaceAction(const QString& name)
{
    auto* action = new QAction(name, m_raceMenu);
    connect(action, &QAction::triggered, this, &Choosers::chooseRace);
    m_raceMenu->addAction(action);
}

void Choosers::addGateAction(const QString& name)
{
    auto* action = new QAction(name, m_gateMenu);
    connect(action, &QAction::triggered, this, &Choosers::chooseGate);
    m_gateMenu->addAction(action);
}

void Choosers::chooseRace()
{
    // sender() is null when the slot is called directly, and the call then does nothing.
    auto* action = qobject_cast<QAction*>(sender());
    // a race chosen while another one loads would rebuild the fleet under that load
    if (!action || !m_regatta || m_regatta->isLoading())
        return;
    for (RegattaEntry* entry : std::as_const(m_races)) {
        if (entry->name != action->text())
            continue;
        m_replay->stopAnimation();
        activate(entry);
        m_karte->invalidate();
    }
}

void Choosers::chooseGate()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    for (GateItem* gate : std::as_const(m_gates)) {
        if (gate->name != action->text())
            continue;
        m_karte->latitude = gate->centerLat;
        m_karte->longitude = gate->centerLng;
        m_karte->invalidate();
    }
}
