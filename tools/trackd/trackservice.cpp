/*
 * Turns a request path and its parsed query into a status, a content type and a body. answer()
 * picks the branch by exact path, checks the integers, looks up the race and, for positions, the
 * boat in the simulation, and leaves the text to fleetAnswer() or positionAnswer(). Requests
 * change nothing here; the current time comes from the caller and matters only when answers are
 * limited to it.
 */
#include "tools/trackd/trackservice.h"

#include <QUrlQuery>
#include <algorithm>
#include <cmath>

namespace {

// Integer query value; false when the key is missing or its value is no integer.
bool queryInt(const QUrlQuery& query, const QString& key, int& value)
{
    if (!query.hasQueryItem(key))
        return false;
    bool ok = false;
    // A failed conversion, including a number too large for an int, sets value to 0, so callers
    // must stop on false rather than use it.
    value = query.queryItemValue(key).toInt(&ok);
    return ok;
}

// Course rounded to what is sent, kept below 360.
double courseText(double course)
{
    const double rounded = std::round(course * 10.0) / 10.0;
    // The wrap comes after rounding because rounding itself can reach 360: 359.97 becomes 360.0
    // and is sent as 0.0, while 359.94 stays 359.9.
    return rounded >= 360.0 ? rounded - 360.0 : rounded;
}

HttpAnswer badRequest(const char* reason)
{
    return { 400, "text/plain; charset=utf-8", QByteArray("bad request: ") + reason + '\n' };
}

} // namespace

TrackService::TrackService(
    const Simulation& simulation, const QString& offeredVersion, bool limitToNow)
    : m_simulation(simulation)
    , m_offeredVersion(offeredVersion)
    , m_limitToNow(limitToNow)
{
}

HttpAnswer TrackService::answer(const QString& path, const QUrlQuery& query, qint64 now) const
{
    const bool fleet = path == QLatin1String("/neuest/api/getBoats.php");
    const bool positions = path == QLatin1String("/neuest/api/getPosition.php");
    if (fleet || positions) {
        int eventId = 0;
        int taskId = 0;
        if (!queryInt(query, QStringLiteral("rg"), eventId)
            || !queryInt(query, QStringLiteral("wf"), taskId))
            return badRequest("rg and wf must be integers");
        int boatId = 0;
        int since = 0;
        // Only position requests need bo and la; a fleet request is answered even if they are
        // missing or malformed.
        if (positions
            && (!queryInt(query, QStringLiteral("bo"), boatId)
                || !queryInt(query, QStringLiteral("la"), since)))
            return badRequest("bo and la must be integers");

        // an unknown race or boat is not an error, there is just nothing to report
        const SimRace* race = m_simulation.race(eventId, taskId);
        if (!race)
            return {};
        if (fleet)
            return { 200, "text/plain; charset=utf-8", fleetAnswer(*race) };
        // The search stays within the race, so a boat of the other race is unknown here: race 21
        // has ids 2101 to 2130, race 10 has 1001 to 1030.
        const SimBoat* boat = m_simulation.boat(*race, boatId);
        if (!boat)
            return {};
        return { 200, "text/plain; charset=utf-8", positionAnswer(*boat, since, now) };
    }
    if (path == QLatin1String("/neuest/api/race.php")) {
        int eventId = 0;
        int taskId = 0;
        if (!queryInt(query, QStringLiteral("rg"), eventId)
            || !queryInt(query, QStringLiteral("wf"), taskId))
            return badRequest("rg and wf must be integers");
        const SimRace* race = m_simulation.race(eventId, taskId);
        if (!race)
            return {};
        return { 200, "text/plain; charset=utf-8",
            QStringLiteral("%1|%2|%3\n").arg(race->name).arg(race->von).arg(race->bis).toUtf8() };
    }
    if (path == QLatin1String("/isup.html"))
        return { 200, "text/html; charset=utf-8", "<html><body>up</body></html>\n" };
    if (path == QLatin1String("/download/version.html"))
        return { 200, "text/html; charset=utf-8", m_offeredVersion.toUtf8() };
    if (path == QLatin1String("/download") || path == QLatin1String("/download/"))
        return { 200, "text/html; charset=utf-8",
            "<html><head><title>Marivo download</title></head><body>\n"
            "<h1>Marivo</h1>\n<p>Current version: "
                + m_offeredVersion.toHtmlEscaped().toUtf8()
                + "</p>\n<p>This test server offers no installer.</p>\n</body></html>\n" };
    return { 404, "text/plain; charset=utf-8", "not found\n" };
}

QByteArray TrackService::fleetAnswer(const SimRace& race) const
{
    QByteArray out;
    for (const SimBoat& boat : race.boats) {
        // Readers can tell fields only by position, so the empty ninth one must stay to keep the
        // event id tenth. Nothing is escaped: no field may contain '|' or a line break. The first
        // boat of race 21 starts "ORC 1|2101|1|1|Adria|Team Dalmacija|".
        const QStringList fields { boat.klasse, QString::number(boat.id), QStringLiteral("1"),
            boat.startnr, boat.name, boat.team, boat.skipper, boat.farbe, QString(),
            QString::number(boat.eventId) };
        out += fields.join(QLatin1Char('|')).toUtf8();
        out += '\n';
    }
    return out;
}

QByteArray TrackService::positionAnswer(const SimBoat& boat, int since, qint64 now) const
{
    // Binary search, relying on ascending times, for the first report strictly later than since. A
    // client that passes the time of its last report gets only newer ones; 0 gives the track from
    // its start.
    const auto first = std::upper_bound(boat.fixes.cbegin(), boat.fixes.cend(), since,
        [](int t, const SimFix& fix) { return t < fix.time; });
    QByteArray out;
    // An estimate per line: two-digit degrees, a ten-digit time, a course like 123.4 and a speed
    // like 10.5 take 42 bytes with separators.
    out.reserve(int(boat.fixes.cend() - first) * 44);
    for (auto it = first; it != boat.fixes.cend(); ++it) {
        // Later reports lie even further ahead, so the loop can end here; one due exactly now is
        // still sent.
        if (m_limitToNow && it->time > now)
            break;
        out += QByteArray::number(it->lat, 'f', 6);
        out += ';';
        out += QByteArray::number(it->lng, 'f', 6);
        out += ';';
        out += QByteArray::number(it->time);
        out += ';';
        out += QByteArray::number(courseText(it->course), 'f', 1);
        out += ';';
        out += QByteArray::number(it->knots, 'f', 1);
        out += '\n';
    }
    return out;
}
