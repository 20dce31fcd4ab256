/*
 * Builds one picture for judging the generated images by eye. The icons fill the top row, and
 * below it comes one row per tint colour with hull cells at several courses; each picture is shown
 * four times enlarged with its natural size underneath. The sheet's size and the drawing positions
 * come from the same margin and cell sizes, so a change to one of them must keep both in step.
 */
#include "contactsheet.h"

#include "buttonicons.h"
#include "hullstrip.h"

#include <QPainter>

#include <iterator>

namespace {

const int margin = 12;
const int enlarge = 4;

// Same steps as the boat picture on the map: fill with the colour, keep the cell's alpha.
QImage tintedCell(const QImage& strip, int course, const QColor& color)
{
    QImage cell(hullCellSize, hullCellSize, QImage::Format_ARGB32_Premultiplied);
    cell.fill(color);
    QPainter painter(&cell);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // DestinationIn keeps what is already in the cell, scaled by the alpha of what is drawn, so
    // the colour has to be filled in first.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(QRect(0, 0, hullCellSize, hullCellSize), strip,
        QRect(hullCellSize * course, 0, hullCellSize, hullCellSize));
    return cell;
}

} // namespace

QImage makeContactSheet(const QVector<NamedImage>& icons, const QImage& strip)
{
    const int courses[] = { 0, 45, 90, 135, 180, 270, 359 };
    const QColor colors[]
        = { Qt::red, QColor(0x00, 0x80, 0x00), Qt::black, Qt::yellow, QColor(0x80, 0x00, 0x80) };
    const int big = hullCellSize * enlarge;
    const int columns = int(std::size(courses));
    // Seven courses give 12 + 7 * (128 + 12) = 992 pixels. The icon row shares this width, so it
    // has room for seven icons at most.
    const int width = margin + columns * (big + margin);
    const int iconRowHeight = big + margin + buttonIconSize + margin;
    const int colorRowHeight = big + margin + hullCellSize + margin;
    const int height = margin + iconRowHeight + int(std::size(colors)) * colorRowHeight;

    QImage sheet(width, height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0xb5, 0xd3, 0xe7));
    QPainter painter(&sheet);

    // enlarged without smoothing, so single pixels can be judged; natural size below
    int x = margin;
    int y = margin;
    for (const NamedImage& icon : icons) {
        painter.drawImage(QRect(x, y, big, big), icon.image);
        painter.drawImage(x, y + big + margin, icon.image);
        x += big + margin;
    }

    y += iconRowHeight;
    for (const QColor& color : colors) {
        x = margin;
        for (int course : courses) {
            const QImage cell = tintedCell(strip, course, color);
            painter.drawImage(QRect(x, y, big, big), cell);
            painter.setPen(QColor(0, 0, 0, 60));
            // A one-pixel pen draws a rectangle one pixel larger than its size, hence big - 1 to
            // stay on the enlarged cell.
            painter.drawRect(QRect(x, y, big - 1, big - 1));
            painter.drawImage(x, y + big + margin, cell);
            x += big + margin;
        }
        y += colorRowHeight;
    }
    return sheet;
}
