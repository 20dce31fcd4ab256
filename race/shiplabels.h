#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QVector>
#include <functional>

class Ship;

// A boat's place in the order its label is kept in where labels collide; lower comes
// first. The fleet list order unless the window plugs in another (standings).
using ShipRank = std::function<int(const Ship*)>;

// Boxes in the order of their claim: each is kept unless it overlaps one kept before it.
QVector<bool> keepLabels(const QVector<QRectF>& boxes);

// What a boat's label on the map says.
enum class LabelContent { NameAndSpeed, Name, Speed, None };

struct LabelChoice {
    LabelContent content;
    QString key; // as remembered in the settings
    QString text; // in the menu
};

// The choices in menu order.
const QVector<LabelChoice>& labelChoices();
// The content a remembered key names; name and speed for anything else.
LabelContent labelContentForKey(const QString& key);
QString labelContentKey(LabelContent content);

// A name short enough for a label: one line, at most kShortNameLength characters.
inline constexpr int kShortNameLength = 16;
QString shortBoatName(const QString& name);

// "8,3 kn"
QString speedText(double knots);

// The label's text: `state` says how the boat goes (its speed, its finish or the age of its
// newest fix). Empty for no label.
QString labelText(LabelContent content, const QString& name, const QString& state);

// `box` moved by as little as needed to lie inside `area`; a box wider or taller than the
// area keeps its left or top edge on the area's.
QRectF moveInside(const QRectF& box, const QRectF& area);
