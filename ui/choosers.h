#pragma once

#include "race/regatta.h"

#include <QList>
#include <QObject>
#include <QPointer>

class GateItem;
class Karte;
class QAction;
class QMenu;
class Replay;
struct RegattaEntry;

// The race menu, which activates a race of the catalogue, and the gate menu, which centres
// the map on a course gate.
class Choosers : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("race/regatta.h")
public:
    Choosers(QMenu* raceMenu, QMenu* gateMenu, Karte* karte, Replay* replay,
             QObject* parent = nullptr);

    void setRegatta(Regatta* race) { m_regatta = race; }
    // One entry per race; the race with these ids is activated at once.
    void fillRaceMenu(const QList<RegattaEntry*>& raceList, int eventId, int taskId);
    void fillGateMenu(const QList<GateItem*>& gateItems);
    // The catalogue changed: new entries, no race activated.
    void refillRaceMenu(const QList<RegattaEntry*>& raceList);
    // Activates the catalogue race with these ids, as if chosen from the menu.
    void activateRace(int eventId, int taskId);
    // Actions kept at the top of the race menu, above the races.
    void setRaceMenuHead(const QList<QAction*>& head) { m_head = head; }
    void addRaceAction(const QString& name);
    void addGateAction(const QString& name);

public slots:
    void chooseRace();
    void chooseGate();

signals:
    void raceActivated(RegattaEntry* entry);

private:
    void activate(RegattaEntry* entry);

    QMenu* m_raceMenu = nullptr;
    QMenu* m_gateMenu = nullptr;
    Karte* m_karte = nullptr;
    Replay* m_replay = nullptr;
    QPointer<Regatta> m_regatta;
    QList<RegattaEntry*> m_races;
    QList<GateItem*> m_gates;
    QList<QAction*> m_head;
};
