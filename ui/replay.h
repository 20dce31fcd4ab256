#pragma once

#include "race/regatta.h"

#include <QIcon>
#include <QObject>
#include <QPointer>

class Karte;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

// The replay clock: the time slider and its clock label, the animation (10 s of race time
// every 30 ms) and the capture of every frame as a JPEG image.
class Replay : public QObject {
    Q_OBJECT
public:
    Replay(Karte* karte, QObject* parent = nullptr);

    QLabel* clockLabel() const { return m_clockLabel; }
    QPushButton* playButton() const { return m_playButton; }
    QSlider* timeSlider() const { return m_timeSlider; }
    const QTimer* animTimer() const { return m_animTimer; }
    QIcon playIcon() const { return m_playIcon; }
    QIcon pauseIcon() const { return m_pauseIcon; }
    void setRegatta(Regatta* race) { m_regatta = race; }

    bool isAnimating() const { return m_animating; }
    bool isCapturing() const { return m_capturing; }

    void setTimeRange(int minimum, int maximum);
    void stopAnimation();
    bool captureFrame(int t);

public slots:
    void setUhrzeit(int tstamp);
    void animOnOff();
    void advanceFrame();
    void captureOnOff();

signals:
    void captureChanged(bool on);
    void message(const QString& text);
    // the map view should have the keyboard again
    void focusMapRequested();

private:
    Karte* m_karte = nullptr;
    QPointer<Regatta> m_regatta;
    QLabel* m_clockLabel = nullptr;
    QPushButton* m_playButton = nullptr;
    QSlider* m_timeSlider = nullptr;
    QTimer* m_animTimer = nullptr;
    QIcon m_playIcon;
    QIcon m_pauseIcon;
    bool m_animating = false;
    bool m_capturing = false;
    bool m_captureErrorShown = false;
};
