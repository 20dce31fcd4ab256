// Placeholder fleet list until the real panel lands; keeps the window building.
#include "ui/iconselector.h"
#include "ui/treeshipitem.h"
#include "ui/treeviewmodel.h"

#include <QTreeView>
#include <QVBoxLayout>

TreeShipItem::TreeShipItem(const QString& className) : QStandardItem(className) { }
TreeShipItem::TreeShipItem(const QString& startNumber, const QString&, const QString&,
                           const QString&, int id, bool, const QColor&)
    : QStandardItem(startNumber), shipId(id) { }

// Starts with no rows but one column per label, so each header text has its own column: four
// labels give columns 0 to 3.
TreeViewModel::TreeViewModel(const QStringList& labels, QObject* parent)
    : QStandardItemModel(0, labels.size(), parent) { setHorizontalHeaderLabels(labels); }
bool TreeViewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    return QStandardItemModel::setData(index, value, role);
}

IconSelector::IconSelector(QWidget* parent) : QDialog(parent)
{
    view = new QTreeView;
    model = new TreeViewModel({ tr("Nr."), tr("Team"), tr("Boot"), tr("Skipper") }, this);
    view->setModel(model);
    auto* layout = new QVBoxLayout(this);
    // The view was made without a parent; adding it to the dialog's layout makes the dialog its
    // owner, which then deletes it.
    layout->addWidget(view);
}
// Removing the rows keeps the header labels, which the model's own clear() would drop as well.
void IconSelector::clearFleet() { model->removeRows(0, model->rowCount()); }
void IconSelector::addClassGroup(const QString&, const QList<Ship*>&, int) { }
// Adds no row and returns null whatever is passed, so a caller must check the result before using
// it.
TreeShipItem* IconSelector::addShipRow(Ship*, TreeShipItem*) { return nullptr; }
void IconSelector::finishLoading() { }
void IconSelector::curItem(const QModelIndex&) { }
void IconSelector::shipOnOff(const QModelIndex&, bool) { }
void IconSelector::sectionMoved(int, int, int) { }
bool IconSelector::eventFilter(QObject* w, QEvent* e) { return QDialog::eventFilter(w, e); }
void IconSelector::keyPressEvent(QKeyEvent*) { }
