/*
 * Draws the 32-pixel button images in code. Each one starts as a transparent square, gets a
 * coloured disc and then a white symbol on top, so the order of the drawing calls matters. The
 * helpers share the painter's state: beginPainting turns the pen off, and a helper that needs
 * lines sets its own pen. The two network images are drawn once and then serve both as they are
 * and as the base of the variants with a badge.
 */
#include "buttonicons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QColor replayBlue(0x2f, 0x6e, 0xa8);
const QColor idleGrey(0x7d, 0x91, 0xa6);
const QColor activeOrange(0xe8, 0x83, 0x1a);
const QColor badgeNavy(0x1d, 0x3f, 0x66);

QImage blankIcon()
{
    QImage image(buttonIconSize, buttonIconSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the corners around the disc would show garbage without
    // this.
    image.fill(Qt::transparent);
    return image;
}

void beginPainting(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
}

void drawDisc(QPainter& painter, const QColor& color)
{
    painter.setBrush(color);
    // The centre of the 32-pixel square. The disc reaches from 1.5 to 30.5, which leaves room for
    // its smoothed edge.
    painter.drawEllipse(QPointF(16, 16), 14.5, 14.5);
}

QImage playIcon()
{
    QImage image = blankIcon();
    QPainter painter(&image);
    beginPainting(painter);
    drawDisc(painter, replayBlue);
    // shifted right so the triangle's weight, not its box, sits in the middle
    QPainterPath triangle;
    // The corners' mean x is (12.5 + 23.5 + 12.5) / 3, about 16.2, close to the disc's centre at
    // 16.
    triangle.moveTo(12.5, 9);
    triangle.lineTo(23.5, 16);
    triangle.lineTo(12.5, 23);
    triangle.closeSubpath();
    // Stroking in the fill colour rounds the corners and widens the triangle by 0.75, half the pen
    // width, on each side.
    painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    painter.drawPath(triangle);
    return image;
}

QImage pauseIcon()
{
    QImage image = blankIcon();
    QPainter painter(&image);
    beginPainting(painter);
    drawDisc(painter, replayBlue);
    painter.setBrush(Qt::white);
    // The bars span 10.5 to 14.5 and 17.5 to 21.5, mirrored about x = 16.
    painter.drawRoundedRect(QRectF(10.5, 9, 4, 14), 1.2, 1.2);
    painter.drawRoundedRect(QRectF(17.5, 9, 4, 14), 1.2, 1.2);
    return image;
}

// Downward arrow onto a tray: "fetch data".
void drawDownload(QPainter& painter)
{
    painter.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(16, 7.5), QPointF(16, 18));
    painter.drawPolyline(QPolygonF({ { 11, 14 }, { 16, 19 }, { 21, 14 } }));
    painter.drawLine(QPointF(9.5, 23), QPointF(22.5, 23));
    // Restores the state beginPainting set up, so that shapes drawn later get no outline.
    painter.setPen(Qt::NoPen);
}

QImage networkIcon(const QColor& color)
{
    QImage image = blankIcon();
    QPainter painter(&image);
    beginPainting(painter);
    drawDisc(painter, color);
    drawDownload(painter);
    return image;
}

// A small "A" badge in the lower right corner, set off by a transparent ring.
void addAutoBadge(QImage& image)
{
    const QPointF centre(24.5, 24.5);
    QPainter painter(&image);
    beginPainting(painter);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.drawEllipse(centre, 8, 8);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setBrush(badgeNavy);
    painter.drawEllipse(centre, 6.8, 6.8);
    painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(QPolygonF({ { 21.6, 28.2 }, { 24.5, 20.6 }, { 27.4, 28.2 } }));
    // At this height the legs are at about x = 22.6 and 26.4, so the bar just meets them.
    painter.drawLine(QPointF(22.7, 25.6), QPointF(26.3, 25.6));
}

// Takes the image by value: painting detaches the copy, and the caller's image stays without a
// badge.
QImage withAutoBadge(QImage image)
{
    addAutoBadge(image);
    return image;
}

} // namespace

QVector<NamedImage> makeButtonIcons()
{
    const QImage idle = networkIcon(idleGrey);
    const QImage load = networkIcon(activeOrange);
    return {
        { QStringLiteral("playbutton.png"), playIcon() },
        { QStringLiteral("pausebutton.png"), pauseIcon() },
        { QStringLiteral("idleicon.png"), idle },
        { QStringLiteral("loadicon.png"), load },
        { QStringLiteral("idleicon_auto.png"), withAutoBadge(idle) },
        { QStringLiteral("loadicon_auto.png"), withAutoBadge(load) },
    };
}
