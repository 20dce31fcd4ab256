#include "race/shiplabels.h"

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
