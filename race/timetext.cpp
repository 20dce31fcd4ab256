/*
 * Writes Unix seconds as local time and names the zone. Each public function first builds the
 * local moment, so the abbreviation and offset are those in force then, summer or winter, not
 * today's.
 */
#include "race/timetext.h"

#include <QDateTime>
#include <cstdlib>

namespace {

QString offsetText(int offsetSeconds)
{
    // The sign is dropped before dividing, or hours and minutes would each carry one: -12600 gives
    // 210 minutes and so "UTC-03:30".
    const int minutes = std::abs(offsetSeconds) / 60;
    return QStringLiteral("UTC%1%2:%3")
        .arg(offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString zoneName(const QDateTime& moment)
{
    const QString name = moment.timeZoneAbbreviation();
    // some systems name a zone only by its offset; that is the name then
    return name.isEmpty() ? offsetText(moment.offsetFromUtc()) : name;
}

} // namespace

QString localTimeText(qint64 seconds, const QString& format)
{
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    return moment.toString(format) + QLatin1Char(' ') + zoneName(moment);
}

QString localZoneName(qint64 seconds)
{
    return zoneName(QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime));
}

QString localZoneText(qint64 seconds)
{
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    return QStringLiteral("%1 (%2)").arg(zoneName(moment), offsetText(moment.offsetFromUtc()));
}
