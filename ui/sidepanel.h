#pragma once

#include <QPointer>
#include <QStringList>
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
    // Shorter titles for the tabs, in tab order, taken longest saving first where the full
    // ones do not fit beside each other; the full title stays the tab's tooltip.
    void setShortTitles(const QStringList& titles);
    // Below this width only the toggle shows.
    static constexpr int kStripWidth = 60;

signals:
    void toggleRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitTitles();

    QTabWidget* m_tabs = nullptr;
    QStringList m_fullTitles;
    QStringList m_shortTitles;
    QPointer<QObject> m_padding; // the tab bar's style, narrowed with the panel
    QToolButton* m_toggle = nullptr;
};
