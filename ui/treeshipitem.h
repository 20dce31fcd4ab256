#pragma once

#include <QColor>
#include <QStandardItem>

// Column-0 item of a fleet-list row: a boat (its database id) or a class (id 9999).
class TreeShipItem : public QStandardItem {
public:
    static constexpr int kClassRowId = 9999;

    explicit TreeShipItem(const QString& className);
    TreeShipItem(const QString& startNumber, const QString& name, const QString& skipper,
                 const QString& team, int shipId, bool shown, const QColor& colour);

    int shipId = kClassRowId;
    QStandardItem* teamItem = nullptr;
    QStandardItem* nameItem = nullptr;
    QStandardItem* skipperItem = nullptr;
};
