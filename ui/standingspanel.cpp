/*
 * Shows the fleet's ranking at the replay time as a sortable tree, either as sailed or on
 * corrected time. A new time, fleet, course or set of ratings is only stored and followed by
 * schedule(), which marks the panel stale and starts a zero-interval timer. The timer runs
 * refresh(), which takes the rows from the cache behind rowsAt(), ranks them on corrected time if
 * that mode is chosen and hands them to the model. rowOf() shares that cache, while standingsAt()
 * and resultsAt() reckon anew.
 */
#include "ui/standingspanel.h"

#include "race/gatetable.h"
#include "race/ratingsfile.h"
#include "race/regatta.h"
#include "race/ship.h"
#include "race/timetext.h"
#include "ui/frozencolumns.h"
#include "ui/standingsmodel.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QSet>
#include <QStyle>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

QVector<StandingsBoat> standingsBoats(const QList<Ship*>& ships)
{
    QVector<StandingsBoat> boats;
    boats.reserve(ships.size());
    for (const Ship* ship : ships) {
        // Hands over the address of the ship's own track, so the list must not be used once a ship
        // is gone.
        boats.append(StandingsBoat { ship->id, ship->klasse, ship->startnr, ship->name,
                                     ship->skipper, &ship->track });
    }
    return boats;
}

StandingsPanel::StandingsPanel(QWidget* parent)
    : QWidget(parent)
    , m_coalesce(new QTimer(this))
    , m_headline(new QLabel)
    , m_mode(new QComboBox)
    , m_view(new QTreeView)
    , m_model(new StandingsModel(this))
    , m_sort(new StandingsSort(this))
{
    m_coalesce->setSingleShot(true);
    // Interval 0 fires when control is back in the event loop, so setTime() and fleetChanged()
    // called in one handler end in a single refresh().
    m_coalesce->setInterval(0);
    connect(m_coalesce, &QTimer::timeout, this, &StandingsPanel::refresh);

    m_headline->setWordWrap(true);
    m_sort->setSourceModel(m_model);
    m_sort->setDynamicSortFilter(true);
    m_view->setModel(m_sort);
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(StandingsModel::Place, Qt::AscendingOrder);
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    m_view->setUniformRowHeights(true);
    m_view->setAlternatingRowColors(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_view->header()->setStretchLastSection(false);
    // long names are cut with an ellipsis rather than pushing the figures out of view;
    // the user can still drag these wider
    const int textWidth = m_view->fontMetrics().averageCharWidth() * 15;
    // Has to come after setModel(), since the sections must exist, and after the resize mode for
    // all sections, which would overwrite these two.
    for (int column : { int(StandingsModel::Name), int(StandingsModel::Skipper) }) {
        m_view->header()->setSectionResizeMode(column, QHeaderView::Interactive);
        m_view->setColumnWidth(column, textWidth);
    }

    // a name cut short keeps its start and its end: "Tomislav K…Jadranski"
    m_view->setTextElideMode(Qt::ElideMiddle);
    // Platz, Nr. and Name stay in view while the figures scroll
    m_frozen = new FrozenColumns(m_view, StandingsModel::Name + 1);
    m_frozen->setTextElideMode(Qt::ElideMiddle);
    m_frozen->setFrameShape(QFrame::NoFrame);
    connect(m_model, &StandingsModel::layoutRebuilt, this, &StandingsPanel::spanClassRows);
    connect(m_view, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        // The sort proxy passes the role on to the model, so the index needs no mapping; a row
        // without a ship id is ignored.
        const QVariant id = index.data(StandingsModel::kShipIdRole);
        if (id.isValid())
            emit shipClicked(id.toInt());
    });

    // The order counts, because showsCorrected() takes index 1 for "Berechnet". Adding the first
    // item already moves the current index to 0, which is why the signal is connected only
    // afterwards.
    m_mode->addItem(QStringLiteral("Gesegelt"));
    m_mode->addItem(QStringLiteral("Berechnet"));
    m_mode->setToolTip(QStringLiteral("Gesegelt: nach Distanz zum Ziel; Berechnet: nach "
                                      "berechneter Zeit mit den Wertungen der Regatta"));
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this] {
        showColumns();
        schedule();
    });
    showColumns();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* top = new QHBoxLayout;
    top->addWidget(m_headline, 1);
    top->addWidget(m_mode);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);
}

void StandingsPanel::setRegatta(Regatta* race)
{
    m_regatta = race;
    courseChanged();
}

void StandingsPanel::setTime(int t)
{
    m_time = t;
    schedule();
}

void StandingsPanel::fleetChanged()
{
    // The cache is keyed by time alone, so new fixes at an unchanged time would go unnoticed
    // without this.
    m_rowsValid = false;
    schedule();
}

void StandingsPanel::courseChanged()
{
    m_rowsValid = false;
    // Model and standings must get the same start; without a race both get 0 and the course is
    // empty. The refresh is scheduled by reloadRatings().
    m_model->setRaceStart(m_regatta ? m_regatta->von() : 0);
    m_standings.setCourse(m_regatta ? Course(m_regatta->course())
                                    : Course(),
                          m_regatta ? m_regatta->von() : 0);
    reloadRatings();
}

void StandingsPanel::reloadRatings()
{
    // Without a race, or with an id of 0 or less, the ratings are emptied. The cached rows stay
    // valid, as ratings only enter later, in rankResults().
    m_ratings = m_regatta && m_regatta->id() > 0 ? raceRatings(m_regatta->id())
                                               : QHash<int, BoatRating>();
    schedule();
}

bool StandingsPanel::showsCorrected() const
{
    return m_mode->currentIndex() == 1;
}

void StandingsPanel::showColumns()
{
    const bool corrected = showsCorrected();
    // the panel is narrow: the corrected times take the place of the figures on the water
    for (int column : { StandingsModel::Dtf, StandingsModel::Dtl, StandingsModel::Speed,
                        StandingsModel::Course, StandingsModel::Vmc, StandingsModel::Gates,
                        StandingsModel::Finish })
        m_view->setColumnHidden(column, corrected);
    for (int column : { StandingsModel::Rating, StandingsModel::Elapsed,
                        StandingsModel::Corrected, StandingsModel::Behind })
        m_view->setColumnHidden(column, !corrected);
    spanClassRows();
}

QVector<ResultRow> StandingsPanel::resultsAt(int t)
{
    // Goes past the cache, so asking for another time does not push out the rows the panel is
    // showing.
    return rankResults(standingsAt(t), m_ratings, m_regatta ? m_regatta->von() : 0,
                       courseLengthNm(m_standings.course()));
}

void StandingsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_stale)
        schedule();
}

void StandingsPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A panel folded to zero width can get its size back without a show event, so the catching up
    // has to happen here too.
    if (m_stale)
        schedule();
}

bool StandingsPanel::onScreen() const
{
    return isVisible() && width() > 0 && height() > 0;
}

void StandingsPanel::schedule()
{
    // Set before the check, so that a request made while hidden is remembered for showEvent() or
    // resizeEvent().
    m_stale = true;
    // hidden, the panel costs the replay nothing; it catches up when shown
    if (onScreen() && !m_coalesce->isActive())
        m_coalesce->start();
}

QVector<StandingsBoat> StandingsPanel::boats() const
{
    return m_regatta ? standingsBoats(m_regatta->ships()) : QVector<StandingsBoat>();
}

QVector<StandingsRow> StandingsPanel::standingsAt(int t)
{
    return m_standings.compute(boats(), t);
}

const QVector<StandingsRow>& StandingsPanel::rowsAt(int t)
{
    // Asking twice for t = 100 reckons once; t = 101 or a cleared m_rowsValid reckons again. The
    // returned reference is to m_rows itself, so the next such call changes what it shows.
    if (!m_rowsValid || m_rowsTime != t) {
        m_rows = standingsAt(t);
        m_rowsTime = t;
        m_rowsValid = true;
    }
    return m_rows;
}

std::optional<StandingsRow> StandingsPanel::rowOf(int shipId, int t)
{
    if (m_standings.course().isEmpty())
        return std::nullopt;
    for (const StandingsRow& row : rowsAt(t)) {
        if (row.id == shipId)
            return row;
    }
    return std::nullopt;
}

void StandingsPanel::refresh()
{
    // The panel may have been hidden between the start of the timer and now. m_stale then stays
    // true, so the next show or resize schedules again.
    if (!onScreen())
        return;
    m_stale = false;
    if (m_standings.course().isEmpty()) {
        m_headline->setText(m_regatta && !m_regatta->name().isEmpty()
                                ? QStringLiteral("Für diese Regatta ist kein Kurs bekannt, daher "
                                                 "gibt es keine Rangliste.")
                                : QString());
        m_model->setStandings({}, 0);
        return;
    }
    const bool corrected = showsCorrected();
    QString headline = QStringLiteral("%1 am %2")
                           .arg(corrected ? QStringLiteral("Berechnete Rangliste")
                                          : QStringLiteral("Rangliste"),
                                localTimeText(m_time, QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    if (corrected && m_ratings.isEmpty())
        headline += QStringLiteral(" – für diese Regatta sind keine Wertungen gespeichert "
                                   "(Regatten / Wertungen importieren...)");
    else if (corrected)
        headline += QStringLiteral("; kursiv: hochgerechnet, eine Schätzung");
    m_headline->setText(headline);
    const QVector<StandingsRow> rows = rowsAt(m_time);
    m_model->setResults(corrected ? rankResults(rows, m_ratings, m_regatta ? m_regatta->von() : 0,
                                                courseLengthNm(m_standings.course()))
                                  : QVector<ResultRow>(),
                        corrected);
    // These are the ranks from the standings rows, also while corrected time is shown, so rankOf()
    // does not follow the mode.
    m_rankById.clear();
    for (const StandingsRow& row : rows)
        m_rankById.insert(row.id, row.rank);
    QHash<int, QString> staleAge;
    if (m_regatta) {
        QSet<int> finished;
        for (const StandingsRow& row : rows) {
            if (row.status == BoatStatus::Finished)
                finished.insert(row.id);
        }
        // a finished boat has no more to report
        for (const Ship* ship : std::as_const(m_regatta->ships())) {
            const FixAge age = fixAgeAt(ship->track, m_time, m_staleSeconds);
            // A boat whose fix age is not known is left unmarked, just like one that has finished.
            if (age.known && age.stale && !finished.contains(ship->id))
                staleAge.insert(ship->id, fixAgeText(age.seconds));
        }
    }
    m_model->setStale(staleAge);
    // Comes after setResults(), whose figures are shown only with this call.
    m_model->setStandings(rows, m_standings.course().size());
}

std::optional<int> StandingsPanel::rankOf(int shipId) const
{
    // A lookup by value would give 0 for an unknown boat; this way the caller can tell that there
    // is no place.
    const auto it = m_rankById.constFind(shipId);
    return it == m_rankById.constEnd() ? std::nullopt : std::optional<int>(*it);
}

void StandingsPanel::setStaleSeconds(int seconds)
{
    // The threshold only affects the marks set in refresh(), so the cached rows remain valid.
    m_staleSeconds = seconds;
    schedule();
}

void StandingsPanel::spanClassRows()
{
    // The top-level rows are the classes. The view holds their spans and expansion, not the model,
    // so both are set again after a rebuild; the user could not open a class by hand, as expanding
    // is switched off.
    for (int row = 0; row < m_sort->rowCount(); ++row)
        m_view->setFirstColumnSpanned(row, QModelIndex(), true);
    m_view->expandAll();
    if (m_frozen)
        m_frozen->follow();
}

int StandingsPanel::widthUpToVmc() const
{
    // hidden, the view has not sized its columns yet, so ask for what they would take
    const QAbstractItemView* view = m_view;
    int width = 2 * m_view->frameWidth()
        + m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view);
    // Adds columns 0 to 8 to the frame and scroll bar. Name and Skipper count with their present
    // width, which the user may have dragged; the others take the larger of header and cells, so
    // hints of 40 and 55 give 55.
    for (int column = 0; column <= StandingsModel::Vmc; ++column)
        width += m_view->header()->sectionResizeMode(column) == QHeaderView::Interactive
            ? m_view->columnWidth(column)
            : qMax(m_view->header()->sectionSizeHint(column), view->sizeHintForColumn(column));
    return width;
}
