/*
 * Lists when the boats passed the gate picked in the chooser, up to the replay time. A new time,
 * fleet, course or gate ends in schedule, which marks the list stale and starts a timer; refresh
 * then rebuilds the whole list from the race, m_standings and m_time. While the panel is hidden
 * only the mark is set, and showEvent catches up.
 */
#include "ui/splitspanel.h"

#include "race/regatta.h"
#include "race/results.h"
#include "ui/standingspanel.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

SplitsPanel::SplitsPanel(QWidget* parent)
    : QWidget(parent)
    , m_coalesce(new QTimer(this))
    , m_headline(new QLabel)
    , m_gate(new QComboBox)
    , m_list(new QTreeWidget)
{
    m_coalesce->setSingleShot(true);
    // An interval of 0 fires when control is back in the event loop, so several changes made in
    // one go cost a single refresh.
    m_coalesce->setInterval(0);
    connect(m_coalesce, &QTimer::timeout, this, &SplitsPanel::refresh);
    connect(m_gate, &QComboBox::currentIndexChanged, this, &SplitsPanel::schedule);

    m_headline->setWordWrap(true);
    m_list->setColumnCount(ColumnCount);
    m_list->setHeaderLabels({ QStringLiteral("Platz"), QStringLiteral("Kl.-Platz"),
                              QStringLiteral("Klasse"), QStringLiteral("Nr."),
                              QStringLiteral("Name"), QStringLiteral("Zeit"),
                              QStringLiteral("Seit Start"), QStringLiteral("Rückstand") });
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAlternatingRowColors(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(false);
    // refresh stores the ship id in column 0, so the click works in whichever column it lands.
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        emit shipClicked(item->data(0, Qt::UserRole).toInt());
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Gate:")));
    top->addWidget(m_gate, 1);
    layout->addLayout(top);
    layout->addWidget(m_headline);
    layout->addWidget(m_list, 1);
}

void SplitsPanel::setRegatta(Regatta* race)
{
    // May be null: courseChanged then sets an empty course, which empties the chooser and the
    // list.
    m_regatta = race;
    courseChanged();
}

void SplitsPanel::setTime(int t)
{
    m_time = t;
    schedule();
}

void SplitsPanel::fleetChanged()
{
    schedule();
}

void SplitsPanel::courseChanged()
{
    m_standings.setCourse(m_regatta ? Course(m_regatta->course()) : Course(),
                          m_regatta ? m_regatta->von() : 0);
    // Taken before clear(), which resets the index to -1.
    const int chosen = m_gate->currentIndex();
    // Clearing and filling would otherwise emit currentIndexChanged for gates the user never
    // picked; the schedule at the end stands in for it.
    const QSignalBlocker quiet(m_gate);
    m_gate->clear();
    for (int k = 0; k < m_standings.course().size(); ++k)
        m_gate->addItem(QStringLiteral("%1. %2").arg(k + 1).arg(m_standings.course().gate(k).name));
    // The choice is kept by its place in the course, not by name. With the third gate chosen
    // (index 2), a new course of two gates falls back to the first.
    m_gate->setCurrentIndex(chosen >= 0 && chosen < m_gate->count() ? chosen : 0);
    schedule();
}

void SplitsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_stale)
        schedule();
}

void SplitsPanel::schedule()
{
    m_stale = true;
    // A timer already running is not started anew; the pending refresh reads the newest values
    // when it fires.
    if (isVisible() && !m_coalesce->isActive())
        m_coalesce->start();
}

QVector<SplitRow> SplitsPanel::splitsAt(int t)
{
    if (!m_regatta)
        return {};
    // Reckons afresh for the time given, for all gates and whether or not the panel is visible;
    // the list and m_time play no part.
    return roundingTimes(m_standings, standingsBoats(m_regatta->ships()), m_regatta->von(), t);
}

void SplitsPanel::refresh()
{
    // The panel may have been hidden after the timer was started. Leaving before m_stale is
    // cleared lets showEvent schedule the refresh again.
    if (!isVisible())
        return;
    m_stale = false;
    m_list->clear();
    if (m_standings.course().isEmpty()) {
        // Only a race with a name gets the explanation; with no race the headline stays empty.
        m_headline->setText(m_regatta && !m_regatta->name().isEmpty()
                                ? QStringLiteral("Für diese Regatta ist kein Kurs bekannt, daher "
                                                 "gibt es keine Zwischenzeiten.")
                                : QString());
        return;
    }
    const int gate = m_gate->currentIndex();
    QList<QTreeWidgetItem*> items;
    for (const SplitRow& row : splitsAt(m_time)) {
        // The chooser's index serves as the gate number, because courseChanged adds the gates in
        // course order.
        if (row.gate != gate)
            continue;
        auto* item = new QTreeWidgetItem;
        item->setData(0, Qt::UserRole, row.id);
        item->setText(Place, QString::number(row.rank));
        item->setText(ClassPlace, QString::number(row.classRank));
        item->setText(Klasse, row.klasse);
        item->setText(SailNo, row.startnr);
        item->setText(Name, row.name);
        item->setText(PassedAt, QDateTime::fromSecsSinceEpoch(qint64(row.passedAt), Qt::LocalTime)
                                    .toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
        item->setText(Elapsed, durationText(row.elapsedS));
        item->setText(Behind, durationText(row.behindClassS));
        for (int column : { Place, ClassPlace, SailNo, PassedAt, Elapsed, Behind })
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        items.append(item);
    }
    // Added in one call, so that the view does not take in the rows one by one.
    m_list->addTopLevelItems(items);
    m_headline->setText(
        QStringLiteral("%1 Boote bis %2")
            .arg(items.size())
            .arg(QDateTime::fromSecsSinceEpoch(m_time, Qt::LocalTime)
                     .toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))));
}
