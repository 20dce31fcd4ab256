/*
 * Passes label layout and pointer hits to the fleet layer, which holds the hovered boat; the map
 * is invalidated only when a pointer move changes that boat.
 */
#include "ui/maplabels.h"

#include "race/ship.h"
#include "ui/fleetlayer.h"
#include "ui/karte.h"

MapLabels::MapLabels(Karte* karte, FleetLayer* fleet, QObject* parent)
    : QObject(parent), m_karte(karte), m_fleet(fleet)
{
}

Ship* MapLabels::hoveredShip() const
{
    return m_fleet->hovered();
}

void MapLabels::layOut()
{
    m_fleet->layOutLabels(m_rank);
}

void MapLabels::pointerAt(QPoint pos)
{
    const Ship* found = m_fleet->boatAt(pos);
    if (found == m_fleet->hovered())
        return;
    m_fleet->setHovered(found);
    // the label's text and box change with the hover
    m_karte->invalidate();
}
