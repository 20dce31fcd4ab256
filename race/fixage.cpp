#include "race/fixage.h"

#include "race/track.h"

#include <algorithm>

FixAge fixAgeAt(const Track& track, int t, int staleAfterSeconds)
{
    int newest = -1;
    if (track.timesAscending()) {
        newest = track.lastAtOrBefore(t);
    } else {
        // fixes out of order: the latest one not after t, wherever it lies
        for (int i = 0; i < track.size(); ++i) {
            const int time = track.fix(i).time;
            if (time <= t && (newest < 0 || time > track.fix(newest).time))
                newest = i;
        }
    }
    FixAge age;
    if (newest < 0)
        return age;
    age.known = true;
    age.seconds = t - track.fix(newest).time;
    age.stale = age.seconds > staleAfterSeconds;
    return age;
}

QString fixAgeText(int seconds)
{
    const int minutes = std::max(0, seconds) / 60;
    const int hours = minutes / 60;
    if (hours == 0)
        return QStringLiteral("vor %1 min").arg(minutes);
    if (minutes % 60 == 0)
        return QStringLiteral("vor %1 h").arg(hours);
    return QStringLiteral("vor %1 h %2 min").arg(hours).arg(minutes % 60);
}
