#pragma once

#include "race/regatta.h"
#include "race/fixage.h"
#include "race/replayclock.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <functional>

class Karte;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

// The replay clock: the time slider and its clock label, the animation (a frame every
// 30 ms, advancing race time by the chosen speed x the wall time that passed) and the
// capture of every frame as a JPEG image.
class Replay : public QObject {
    Q_OBJECT
public:
    Replay(Karte* karte, QObject* parent = nullptr);

    QLabel* clockLabel() const { return m_clockLabel; }
    QPushButton* playButton() const { return m_playButton; }
    QSlider* timeSlider() const { return m_timeSlider; }
    QComboBox* speedBox() const { return m_speedBox; }
    const QTimer* animTimer() const { return m_animTimer; }
    QIcon playIcon() const { return m_playIcon; }
    QIcon pauseIcon() const { return m_pauseIcon; }
    void setRegatta(Regatta* race) { m_regatta = race; }

    bool isAnimating() const { return m_animating; }
    bool isCapturing() const { return m_capturing; }

    void setTimeRange(int minimum, int maximum);
    void stopAnimation();
    bool captureFrame(int t);

    // index into playbackSpeeds()
    int speedIndex() const { return m_speedIndex; }
    void setSpeedIndex(int index);
    // Monotonic milliseconds the animation measures elapsed time with (tests step it).
    void setElapsedSource(std::function<qint64()> source) { m_elapsed = std::move(source); }
    // A boat whose newest fix is older than this at the replay time is stale.
    void setStaleSeconds(int seconds) { m_staleSeconds = seconds; }
    int staleSeconds() const { return m_staleSeconds; }

public slots:
    void setUhrzeit(int tstamp);
    void animOnOff();
    void advanceFrame();
    void captureOnOff();
    // One frame of the animation: the clock moves by speed x the time since the last one.
    void animationTick();

signals:
    void captureChanged(bool on);
    void message(const QString& text);
    // the map view should have the keyboard again
    void focusMapRequested();
    void speedChanged(int index);
    // the user picked a speed in the chooser
    void speedChosen(int index);

private:
    void moveBy(qint64 seconds);
    // the clock label's text for replay time t (0: now)
    QString clockText(int t) const;

    Karte* m_karte = nullptr;
    QPointer<Regatta> m_regatta;
    QLabel* m_clockLabel = nullptr;
    QPushButton* m_playButton = nullptr;
    QSlider* m_timeSlider = nullptr;
    QTimer* m_animTimer = nullptr;
    QComboBox* m_speedBox = nullptr;
    ReplayClock m_clock;
    int m_speedIndex = kDefaultSpeedIndex;
    int m_clockTime = 0; // what the clock label shows; 0: the wall clock
    std::function<qint64()> m_elapsed;
    qint64 m_lastTickMs = 0;
    int m_staleSeconds = kDefaultStaleSeconds;
    QIcon m_playIcon;
    QIcon m_pauseIcon;
    bool m_animating = false;
    bool m_capturing = false;
    bool m_captureErrorShown = false;
};
