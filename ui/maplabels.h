#pragma once

#include "race/regatta.h"
#include "race/shiplabels.h"

#include <QObject>
#include <QPoint>

class FleetLayer;
class Karte;
class Ship;

// Which boat labels the map shows: where they would overlap, the higher-ranking boat's;
// the boat under the pointer always, with its name.
class MapLabels : public QObject {
    Q_OBJECT
public:
    MapLabels(Karte* karte, FleetLayer* fleet, QObject* parent = nullptr);

    // The order labels are kept in; null: the fleet list order.
    void setRank(ShipRank rank) { m_rank = std::move(rank); }
    Ship* hoveredShip() const;

public slots:
    // After the boats were placed on the map.
    void layOut();
    // The pointer moved over the map to viewport pixel `pos` (outside it: any point off it).
    void pointerAt(QPoint pos);

private:
    Karte* m_karte = nullptr;
    FleetLayer* m_fleet = nullptr;
    ShipRank m_rank;
};
