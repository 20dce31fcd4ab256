// Showing, hiding and following boats.
#include "ui/mainwindow.h"

#include "map/karte.h"
#include "race/regatta.h"
#include "race/ship.h"
#include "store/database.h"
#include "ui/iconselector.h"
#include "ui/treeshipitem.h"
#include "ui/treeviewmodel.h"

#include <QItemSelectionModel>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTreeView>

void MainWindow::shiponoff(TreeShipItem* item, bool on)
{
    if (regatta && item) {
        Ship* found = nullptr;
        for (Ship* ship : std::as_const(regatta->ships)) {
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
            if (!animating)
                karte->invalidate();
            showFollowQuery.bindValue(QStringLiteral(":show"), flagText(found->show));
            showFollowQuery.bindValue(QStringLiteral(":follow"), flagText(found->follow));
            showFollowQuery.bindValue(QStringLiteral(":id"), found->id);
            showFollowQuery.exec();
        }
    }
    focusMap();
}

void MainWindow::storeFollow(Ship* ship)
{
    QSqlDatabase db = QSqlDatabase::database();
    const bool transactions = db.driver()->hasFeature(QSqlDriver::Transactions);
    if (transactions)
        db.transaction();
    unfollowAllQuery.bindValue(QStringLiteral(":id"), ship->regattaId);
    unfollowAllQuery.exec();
    followQuery.bindValue(QStringLiteral(":follow"), flagText(ship->follow));
    followQuery.bindValue(QStringLiteral(":id"), ship->id);
    followQuery.exec();
    if (transactions)
        db.commit();
}

void MainWindow::selectFleetRow(Ship* ship)
{
    if (!ship || !ship->treeIndex.isValid())
        return;
    const QModelIndex first = ship->treeIndex;
    const QModelIndex last = first.sibling(first.row(), iconSelector->model->columnCount() - 1);
    iconSelector->view->selectionModel()->select(QItemSelection(first, last),
                                                 QItemSelectionModel::SelectCurrent);
}

void MainWindow::checkship(TreeShipItem* item)
{
    if (!regatta || regatta->ships.isEmpty())
        return;
    Ship* found = nullptr;
    for (Ship* ship : std::as_const(regatta->ships)) {
        if (item && ship->id == item->shipId && ship->show) {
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
            if (found->fixCount > 0 && found->current) {
                karte->latitude = found->current->lat;
                karte->longitude = found->current->lng;
            }
        }
        if (!animating)
            karte->invalidate();
        storeFollow(found);
    } else {
        for (Ship* ship : std::as_const(regatta->ships)) {
            if (ship->follow) {
                selectFleetRow(ship);
                break;
            }
        }
    }
    focusMap();
}

void MainWindow::followShipAt(int x, int y)
{
    if (!regatta || regatta->ships.isEmpty())
        return;
    for (Ship* ship : std::as_const(regatta->ships)) {
        const QPoint p = ship->pixelPos;
        if (ship->fixCount <= 0 || !ship->show || p.x() < x - 10 || p.x() > x + 9
            || p.y() < y - 10 || p.y() > y + 9)
            continue;
        if (ship->follow) {
            ship->follow = false;
        } else {
            ship->unfollowAll();
            ship->follow = true;
            if (ship->current) {
                karte->latitude = ship->current->lat;
                karte->longitude = ship->current->lng;
            }
            selectFleetRow(ship);
        }
        karte->invalidate();
        storeFollow(ship);
        return;
    }
}

void MainWindow::stopFollowing()
{
    for (Ship* ship : fleet()) {
        if (ship->follow) {
            ship->follow = false;
            return;
        }
    }
}

void MainWindow::placeShips()
{
    for (Ship* ship : fleet())
        ship->placeOnMap(karte);
}
