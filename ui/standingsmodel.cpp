/*
 * Presents the standings as a tree of two levels, classes above and their boats below, and sorts
 * it. setStandings groups the rows and either resets the model or reports changed cells; data
 * finds the boat through the index's internal id and leaves its cells to boatData, which passes
 * the columns from Rating on to resultData. Results and stale ages are kept beside the rows,
 * looked up by ship id. StandingsSort compares the values under kSortRole, mostly raw numbers
 * where the display has formatted text.
 */
#include "ui/standingsmodel.h"

#include "race/timetext.h"

#include "race/standingscsv.h"

#include <QDateTime>
#include <QFont>
#include <QLocale>

namespace {

// The internal id of class rows. A boat carries its class's row + 1 instead, so the two cannot be
// confused.
constexpr quintptr kClassLevel = 0;

QVariant optionalNumber(const std::optional<double>& value)
{
    // A missing value becomes an invalid QVariant, which StandingsSort puts last in either
    // direction.
    return value ? QVariant(*value) : QVariant();
}

// Sail numbers are mostly numbers; "10" belongs after "9".
QVariant sailNumberKey(const QString& startnr)
{
    bool ok = false;
    const int number = startnr.toInt(&ok);
    // "12a" is no number and stays text.
    return ok ? QVariant(number) : QVariant(startnr);
}

} // namespace

void StandingsModel::setStandings(const QVector<StandingsRow>& rows, int gateCount)
{
    QVector<ClassGroup> classes;
    // The listOrder values must run from 0 to rows.size() - 1 without gaps or repeats: each is an
    // index here, and a slot left empty would be a null pointer in the next loop. The pointers
    // refer into rows and are used only during this call.
    QVector<const StandingsRow*> inFleetOrder(rows.size());
    for (const StandingsRow& row : rows)
        inFleetOrder[row.listOrder] = &row;
    for (const StandingsRow* row : std::as_const(inFleetOrder)) {
        // A group starts whenever the class changes, so a class's boats must be neighbours in
        // listOrder: A, A, B gives two groups, while A, B, A would give three.
        if (classes.isEmpty() || classes.constLast().klasse != row->klasse)
            classes.append(ClassGroup { row->klasse, {} });
        classes.last().boats.append(*row);
    }

    // The shape is the classes, the boats' ids in their order and the gate count. Two boats
    // changing places already counts as a new shape, since an index would then point to another
    // boat.
    bool sameShape = classes.size() == m_classes.size() && gateCount == m_gateCount;
    for (int c = 0; sameShape && c < classes.size(); ++c) {
        const auto& now = classes.at(c).boats;
        const auto& before = m_classes.at(c).boats;
        sameShape = classes.at(c).klasse == m_classes.at(c).klasse && now.size() == before.size();
        for (int b = 0; sameShape && b < now.size(); ++b)
            sameShape = now.at(b).id == before.at(b).id;
    }
    if (!sameShape) {
        // A reset makes views drop their selection and expanded rows, which is why it is kept for
        // a changed shape; layoutRebuilt comes after it, when the new rows can be reached.
        beginResetModel();
        m_classes = classes;
        m_gateCount = gateCount;
        endResetModel();
        emit layoutRebuilt();
        return;
    }
    m_classes = classes;
    for (int c = 0; c < m_classes.size(); ++c) {
        const QModelIndex parentIndex = index(c, 0);
        if (!m_classes.at(c).boats.isEmpty()) {
            // One signal per class, because the two corners of dataChanged must have the same
            // parent. The class rows need none, as their names are the same.
            emit dataChanged(index(0, 0, parentIndex),
                             index(int(m_classes.at(c).boats.size()) - 1, ColumnCount - 1, parentIndex));
        }
    }
}

QModelIndex StandingsModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return QModelIndex();
    if (!parent.isValid())
        return row < m_classes.size() ? createIndex(row, column, kClassLevel) : QModelIndex();
    // Boats have no children.
    if (parent.internalId() != kClassLevel || row >= m_classes.at(parent.row()).boats.size())
        return QModelIndex();
    // A boat in the second class (row 1) gets id 2; parent() takes 1 off again to find the class
    // row.
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex StandingsModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kClassLevel)
        return QModelIndex();
    return createIndex(int(child.internalId() - 1), 0, kClassLevel);
}

int StandingsModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_classes.size());
    // By Qt's convention only column 0 has children.
    if (parent.internalId() == kClassLevel && parent.column() == 0)
        return int(m_classes.at(parent.row()).boats.size());
    return 0;
}

int StandingsModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

bool StandingsModel::isClassRow(const QModelIndex& index) const
{
    return index.isValid() && index.internalId() == kClassLevel;
}

QVariant StandingsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (isClassRow(index)) {
        if (index.column() == 0 && (role == Qt::DisplayRole || role == kSortRole))
            return m_classes.at(index.row()).klasse;
        return QVariant();
    }
    const StandingsRow& row = m_classes.at(int(index.internalId() - 1)).boats.at(index.row());
    if (role == kShipIdRole)
        return row.id;
    return boatData(row, index.column(), role);
}

QVariant StandingsModel::boatData(const StandingsRow& row, int column, int role) const
{
    if (role == Qt::TextAlignmentRole) {
        if (column == Name || column == Skipper)
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Either lookup may come back as constEnd(); it must be compared with that before it is
    // dereferenced.
    const auto stale = m_staleAge.constFind(row.id);
    const auto result = m_results.constFind(row.id);
    const bool hasResult = result != m_results.constEnd();
    // These columns come from the results alone and stay empty for a boat without one. Leaving
    // here also keeps the italics for stale boats out of them.
    if (column >= Rating)
        return hasResult ? resultData(*result, column, role) : QVariant();
    if (role == Qt::FontRole && stale != m_staleAge.constEnd()) {
        QFont font;
        font.setItalic(true);
        return font;
    }
    // The age is added for display only; sorting gets the plain name further down, so a boat does
    // not move for being stale.
    if (role == Qt::DisplayRole && column == Name && stale != m_staleAge.constEnd())
        return QStringLiteral("%1 (%2)").arg(row.name, *stale);
    // the panel may cut these columns short
    if (role == Qt::ToolTipRole && (column == Name || column == Skipper))
        return boatData(row, column, Qt::DisplayRole);
    if (role != Qt::DisplayRole && role != kSortRole)
        return QVariant();
    const bool sort = role == kSortRole;
    switch (column) {
    case Place:
        // With corrected results on, the class rank comes from the result; a boat without one
        // keeps its rank in the standings.
        return m_corrected && hasResult ? result->classRank : row.classRank;
    case SailNo:
        return sort ? sailNumberKey(row.startnr) : QVariant(row.startnr);
    case Name:
        return row.name;
    case Skipper:
        return row.skipper;
    case Dtf:
        return sort ? optionalNumber(row.dtfNm) : QVariant(standingsNumber(row.dtfNm, 2));
    case Dtl:
        return sort ? optionalNumber(row.dtlNm) : QVariant(standingsNumber(row.dtlNm, 2));
    case Speed:
        return sort ? optionalNumber(row.sogKn) : QVariant(standingsNumber(row.sogKn, 1));
    case Course:
        if (sort)
            return optionalNumber(row.cogDeg);
        return row.cogDeg ? QVariant(QStringLiteral("%1\u00b0").arg(*row.cogDeg, 0, 'f', 0))
                          : QVariant();
    case Vmc:
        return sort ? optionalNumber(row.vmcKn) : QVariant(standingsNumber(row.vmcKn, 2));
    case Gates:
        if (sort)
            return row.gatesPassed;
        // 3 of 7 gates shows as "3/7", while sorting uses the bare 3.
        return row.status == BoatStatus::NoFixes
            ? QVariant()
            : QVariant(QStringLiteral("%1/%2").arg(row.gatesPassed).arg(m_gateCount));
    case Finish:
        // finishedAt may hold fractions of a second. Adding 0.5 before the cut to whole seconds
        // rounds the clock time: 4600.6 becomes 4601. Sorting uses the unrounded value.
        if (row.finishedAt) {
            if (sort)
                return *row.finishedAt;
            // the time sailed is what a follower compares
            return QStringLiteral("%1 (%2)").arg(
                durationText(*row.finishedAt - m_raceStart),
                localTimeText(qint64(*row.finishedAt + 0.5),
                              QStringLiteral("dd.MM.yyyy hh:mm:ss")));
        }
        // Boats still at sea have no sort value and so follow the finishers in either direction.
        if (sort)
            return QVariant();
        if (row.status == BoatStatus::NotStarted)
            return QStringLiteral("nicht gestartet");
        if (row.status == BoatStatus::NoFixes)
            return QStringLiteral("keine Positionen");
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant StandingsModel::resultData(const ResultRow& row, int column, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // a projection is an estimate
    if (role == Qt::FontRole && column == Corrected && row.projected) {
        QFont font;
        font.setItalic(true);
        return font;
    }
    if (role != Qt::DisplayRole && role != kSortRole)
        return QVariant();
    const bool sort = role == kSortRole;
    // Result times share one rule: seconds for sorting, text for display, nothing when missing.
    const auto duration = [sort](const std::optional<double>& seconds) {
        if (!seconds)
            return QVariant();
        return sort ? QVariant(*seconds) : QVariant(durationText(*seconds));
    };
    switch (column) {
    case Rating:
        if (!row.rating)
            return sort ? QVariant() : QVariant(QStringLiteral("ohne"));
        // Sorted by the bare value; the rating system's word is for display only.
        if (sort)
            return row.rating->value;
        return QStringLiteral("%1 %2").arg(ratingSystemWord(row.rating->system),
                                           QLocale().toString(row.rating->value, 'g', 6));
    case Elapsed:
        return duration(row.elapsedS);
    case Corrected:
        return duration(row.correctedS);
    case Behind:
        return duration(row.behindClassS);
    default:
        return QVariant();
    }
}

void StandingsModel::setResults(const QVector<ResultRow>& rows, bool corrected)
{
    // Replaces the earlier results entirely. No signal is sent from here, so views read the new
    // cells once a later setStandings reports them.
    m_results.clear();
    for (const ResultRow& row : rows)
        m_results.insert(row.standing.id, row);
    m_corrected = corrected;
}

QVariant StandingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole && section == Vmc)
        return QStringLiteral("Annäherung ans Ziel in den 30 Minuten bis zur neuesten Position "
                              "des Boots zur gezeigten Zeit, in Knoten");
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    // The titles stand in the order of the Column enum; a new column needs its title at the same
    // place.
    static const char* const titles[ColumnCount]
        = { "Platz", "Nr.", "Name", "Skipper", "DTF (sm)", "Abstand (sm)",
            "Speed (kn)", "Kurs", "VMC (kn)", "Gates", "Zielzeit",
            "Wertung", "Gesegelte Zeit", "Berechnete Zeit", "Rückstand" };
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

bool StandingsSort::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const bool ascending = sortOrder() == Qt::AscendingOrder;
    // the sort flips the answer for a descending order; these keep their place either way
    const auto fixed = [ascending](bool before) { return ascending ? before : !before; };
    // Only class rows have no parent; they keep the model's order whatever column is sorted.
    if (!left.parent().isValid())
        return fixed(left.row() < right.row());
    const QVariant a = left.data(StandingsModel::kSortRole);
    const QVariant b = right.data(StandingsModel::kSortRole);
    if (!a.isValid() || !b.isValid()) {
        // The filled cell goes first. In descending order the answer is turned round here and the
        // proxy's swapped arguments turn it back.
        if (a.isValid() != b.isValid())
            return fixed(a.isValid());
        return fixed(left.row() < right.row());
    }
    // One text is enough: sail numbers 10 and "12a" are compared as text, two plain numbers by
    // value below.
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
        const int order = QString::localeAwareCompare(a.toString(), b.toString());
        return order != 0 ? order < 0 : left.row() < right.row();
    }
    const double x = a.toDouble();
    const double y = b.toDouble();
    if (x != y)
        return x < y;
    return left.row() < right.row();
}

void StandingsModel::setStale(const QHash<int, QString>& ageByShipId)
{
    // Equal ages send no signal, which spares the views a new layout.
    if (ageByShipId == m_staleAge)
        return;
    m_staleAge = ageByShipId;
    emit layoutChanged();
}
