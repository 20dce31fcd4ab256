/*
 * The slider's value is the replay time: dragging it, the animation and advanceFrame all change
 * it, and valueChanged carries the new time into setUhrzeit. That slot updates the clock label,
 * each boat with fixes and the map. While playing, the timer calls animationTick, which turns
 * elapsed wall time into race seconds through m_clock and moves the slider by them with moveBy.
 * With capturing on, setUhrzeit first saves the map as it still stands, so an image is written
 * before the boats move on.
 */
#include "ui/replay.h"

#include "app/notify.h"
#include "race/regatta.h"
#include "race/ship.h"
#include "race/timetext.h"
#include "race/workshare.h"
#include "store/safefile.h"
#include "ui/karte.h"

#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDebug>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {

// Both the timer's interval and the fixed step a tick counts while capturing.
constexpr int kFrameMs = 30;
// The most wall time one tick may count: after a stall of 5000 ms the race moves on by 1000 ms'
// worth.
constexpr qint64 kLongestTickMs = 1000;

// at live speed or slower the minutes hardly move: the clock shows seconds
bool showsSeconds(const PlaybackSpeed& speed)
{
    // 1 race second in 1000 ms gives 1000 <= 1000, so seconds show; 60 in 1000 ms gives 60000 <=
    // 1000, so they do not. The product is taken in 64 bits so that a large speed cannot overflow
    // int.
    return qint64(speed.raceSeconds) * 1000 <= speed.wallMs;
}

} // namespace

Replay::Replay(Karte* karte, QObject* parent)
    : QObject(parent)
    , m_karte(karte)
    , m_clockLabel(new QLabel)
    , m_playButton(new QPushButton)
    , m_timeSlider(new QSlider(Qt::Horizontal))
    , m_animTimer(new QTimer(this))
    , m_speedBox(new QComboBox)
    , m_playIcon(QStringLiteral("img/playbutton.png"))
    , m_pauseIcon(QStringLiteral("img/pausebutton.png"))
{
    m_playButton->setIcon(m_playIcon);
    m_playButton->setIconSize(QPixmap(QStringLiteral("img/playbutton.png")).size());
    m_playButton->setToolTip(QStringLiteral("Animation starten"));
    m_clockLabel->setObjectName(QStringLiteral("uhrzeit"));
    m_clockLabel->setText(localTimeText(QDateTime::currentSecsSinceEpoch(),
                                        QStringLiteral("dd.MM.yyyy hh:mm")));
    connect(m_timeSlider, &QSlider::valueChanged, this, &Replay::setUhrzeit);
    connect(m_playButton, &QPushButton::clicked, this, &Replay::animOnOff);
    connect(m_animTimer, &QTimer::timeout, this, &Replay::animationTick);

    for (const PlaybackSpeed& speed : playbackSpeeds())
        m_speedBox->addItem(speed.text);
    m_speedBox->setCurrentIndex(m_speedIndex);
    m_speedBox->setToolTip(QStringLiteral("Wiedergabegeschwindigkeit"));
    // the map keeps the keys; the chooser is worked with the mouse or the menu
    m_speedBox->setFocusPolicy(Qt::NoFocus);
    // The signal activated comes only from the user's choice, so the setCurrentIndex in
    // setSpeedIndex does not come back here and speedChosen stays apart from changes made by code.
    connect(m_speedBox, &QComboBox::activated, this, [this](int index) {
        setSpeedIndex(index);
        emit speedChosen(index);
    });
    // The lambda shares ownership of the timer, which therefore lives until m_elapsed is replaced
    // or destroyed.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    m_elapsed = [timer] { return timer->elapsed(); };
}

void Replay::setSpeedIndex(int index)
{
    if (index < 0 || index >= playbackSpeeds().size())
        return;
    // Compared before m_speedIndex is overwritten; clockText below reads the new index, since the
    // speed decides whether the label shows seconds.
    const bool changed = index != m_speedIndex;
    m_speedIndex = index;
    m_clock.setSpeed(playbackSpeeds().at(index));
    m_speedBox->setCurrentIndex(index);
    if (changed) {
        m_clockLabel->setText(clockText(m_clockTime));
        emit speedChanged(index);
    }
}

void Replay::setTimeRange(int minimum, int maximum)
{
    // The slider keeps its value inside the range, so a new limit can move it and thereby run
    // setUhrzeit.
    m_timeSlider->setMinimum(minimum);
    m_timeSlider->setMaximum(maximum);
    m_timeSlider->setPageStep(120);
    m_timeSlider->setSingleStep(1);
}

void Replay::setUhrzeit(int tstamp)
{
    int t = tstamp;
    // 0 asks for the slider's own time, which redraws the boats without moving it. If that is 0 as
    // well, the label shows the present time.
    if (t == 0)
        t = m_timeSlider->value();
    m_clockTime = t;
    const QString text = clockText(t);
    // the frame shows the map as it stood when the new time arrived
    if (m_capturing)
        captureFrame(t);
    m_clockLabel->setText(text);
    // A time past the slider's end changes the label alone; boats and map stay as they are.
    if (t <= m_timeSlider->maximum()) {
        const QList<Ship*> fleet = m_regatta ? m_regatta->ships() : QList<Ship*>();
        // every boat reckons its own position and state, so the fleet goes in parts
        const int boats = int(fleet.size());
        workshare::forChunks(boats, workshare::partsFor(boats), [&](int begin, int end) {
            for (int i = begin; i < end; ++i) {
                Ship* ship = fleet.at(i);
                if (!ship->hasFixes || ship->fixCount <= 0)
                    continue;
                const std::optional<TrackFix> position = ship->positionAt(t);
                // The state is updated even when there is no position at t; current then keeps its
                // earlier value, so the boat stays where it was last placed.
                ship->updateState(m_regatta->courseLines(), m_regatta->von(), t, m_staleSeconds);
                if (position) {
                    ship->current = position;
                    ship->replayTime = t;
                    ship->showIcon = true;
                    ship->showTrack = true;
                }
            }
        });
        // the map centres on a followed boat where it is now, or where it was last seen
        for (const Ship* ship : fleet) {
            // Done after the parallel part because it writes to the one map. With several boats
            // followed, the last in fleet order decides the centre.
            if (ship->hasFixes && ship->fixCount > 0 && ship->follow && ship->current) {
                m_karte->latitude = ship->current->lat;
                m_karte->longitude = ship->current->lng;
            }
        }
        m_karte->invalidate();
    }
    // During playback the focus is left alone, or each tick would take the keyboard from whatever
    // the user is working in.
    if (!m_animating)
        emit focusMapRequested();
}

QString Replay::clockText(int t) const
{
    // the clock names its zone
    return localTimeText(t == 0 ? QDateTime::currentSecsSinceEpoch() : t,
                         showsSeconds(playbackSpeeds().at(m_speedIndex))
                             ? QStringLiteral("dd.MM.yyyy hh:mm:ss")
                             : QStringLiteral("dd.MM.yyyy hh:mm"));
}

void Replay::animOnOff()
{
    // A maximum of 0 means there is no time range to play; the call then takes the other branch
    // and stays stopped.
    if (!m_animating && m_timeSlider->maximum() != 0) {
        m_animTimer->setInterval(kFrameMs);
        m_animTimer->start();
        m_clock.reset();
        // Measuring starts now, so the first tick does not count the time spent paused.
        m_lastTickMs = m_elapsed();
        m_playButton->setIcon(m_pauseIcon);
        m_playButton->setToolTip(QStringLiteral("Animation beenden"));
        m_animating = true;
    } else {
        m_animTimer->stop();
        m_playButton->setIcon(m_playIcon);
        m_playButton->setToolTip(QStringLiteral("Animation starten"));
        m_animating = false;
    }
    emit focusMapRequested();
}

void Replay::advanceFrame()
{
    // A fixed step of 10 race seconds, whatever speed is chosen.
    moveBy(10);
}

void Replay::animationTick()
{
    const qint64 now = m_elapsed();
    // A captured movie gets one frame per step at even race time; a stall (a suspended
    // machine, a slow disk) would otherwise jump far ahead.
    const qint64 elapsed
        = m_capturing ? kFrameMs : std::clamp<qint64>(now - m_lastTickMs, 0, kLongestTickMs);
    m_lastTickMs = now;
    // At slow speeds a tick may yield 0 whole seconds; the slider then stays put and no frame is
    // drawn or captured.
    const int seconds = m_clock.advance(elapsed);
    if (seconds > 0)
        moveBy(seconds);
}

void Replay::moveBy(qint64 seconds)
{
    // Summed in 64 bits, as Unix seconds lie near the upper end of int. Below the maximum, itself
    // an int, the sum fits the cast again.
    const qint64 v = qint64(m_timeSlider->value()) + seconds;
    if (v < m_timeSlider->maximum()) {
        m_timeSlider->setValue(static_cast<int>(v));
    } else {
        // Stopped before the last move, so that setUhrzeit finds m_animating false and hands the
        // keyboard back to the map.
        stopAnimation();
        m_timeSlider->setValue(m_timeSlider->maximum());
    }
}

void Replay::stopAnimation()
{
    if (!m_animating)
        return;
    m_animTimer->stop();
    m_playButton->setIcon(m_playIcon);
    m_playButton->setToolTip(QStringLiteral("Animation starten"));
    m_animating = false;
}

void Replay::captureOnOff()
{
    m_capturing = !m_capturing;
    emit captureChanged(m_capturing);
    if (m_capturing) {
        m_captureErrorShown = false;
        if (!QDir().mkpath(QStringLiteral("movie")))
            emit message(QStringLiteral("Ordner movie kann nicht angelegt werden"));
    }
}

bool Replay::captureFrame(int t)
{
    QImage image(m_karte->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which would show wherever the map paints nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    m_karte->render(&painter);
    painter.end();
    const QString fileName = QStringLiteral("movie/scene.%1.jpg").arg(t);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Stands for a failed encoding: the && below then skips writeFileSafely, which could otherwise
    // give a reason of its own.
    QString reason = QStringLiteral("JPEG encoding failed");
    // a frame of the same time captured before stays whole when this one cannot be written
    if (image.save(&buffer, "jpg", 95) && writeFileSafely(fileName, jpeg, &reason))
        return true;
    qWarning() << "Replay::captureFrame, cannot save" << fileName << reason;
    // report once per switch-on instead of on every frame
    if (!m_captureErrorShown) {
        // Set before the reports go out, so that another failure while they are being handled adds
        // no second one.
        m_captureErrorShown = true;
        const QString text
            = QStringLiteral("Bild %1 konnte nicht gespeichert werden: %2").arg(fileName, reason);
        emit message(text);
        Message failure;
        failure.icon = QMessageBox::Warning;
        failure.title = QStringLiteral("Bilder aufzeichnen");
        failure.text = text;
        notify::show(failure);
    }
    return false;
}
