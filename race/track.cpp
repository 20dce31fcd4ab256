/*
 * Keeps a boat's fixes in the order they were added and finds the last one at or before a time.
 * Adding a fix also records whether times have ever gone back, which decides if the search may use
 * its hint.
 */
#include "race/track.h"

#include <algorithm>

void Track::addFix(int time, double lat, double lng, double course)
{
    StoredFix fix;
    fix.lat = lat;
    fix.lng = lng;
    fix.course = float(course);
    fix.time = time;
    // Equal times still count as ascending.
    if (!m_fixes.isEmpty() && time < m_fixes.constLast().time)
        m_timesAscending = false;
    m_fixes.append(fix);
}

void Track::makeRoom(qsizetype more)
{
    const qsizetype needed = m_fixes.size() + more;
    if (needed > m_fixes.capacity())
        m_fixes.reserve(std::max(needed, m_fixes.capacity() + m_fixes.capacity() / 4));
}

int Track::lastAtOrBefore(int t) const
{
    // The search finds the first later fix and steps back one, giving -1 when there is none before
    // it and the last of several with equal times.
    const auto after = std::upper_bound(m_fixes.cbegin(), m_fixes.cend(), t,
                                        [](int time, const StoredFix& f) { return time < f.time; });
    return int(after - m_fixes.cbegin()) - 1;
}

int Track::lastAtOrBefore(int t, int hint) const
{
    // where times ascend, a fix not later than t followed by one later than t is the answer
    if (m_timesAscending && hint >= 0) {
        const int n = m_fixes.size();
        if (n > 0 && m_fixes.constLast().time <= t)
            return n - 1; // a boat past its newest fix
        // With times 10, 20 and 30, hint 0 and t = 25, the second try answers 1. A hint that is
        // far off only costs the full search.
        for (int h = hint; h <= hint + 1 && h < n; ++h) {
            if (m_fixes.at(h).time <= t && (h + 1 == n || m_fixes.at(h + 1).time > t))
                return h;
        }
    }
    return lastAtOrBefore(t);
}

TrackSegment Track::segment(int k) const
{
    const StoredFix& a = m_fixes.at(k);
    const StoredFix& b = m_fixes.at(k + 1);
    return TrackSegment { LatLng { a.lat, a.lng }, LatLng { b.lat, b.lng }, b.time };
}
