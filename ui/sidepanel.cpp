/*
 * Sets a narrow toggle beside the tabs and fits the tab titles to the panel's width. Each resize
 * runs fitTitles, which tries the full titles with normal padding, then with less padding, then
 * swaps in short titles where they save most. Below kStripWidth the tabs are hidden and the toggle
 * remains. The toggle only emits toggleRequested; changing the width is up to the receiver.
 */
#include "ui/sidepanel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QProxyStyle>
#include <QStyle>
#include <QTabBar>
#include <algorithm>
#include <numeric>
#include <QTabWidget>
#include <QToolButton>

namespace {

// The application's style with less room beside each tab's title where the panel is narrow.
class TabPadding : public QProxyStyle {
public:
    bool narrow = false;
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        // The padding is only ever reduced: 24 becomes 12, while 8 stays 8.
        return metric == PM_TabBarTabHSpace && narrow ? std::min(value, 12) : value;
    }
};

} // namespace

SidePanel::SidePanel(QTabWidget* tabs, QWidget* parent) : QWidget(parent), m_tabs(tabs)
{
    auto* padding = new TabPadding;
    // setStyle does not take ownership, so the tab bar as parent deletes the style; m_padding then
    // turns null by itself.
    padding->setParent(m_tabs->tabBar());
    m_tabs->tabBar()->setStyle(padding);
    m_padding = padding;
    m_toggle = new QToolButton;
    m_toggle->setAutoRaise(true);
    m_toggle->setFocusPolicy(Qt::NoFocus);
    m_toggle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_toggle->setFixedWidth(18);
    connect(m_toggle, &QToolButton::clicked, this, &SidePanel::toggleRequested);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toggle);
    layout->addWidget(m_tabs, 1);
    // closed, the toggle stays as a strip at the window's edge
    setMinimumWidth(m_toggle->width());
}

void SidePanel::setShortTitles(const QStringList& titles)
{
    // The texts shown now are taken as the full titles, so call this once the tabs exist and while
    // none is shortened.
    m_fullTitles.clear();
    for (int tab = 0; tab < m_tabs->count(); ++tab)
        m_fullTitles << m_tabs->tabText(tab);
    m_shortTitles = titles;
    fitTitles();
}

void SidePanel::fitTitles()
{
    const int count = int(std::min(m_fullTitles.size(), m_shortTitles.size()));
    // Until there is a full and a short title for each tab, the texts are left alone.
    if (count != m_tabs->count())
        return;
    QTabBar* bar = m_tabs->tabBar();
    // The cast holds because the constructor stores nothing but a TabPadding there.
    auto* narrowStyle = static_cast<TabPadding*>(m_padding.data());
    const QFontMetrics metrics = bar->fontMetrics();
    // the tabs get the panel beside the toggle, less the tab widget's frame
    const int room = width() - m_toggle->width()
        - 2 * m_tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_tabs) - 8;
    int fullWidth = 0;
    for (const QString& title : std::as_const(m_fullTitles))
        fullWidth += metrics.horizontalAdvance(title);
    // Asks the application's style, not the bar's own, whose answer may already be reduced and
    // would make the choice flip at every resize. With 5 tabs, 300 pixels of text, padding 24 and
    // room 400, 420 > 400 turns narrow on; at 12 the sum is 360 and the full titles fit.
    const bool narrow = fullWidth + count * QApplication::style()->pixelMetric(
                            QStyle::PM_TabBarTabHSpace, nullptr, bar) > room;
    if (narrowStyle && narrowStyle->narrow != narrow) {
        narrowStyle->narrow = narrow;
        // Makes the tab bar drop the tab sizes it worked out with the old padding.
        QEvent changed(QEvent::StyleChange);
        QApplication::sendEvent(bar, &changed);
    }
    // Read after the switch above, so that it is the padding now in force.
    const int padding = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    QVector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    QVector<int> full(count);
    QVector<int> saving(count);
    for (int tab = 0; tab < count; ++tab) {
        full[tab] = metrics.horizontalAdvance(m_fullTitles.at(tab)) + padding;
        saving[tab] = full[tab] - metrics.horizontalAdvance(m_shortTitles.at(tab)) - padding;
    }
    // Largest saving first; being stable, the sort shortens the left one of two equal tabs first.
    std::stable_sort(order.begin(), order.end(),
                     [&saving](int a, int b) { return saving[a] > saving[b]; });
    QVector<bool> shortened(count, false);
    int needed = std::accumulate(full.cbegin(), full.cend(), 0);
    // With 420 needed, room 380 and savings 30, 20 and 5, two titles are shortened (390, then 370)
    // and the third stays full. If all savings are too small, all the short titles are used.
    for (int tab : std::as_const(order)) {
        if (needed <= room)
            break;
        shortened[tab] = true;
        needed -= saving[tab];
    }
    for (int tab = 0; tab < count; ++tab) {
        const QString& title = shortened[tab] ? m_shortTitles.at(tab) : m_fullTitles.at(tab);
        if (m_tabs->tabText(tab) != title)
            m_tabs->setTabText(tab, title);
    }
}

void SidePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitTitles();
    const bool open = width() >= kStripWidth;
    m_tabs->setVisible(open);
    m_toggle->setArrowType(open ? Qt::RightArrow : Qt::LeftArrow);
    m_toggle->setToolTip(open ? QStringLiteral("Seitenleiste schließen (Leertaste)")
                              : QStringLiteral("Seitenleiste öffnen (Leertaste)"));
}
