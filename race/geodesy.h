#pragma once

// Great-circle helpers on positions in decimal degrees; distances in km, bearings in
// degrees clockwise from north.

inline constexpr double kGeoPi = 3.141592653589793;
inline constexpr double kGeoHalfPi = 1.5707963267948966;
inline constexpr double kDegPerRad = 57.29577951308232;
inline constexpr double kEarthRadiusKm = 6371.0;
inline constexpr double kNauticalMileKm = 1.852;

struct LatLng {
    double lat = 0.0;
    double lng = 0.0;
};

// Haversine distance on the 6371 km sphere.
double geoDistance(const LatLng& a, const LatLng& b);
// Initial bearing in [0, 360).
double geoBearing(const LatLng& from, const LatLng& to);
// Destination on a sphere with the meridian radius of curvature at the start latitude;
// a negative distance goes backwards.
LatLng geoDestination(const LatLng& start, double distanceKm, double bearingDeg);
// Great-circle midpoint.
LatLng geoMidpoint(const LatLng& a, const LatLng& b);
