#pragma once

#include "race/standings.h"

#include <QPointer>
#include <QWidget>

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QStackedWidget;
class QLineSeries;
class QListWidget;
class QListWidgetItem;
class Regatta;

// "Diagramme": speed over ground of the followed boat and the boats ticked for comparison,
// and the race graph (distance behind the class leader) of one class, each with a line at
// the replay time. A click on a chart asks for that time.
class ChartsPanel : public QWidget {
    Q_OBJECT
public:
    explicit ChartsPanel(QWidget* parent = nullptr);

    void setRegatta(Regatta* race);

    QChart* speedChart() const;
    QChart* raceChart() const;
    QComboBox* classChooser() const { return m_klasse; }
    QListWidget* comparison() const { return m_compare; }
    // shown instead of the speed chart while no boat is followed or ticked
    QLabel* speedHint() const { return m_speedHint; }
    // Seconds of the replay line.
    int replayTime() const { return m_time; }

public slots:
    // New fixes or another fleet: the lines are drawn again, now or when next shown.
    void fleetChanged();
    void courseChanged();
    void setReplayTime(int t);

signals:
    void timeClicked(int t);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void drawSpeed();
    void drawRace();
    void placeCursor(QChart* chart, QLineSeries* cursor);

    QPointer<Regatta> m_race;
    Standings m_standings;
    QComboBox* m_klasse = nullptr;
    QListWidget* m_compare = nullptr;
    QChartView* m_speedView = nullptr;
    QChartView* m_raceView = nullptr;
    QLabel* m_speedHint = nullptr;
    QStackedWidget* m_speedStack = nullptr;
    int m_followedId = 0;
    QLineSeries* m_speedCursor = nullptr;
    QLineSeries* m_raceCursor = nullptr;
    int m_time = 0;
    bool m_stale = true;
};
