#pragma once

#include "map/scalebar.h"

#include <QWidget>

// The scale bar in the map's lower left corner.
class ScaleBarWidget : public QWidget {
    Q_OBJECT
public:
    explicit ScaleBarWidget(QWidget* parent = nullptr);

    // For the view's centre latitude and zoom; placed at the parent's lower left.
    void showFor(double lat, int zoom);
    const ScaleBar& bar() const { return m_bar; }

    static constexpr int kMaxPixels = 120;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ScaleBar m_bar;
};
