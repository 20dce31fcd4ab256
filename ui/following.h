#pragma once

#include "race/regatta.h"

#include <QObject>
#include <QPointer>

class FleetLayer;
class IconSelector;
class Karte;
class Replay;
class Ship;
class TreeShipItem;

// Showing, hiding and following boats, from the fleet list and from clicks on the map; the
// choice is stored with the boat.
class Following : public QObject {
    Q_OBJECT
public:
    Following(Karte* karte, const FleetLayer* fleet, IconSelector* fleetList, const Replay* replay,
              QObject* parent = nullptr);

    void setRegatta(Regatta* race) { m_regatta = race; }

public slots:
    void checkship(TreeShipItem* item);
    // The same as a click on the boat's row in the fleet list.
    void followShip(int shipId);
    void shiponoff(TreeShipItem* item, bool on);
    void followShipAt(int x, int y);
    void stopFollowing();
    // Follows a shown boat (staying with it if it is followed already) and centres on it.
    void followAndCentre(Ship* ship);

signals:
    void focusMapRequested();
    // Another boat is followed, or none.
    void followChanged();
    // The store did not take a show or follow choice; it holds until the race is loaded again.
    void choiceNotStored(const QString& error);

private:
    void selectFleetRow(Ship* ship);
    void storeFollow(Ship* ship);

    Karte* m_karte = nullptr;
    const FleetLayer* m_fleet = nullptr;
    IconSelector* m_fleetList = nullptr;
    const Replay* m_replay = nullptr;
    QPointer<Regatta> m_regatta;
};
