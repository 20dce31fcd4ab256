#include "ui/videolayout.h"

#include <QFont>
#include <QFontMetrics>
#include <algorithm>

namespace {

constexpr int kSmallestFontPx = 6;
// the course may shrink to this share of the size it would have with no standings at all
constexpr double kLeastShare = 0.6;

// How large the course can be drawn in a room: the scale on its extent.
double fit(const QRect& room, const QSizeF& course)
{
    if (room.isEmpty())
        return 0.0;
    return std::min(room.width() / std::max(course.width(), 1.0),
                    room.height() / std::max(course.height(), 1.0));
}

} // namespace

VideoLayout videoLayout(const QSize& frame, const QStringList& lines, const QString& clock,
                        const QSizeF& course)
{
    const int w = frame.width();
    const int h = frame.height();
    const int largest = std::max(10, h / 45);
    VideoLayout layout;
    for (int px = largest; px >= kSmallestFontPx; --px) {
        QFont font;
        font.setPixelSize(px);
        const QFontMetrics metrics(font);
        const int line = metrics.height();
        const int pad = line / 2;
        const int clockWidth = metrics.horizontalAdvance(clock);
        const QRect clockBox(w - clockWidth - 3 * pad, pad, clockWidth + 2 * pad, line + pad);
        // a frame too small for the clock above the course has the course under the clock
        const QRect below = clockBox.bottom() < h / 2
            ? QRect(QPoint(0, clockBox.bottom() + 1), QPoint(w - 1, h - 1))
            : QRect(QPoint(0, 0), frame);
        if (px == largest) {
            layout.fontPx = px;
            layout.clock = clockBox;
            layout.mapRoom = below;
        }
        if (lines.isEmpty())
            return layout;
        int width = 0;
        for (const QString& text : lines)
            width = std::max(width, metrics.horizontalAdvance(text));
        const QRect box(pad, pad, width + 2 * pad, int(lines.size()) * line + pad);
        const QRect beside(QPoint(box.right() + 1, clockBox.bottom() + 1), QPoint(w - 1, h - 1));
        const QRect under(QPoint(0, std::max(box.bottom(), clockBox.bottom()) + 1),
                          QPoint(w - 1, h - 1));
        const QRect& room = fit(beside, course) >= fit(under, course) ? beside : under;
        if (fit(room, course) >= kLeastShare * fit(below, course)) {
            layout.fontPx = px;
            layout.clock = clockBox;
            layout.standings = box;
            layout.mapRoom = room;
            return layout;
        }
    }
    // too small a frame for standings beside the course: the course alone
    return layout;
}
