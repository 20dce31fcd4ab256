#include "race/track.h"

void Track::addFix(int time, double lat, double lng, double course)
{
    TrackFix fix;
    fix.lat = lat;
    fix.lng = lng;
    fix.course = course;
    fix.time = time;
    m_fixes.append(fix);
}

TrackSegment Track::segment(int k) const
{
    const TrackFix& a = m_fixes.at(k);
    const TrackFix& b = m_fixes.at(k + 1);
    return TrackSegment { LatLng { a.lat, a.lng }, LatLng { b.lat, b.lng }, b.time };
}
