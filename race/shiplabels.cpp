#include "race/shiplabels.h"

#include "race/ship.h"

#include <algorithm>

QVector<bool> keepLabels(const QVector<QRectF>& boxes)
{
    QVector<bool> kept(boxes.size(), false);
    QVector<QRectF> taken;
    for (int i = 0; i < boxes.size(); ++i) {
        const QRectF& box = boxes.at(i);
        const bool free = std::none_of(taken.cbegin(), taken.cend(),
                                       [&box](const QRectF& t) { return t.intersects(box); });
        if (free) {
            kept[i] = true;
            taken.append(box);
        }
    }
    return kept;
}

void layOutLabels(const QList<Ship*>& fleet, const ShipRank& rank)
{
    struct Claim {
        Ship* ship;
        int order[3];
    };
    QVector<Claim> claims;
    for (int i = 0; i < fleet.size(); ++i) {
        Ship* ship = fleet.at(i);
        if (!ship->show || !ship->hasFixes || ship->fixCount <= 0 || !ship->current
            || !ship->showIcon)
            continue;
        claims.append(
            Claim { ship, { ship->hovered ? 0 : 1, ship->follow ? 0 : 1, rank ? rank(ship) : i } });
    }
    std::stable_sort(claims.begin(), claims.end(), [](const Claim& a, const Claim& b) {
        return std::lexicographical_compare(a.order, a.order + 3, b.order, b.order + 3);
    });
    QVector<QRectF> boxes;
    boxes.reserve(claims.size());
    for (const Claim& claim : std::as_const(claims))
        boxes.append(claim.ship->labelRect());
    const QVector<bool> kept = keepLabels(boxes);
    for (int k = 0; k < claims.size(); ++k) {
        Ship* ship = claims.at(k).ship;
        if (ship->labelShown != kept.at(k)) {
            ship->labelShown = kept.at(k);
            ship->update();
        }
    }
}
