/*
 * Changes the show and follow flags of the race's boats and carries each choice on to the map, the
 * fleet list and the store. The flags in memory change first and stay changed when a write fails,
 * which is only reported by signal. Wherever a boat becomes followed, unfollowAll is called before
 * its flag is set, so that whatever the call clears, this boat ends up followed.
 */
#include "ui/following.h"

#include "race/regatta.h"
#include "race/ship.h"
#include "store/fleetstore.h"
#include "ui/fleetlayer.h"
#include "ui/iconselector.h"
#include "ui/karte.h"
#include "ui/replay.h"
#include "ui/treeshipitem.h"
#include "ui/treeviewmodel.h"

#include <QItemSelectionModel>
#include <QTreeView>

Following::Following(Karte* karte, const FleetLayer* fleet, IconSelector* fleetList,
                     const Replay* replay, QObject* parent)
    : QObject(parent)
    , m_karte(karte)
    , m_fleet(fleet)
    , m_fleetList(fleetList)
    , m_replay(replay)
{
}

// Hiding a boat also ends following it, and showing it again does not bring that back. The map
// asks for focus even when no boat was found.
void Following::shiponoff(TreeShipItem* item, bool on)
{
    if (m_regatta && item) {
        Ship* found = nullptr;
        for (Ship* ship : std::as_const(m_regatta->ships())) {
            if (ship->id == item->shipId) {
                found = ship;
                break;
            }
        }
        if (found) {
            if (on) {
                found->show = true;
            } else {
                found->follow = false;
                found->show = false;
            }
            if (!m_replay->isAnimating())
                m_karte->invalidate();
            QString error;
            if (!fleetstore::writeShowFollow(found->id, found->show, found->follow, &error))
                emit choiceNotStored(error);
        }
    }
    emit focusMapRequested();
}

// Expects the flag to be set already. followChanged goes out even after a failed write, because
// the choice holds in memory.
void Following::storeFollow(Ship* ship)
{
    QString error;
    if (!fleetstore::writeFollowed(ship->eventId, ship->id, ship->follow, &error))
        emit choiceNotStored(error);
    emit followChanged();
}

void Following::selectFleetRow(Ship* ship)
{
    const QModelIndex first = ship ? m_fleetList->rowOf(ship->id) : QModelIndex();
    if (!first.isValid())
        return;
    // The selection runs to the last column so that the whole row is marked: with four columns, 0
    // to 3. A null boat or one without a row leaves the selection alone.
    const QModelIndex last = first.sibling(first.row(), m_fleetList->model->columnCount() - 1);
    m_fleetList->view->selectionModel()->select(QItemSelection(first, last),
                                                 QItemSelectionModel::SelectCurrent);
}

void Following::checkship(TreeShipItem* item)
{
    followShip(item ? item->shipId : TreeShipItem::kClassRowId);
}

// Toggles: a second call for the followed boat lets it go. A hidden boat counts as not found.
void Following::followShip(int shipId)
{
    if (!m_regatta || m_regatta->ships().isEmpty())
        return;
    Ship* found = nullptr;
    for (Ship* ship : std::as_const(m_regatta->ships())) {
        if (ship->id == shipId && ship->show) {
            found = ship;
            break;
        }
    }
    if (found) {
        if (found->follow) {
            found->follow = false;
        } else {
            found->unfollowAll();
            found->follow = true;
            // A boat without a position is still followed, but the map's centre stays where it is.
            if (found->fixCount > 0 && found->current) {
                m_karte->latitude = found->current->lat;
                m_karte->longitude = found->current->lng;
            }
        }
        if (!m_replay->isAnimating())
            m_karte->invalidate();
        storeFollow(found);
    } else {
        // No boat was picked, so the selection goes back to the one still followed, if there is
        // one.
        for (Ship* ship : std::as_const(m_regatta->ships())) {
            if (ship->follow) {
                selectFleetRow(ship);
                break;
            }
        }
    }
    emit focusMapRequested();
}

void Following::followShipAt(int x, int y)
{
    if (!m_regatta || m_regatta->ships().isEmpty())
        return;
    // The box is 20 pixels wide and high: a click at (100, 50) picks a boat at x 90 to 109 and y
    // 40 to 59. A miss changes nothing.
    if (Ship* ship = m_fleet->boatAt(QPoint(x, y))) {
        if (ship->follow) {
            ship->follow = false;
        } else {
            ship->unfollowAll();
            ship->follow = true;
            if (ship->current) {
                m_karte->latitude = ship->current->lat;
                m_karte->longitude = ship->current->lng;
            }
            selectFleetRow(ship);
        }
        m_karte->invalidate();
        storeFollow(ship);
    }
}

void Following::stopFollowing()
{
    // Without a race the loop runs over an empty list.
    for (Ship* ship : m_regatta ? m_regatta->ships() : QList<Ship*>()) {
        if (ship->follow) {
            ship->follow = false;
            return;
        }
    }
}

// Unlike followShip this never lets go: a boat already followed is centred, selected and stored
// again.
void Following::followAndCentre(Ship* ship)
{
    if (!m_regatta || !ship || !ship->show || !m_regatta->ships().contains(ship))
        return;
    if (!ship->follow) {
        ship->unfollowAll();
        ship->follow = true;
    }
    if (ship->fixCount > 0 && ship->current) {
        m_karte->latitude = ship->current->lat;
        m_karte->longitude = ship->current->lng;
    }
    selectFleetRow(ship);
    m_karte->invalidate();
    storeFollow(ship);
}
