#include "tools/trackd/simulation.h"

#include "race/gatetable.h"

#include <QColor>
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kBoatsPerClass = 10;
constexpr double kMinKnots = 5.0;
constexpr double kMaxKnots = 12.0;
constexpr double kUpwindSector = 50.0; // degrees either side of the wind that need tacks
constexpr double kMaxTackOffsetKm = 3.0; // keeps the boards close to the planned leg
constexpr double kMinTackingLegKm = 15.0; // shorter legs run through channels: no room for boards

struct BoatClass {
    const char* name;
    double minKnots;
    double maxKnots;
};

const BoatClass kClasses[] = {
    { "ORC 1", 8.5, 11.0 },
    { "ORC 2", 7.3, 9.6 },
    { "Cruiser", 6.3, 8.3 },
};

const char* const kBoatNames[] = { "Bura", "Jugo", "Maestral", "Tramontana", "Levant", "Lebic",
    "Oluja", "Galeb", "Dupin", "Sirena", "Adria", "Morska Vila", "Kornat", "Velebit", "Plavi Val",
    "Vjetar", "Zora", "Luna", "Mistral", "Nevera", "Burin", "Pulenat", "Orada", "Ribar", "Albatros",
    "Jadran", "Tartana", "Falkusa", "Gajeta", "Pasara", "Bonaca", "Sokol", "Sjever", "Svjetionik",
    "Zvijezda", "Dalmacija", "Hvaranin", "Kastela", "Murtar", "Tijat" };

const char* const kTeams[]
    = { "JK Biograd", "JK Zadar", "JK Labud", "JK Mornar", "ACI Club", "JK Split", "JK Sibenik",
          "JK Uskok", "JK Kastela", "Team Dalmacija", "JK Jadran Rijeka", "JK Vega" };

const char* const kFirstNames[] = { "Ivan", "Marko", "Ante", "Josip", "Ana", "Maja", "Tomislav",
    "Luka", "Petra", "Nikola", "Ivana", "Damir" };

const char* const kLastNames[] = { "Horvat", "Kovacevic", "Babic", "Maric", "Juric", "Novak",
    "Vukovic", "Knezevic", "Matic", "Peric", "Bilic", "Grgic", "Radic", "Pavlovic", "Zuvela" };

// Where on each gate boats cross it, as fractions from the first end point; gates that
// start at a mark are rounded close to it, Hvar is crossed clear of the Pakleni islands.
struct CrossingRange {
    double from;
    double to;
};

CrossingRange crossingRange(int gateIndex, const GateSpec& gate)
{
    if (gateIndex == 7)
        return { 0.2, 0.45 };
    if (gateIndex == 8)
        return { 0.2, 0.5 };
    if (!gate.useMidpoint)
        return { 0.05, 0.35 };
    return { 0.25, 0.75 };
}

double uniform(QRandomGenerator& rng, double from, double to)
{
    return from + (to - from) * rng.generateDouble();
}

double angleBetween(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

// Point at fraction f along the great circle from a to b.
LatLng interpolate(const LatLng& a, const LatLng& b, double f)
{
    const double phi1 = a.lat / kDegPerRad, lambda1 = a.lng / kDegPerRad;
    const double phi2 = b.lat / kDegPerRad, lambda2 = b.lng / kDegPerRad;
    const double x1 = std::cos(phi1) * std::cos(lambda1), y1 = std::cos(phi1) * std::sin(lambda1),
                 z1 = std::sin(phi1);
    const double x2 = std::cos(phi2) * std::cos(lambda2), y2 = std::cos(phi2) * std::sin(lambda2),
                 z2 = std::sin(phi2);
    const double omega = std::acos(std::clamp(x1 * x2 + y1 * y2 + z1 * z2, -1.0, 1.0));
    if (omega < 1e-12)
        return a;
    const double w1 = std::sin((1.0 - f) * omega) / std::sin(omega);
    const double w2 = std::sin(f * omega) / std::sin(omega);
    const double x = w1 * x1 + w2 * x2, y = w1 * y1 + w2 * y2, z = w1 * z1 + w2 * z2;
    return { std::atan2(z, std::hypot(x, y)) * kDegPerRad, std::atan2(y, x) * kDegPerRad };
}

struct RoutePoint {
    LatLng pos;
    double knots = 0.0; // on the way to the next point
};

// Boards to windward of the straight line a-b: corners alternate side, each board at
// `tackAngle` to the line, the first and last half as long as the others.
QVector<LatLng> tackCorners(const LatLng& a, const LatLng& b, double boardKm, double tackAngle)
{
    const double distance = geoDistance(a, b);
    const int boards = std::max(1, int(std::lround(distance / boardKm)));
    const double offset
        = std::min(kMaxTackOffsetKm, distance / (2.0 * boards) * std::tan(tackAngle / kDegPerRad));
    const double bearing = geoBearing(a, b);
    QVector<LatLng> corners;
    for (int k = 0; k < boards; ++k) {
        const LatLng along = interpolate(a, b, (2.0 * k + 1.0) / (2.0 * boards));
        corners.append(geoDestination(along, offset, bearing + (k % 2 == 0 ? 90.0 : -90.0)));
    }
    return corners;
}

QString colourFor(int index, int eventId)
{
    return QColor::fromHsv((index * 12 + eventId * 5) % 360, 210, 230).name();
}

SimBoat makeBoat(const SimRace& race, int index, int nameOffset)
{
    const BoatClass& boatClass = kClasses[index / kBoatsPerClass];
    SimBoat boat;
    boat.id = race.eventId * 100 + 1 + index;
    boat.eventId = race.eventId;
    boat.klasse = QString::fromLatin1(boatClass.name);
    boat.startnr = QString::number(index + 1);
    boat.name = QString::fromLatin1(kBoatNames[(index + nameOffset) % std::size(kBoatNames)]);
    boat.team = QString::fromLatin1(kTeams[(index * 5 + race.eventId) % std::size(kTeams)]);
    boat.skipper = QString::fromLatin1(kFirstNames[index % std::size(kFirstNames)])
        + QLatin1Char(' ')
        + QString::fromLatin1(kLastNames[(index * 7 + race.eventId) % std::size(kLastNames)]);
    boat.farbe = colourFor(index, race.eventId);
    return boat;
}

void sail(SimBoat& boat, const BoatClass& boatClass, const SimRace& race,
    const QVector<double>& legWind, QRandomGenerator& rng)
{
    boat.baseKnots = uniform(rng, boatClass.minKnots, boatClass.maxKnots);
    const double boardKm = uniform(rng, 4.0, 9.0);
    const double tackAngle = uniform(rng, 35.0, 42.0);

    const QList<GateSpec> gates = courseGates(race.eventId, race.taskId);
    QVector<RoutePoint> route;
    for (int g = 0; g < gates.size(); ++g) {
        const GateGeometry geometry = gateGeometry(gates.at(g));
        const CrossingRange range = crossingRange(g, gates.at(g));
        const double legKnots = boat.baseKnots * uniform(rng, 0.9, 1.1);
        QVector<LatLng> targets = seaWaypoints(g);
        targets.append(
            interpolate(geometry.first, geometry.second, uniform(rng, range.from, range.to)));
        for (const LatLng& target : targets) {
            if (route.isEmpty()) {
                route.append({ target, 0.0 });
                continue;
            }
            const LatLng from = route.last().pos;
            const bool upwind
                = angleBetween(geoBearing(from, target), legWind.at(g)) < kUpwindSector;
            const double knots = std::clamp(legKnots * (upwind ? 0.85 : 1.0), kMinKnots, kMaxKnots);
            route.last().knots = knots;
            if (upwind && geoDistance(from, target) > std::max(boardKm, kMinTackingLegKm)) {
                for (const LatLng& corner : tackCorners(from, target, boardKm, tackAngle))
                    route.append({ corner, knots });
            }
            route.append({ target, 0.0 });
        }
    }

    // time at which the boat reaches each route point
    QVector<double> reached { double(race.von) };
    for (int i = 0; i + 1 < route.size(); ++i) {
        const double hours
            = geoDistance(route[i].pos, route[i + 1].pos) / kNauticalMileKm / route[i].knots;
        reached.append(reached.last() + hours * 3600.0);
    }
    const double finish = reached.last();
    boat.finishTime = finish <= race.bis ? int(std::ceil(finish)) : 0;

    auto fixAt = [&](int time, int segment) {
        const RoutePoint& a = route[segment];
        const RoutePoint& b = route[segment + 1];
        const double span = reached[segment + 1] - reached[segment];
        const double f = span > 0.0 ? std::clamp((time - reached[segment]) / span, 0.0, 1.0) : 1.0;
        const LatLng pos = interpolate(a.pos, b.pos, f);
        const double course
            = f < 1.0 ? geoBearing(pos, b.pos) : std::fmod(geoBearing(b.pos, a.pos) + 180.0, 360.0);
        return SimFix { time, pos.lat, pos.lng, course, a.knots };
    };

    int segment = 0;
    for (int t = race.von; t <= race.bis; t += Simulation::kFixInterval) {
        if (boat.finishTime > 0 && t >= boat.finishTime)
            break;
        while (segment + 2 < route.size() && reached[segment + 1] <= t)
            ++segment;
        boat.fixes.append(fixAt(t, segment));
    }
    if (boat.finishTime > 0)
        boat.fixes.append(fixAt(boat.finishTime, route.size() - 2));
}

SimRace makeRace(
    int eventId, int taskId, const char* name, int von, int bis, int nameOffset, quint32 seed)
{
    SimRace race;
    race.eventId = eventId;
    race.taskId = taskId;
    race.name = QString::fromLatin1(name);
    race.von = von;
    race.bis = bis;

    QRandomGenerator weather(seed * 7919u + quint32(eventId));
    race.windFrom = uniform(weather, 110.0, 190.0); // a sirocco, mostly
    QVector<double> legWind;
    for (int g = 0; g < courseGates(eventId, taskId).size(); ++g)
        legWind.append(std::fmod(race.windFrom + uniform(weather, -20.0, 20.0) + 360.0, 360.0));

    for (int i = 0; i < int(std::size(kClasses)) * kBoatsPerClass; ++i) {
        SimBoat boat = makeBoat(race, i, nameOffset);
        QRandomGenerator rng(seed * 2654435761u + quint32(boat.id));
        sail(boat, kClasses[i / kBoatsPerClass], race, legWind, rng);
        race.boats.append(boat);
    }
    return race;
}

} // namespace

QVector<LatLng> seaWaypoints(int gateIndex)
{
    switch (gateIndex) {
    case 1: // out of the Pasman channel and round Dugi Otok on its open side
        return { { 43.925, 15.435 }, { 43.86, 15.465 }, { 43.78, 15.47 }, { 43.70, 15.38 },
            { 43.78, 15.05 }, { 43.95, 14.90 }, { 44.10, 14.75 } };
    case 2: // back down the outside of Dugi Otok and the Kornati
        return { { 44.05, 14.78 }, { 43.80, 15.00 } };
    case 5: // south of Lastovo and Mljet
        return { { 42.55, 17.30 } };
    case 6: // back along Mljet and through the Lastovo channel
        return { { 42.66, 17.40 }, { 42.85, 16.95 } };
    case 8: // west of Solta and the Drvenik islands
        return { { 43.30, 16.05 }, { 43.35, 15.98 } };
    case 9: // outside the Sibenik islands
        return { { 43.60, 15.70 }, { 43.70, 15.50 } };
    case 10: // into the Pasman channel between Vrgada and Pasman
        return { { 43.86, 15.465 } };
    default:
        return {};
    }
}

Simulation::Simulation(quint32 seed, int liveStart)
{
    m_races.append(makeRace(10, 88, "Siroccata 2010", 1270458000, 1270764000, 0, seed));
    const int von2011 = liveStart != 0 ? liveStart : 1302905280;
    m_races.append(makeRace(
        21, 120, "Siroccata 2011", von2011, von2011 + (1303509600 - 1302905280), 10, seed));
}

const SimRace* Simulation::race(int eventId, int taskId) const
{
    for (const SimRace& r : m_races) {
        if (r.eventId == eventId && r.taskId == taskId)
            return &r;
    }
    return nullptr;
}

const SimBoat* Simulation::boat(const SimRace& r, int boatId) const
{
    for (const SimBoat& b : r.boats) {
        if (b.id == boatId)
            return &b;
    }
    return nullptr;
}
