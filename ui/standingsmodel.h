#pragma once

#include "race/results.h"
#include "race/standings.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSortFilterProxyModel>

// The standings as a tree: one row per class in fleet order, its boats below it. The
// boats keep fleet order here; the view sorts them.
class StandingsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column {
        Place, SailNo, Name, Skipper, Dtf, Dtl, Speed, Course, Vmc, Gates, Finish,
        Rating, Elapsed, Corrected, Behind, // on corrected time
        ColumnCount
    };
    static constexpr int kSortRole = Qt::UserRole;
    static constexpr int kShipIdRole = Qt::UserRole + 1;

    using QAbstractItemModel::QAbstractItemModel;

    // Replaces the figures; keeps the rows when the fleet is the same.
    void setStandings(const QVector<StandingsRow>& rows, int gateCount);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    bool isClassRow(const QModelIndex& index) const;
    // Boats whose newest fix is older than the stale threshold, with its age as text; they
    // are shown in italics with the age after the name, as the map shows them.
    void setStale(const QHash<int, QString>& ageByShipId);
    // The gun, from which a finished boat's sailed time counts.
    void setRaceStart(int von) { m_raceStart = von; }

    // The results on corrected time; with `corrected` the places are theirs. Shown with the
    // next setStandings.
    void setResults(const QVector<ResultRow>& rows, bool corrected);
    bool corrected() const { return m_corrected; }

signals:
    // the classes or their boats changed, not only the figures
    void layoutRebuilt();

private:
    struct ClassGroup {
        QString klasse;
        QVector<StandingsRow> boats;
    };
    QVariant boatData(const StandingsRow& row, int column, int role) const;
    QVariant resultData(const ResultRow& row, int column, int role) const;

    QVector<ClassGroup> m_classes;
    int m_gateCount = 0;
    int m_raceStart = 0;
    QHash<int, QString> m_staleAge;
    QHash<int, ResultRow> m_results;
    bool m_corrected = false;
};

// Sorts the boats of each class by a column; the classes stay in fleet order and boats
// without a figure stay below the others.
class StandingsSort : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
