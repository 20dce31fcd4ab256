/*
 * Narrows the two-level fleet list to the boats that match the typed text and turns Return into a
 * request to follow one. Both paths resolve a child row to its boat through the race and test it
 * with shipMatches. Rows are hidden in the view only, so the model stays whole; rows added later
 * keep their state until the filter runs again.
 */
#include "ui/fleetsearch.h"

#include "race/fleetfilter.h"
#include "race/ship.h"
#include "ui/iconselector.h"
#include "ui/treeshipitem.h"
#include "ui/treeviewmodel.h"

#include <QKeyEvent>
#include <QTreeView>

FleetSearch::FleetSearch(IconSelector* fleetList, QWidget* parent)
    : QLineEdit(parent), m_fleetList(fleetList)
{
    setPlaceholderText(QStringLiteral("Boot suchen: Name, Skipper, Team, Segelnummer, Klasse"));
    setClearButtonEnabled(true);
    connect(this, &QLineEdit::textChanged, this, &FleetSearch::applyFilter);
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (Ship* ship = firstMatch())
            emit followRequested(ship);
    });
}

Ship* FleetSearch::shipOfRow(const QModelIndex& index) const
{
    // The cast gives null both for a missing item and for one of another type.
    auto* item = dynamic_cast<TreeShipItem*>(m_fleetList->model->itemFromIndex(index));
    if (!item || !m_regatta)
        return nullptr;
    for (Ship* ship : std::as_const(m_regatta->ships())) {
        if (ship->id == item->shipId)
            return ship;
    }
    return nullptr;
}

void FleetSearch::applyFilter()
{
    const QString query = text();
    TreeViewModel* model = m_fleetList->model;
    QTreeView* view = m_fleetList->view;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex group = model->index(r, 0);
        // Stays false for a class without boats too, so its row is hidden. With three boats and
        // one match, two rows go and the class row stays.
        bool any = false;
        for (int c = 0; c < model->rowCount(group); ++c) {
            const Ship* ship = shipOfRow(model->index(c, 0, group));
            const bool match = ship && shipMatches(*ship, query);
            view->setRowHidden(c, group, !match);
            any = any || match;
        }
        view->setRowHidden(r, QModelIndex(), !any);
    }
}

Ship* FleetSearch::firstMatch() const
{
    const TreeViewModel* model = m_fleetList->model;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex group = model->index(r, 0);
        for (int c = 0; c < model->rowCount(group); ++c) {
            Ship* ship = shipOfRow(model->index(c, 0, group));
            // A boat switched off keeps its row in applyFilter but is passed over here.
            if (ship && ship->show && shipMatches(*ship, text()))
                return ship;
        }
    }
    return nullptr;
}

void FleetSearch::keyPressEvent(QKeyEvent* event)
{
    // Clearing emits textChanged, which runs the filter again; an Escape in an empty field goes on
    // to QLineEdit.
    if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
        clear();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
