#include "ui/sidepanel.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QToolButton>

SidePanel::SidePanel(QTabWidget* tabs, QWidget* parent) : QWidget(parent), m_tabs(tabs)
{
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

void SidePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool open = width() >= kStripWidth;
    m_tabs->setVisible(open);
    m_toggle->setArrowType(open ? Qt::RightArrow : Qt::LeftArrow);
    m_toggle->setToolTip(open ? QStringLiteral("Seitenleiste schließen (Leertaste)")
                              : QStringLiteral("Seitenleiste öffnen (Leertaste)"));
}
