/*
 * Reads addresses and limits from environment variables, each with a built-in fallback. Values are
 * read afresh on each call. Unset or empty ones, and numbers that are unreadable or not above
 * zero, give the fallback without a message.
 */
#include "app/config.h"

#include <QtGlobal>

namespace {

QString fromEnv(const char* name, const QString& fallback)
{
    QString value = qEnvironmentVariable(name).trimmed();
    // Removes every trailing slash, as `host//` becomes `host`; a value of slashes alone ends up
    // empty and gives the fallback.
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value.isEmpty() ? fallback : value;
}

} // namespace

namespace config {

QString trackingBaseUrl()
{
    return fromEnv("MARIVO_TRACKING_URL", QStringLiteral("http://127.0.0.1:8080"));
}

QString tileBaseUrl()
{
    return fromEnv("MARIVO_TILE_URL", QStringLiteral("https://tile.openstreetmap.org"));
}

QString tileCredit()
{
    QString credit;
    for (const QChar c : qEnvironmentVariable("MARIVO_TILE_CREDIT")) {
        // Tested before the control characters, since tabs and line breaks are both: dropping them
        // would join the words around them.
        if (c.isSpace())
            credit.append(u' ');
        else if (!c.isNonCharacter() && c.category() != QChar::Other_Control)
            credit.append(c);
    }
    credit = credit.simplified().left(kMaxTileCreditLength);
    return credit.isEmpty() ? QStringLiteral("Kartendaten \u00a9 OpenStreetMap-Mitwirkende")
                            : credit;
}

QString osmUrl()
{
    return fromEnv("MARIVO_OSM_URL", QStringLiteral("https://www.openstreetmap.org"));
}

// Seconds from the environment, in milliseconds; unset, zero or not a number: the fallback.
int secondsFromEnv(const char* name, int fallbackSeconds)
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue(name, &ok);
    return (ok && seconds > 0 ? seconds : fallbackSeconds) * 1000;
}

int netTimeoutMs()
{
    return secondsFromEnv("MARIVO_NET_TIMEOUT", 30);
}

int tileTimeoutMs()
{
    return secondsFromEnv("MARIVO_TILE_TIMEOUT", 20);
}

int netDeadlineMs()
{
    return secondsFromEnv("MARIVO_NET_DEADLINE", 60);
}

qint64 maxAnswerBytes()
{
    bool ok = false;
    const int mb = qEnvironmentVariableIntValue("MARIVO_MAX_ANSWER_MB", &ok);
    // Widened before multiplying, as 2048 MB is already 2147483648 bytes, one more than an int
    // holds.
    return qint64(ok && mb > 0 ? mb : 64) * 1024 * 1024;
}

double maxSpeedKn()
{
    bool ok = false;
    const double knots = qEnvironmentVariable("MARIVO_MAX_SPEED_KN").trimmed().toDouble(&ok);
    return ok && qIsFinite(knots) && knots > 0.0 ? knots : 70.0;
}

} // namespace config
