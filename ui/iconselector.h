#pragma once

#include "ui/treeshipitem.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPersistentModelIndex>

class QTreeView;
class Ship;
class TreeViewModel;

// The fleet list panel: boats grouped by class, with show check boxes.
class IconSelector : public QDialog {
    Q_OBJECT
public:
    explicit IconSelector(QWidget* parent = nullptr);

    void clearFleet();
    void addClassGroup(const QString& className, const QList<Ship*>& boats, int row);
    TreeShipItem* addShipRow(Ship* boat, TreeShipItem* classItem);
    // Expands the tree and fits columns 0 and 1 after a load.
    void finishLoading();
    // The boat's row (column 0); invalid for a boat the list does not hold.
    QModelIndex rowOf(int shipId) const { return m_rows.value(shipId); }

    QTreeView* view = nullptr;
    TreeViewModel* model = nullptr;
    QIcon groupIcon;

signals:
    void shipClicked(TreeShipItem* item);
    void shipChecked(TreeShipItem* item, bool on);
    void toggleLegende();

public slots:
    void curItem(const QModelIndex& index);
    void shipOnOff(const QModelIndex& index, bool on);
    void sectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QHash<int, QPersistentModelIndex> m_rows; // by boat id
};
