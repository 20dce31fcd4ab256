/*
 * Shows a fleet as a tree of two levels, with class rows at the top and boat rows below them. A
 * load empties the list with clearFleet, adds each class with addClassGroup and ends with
 * finishLoading, which works on the rows present by then. Clicks and check box changes arrive as
 * model indexes, are resolved to a TreeShipItem and passed on as signals.
 */
#include "ui/iconselector.h"

#include "race/ship.h"
#include "ui/treeshipitem.h"
#include "ui/treeviewmodel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

IconSelector::IconSelector(QWidget* parent) : QDialog(parent)
{
    view = new QTreeView;
    view->installEventFilter(this);

    const QStringList labels { tr("Nr."), tr("Team"), tr("Boot"), tr("Skipper") };
    model = new TreeViewModel(labels, this);
    // The header has no sections to move until the model is set.
    view->setModel(model);
    // the boat's name right after the number, so a narrow panel shows it without scrolling
    view->header()->moveSection(2, 1);

    groupIcon = QIcon(style()->standardPixmap(QStyle::SP_DirClosedIcon));

    auto* layout = new QVBoxLayout;
    layout->addWidget(view);
    setLayout(layout);
    setWindowTitle(tr("Icons auswählen"));

    connect(view, &QTreeView::clicked, this, &IconSelector::curItem);
    connect(model, &TreeViewModel::shipOnOff, this, &IconSelector::shipOnOff);
    connect(view->header(), &QHeaderView::sectionMoved, this, &IconSelector::sectionMoved);

    setFocusPolicy(Qt::StrongFocus);
}

void IconSelector::clearFleet()
{
    // Removing the rows leaves the stored indexes invalid, so the lookup by boat id is emptied
    // with them.
    model->removeRows(0, model->rowCount());
    m_rows.clear();
}

void IconSelector::addClassGroup(const QString& className, const QList<Ship*>& boats, int row)
{
    auto* classItem = new TreeShipItem(className);
    classItem->setIcon(groupIcon);
    // The class row enters the model before its boats, since an item has a valid index only inside
    // a model. A row already at this position would be replaced.
    model->invisibleRootItem()->setChild(row, 0, classItem);

    for (Ship* boat : boats) {
        TreeShipItem* boatItem = addShipRow(boat, classItem);
        // The persistent index keeps pointing to the boat when rows move; a repeated id leaves
        // only the later row findable.
        m_rows.insert(boat->id, QPersistentModelIndex(boatItem->index()));
    }
    view->setFirstColumnSpanned(row, QModelIndex(), true);
}

TreeShipItem* IconSelector::addShipRow(Ship* boat, TreeShipItem* classItem)
{
    auto* item = new TreeShipItem(boat->startnr, boat->name, boat->skipper, boat->team,
                                  boat->id, boat->show, boat->color);
    // The order must match the labels: number, team, boat, skipper.
    classItem->appendRow({ item, item->teamItem, item->nameItem, item->skipperItem });
    return item;
}

void IconSelector::finishLoading()
{
    view->expandAll();
    view->resizeColumnToContents(0);
    view->resizeColumnToContents(1);
}

void IconSelector::curItem(const QModelIndex& index)
{
    // only boat rows have a parent; class rows never count as a boat click
    if (!index.isValid() || !index.parent().isValid())
        return;
    // A click may hit any column, but the boat's item sits in column 0.
    const QModelIndex first = index.sibling(index.row(), 0);
    if (auto* item = dynamic_cast<TreeShipItem*>(model->itemFromIndex(first)))
        emit shipClicked(item);
}

void IconSelector::shipOnOff(const QModelIndex& index, bool on)
{
    if (!index.isValid())
        return;
    if (auto* item = dynamic_cast<TreeShipItem*>(model->itemFromIndex(index)))
        emit shipChecked(item, on);
}

void IconSelector::sectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex)
{
    // column 0 carries the tree, the check boxes and the spanned class names
    QHeaderView* header = view->header();
    // Column 3 dragged from position 3 to 0 pushes column 0 to position 1; moving position 0 back
    // to 3 restores both. That move signals again, but then neither condition holds and it ends.
    if (logicalIndex == 0 && newVisualIndex > 0)
        header->moveSection(newVisualIndex, 0);
    else if (logicalIndex != 0 && newVisualIndex == 0)
        header->moveSection(0, oldVisualIndex);
}

bool IconSelector::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        // Consuming the key here also keeps the tree from toggling the current row's check box.
        emit toggleLegende();
        return true;
    }
    return false;
}

void IconSelector::keyPressEvent(QKeyEvent*)
{
    // swallowed on purpose: Escape must not close the panel
}
