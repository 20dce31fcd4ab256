#pragma once

#include <QWidget>

class QTabWidget;
class QToolButton;

// The side panel beside the map: its tabs, and a toggle along its edge. Narrowed to a strip
// it shows the toggle alone instead of squashed tabs.
class SidePanel : public QWidget {
    Q_OBJECT
public:
    explicit SidePanel(QTabWidget* tabs, QWidget* parent = nullptr);

    QToolButton* toggle() const { return m_toggle; }
    // Below this width only the toggle shows.
    static constexpr int kStripWidth = 60;

signals:
    void toggleRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTabWidget* m_tabs = nullptr;
    QToolButton* m_toggle = nullptr;
};
