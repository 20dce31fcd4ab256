#include "race/fixcheck.h"

#include "race/track.h"

#include <cmath>

namespace {

// Whether the leg is certainly shorter than maxKm, without trigonometry: the haversine of a
// distance is at most (dPhi² + dLambda²) / 4, and sin x >= x - x³/6. A stored race has a
// million fixes, nearly all far below the limit; the rest go through the full formula.
bool certainlyShorter(const StoredFix& from, double lat, double lng, double maxKm)
{
    const double x = maxKm / (2.0 * kEarthRadiusKm);
    if (!(x < 1.0))
        return false;
    const double sinBelow = x - x * x * x / 6.0;
    const double dPhi = (lat - from.lat) / kDegPerRad;
    const double dLambda = (lng - from.lng) / kDegPerRad;
    // the margin, far above rounding, leaves every leg near the limit to the full formula
    return (dPhi * dPhi + dLambda * dLambda) / 4.0 <= sinBelow * sinBelow * (1.0 - 1e-9);
}

} // namespace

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
        const double seconds = double(time) - last.time; // two far-apart ints overflow
        const double maxKm = maxKnots * kNauticalMileKm * seconds / 3600.0;
        if (!certainlyShorter(last, lat, lng, maxKm)) {
            const double km = geoDistance(LatLng { last.lat, last.lng }, LatLng { lat, lng });
            const double knots = km / kNauticalMileKm * 3600.0 / seconds;
            if (knots > maxKnots)
                return false;
        }
    }
    track.addFix(time, lat, lng, course);
    return true;
}
