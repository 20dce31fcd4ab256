/*
 * Offers a fixed list of playback speeds and turns elapsed playback time into whole race seconds
 * at the chosen one.
 */
#include "race/replayclock.h"

const QVector<PlaybackSpeed>& playbackSpeeds()
{
    // kDefaultSpeedIndex counts into this list, so a row added or moved before the third changes
    // the default.
    static const QVector<PlaybackSpeed> speeds {
        { QStringLiteral("live (1 s/s)"), QStringLiteral("1"), 1, 1000 },
        { QStringLiteral("1 min/s"), QStringLiteral("60"), 60, 1000 },
        { QStringLiteral("5 min 33 s/s"), QStringLiteral("333"), 10, 30 },
        { QStringLiteral("10 min/s"), QStringLiteral("600"), 600, 1000 },
        { QStringLiteral("30 min/s"), QStringLiteral("1800"), 1800, 1000 },
        { QStringLiteral("1 h/s"), QStringLiteral("3600"), 3600, 1000 },
    };
    return speeds;
}

int speedIndexForKey(const QString& key)
{
    const QVector<PlaybackSpeed>& speeds = playbackSpeeds();
    for (int i = 0; i < speeds.size(); ++i) {
        if (speeds.at(i).key == key)
            return i;
    }
    return kDefaultSpeedIndex;
}

void ReplayClock::setSpeed(const PlaybackSpeed& speed)
{
    m_speed = speed;
    // The rest is counted in units of the old speed's wallMs and means nothing at another.
    m_carry = 0;
}

int ReplayClock::advance(qint64 elapsedMs)
{
    if (elapsedMs <= 0)
        return 0;
    // At 10 s per 30 ms, three steps of 16 ms give 160, 170 and 180, so 5, 5 and 6 seconds with
    // rests 10, 20 and 0.
    const qint64 total = m_carry + elapsedMs * m_speed.raceSeconds;
    m_carry = total % m_speed.wallMs;
    return int(total / m_speed.wallMs);
}
