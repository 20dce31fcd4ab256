#pragma once

#include <QStandardItemModel>
#include <QStringList>

// Fleet tree model: a check state set on a row is passed down to its boats first.
class TreeViewModel : public QStandardItemModel {
    Q_OBJECT
public:
    explicit TreeViewModel(const QStringList& labels, QObject* parent = nullptr);

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void shipOnOff(const QModelIndex& index, bool on);
};
