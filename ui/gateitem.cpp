/*
 * Holds a course gate as two geographic end points and draws it from their projected pixels. The
 * constructor completes the ends through gateGeometry; placeOnMap then has to run after each
 * change of the map view, as it sets p1, p2 and showName. The bounding box, the name's box and the
 * painting are all derived from these three, so they must not change without
 * prepareGeometryChange.
 */
#include "ui/gateitem.h"

#include "map/projection.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>


GateItem::GateItem(const QString& gateName, bool midpoint, double firstLat, double firstLng,
                   double secondLat, double secondLng, double gateBearing, double gateLength)
    : lat1(firstLat)
    , lng1(firstLng)
    , lat2(secondLat)
    , lng2(secondLng)
    , bearing(gateBearing)
    , length(gateLength)
    , name(gateName)
    , useMidpoint(midpoint)
{
    // The second end is replaced by the computed one, while the first keeps the values passed in.
    const GateGeometry g = gateGeometry(
        GateSpec { name, useMidpoint, lat1, lng1, lat2, lng2, bearing, length });
    lat2 = g.second.lat;
    lng2 = g.second.lng;
    centerLat = g.centre.lat;
    centerLng = g.centre.lng;
}

GateItem::GateItem(const GateSpec& spec)
    : GateItem(spec.name, spec.useMidpoint, spec.lat1, spec.lng1, spec.lat2, spec.lng2,
               spec.bearing, spec.length)
{
}

GateItem::~GateItem() = default;

QList<GateItem*> makeGateItems(const QList<GateSpec>& course)
{
    QList<GateItem*> items;
    items.reserve(course.size());
    // a mark has both ends on its point and is drawn as its circle
    for (const GateSpec& spec : course)
        items.append(new GateItem(spec));
    return items;
}

void GateItem::setPixels(const QPoint& first, const QPoint& second)
{
    if (first == p1 && second == p2)
        return;
    // Must come before the assignment, since the scene still needs the old bounding box to clear
    // the old picture.
    prepareGeometryChange();
    p1 = first;
    p2 = second;
}

void GateItem::placeOnMap(const MapProjection* view)
{
    const bool named = view->zoom >= kNameZoom && !name.isEmpty();
    // The name is part of the bounding box, so switching it counts as a geometry change even when
    // both ends stay put.
    if (named != showName) {
        prepareGeometryChange();
        showName = named;
    }
    // The projection takes longitude first, the opposite of the order used in the constructor.
    setPixels(view->getPixelPosForCoordinates(lng1, lat1),
              view->getPixelPosForCoordinates(lng2, lat2));
}

QRect GateItem::nameRect() const
{
    if (!showName)
        return QRect();
    // Ends at x 100 and 140 put the name's left edge at 149; with equal x the first end wins.
    const QPoint east = p1.x() >= p2.x() ? p1 : p2;
    const QFontMetrics metrics { QFont() };
    const QSize size(metrics.horizontalAdvance(name) + 4, metrics.height());
    return QRect(QPoint(east.x() + 9, east.y() - size.height() / 2), size);
}

QRectF GateItem::boundingRect() const
{
    // the end circles stick out by 5 pixels; cover them so partial repaints stay clean
    return QRectF(p1, p2).normalized().adjusted(-6, -6, 6, 6).united(QRectF(nameRect()));
}

void GateItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    QPen pen = painter->pen();
    pen.setWidth(1);
    pen.setStyle(Qt::SolidLine);
    pen.setColor(QColor(255, 0, 0));
    painter->setPen(pen);
    // Both corners belong to the rectangle, so -5 to +4 spans ten pixels.
    painter->drawEllipse(QRect(QPoint(p1.x() - 5, p1.y() - 5), QPoint(p1.x() + 4, p1.y() + 4)));
    painter->drawEllipse(QRect(QPoint(p2.x() - 5, p2.y() - 5), QPoint(p2.x() + 4, p2.y() + 4)));

    pen.setWidth(2);
    pen.setColor(QColor::fromRgba(color));
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->drawLine(p1, p2);

    if (showName) {
        // Must be the font nameRect measures with, or the text would not fit its box.
        painter->setFont(QFont());
        painter->setPen(QColor(150, 20, 20));
        painter->drawText(nameRect(), Qt::AlignLeft | Qt::AlignVCenter, name);
    }
}
