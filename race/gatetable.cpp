/*
 * Supplies a race's course as a list of gate definitions and works out the points of each gate.
 * raceCourse prefers the course in the catalogue store over the built-in table. storeRaceCourse
 * passes every gate through gateGeometry first, so the store gets two points and a mark distance
 * instead of bearing and length.
 */
#include "race/gatetable.h"

#include "store/catalogstore.h"

QList<GateSpec> courseGates(int eventId, int taskId)
{
    if (!((eventId == 10 && taskId == 88) || (eventId == 21 && taskId == 120)))
        return {};
    // The values follow the field order of GateSpec, with bearing before length. A second point of
    // 0, 0 makes gateGeometry derive it from those two.
    return {
        { QStringLiteral("Biograd Start"), true, 43.98, 15.366, 0.0, 0.0, 240.0, 0.6 },
        { QStringLiteral("Dugi Otok North"), false, 44.188733, 14.845183, 0.0, 0.0, 0.0, 5.0 },
        { QStringLiteral("Mulo (1)"), true, 43.51445, 15.918583, 0.0, 0.0, 225.0, 60.0 },
        { QStringLiteral("Bisevo-Vis"), true, 42.986766, 16.0203, 43.00675, 16.066916, 0.0, 0.0 },
        { QStringLiteral("Palagruza"), false, 42.391933, 16.255316, 0.0, 0.0, 180.0, 10.0 },
        { QStringLiteral("Mljet"), false, 42.686183, 17.74815, 0.0, 0.0, 90.0, 17.0 },
        { QStringLiteral("Korcula"), true, 42.98345, 16.6069, 0.0, 0.0, 225.0, 25.0 },
        { QStringLiteral("Hvar"), true, 43.072933, 16.254966, 43.1651, 16.4369, 0.0, 0.0 },
        { QStringLiteral("Mulo (2)"), true, 43.51445, 15.918583, 0.0, 0.0, 45.0, 4.0 },
        { QStringLiteral("Prisnjak"), true, 43.825583, 15.558533, 0.0, 0.0, 240.0, 14.0 },
        { QStringLiteral("Biograd Ziel"), true, 43.9375, 15.439133, 0.0, 0.0, 240.0, 0.7 },
    };
}

QList<GateSpec> raceCourse(int regattaId, int eventId, int taskId)
{
    const QList<catalogstore::CourseRow> stored = catalogstore::readCourse(regattaId);
    // A stored course without rows cannot hide a built-in one.
    if (stored.isEmpty())
        return courseGates(eventId, taskId);
    QList<GateSpec> gates;
    for (const catalogstore::CourseRow& row : stored) {
        GateSpec spec;
        spec.name = row.name;
        // For a mark both points are equal, so the midpoint falls on the mark itself.
        spec.useMidpoint = true;
        spec.lat1 = row.lat1;
        spec.lng1 = row.lng1;
        spec.lat2 = row.lat2;
        spec.lng2 = row.lng2;
        spec.markRadiusNm = row.radiusNm;
        gates.append(spec);
    }
    return gates;
}

bool storeRaceCourse(int regattaId, const QList<GateSpec>& gates)
{
    QList<catalogstore::CourseRow> rows;
    for (const GateSpec& spec : gates) {
        const GateGeometry g = gateGeometry(spec);
        rows.append({ spec.name, g.first.lat, g.first.lng, g.second.lat, g.second.lng,
                      spec.markRadiusNm });
    }
    return catalogstore::writeCourse(regattaId, rows);
}

LatLng gateEndpoint(double lat, double lng, double length, double bearing)
{
    return geoDestination(LatLng { lat, lng }, length, bearing);
}

LatLng gateMidpoint(double lat1, double lng1, double lat2, double lng2)
{
    return geoMidpoint(LatLng { lat1, lng1 }, LatLng { lat2, lng2 });
}

GateGeometry gateGeometry(const GateSpec& spec)
{
    GateGeometry g;
    g.first = LatLng { spec.lat1, spec.lng1 };
    g.second = LatLng { spec.lat2, spec.lng2 };
    // The mark test comes first: a mark without a second point also has 0, 0 there and would
    // otherwise go through gateEndpoint.
    if (spec.markRadiusNm > 0.0)
        g.second = g.first;
    else if (spec.lat2 == 0.0 && spec.lng2 == 0.0)
        g.second = gateEndpoint(spec.lat1, spec.lng1, spec.length, spec.bearing);
    // Without useMidpoint the centre is the first point, as for Palagruza, whose line runs 10 km
    // south from it.
    g.centre = spec.useMidpoint ? gateMidpoint(g.first.lat, g.first.lng, g.second.lat, g.second.lng)
                                : g.first;
    return g;
}
