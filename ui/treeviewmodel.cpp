/*
 * A tree model that reports check changes in its first column through shipOnOff, the boats' before
 * their class's.
 */
#include "ui/treeviewmodel.h"

TreeViewModel::TreeViewModel(const QStringList& labels, QObject* parent)
    : QStandardItemModel(0, labels.size(), parent)
{
    setHorizontalHeaderLabels(labels);
    for (int column = 0; column < labels.size(); ++column) {
        if (QStandardItem* header = horizontalHeaderItem(column))
            header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

bool TreeViewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (index.isValid() && index.column() == 0 && role == Qt::CheckStateRole) {
        // a class row passes its state to its boats before reporting its own
        const int children = rowCount(index);
        // Each call runs this method again, so a class with three boats emits four signals.
        for (int row = 0; row < children; ++row)
            setData(this->index(row, 0, index), value, role);
        // Sent before the value is stored, so slots should use the flag, not the item's state.
        emit shipOnOff(index, value.toInt() == Qt::Checked);
    }
    return QStandardItemModel::setData(index, value, role);
}
