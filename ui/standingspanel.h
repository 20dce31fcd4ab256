#pragma once

#include "race/fixage.h"
#include "race/results.h"
#include "race/standings.h"
#include "ui/frozencolumns.h"

#include <QHash>
#include <optional>

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QTimer;
class QTreeView;
class Regatta;
class StandingsModel;
class StandingsSort;

// The tab "Rangliste": the standings per class at the replay time. It reckons only while it
// is shown, at most once per turn of the event loop, however many steps and answers came.
class StandingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit StandingsPanel(QWidget* parent = nullptr);

    void setRegatta(Regatta* race);

    // The standings at a time, ranked; for the export.
    QVector<StandingsRow> standingsAt(int t);
    // The results on corrected time at a time, in overall order.
    QVector<ResultRow> resultsAt(int t);
    const QHash<int, BoatRating>& ratings() const { return m_ratings; }
    // "Berechnet": ranked on corrected time
    bool showsCorrected() const;
    QComboBox* modeChooser() const { return m_mode; }
    const Course& course() const { return m_standings.course(); }
    int time() const { return m_time; }

    // A boat's line of the standings at a time; kept until the time, the fleet or the course
    // changes, so the panel and the map's boat card reckon it once.
    std::optional<StandingsRow> rowOf(int shipId, int t);
    // Overall place of a boat in the standings last shown, or nothing.
    std::optional<int> rankOf(int shipId) const;
    // Boats whose newest fix is older than this are marked stale.
    void setStaleSeconds(int seconds);

    QTreeView* view() const { return m_view; }
    // Platz, Nr. and Name over the left edge of the view
    QTreeView* frozenView() const { return m_frozen; }
    // Width the table needs to show its columns up to VMC without a sideways scroll.
    int widthUpToVmc() const;
    StandingsModel* model() const { return m_model; }
    QLabel* headline() const { return m_headline; }

public slots:
    // the replay clock moved
    void setTime(int t);
    // new fixes or another fleet
    void fleetChanged();
    // the race's course was built anew
    void courseChanged();
    // the race's ratings were imported
    void reloadRatings();

signals:
    void shipClicked(int shipId);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // visible and not folded away by the splitter
    bool onScreen() const;
    void schedule();
    void refresh();
    void spanClassRows();
    void showColumns();
    QVector<StandingsBoat> boats() const;
    const QVector<StandingsRow>& rowsAt(int t);

    QPointer<Regatta> m_regatta;
    Standings m_standings;
    int m_time = 0;
    bool m_stale = true;
    QTimer* m_coalesce = nullptr;
    QLabel* m_headline = nullptr;
    QComboBox* m_mode = nullptr;
    QHash<int, BoatRating> m_ratings;
    QTreeView* m_view = nullptr;
    FrozenColumns* m_frozen = nullptr;
    StandingsModel* m_model = nullptr;
    StandingsSort* m_sort = nullptr;
    QHash<int, int> m_rankById;
    QVector<StandingsRow> m_rows; // as last reckoned, at m_rowsTime
    int m_rowsTime = 0;
    bool m_rowsValid = false;
    int m_staleSeconds = kDefaultStaleSeconds;
};

// Boats of the race model as the standings see them.
QVector<StandingsBoat> standingsBoats(const QList<class Ship*>& ships);
