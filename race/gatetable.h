#pragma once

#include "race/geodesy.h"

#include <QList>
#include <QString>

// One course gate as the race office defines it; the second end point is either given
// or derived from bearing and length.
struct GateSpec {
    QString name;
    bool useMidpoint = false;
    double lat1 = 0.0;
    double lng1 = 0.0;
    double lat2 = 0.0; // (0, 0): computed from bearing and length
    double lng2 = 0.0;
    double bearing = 0.0;
    double length = 0.0; // km
    double markRadiusNm = 0.0; // above 0: a single mark at the first point, passed within this
};

inline constexpr double kDefaultMarkRadiusNm = 0.2;

// The built-in gates of a race in course order; empty for races without a known course.
QList<GateSpec> courseGates(int eventId, int taskId);

// The course of a catalogue race: an imported one kept in the store, else the built-in one.
QList<GateSpec> raceCourse(int regattaId, int eventId, int taskId);
// Keeps an imported course for a race, replacing an earlier one; false when not written.
bool storeRaceCourse(int regattaId, const QList<GateSpec>& gates);

// Destination for a gate's second end point (same rule as geoDestination).
LatLng gateEndpoint(double lat, double lng, double length, double bearing);
LatLng gateMidpoint(double lat1, double lng1, double lat2, double lng2);

// Second end point and centre of a gate, as they are drawn and chosen.
struct GateGeometry {
    LatLng first;
    LatLng second;
    LatLng centre;
};
GateGeometry gateGeometry(const GateSpec& spec);
