/*
 * Puts the data of one race into a form of widgets and turns the widgets' contents back into a
 * RegattaEntry. The constructor fills the form, each change of a date runs updateZone() again, and
 * entry() reads the widgets whenever it is called. Beyond the limits of the widgets nothing is
 * checked here, so the caller shows the dialog first and takes entry() once it was accepted.
 */
#include "ui/racedialog.h"

#include "race/timetext.h"
#include "store/nametext.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <limits>

namespace {

QDateTimeEdit* timeEdit(int seconds)
{
    auto* edit = new QDateTimeEdit(QDateTime::fromSecsSinceEpoch(seconds));
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    edit->setCalendarPopup(true);
    return edit;
}

QSpinBox* idBox(int value)
{
    auto* box = new QSpinBox;
    // The range comes before the value: a new spin box ends at 99, so an id of 1234 set first
    // would be cut to 99.
    box->setRange(1, std::numeric_limits<int>::max());
    box->setValue(qMax(1, value));
    return box;
}

} // namespace

RaceDialog::RaceDialog(const QString& title, const RegattaEntry& initial, QWidget* parent)
    : QDialog(parent)
    , m_initial(initial)
{
    setWindowTitle(title);
    m_name = new QLineEdit(initial.name);
    m_name->setMaxLength(kMaxNameLength);
    m_event = idBox(initial.eventId);
    m_task = idBox(initial.taskId);
    m_von = timeEdit(initial.von);
    m_bis = timeEdit(initial.bis);
    m_completeTracks = new QCheckBox(QStringLiteral("Komplette Tracks anzeigen"));
    m_completeTracks->setChecked(initial.showCompleteTracks);

    // the offset in force at the dates entered, not today's: April is summer time
    m_zone = new QLabel;
    // Called once by hand, as the start values were set before the signals were connected.
    updateZone();
    connect(m_von, &QDateTimeEdit::dateTimeChanged, this, &RaceDialog::updateZone);
    connect(m_bis, &QDateTimeEdit::dateTimeChanged, this, &RaceDialog::updateZone);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Name:"), m_name);
    form->addRow(QStringLiteral("Event-ID:"), m_event);
    form->addRow(QStringLiteral("Task-ID:"), m_task);
    form->addRow(QStringLiteral("Start:"), m_von);
    form->addRow(QStringLiteral("Ende:"), m_bis);
    form->addRow(QString(), m_zone);
    form->addRow(QString(), m_completeTracks);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void RaceDialog::updateZone()
{
    // A race across a clock change has a different offset at each end, and then both are named.
    const QString start = localZoneText(m_von->dateTime().toSecsSinceEpoch());
    const QString end = localZoneText(m_bis->dateTime().toSecsSinceEpoch());
    m_zone->setText(start == end
                        ? QStringLiteral("Ortszeit, %1").arg(start)
                        : QStringLiteral("Ortszeit, Start %1, Ende %2").arg(start, end));
}

QString RaceDialog::zoneText() const
{
    return m_zone->text();
}

// Starts from the initial entry, so that what has no widget, such as the id, comes back unchanged.
RegattaEntry RaceDialog::entry() const
{
    RegattaEntry entry = m_initial;
    // A name of nothing but blanks comes back empty.
    entry.name = m_name->text().trimmed();
    entry.eventId = m_event->value();
    entry.taskId = m_task->value();
    entry.von = int(m_von->dateTime().toSecsSinceEpoch());
    entry.bis = int(m_bis->dateTime().toSecsSinceEpoch());
    entry.showCompleteTracks = m_completeTracks->isChecked();
    return entry;
}
