/*
 * Lets the user choose which stretch of a race becomes a video and tells at once how long that
 * video gets. The fields are the only store of the choice: settings() reads them, frameCount()
 * works from settings(), and update() turns the count into the summary line and the state of the
 * OK button. A change of the times, the speed or the frame rate runs update(); a change of the
 * size does not, as it leaves the count alone.
 */
#include "ui/videodialog.h"

#include "race/timetext.h"

#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>

namespace {

// The widget comes back without a parent; adding it to the form hands it to the dialog.
QDateTimeEdit* timeEdit(int seconds, int first, int last)
{
    auto* edit = new QDateTimeEdit(QDateTime::fromSecsSinceEpoch(seconds));
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    edit->setDateTimeRange(QDateTime::fromSecsSinceEpoch(first),
                           QDateTime::fromSecsSinceEpoch(last));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

VideoDialog::VideoDialog(int firstFix, int lastFix, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Video exportieren"));
    const VideoSettings defaults;
    m_from = timeEdit(firstFix, firstFix, lastFix);
    m_to = timeEdit(lastFix, firstFix, lastFix);
    m_speed = new QDoubleSpinBox;
    m_speed->setRange(1.0, 86400.0);
    m_speed->setDecimals(0);
    m_speed->setSingleStep(60.0);
    m_speed->setValue(defaults.speed);
    m_speed->setSuffix(QStringLiteral(" s Regattazeit je s"));
    m_size = new QComboBox;
    for (const QSize size : { QSize(1920, 1080), QSize(1280, 720), QSize(854, 480),
                              QSize(640, 360) })
        m_size->addItem(QStringLiteral("%1 \u00d7 %2").arg(size.width()).arg(size.height()), size);
    // The default size has to be in the list above: findData() gives -1 for an unknown one, and
    // settings() would then return an invalid size.
    m_size->setCurrentIndex(m_size->findData(defaults.size));
    m_fps = new QSpinBox;
    m_fps->setRange(1, 120);
    m_fps->setValue(defaults.fps);
    m_summary = new QLabel;
    m_summary->setWordWrap(true);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Von:"), m_from);
    form->addRow(QStringLiteral("Bis:"), m_to);
    form->addRow(QString(), new QLabel(QStringLiteral("Ortszeit, %1").arg(localZoneText(firstFix))));
    form->addRow(QStringLiteral("Tempo:"), m_speed);
    form->addRow(QStringLiteral("Größe:"), m_size);
    form->addRow(QStringLiteral("Bilder je Sekunde:"), m_fps);
    form->addRow(m_summary);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Exportieren..."));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(m_buttons);

    connect(m_from, &QDateTimeEdit::dateTimeChanged, this, &VideoDialog::update);
    connect(m_to, &QDateTimeEdit::dateTimeChanged, this, &VideoDialog::update);
    connect(m_speed, &QDoubleSpinBox::valueChanged, this, &VideoDialog::update);
    connect(m_fps, &QSpinBox::valueChanged, this, &VideoDialog::update);
    // The values were set before the signals were connected, so the first summary needs its own
    // call.
    update();
}

VideoSettings VideoDialog::settings() const
{
    VideoSettings settings;
    settings.from = int(m_from->dateTime().toSecsSinceEpoch());
    settings.to = int(m_to->dateTime().toSecsSinceEpoch());
    settings.speed = m_speed->value();
    settings.fps = m_fps->value();
    settings.size = m_size->currentData().toSize();
    return settings;
}

// One frame for the start plus one for each full step after it. 600 s of race at speed 60 and 25
// fps give 600 * 25 / 60 = 250, so 251 frames. Equal start and end give 1, which leaves 0 to mean
// an end before the start.
qint64 VideoDialog::frameCount() const
{
    const VideoSettings s = settings();
    if (s.to < s.from)
        return 0;
    // as the video reckons it
    return qint64(std::floor((double(s.to) - s.from) * s.fps / s.speed)) + 1;
}

// Hides QWidget::update() in this class: a call here refreshes the summary and asks for no
// repaint.
void VideoDialog::update()
{
    const qint64 frames = frameCount();
    const bool fits = frames > 0 && frames <= kMaxVideoFrames;
    // Set before the early return below, so that a reversed range switches OK off too.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(fits);
    if (frames <= 0) {
        m_summary->setText(QStringLiteral("Das Ende liegt vor dem Anfang."));
        return;
    }
    // Rounded up to whole seconds: 251 frames at 25 fps give (251 + 24) / 25 = 11, shown as 0:11
    // min.
    const qint64 seconds = (frames + m_fps->value() - 1) / m_fps->value();
    const QString length = QStringLiteral("%1:%2 min")
                               .arg(seconds / 60)
                               .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    m_summary->setText(fits ? QStringLiteral("%1 Bilder, %2 Video").arg(frames).arg(length)
                            : QStringLiteral("%1 Bilder sind mehr als %2; ein höheres Tempo, "
                                             "weniger Bilder je Sekunde oder eine kürzere "
                                             "Zeit machen das Video kürzer.")
                                  .arg(frames)
                                  .arg(kMaxVideoFrames));
}
