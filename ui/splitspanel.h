#pragma once

#include "race/splits.h"
#include "race/standings.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QTimer;
class QTreeWidget;
class Regatta;

// The tab "Zwischenzeiten": the rounding times at one gate up to the replay time. Like the
// standings it reckons only while shown, once per turn of the event loop.
class SplitsPanel : public QWidget {
    Q_OBJECT
public:
    enum Column { Place, ClassPlace, Klasse, SailNo, Name, PassedAt, Elapsed, Behind, ColumnCount };

    explicit SplitsPanel(QWidget* parent = nullptr);

    void setRegatta(Regatta* race);
    // Every rounding time up to time t, for the export.
    QVector<SplitRow> splitsAt(int t);
    const Course& course() const { return m_standings.course(); }

    QComboBox* gateChooser() const { return m_gate; }
    QTreeWidget* list() const { return m_list; }

public slots:
    void setTime(int t);
    void fleetChanged();
    void courseChanged();

signals:
    void shipClicked(int shipId);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void schedule();
    void refresh();

    QPointer<Regatta> m_regatta;
    Standings m_standings;
    int m_time = 0;
    bool m_stale = true;
    QTimer* m_coalesce = nullptr;
    QLabel* m_headline = nullptr;
    QComboBox* m_gate = nullptr;
    QTreeWidget* m_list = nullptr;
};
