#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

// A playback speed: `raceSeconds` of race time every `wallMs` milliseconds of playback.
struct PlaybackSpeed {
    QString text;
    QString key; // how the per-user settings remember it
    int raceSeconds;
    int wallMs;
};

const QVector<PlaybackSpeed>& playbackSpeeds();
// the speed of old: 10 s every 30 ms
inline constexpr int kDefaultSpeedIndex = 2;
int speedIndexForKey(const QString& key); // the default for an unknown key

// Advances race time by speed x elapsed wall time, in whole seconds, carrying the rest to
// the next advance so that no fraction is lost at slow speeds.
class ReplayClock {
public:
    void setSpeed(const PlaybackSpeed& speed);
    const PlaybackSpeed& speed() const { return m_speed; }
    // Whole race seconds for `elapsedMs` more of playback.
    int advance(qint64 elapsedMs);
    void reset() { m_carry = 0; }

private:
    PlaybackSpeed m_speed = playbackSpeeds().at(kDefaultSpeedIndex);
    qint64 m_carry = 0; // race seconds x wallMs not yet given out
};
