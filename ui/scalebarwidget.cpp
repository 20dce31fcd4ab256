/*
 * Draws a scale bar with its length written above it on a pale strip. showFor reckons the bar for
 * a latitude and zoom, sizes the widget and puts it at the parent's lower left; paintEvent then
 * draws from m_bar alone. The place is worked out only in showFor, so a parent of new height needs
 * another call.
 */
#include "ui/scalebarwidget.h"

#include <QPainter>

namespace {

constexpr int kMargin = 6;

} // namespace

ScaleBarWidget::ScaleBarWidget(QWidget* parent) : QWidget(parent)
{
    // Clicks and drags on the strip go through to the map beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ScaleBarWidget::showFor(double lat, int zoom)
{
    m_bar = scaleBarAt(lat, zoom, kMaxPixels);
    const int textWidth = fontMetrics().horizontalAdvance(m_bar.text);
    // The wider of bar and text decides: 100 and 40 pixels give 100 + 12 = 112.
    const QSize size(std::max(m_bar.pixels, textWidth) + 2 * kMargin,
                     fontMetrics().height() + 10);
    if (parentWidget())
        setGeometry(0, parentWidget()->height() - size.height(), size.width(), size.height());
    setVisible(m_bar.pixels > 0);
    update();
}

void ScaleBarWidget::paintEvent(QPaintEvent*)
{
    if (m_bar.pixels <= 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor(255, 255, 255, 190));
    painter.setPen(QPen(QColor(40, 40, 40), 2));
    const int y = height() - 5;
    painter.drawLine(kMargin, y, kMargin + m_bar.pixels, y);
    painter.drawLine(kMargin, y - 4, kMargin, y);
    painter.drawLine(kMargin + m_bar.pixels, y - 4, kMargin + m_bar.pixels, y);
    painter.setPen(QColor(40, 40, 40));
    painter.drawText(QRect(kMargin, 0, width() - kMargin, y - 3), Qt::AlignLeft | Qt::AlignBottom,
                     m_bar.text);
}
