#pragma once

#include <QList>
#include <QRectF>
#include <QVector>
#include <functional>

class Ship;

// A boat's place in the order its label is kept in where labels collide; lower comes
// first. The fleet list order unless the window plugs in another (standings).
using ShipRank = std::function<int(const Ship*)>;

// Boxes in the order of their claim: each is kept unless it overlaps one kept before it.
QVector<bool> keepLabels(const QVector<QRectF>& boxes);
