/*
 * Finds how old a boat's newest fix is at a replay time and puts ages into German status text.
 * fixAgeAt works on one track, while freshnessText takes epoch seconds and uses fixAgeText for
 * ages below a day.
 */
#include "race/fixage.h"

#include "race/timetext.h"
#include "race/track.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

FixAge fixAgeAt(const Track& track, int t, int staleAfterSeconds, int hint)
{
    int newest = -1;
    if (track.timesAscending()) {
        newest = track.lastAtOrBefore(t, hint);
    } else {
        // fixes out of order: the latest one not after t, wherever it lies
        for (int i = 0; i < track.size(); ++i) {
            const int time = track.fix(i).time;
            // The strict comparison keeps the first of several fixes with the same time.
            if (time <= t && (newest < 0 || time > track.fix(newest).time))
                newest = i;
        }
    }
    FixAge age;
    // Seconds and stale keep their defaults here, so a caller has to look at known first.
    if (newest < 0)
        return age;
    age.known = true;
    age.seconds = t - track.fix(newest).time;
    // An age equal to the threshold is not stale yet: with 3600, only 3601 s is.
    age.stale = age.seconds > staleAfterSeconds;
    return age;
}

QString fixAgeText(int seconds)
{
    // Seconds are cut off, not rounded: 12059 s gives 200 min, thus 3 h 20 min.
    const int minutes = std::max(0, seconds) / 60;
    const int hours = minutes / 60;
    if (hours == 0)
        return QStringLiteral("vor %1 min").arg(minutes);
    if (minutes % 60 == 0)
        return QStringLiteral("vor %1 h").arg(hours);
    return QStringLiteral("vor %1 h %2 min").arg(hours).arg(minutes % 60);
}

QString freshnessText(std::optional<qint64> receivedAt, std::optional<qint64> newestFix,
                      qint64 now)
{
    QStringList parts;
    if (receivedAt) {
        const QDateTime received = QDateTime::fromSecsSinceEpoch(*receivedAt, Qt::LocalTime);
        const bool today = received.date() == QDateTime::fromSecsSinceEpoch(now).date();
        parts << QStringLiteral("Stand %1")
                     .arg(received.toString(today ? QStringLiteral("hh:mm")
                                                  : QStringLiteral("dd.MM.yyyy hh:mm")));
    }
    if (newestFix) {
        constexpr qint64 kDay = 24 * 3600;
        // a fix stamped ahead of this machine's clock is as new as can be
        const qint64 age = std::max<qint64>(0, now - *newestFix);
        // Exactly 86400 s already gives the date.
        if (age < kDay)
            parts << fixAgeText(int(age));
        else
            parts << QStringLiteral("neueste Position vom %1")
                         .arg(localTimeText(*newestFix, QStringLiteral("dd.MM.yyyy hh:mm")));
    } else {
        parts << QStringLiteral("keine Positionen");
    }
    QString text = parts.join(QStringLiteral(", "));
    // Both newestFix branches add a part, so the text has a first character to raise.
    text[0] = text[0].toUpper();
    return text;
}
