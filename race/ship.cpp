#include "race/ship.h"

#include <cmath>

namespace {

constexpr double kSecondsPerHour = 3600.0;

LatLng latLngOf(const TrackFix& fix)
{
    return LatLng { fix.lat, fix.lng };
}

} // namespace

Ship::Ship(int shipId, const QString& shipName, const QString& kind, const QString& url)
    : id(shipId), name(shipName), requestKind(kind), requestUrl(url),
      displayTrack(&m_initialDisplayTrack)
{
}

TrackFix Ship::fixWithMotion(const Track& trk, int i)
{
    TrackFix result = trk.fix(i);
    result.index = i;
    // the leg that ends at the fix; a boat's first fix takes the leg after it
    const int from = i > 0 ? i - 1 : 0;
    const int to = i > 0 ? i : 1;
    if (to >= trk.size()) {
        if (!std::isfinite(result.course))
            result.course = 0.0;
        return result;
    }
    const TrackFix a = trk.fix(from);
    const TrackFix b = trk.fix(to);
    // a fix from the server that has a course of its own keeps it
    if (!std::isfinite(result.course))
        result.course = geoBearing(latLngOf(a), latLngOf(b));
    if (b.time > a.time)
        speed = geoDistance(latLngOf(a), latLngOf(b)) / (b.time - a.time) * kSecondsPerHour
            / kNauticalMileKm;
    return result;
}

std::optional<TrackFix> Ship::positionAt(int t)
{
    Track& trk = *displayTrack;
    const int n = trk.size();
    if (n == 0)
        return std::nullopt;
    const int last = n - 1;

    if (trk.fix(last).time <= t || fixCount < 2 || n < 2)
        return fixWithMotion(trk, last);

    int lo = 0;
    int hi = last;
    // A replay moves on by a fix or so per step. With times ascending, a fix before t and the
    // next one after it are the pair the search ends with; try the last pair and the next.
    bool bracketed = false;
    if (trk.timesAscending()) {
        for (int h = m_searchHint; h <= m_searchHint + 1 && !bracketed; ++h) {
            if (h < 0 || h >= last)
                continue;
            const int at = trk.fix(h).time;
            const int next = trk.fix(h + 1).time;
            // a fix at t itself, the only one at t and not the first: the search finds it
            if (at == t && next > t && h > 0 && trk.fix(h - 1).time < t) {
                m_searchHint = h;
                return fixWithMotion(trk, h);
            }
            if (at < t && t < next) {
                lo = h;
                hi = h + 1;
                bracketed = true;
            }
        }
    }
    int mid = (n - 1) / 2;
    for (; !bracketed;) {
        const TrackFix& m = trk.fix(mid);
        if (m.time == t) {
            m_searchHint = mid;
            return fixWithMotion(trk, mid);
        }
        if (m.time < t)
            lo = mid;
        else
            hi = mid;
        if (lo >= hi - 1)
            break;
        mid = (lo + hi) / 2;
    }
    // before the first fix of a two-fix track the search collapses onto fix 0
    hi = std::max(hi, lo + 1);
    m_searchHint = lo;

    const TrackFix& a = trk.fix(lo);
    const TrackFix& b = trk.fix(hi);
    if (b.time == a.time)
        return fixWithMotion(trk, lo);
    // the fixes themselves are compared: a track may be changed where it is
    Leg& leg = m_leg;
    if (!leg.valid || leg.fromTime != a.time || leg.toTime != b.time || leg.fromLat != a.lat
        || leg.fromLng != a.lng || leg.toLat != b.lat || leg.toLng != b.lng) {
        leg = Leg { a.lat, a.lng, b.lat, b.lng, a.time, b.time,
                    geoDistance(latLngOf(a), latLngOf(b)), geoBearing(latLngOf(a), latLngOf(b)),
                    true };
    }
    const double kmPerSecond = leg.km / (b.time - a.time);
    speed = kmPerSecond * kSecondsPerHour / kNauticalMileKm;
    const double bearing = leg.bearing;
    const LatLng pos = geoDestination(latLngOf(a), (t - a.time) * kmPerSecond, bearing);

    TrackFix result;
    result.lat = pos.lat;
    result.lng = pos.lng;
    result.course = bearing;
    result.time = t;
    result.index = lo + 1;
    return result;
}

void Ship::updateState(const Course& course, int raceStart, int t, int staleSeconds)
{
    // after positionAt(t) its hint is the fix at or before t, or next to it
    fixAge = fixAgeAt(*displayTrack, t, staleSeconds, m_searchHint);
    progress.update(course, *displayTrack, raceStart);
    finishedAt = progress.finishedBy(course, displayTrack->lastAtOrBefore(t, m_searchHint));
    // a boat in port after the finish sends nothing, and is not lost
    if (finishedAt)
        fixAge.stale = false;
}

void Ship::unfollowAll()
{
    for (Ship* boat : std::as_const(fleet)) {
        boat->follow = false;
        boat->color = boat->baseColor;
    }
}

void Ship::setColorFromName(const QString& farbe)
{
    color = QColor::fromString(farbe);
}
