/*
 * Draws two time charts of a race, speed over ground per boat and distance to the leader of one
 * class, each with a black cursor line at the replay time. A changed race, course or fleet leads
 * to a rebuild, at once when the panel is visible, otherwise when it is next shown. The rebuild
 * refills the boat list and the class chooser, then redraws both charts from them; a tick or
 * another class redraws just its own chart. Drawing deletes all lines, the cursor too, so a new
 * cursor is added last, once the axes are fitted.
 */
#include "ui/chartspanel.h"

#include "race/chartseries.h"
#include "race/course.h"
#include "race/gatetable.h"
#include "race/regatta.h"
#include "race/ship.h"
#include "race/timetext.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLegendMarker>
#include <QStackedWidget>
#include <QLineSeries>
#include <QListWidget>
#include <QMouseEvent>
#include <QSet>
#include <QSplitter>
#include <QValueAxis>
#include <QVBoxLayout>
#include <limits>

namespace {

// enough for a line per pixel of a wide chart, and quick for a long race
constexpr int kRaceSamples = 400;

// The view owns the chart and the chart owns its axes. They stay when the lines are removed, and
// later code finds them again as the first horizontal and the first vertical one.
QChartView* makeView(const QString& title, const QString& unit)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto* time = new QDateTimeAxis;
    time->setFormat(QStringLiteral("dd.MM. hh:mm"));
    auto* value = new QValueAxis;
    value->setTitleText(unit);
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(value, Qt::AlignLeft);
    auto* view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

// The chart owns the returned line, which lives until the next removeAllSeries. The line has to be
// in the chart before attachAxis, which refuses a series the chart does not hold.
QLineSeries* addLine(QChart* chart, const QString& name, const QColor& color)
{
    auto* line = new QLineSeries;
    line->setName(name);
    line->setPen(QPen(color, 1.5));
    chart->addSeries(line);
    line->attachAxis(chart->axes(Qt::Horizontal).constFirst());
    line->attachAxis(chart->axes(Qt::Vertical).constFirst());
    return line;
}

// Fits the axes to the lines, the cursor left out.
void fitAxes(QChart* chart, QLineSeries* cursor)
{
    // x starts as an inverted range, so x0 > x1 still holds when no point was found, and the axes
    // then keep their earlier range. y1 starts at 0 because the value axis begins at zero whatever
    // the lowest value is.
    double x0 = std::numeric_limits<double>::max(), x1 = -x0, y1 = 0.0;
    for (QAbstractSeries* series : chart->series()) {
        if (series == cursor)
            continue;
        for (const QPointF& p : static_cast<QLineSeries*>(series)->points()) {
            x0 = std::min(x0, p.x());
            x1 = std::max(x1, p.x());
            y1 = std::max(y1, p.y());
        }
    }
    if (x0 > x1)
        return;
    // the axis reads in local time: it says which, at both ends when a clock change lies between
    const QString from = localZoneName(qint64(x0 / 1000.0));
    const QString to = localZoneName(qint64(x1 / 1000.0));
    chart->axes(Qt::Horizontal).constFirst()->setTitleText(
        from == to ? QStringLiteral("Ortszeit (%1)").arg(from)
                   : QStringLiteral("Ortszeit (%1 / %2)").arg(from, to));
    chart->axes(Qt::Horizontal).constFirst()->setRange(QDateTime::fromMSecsSinceEpoch(qint64(x0)),
                                                       QDateTime::fromMSecsSinceEpoch(qint64(x1)));
    auto* value = static_cast<QValueAxis*>(chart->axes(Qt::Vertical).constFirst());
    // A twentieth of headroom over the highest point: 12 kn gives a top of 12.6 before the
    // rounding below. With all values at zero the range would be empty, so the top becomes 1.
    value->setRange(0.0, y1 > 0 ? y1 * 1.05 : 1.0);
    // ticks at 1, 2 or 5 times a power of ten, as one reads a scale
    value->applyNiceNumbers();
}

// The series count in seconds, QDateTimeAxis in milliseconds since the epoch: x = 90 becomes
// 90000. The points are taken by value, so the caller's own stay in seconds.
QVector<QPointF> inMilliseconds(QVector<QPointF> points)
{
    for (QPointF& p : points)
        p.setX(p.x() * 1000.0);
    return points;
}

} // namespace

ChartsPanel::ChartsPanel(QWidget* parent)
    : QWidget(parent)
{
    m_klasse = new QComboBox;
    m_compare = new QListWidget;
    // a handful of rows at least, more when the user drags the splitter
    m_compare->setMinimumHeight(m_compare->fontMetrics().height() * 6);
    m_speedView = makeView(QStringLiteral("Speed über Grund"), QStringLiteral("kn"));
    m_raceView = makeView(QStringLiteral("Abstand zum Klassenführenden"), QStringLiteral("sm"));
    // A graphics view gets its mouse events through its viewport, so the filter goes there and not
    // on the view.
    m_speedView->viewport()->installEventFilter(this);
    m_raceView->viewport()->installEventFilter(this);
    m_speedHint = new QLabel(QStringLiteral(
        "Kein Boot gewählt: einem Boot folgen oder oben Boote zum Vergleich ankreuzen."));
    m_speedHint->setWordWrap(true);
    m_speedHint->setAlignment(Qt::AlignCenter);
    m_speedStack = new QStackedWidget;
    m_speedStack->addWidget(m_speedView);
    m_speedStack->addWidget(m_speedHint);

    auto* raceBox = new QWidget;
    auto* raceLayout = new QVBoxLayout(raceBox);
    raceLayout->setContentsMargins(0, 0, 0, 0);
    raceLayout->addWidget(m_klasse);
    raceLayout->addWidget(m_raceView, 1);

    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(m_compare);
    split->addWidget(m_speedStack);
    split->addWidget(raceBox);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    split->setStretchFactor(2, 2);
    split->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    connect(m_klasse, &QComboBox::currentTextChanged, this, [this] { drawRace(); });
    connect(m_compare, &QListWidget::itemChanged, this, [this] { drawSpeed(); });
}

QChart* ChartsPanel::speedChart() const
{
    return m_speedView->chart();
}

QChart* ChartsPanel::raceChart() const
{
    return m_raceView->chart();
}

void ChartsPanel::setRegatta(Regatta* race)
{
    m_race = race;
    courseChanged();
}

// The standings need the new course before anything is drawn, as drawRace passes them on to get
// the distances. Without a race the course is left alone, and a rebuild then empties both charts.
void ChartsPanel::courseChanged()
{
    if (m_race)
        m_standings.setCourse(Course(m_race->course()), m_race->von());
    fleetChanged();
}

void ChartsPanel::fleetChanged()
{
    m_stale = true;
    if (isVisible())
        rebuild();
}

void ChartsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // the followed boat may have changed meanwhile
    rebuild();
}

// Ticks and the chosen class live only in the widgets, so they are read before the clear and put
// back afterwards. Ticks go by ship id and survive a new order or name; that of a boat no longer
// in the fleet is dropped.
void ChartsPanel::rebuild()
{
    m_stale = false;
    QSet<int> ticked;
    for (int i = 0; i < m_compare->count(); ++i) {
        if (m_compare->item(i)->checkState() == Qt::Checked)
            ticked.insert(m_compare->item(i)->data(Qt::UserRole).toInt());
    }
    const QString klasse = m_klasse->currentText();
    // Refilling would fire itemChanged and currentTextChanged and redraw from half-filled widgets.
    // With the signals blocked, both charts are drawn once, at the end.
    const QSignalBlocker blockList(m_compare);
    const QSignalBlocker blockClass(m_klasse);
    m_compare->clear();
    m_klasse->clear();
    if (m_race) {
        QStringList classes;
        for (const Ship* ship : std::as_const(m_race->ships())) {
            auto* item = new QListWidgetItem(QStringLiteral("%1 %2").arg(ship->startnr, ship->name));
            item->setData(Qt::UserRole, ship->id);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(ticked.contains(ship->id) ? Qt::Checked : Qt::Unchecked);
            m_compare->addItem(item);
            if (!classes.contains(ship->klasse))
                classes << ship->klasse;
        }
        m_klasse->addItems(classes);
        if (classes.contains(klasse))
            m_klasse->setCurrentText(klasse);
        // a newly followed boat brings its class along; a class chosen by hand stays until then
        const Ship* followed = nullptr;
        for (const Ship* ship : std::as_const(m_race->ships())) {
            if (ship->follow)
                followed = ship;
        }
        // 0 stands for no followed boat. With boat 7 followed and another class chosen by hand,
        // the next rebuild finds 7 unchanged and leaves the class; following boat 9 then brings up
        // the class of boat 9. If several boats are followed, the last in fleet order counts.
        const int followedId = followed ? followed->id : 0;
        if (followed && followedId != m_followedId)
            m_klasse->setCurrentText(followed->klasse);
        m_followedId = followedId;
    }
    drawSpeed();
    drawRace();
}

void ChartsPanel::drawSpeed()
{
    QChart* chart = speedChart();
    chart->removeAllSeries();
    if (m_race) {
        QSet<int> ticked;
        for (int i = 0; i < m_compare->count(); ++i) {
            if (m_compare->item(i)->checkState() == Qt::Checked)
                ticked.insert(m_compare->item(i)->data(Qt::UserRole).toInt());
        }
        // Going through the fleet and not through the ticks gives a boat that is both followed and
        // ticked a single line.
        for (const Ship* ship : std::as_const(m_race->ships())) {
            if (ship->follow || ticked.contains(ship->id))
                addLine(chart, ship->name, ship->color)->replace(inMilliseconds(speedSeries(ship->track)));
        }
    }
    // Asked before the cursor is added, since with it the chart would never be empty. A chosen
    // boat counts even if its line has no points.
    m_speedStack->setCurrentWidget(chart->series().isEmpty() ? static_cast<QWidget*>(m_speedHint)
                                                             : m_speedView);
    fitAxes(chart, nullptr);
    m_speedCursor = addLine(chart, QString(), Qt::black);
    chart->legend()->markers(m_speedCursor).constFirst()->setVisible(false);
    placeCursor(chart, m_speedCursor);
}

void ChartsPanel::drawRace()
{
    QChart* chart = raceChart();
    chart->removeAllSeries();
    if (m_race && !m_race->ships().isEmpty()) {
        QVector<StandingsBoat> boats;
        // The time span covers the whole fleet, not just the chosen class. last stays 0 while no
        // boat has a fix, and then no lines are computed. The first and last fix of a track are
        // taken as its earliest and latest, so tracks have to be in time order.
        int first = std::numeric_limits<int>::max(), last = 0;
        for (const Ship* ship : std::as_const(m_race->ships())) {
            boats.append({ ship->id, ship->klasse, ship->startnr, ship->name, ship->skipper,
                           &ship->track });
            if (!ship->track.isEmpty()) {
                first = std::min(first, ship->track.fix(0).time);
                last = std::max(last, ship->track.fix(ship->track.size() - 1).time);
            }
        }
        const QMap<int, QVector<QPointF>> lines = last ? distanceToLeaderSeries(
                                                             m_standings, boats,
                                                             m_klasse->currentText(), first,
                                                             last, kRaceSamples)
                                                       : QMap<int, QVector<QPointF>>();
        for (const Ship* ship : std::as_const(m_race->ships())) {
            if (lines.contains(ship->id))
                addLine(chart, ship->name, ship->color)->replace(inMilliseconds(lines[ship->id]));
        }
    }
    fitAxes(chart, nullptr);
    m_raceCursor = addLine(chart, QString(), Qt::black);
    chart->legend()->markers(m_raceCursor).constFirst()->setVisible(false);
    placeCursor(chart, m_raceCursor);
}

void ChartsPanel::setReplayTime(int t)
{
    m_time = t;
    placeCursor(speedChart(), m_speedCursor);
    placeCursor(raceChart(), m_raceCursor);
}

// The cursor spans the value axis from bottom to top, so it is placed after the fit; placed
// before, it would keep the height of the former scale. It is null until the first draw, which
// then picks up the time kept in m_time.
void ChartsPanel::placeCursor(QChart* chart, QLineSeries* cursor)
{
    if (!cursor)
        return;
    const auto* value = static_cast<QValueAxis*>(chart->axes(Qt::Vertical).constFirst());
    const double x = m_time * 1000.0;
    cursor->replace(QVector<QPointF> { { x, value->min() }, { x, value->max() } });
}

bool ChartsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        QChartView* view = watched == m_speedView->viewport() ? m_speedView
            : watched == m_raceView->viewport()               ? m_raceView
                                                                : nullptr;
        if (view) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPointF value = view->chart()->mapToValue(mouse->position());
            // Milliseconds go back to the nearest whole second: 90600 gives 91. The cursor does
            // not move here; it waits for setReplayTime.
            emit timeClicked(int(std::llround(value.x() / 1000.0)));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
