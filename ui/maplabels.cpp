#include "ui/maplabels.h"

#include "race/ship.h"
#include "ui/karte.h"

MapLabels::MapLabels(Karte* karte, QObject* parent) : QObject(parent), m_karte(karte) { }

void MapLabels::setRegatta(Regatta* race)
{
    m_regatta = race;
    // the boats go with a rebuilt fleet
    connect(race, &Regatta::fleetCleared, this, [this] { m_hovered = nullptr; });
}

void MapLabels::layOut()
{
    if (m_regatta)
        layOutLabels(m_regatta->ships, m_rank);
}

void MapLabels::pointerAt(QPoint pos)
{
    Ship* found = nullptr;
    if (m_regatta) {
        // the box a click picks a boat in
        for (Ship* ship : std::as_const(m_regatta->ships)) {
            const QPoint p = ship->pixelPos;
            if (ship->fixCount > 0 && ship->show && ship->current && p.x() >= pos.x() - 10
                && p.x() <= pos.x() + 9 && p.y() >= pos.y() - 10 && p.y() <= pos.y() + 9) {
                found = ship;
                break;
            }
        }
    }
    if (found == m_hovered)
        return;
    if (m_hovered && m_regatta && m_regatta->ships.contains(m_hovered))
        m_hovered->hovered = false;
    m_hovered = found;
    if (found)
        found->hovered = true;
    // the label's text and box change with the hover
    m_karte->invalidate();
}
