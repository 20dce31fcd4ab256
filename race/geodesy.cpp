/*
 * Computes distance, bearing, destination and midpoint on a sphere, with degrees outside and
 * radians inside. Two radii are in use: geoDistance takes the fixed 6371 km, geoDestination the
 * meridian radius at the start latitude. A length given to one therefore does not come back
 * exactly from the other.
 */
#include "race/geodesy.h"

#include <cmath>

namespace {

constexpr double kMeridianNumerator = 6335.4422767778715; // a * (1 - e^2), km
constexpr double kEccentricitySq = 0.006694384761408399;

// Grows from 6335.4 km at the equator to about 6399.6 km at the poles.
double meridianRadius(double phi)
{
    const double s = std::sin(phi);
    return kMeridianNumerator / std::pow(1.0 - kEccentricitySq * s * s, 1.5);
}

} // namespace

double geoDistance(const LatLng& a, const LatLng& b)
{
    const double phi1 = a.lat / kDegPerRad;
    const double phi2 = b.lat / kDegPerRad;
    const double dPhi = phi2 - phi1;
    // No wrapping is needed at the date line, as the squared sine of half the difference is the
    // same for 358 degrees as for 2.
    const double dLambda = (b.lng - a.lng) / kDegPerRad;
    const double sPhi = std::sin(dPhi / 2.0);
    const double sLambda = std::sin(dLambda / 2.0);
    const double h = sPhi * sPhi + std::cos(phi1) * std::cos(phi2) * sLambda * sLambda;
    return 2.0 * std::atan2(std::sqrt(h), std::sqrt(1.0 - h)) * kEarthRadiusKm;
}

double geoBearing(const LatLng& from, const LatLng& to)
{
    const double phi1 = from.lat / kDegPerRad;
    const double phi2 = to.lat / kDegPerRad;
    const double dLambda = (to.lng - from.lng) / kDegPerRad;
    double theta = std::atan2(std::sin(dLambda) * std::cos(phi2),
                              std::cos(phi1) * std::sin(phi2)
                                  - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda))
        * kDegPerRad;
    // atan2 gives negative angles for westward bearings: -90 becomes 270.
    if (theta < 0)
        theta += 360.0;
    return theta;
}

LatLng geoDestination(const LatLng& start, double distanceKm, double bearingDeg)
{
    const double phi = start.lat / kDegPerRad;
    const double lambda = start.lng / kDegPerRad;
    const double t = bearingDeg / kDegPerRad;
    const double delta = distanceKm / meridianRadius(phi);
    const double gamma = kGeoHalfPi - phi; // colatitude
    const double gamma2 = std::acos(std::cos(delta) * std::cos(gamma)
                                    + std::sin(delta) * std::sin(gamma) * std::cos(t));
    LatLng out;
    out.lat = (kGeoHalfPi - gamma2) * kDegPerRad;
    out.lng = (std::asin(std::sin(t) * std::sin(delta) / std::sin(gamma)) + lambda) * kDegPerRad;
    return out;
}

LatLng geoMidpoint(const LatLng& a, const LatLng& b)
{
    const double phi1 = a.lat / kDegPerRad;
    const double phi2 = b.lat / kDegPerRad;
    const double dLambda = (b.lng - a.lng) * kGeoPi / 180.0;
    // bx and by are b's equatorial components, seen from a's meridian. Adding a's vector gives a
    // sum that points at the midpoint.
    const double bx = std::cos(phi2) * std::cos(dLambda);
    const double by = std::cos(phi2) * std::sin(dLambda);
    LatLng out;
    out.lat = std::atan2(std::sin(phi1) + std::sin(phi2),
                         std::sqrt((std::cos(phi1) + bx) * (std::cos(phi1) + bx) + by * by))
        * kDegPerRad;
    // The longitude is not wrapped: on the equator, 179 and -177 give 181.
    out.lng = (std::atan2(by, std::cos(phi1) + bx) + a.lng / kDegPerRad) * kDegPerRad;
    return out;
}
