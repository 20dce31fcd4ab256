#include "race/fixcheck.h"

#include "race/track.h"

#include <cmath>

bool isPossiblePosition(double lat, double lng)
{
    return std::isfinite(lat) && std::isfinite(lng) && std::abs(lat) <= 90.0
        && std::abs(lng) <= 180.0;
}

bool addSoundFix(Track& track, int time, double lat, double lng, double course, double maxKnots)
{
    if (!isPossiblePosition(lat, lng))
        return false;
    if (!track.isEmpty()) {
        const StoredFix& last = track.fixes().constLast();
        if (time <= last.time)
            return false;
        const double km = geoDistance(LatLng { last.lat, last.lng }, LatLng { lat, lng });
        const double knots = km / kNauticalMileKm * 3600.0 / (time - last.time);
        if (knots > maxKnots)
            return false;
    }
    track.addFix(time, lat, lng, course);
    return true;
}
