/*
 * Builds the first item of a fleet-list row, for a class or for a boat. A boat also creates its
 * team, name and skipper items, but puts them in no model: whoever builds the row must insert
 * them, and until then nothing owns them. A class keeps these pointers null.
 */
#include "ui/treeshipitem.h"

#include <QFont>
#include <QPixmap>

namespace {

constexpr int kSwatchSize = 12;

QStandardItem* companionItem(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

TreeShipItem::TreeShipItem(const QString& className) : QStandardItem(className)
{
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    setFont(bold);
    setCheckable(true);
    setCheckState(Qt::Checked);
    // class rows only switch their boats; they are never selected
    setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
}

TreeShipItem::TreeShipItem(const QString& startNumber, const QString& name,
                           const QString& skipper, const QString& team, int id, bool shown,
                           const QColor& colour)
    : QStandardItem(startNumber), shipId(id)
{
    QPixmap swatch(kSwatchSize, kSwatchSize);
    swatch.fill(colour);
    setIcon(QIcon(swatch));
    setCheckable(true);
    setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    // Replaces the whole flag set, which also drops the default editable flag.
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);

    teamItem = companionItem(team);
    nameItem = companionItem(name);
    skipperItem = companionItem(skipper);
}
