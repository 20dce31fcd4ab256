#include "hullstrip.h"

#include <QPainter>

QPainterPath hullOutline()
{
    // 26 px long, 10 px beam; a fine bow and a broad flat transom tell the ends apart
    QPainterPath hull;
    hull.moveTo(0, -13.5);
    hull.cubicTo(1.0, -11, 5, -6.5, 5, 1);
    hull.cubicTo(5, 6.5, 4.7, 10.5, 4.1, 12.5);
    hull.quadTo(0, 12.9, -4.1, 12.5);
    hull.cubicTo(-4.7, 10.5, -5, 6.5, -5, 1);
    hull.cubicTo(-5, -6.5, -1.0, -11, 0, -13.5);
    hull.closeSubpath();
    return hull;
}

QImage makeHullStrip()
{
    QImage strip(hullCellSize * hullCourses, hullCellSize, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    const QPainterPath hull = hullOutline();
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (int course = 0; course < hullCourses; ++course) {
        painter.save();
        painter.translate(hullCellSize * course + hullCellSize / 2.0, hullCellSize / 2.0);
        // y points down, so a positive angle turns clockwise: 90 puts the bow east
        painter.rotate(course);
        painter.drawPath(hull);
        painter.restore();
    }
    return strip;
}
