#include "tools/trackd/simulation.h"

#include "race/gatetable.h"
#include "tools/coast/coast.h"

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
    bool waypoint = false; // may be left out when it comes too close to a neighbour
};

// Legs are checked against the coast piece by piece along the great circle the boats sail,
// with some room either side; the coast check itself uses straight lines in degrees.
constexpr double kShoreRoomKm = 0.1;
constexpr double kCheckPieceKm = 3.0;
// A leg lasts whole report intervals, so every corner of the route is a report and the
// line between two reports never cuts a corner; at 5 kn one interval is this long.
constexpr double kMinLegKm = 1.6;

class Sea {
public:
    explicit Sea(const CoastMap* coast) : m_coast(coast) { }
    bool known() const { return m_coast; }
    bool clear(const LatLng& a, const LatLng& b) const
    {
        if (!m_coast)
            return true;
        const int pieces = std::max(1, int(std::ceil(geoDistance(a, b) / kCheckPieceKm)));
        LatLng from = a;
        for (int k = 1; k <= pieces; ++k) {
            const LatLng to = k == pieces ? b : interpolate(a, b, double(k) / pieces);
            if (!pieceClear(from, to))
                return false;
            from = to;
        }
        return true;
    }

private:
    bool pieceClear(const LatLng& a, const LatLng& b) const
    {
        if (m_coast->segmentCrossesLand(a, b))
            return false;
        const double bearing = geoBearing(a, b);
        for (const double side : { 90.0, -90.0 }) {
            if (m_coast->segmentCrossesLand(geoDestination(a, kShoreRoomKm, bearing + side),
                    geoDestination(b, kShoreRoomKm, bearing + side)))
                return false;
        }
        return true;
    }

    const CoastMap* m_coast;
};

// Boards to windward of the straight line a-b: corners alternate side, each board at
// `tackAngle` to the line (narrowed by `width`), the first and last half as long.
QVector<LatLng> tackCorners(
    const LatLng& a, const LatLng& b, double boardKm, double tackAngle, double width)
{
    const double distance = geoDistance(a, b);
    const int boards = std::max(1, int(std::lround(distance / boardKm)));
    const double offset = width
        * std::min(kMaxTackOffsetKm, distance / (2.0 * boards) * std::tan(tackAngle / kDegPerRad));
    const double bearing = geoBearing(a, b);
    QVector<LatLng> corners;
    for (int k = 0; k < boards; ++k) {
        const LatLng along = interpolate(a, b, (2.0 * k + 1.0) / (2.0 * boards));
        corners.append(geoDestination(along, offset, bearing + (k % 2 == 0 ? 90.0 : -90.0)));
    }
    return corners;
}

bool boardsClear(const Sea& sea, const LatLng& a, const QVector<LatLng>& corners, const LatLng& b)
{
    LatLng from = a;
    for (const LatLng& corner : corners) {
        if (!sea.clear(from, corner))
            return false;
        from = corner;
    }
    return sea.clear(from, b);
}

LatLng alongGate(const GateGeometry& gate, double f)
{
    return interpolate(gate.first, gate.second, f);
}

// Reports a finished boat sends at rest in the harbour.
constexpr int kHarbourReports = 2;

// Where a boat that crosses the finish at `crossing`, coming from `from`, moors: straight on
// beyond the line, off the land, at least one report interval at the slowest speed away.
LatLng harbourBeyond(const LatLng& from, const LatLng& crossing, const Sea& sea)
{
    const double bearing = geoBearing(from, crossing);
    for (const double km : { 2.0, 1.8 }) {
        const LatLng harbour = geoDestination(crossing, km, bearing);
        if (sea.clear(crossing, harbour))
            return harbour;
    }
    return geoDestination(crossing, 1.8, bearing);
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
    const QVector<double>& legWind, QRandomGenerator& rng, const Sea& sea)
{
    boat.baseKnots = uniform(rng, boatClass.minKnots, boatClass.maxKnots);
    const double boardKm = uniform(rng, 4.0, 9.0);
    const double tackAngle = uniform(rng, 35.0, 42.0);

    const QList<GateSpec> gates = courseGates(race.eventId, race.taskId);
    QVector<GateGeometry> geometry;
    QVector<LatLng> middles; // the fixed sea waypoints are planned from these crossings
    for (int g = 0; g < gates.size(); ++g) {
        geometry.append(gateGeometry(gates.at(g)));
        const CrossingRange range = crossingRange(g, gates.at(g));
        middles.append(alongGate(geometry.last(), (range.from + range.to) / 2.0));
    }

    QVector<RoutePoint> route;
    LatLng finishCrossing;
    auto sailTo = [&](const LatLng& target, bool waypoint, double knots, double wind) {
        if (route.isEmpty()) {
            route.append({ target, 0.0, waypoint });
            return;
        }
        if (geoDistance(route.last().pos, target) < kMinLegKm) {
            if (waypoint)
                return;
            if (route.last().waypoint && route.size() >= 2
                && sea.clear(route[route.size() - 2].pos, target))
                route.removeLast();
        }
        const LatLng from = route.last().pos;
        const bool upwind = angleBetween(geoBearing(from, target), wind) < kUpwindSector;
        knots = std::clamp(knots * (upwind ? 0.85 : 1.0), kMinKnots, kMaxKnots);
        route.last().knots = knots;
        if (upwind && geoDistance(from, target) > std::max(boardKm, kMinTackingLegKm)) {
            // narrower boards where the full ones would touch land, none if even those do
            for (const double width : { 1.0, 0.5, 0.25 }) {
                const QVector<LatLng> corners
                    = tackCorners(from, target, boardKm, tackAngle, width);
                if (!boardsClear(sea, from, corners, target))
                    continue;
                for (const LatLng& corner : corners)
                    route.append({ corner, knots, false });
                break;
            }
        }
        route.append({ target, 0.0, waypoint });
    };

    for (int g = 0; g < gates.size(); ++g) {
        const CrossingRange range = crossingRange(g, gates.at(g));
        const double legKnots = boat.baseKnots * uniform(rng, 0.9, 1.1);
        double f = uniform(rng, range.from, range.to);
        const QVector<LatLng> waypoints = seaWaypoints(g);
        // the crossing must be reachable from where the boat comes from and lead on to
        // where it goes next; otherwise move it towards the planned middle
        const bool fromSomewhere = !route.isEmpty() || !waypoints.isEmpty();
        const LatLng before = waypoints.isEmpty()
            ? (route.isEmpty() ? LatLng() : route.last().pos)
            : waypoints.last();
        const bool onwards = g + 1 < gates.size();
        const LatLng after = !onwards ? LatLng()
            : seaWaypoints(g + 1).isEmpty()    ? middles.at(g + 1)
                                               : seaWaypoints(g + 1).first();
        LatLng crossing = alongGate(geometry.at(g), f);
        for (int attempt = 0; sea.known(); ++attempt) {
            if ((!fromSomewhere || sea.clear(before, crossing))
                && (!onwards || sea.clear(crossing, after)))
                break;
            if (attempt == 6) {
                crossing = middles.at(g);
                break;
            }
            f = (f + (range.from + range.to) / 2.0) / 2.0;
            crossing = alongGate(geometry.at(g), f);
        }
        for (const LatLng& waypoint : waypoints)
            sailTo(waypoint, true, legKnots, legWind.at(g));
        sailTo(crossing, false, legKnots, legWind.at(g));
        if (onwards)
            continue;
        // the finish: the last leg goes on through the crossing into the harbour, so the line
        // lies between two reports, never on one
        const LatLng from = route[route.size() - 2].pos;
        route.last().pos = harbourBeyond(from, crossing, sea);
        finishCrossing = crossing;
    }

    // Each leg takes whole report intervals at a speed near the planned one, so the boat
    // is at every corner at a report time.
    const double intervalHours = Simulation::kFixInterval / 3600.0;
    QVector<int> reached { race.von };
    for (int i = 0; i + 1 < route.size(); ++i) {
        const double nm = geoDistance(route[i].pos, route[i + 1].pos) / kNauticalMileKm;
        const int fewest = std::max(1, int(std::ceil(nm / (kMaxKnots * intervalHours))));
        const int most = std::max(fewest, int(std::floor(nm / (kMinKnots * intervalHours))));
        const int intervals
            = std::clamp(int(std::lround(nm / (route[i].knots * intervalHours))), fewest, most);
        route[i].knots = std::clamp(nm / (intervals * intervalHours), kMinKnots, kMaxKnots);
        reached.append(reached.last() + intervals * Simulation::kFixInterval);
    }
    // the moment the last leg, sailed at an even speed, meets the finish line
    const int last = int(route.size()) - 2;
    const double toLine = geoDistance(route[last].pos, finishCrossing);
    const double legKm = geoDistance(route[last].pos, route[last + 1].pos);
    const int finish = reached[last]
        + int(std::lround((reached[last + 1] - reached[last]) * (legKm > 0 ? toLine / legKm : 1.0)));
    const int moored = reached.last();
    boat.finishTime = moored + kHarbourReports * Simulation::kFixInterval <= race.bis ? finish : 0;

    auto fixAt = [&](int time, int segment) {
        const RoutePoint& a = route[segment];
        const RoutePoint& b = route[segment + 1];
        const double span = reached[segment + 1] - reached[segment];
        const double f
            = span > 0.0 ? std::clamp((time - reached[segment]) / span, 0.0, 1.0) : 1.0;
        const LatLng pos = interpolate(a.pos, b.pos, f);
        const double course
            = f < 1.0 ? geoBearing(pos, b.pos) : std::fmod(geoBearing(b.pos, a.pos) + 180.0, 360.0);
        return SimFix { time, pos.lat, pos.lng, course, a.knots };
    };

    int segment = 0;
    for (int t = race.von; t <= race.bis; t += Simulation::kFixInterval) {
        if (boat.finishTime > 0 && t > moored) {
            // moored in the harbour: a few reports at rest, then the transponder is off
            for (int k = 0; k < kHarbourReports; ++k) {
                SimFix rest = boat.fixes.last();
                rest.time += Simulation::kFixInterval;
                rest.knots = 0.0;
                boat.fixes.append(rest);
            }
            break;
        }
        while (segment + 2 < route.size() && reached[segment + 1] <= t)
            ++segment;
        boat.fixes.append(fixAt(t, segment));
    }
}

SimRace makeRace(int eventId, int taskId, const char* name, int von, int bis, int nameOffset,
    quint32 seed, const Sea& sea)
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
        sail(boat, kClasses[i / kBoatsPerClass], race, legWind, rng, sea);
        race.boats.append(boat);
    }
    return race;
}

} // namespace

QVector<LatLng> seaWaypoints(int gateIndex)
{
    // Found on the coast data with a grid search kept 500 m off the shore, then reduced to
    // the corners; tst_trackd checks the tracks against the same data.
    switch (gateIndex) {
    case 1: // up the Pasman and Zadar channels, round Molat and in to the gate from the west
        return { { 44.3090, 14.8710 }, { 44.2950, 14.6722 }, { 44.2050, 14.7786 } };
    case 2: // round the north-west end of Dugi Otok, then outside the islands
        return { { 44.1470, 14.8038 } };
    case 6: // back between Mljet and Korcula
        return { { 42.8210, 17.5730 } };
    case 8: // in to Mulo from the south
        return { { 43.5170, 15.9294 } };
    case 9: // along the Sibenik islands
        return { { 43.6810, 15.6578 }, { 43.7210, 15.5822 } };
    case 10: // up the Pasman channel to Biograd
        return { { 43.9150, 15.4562 } };
    default:
        return {};
    }
}

Simulation::Simulation(quint32 seed, int liveStart, const CoastMap* coast)
{
    const Sea sea(coast);
    m_races.append(makeRace(10, 88, "Siroccata 2010", 1270458000, 1270764000, 0, seed, sea));
    const int von2011 = liveStart != 0 ? liveStart : 1302905280;
    m_races.append(makeRace(
        21, 120, "Siroccata 2011", von2011, von2011 + (1303509600 - 1302905280), 10, seed, sea));
}

const CoastMap* Simulation::defaultCoast()
{
    static const CoastMap* const coast = [] {
        static CoastMap map;
        const QString path = CoastMap::findFile();
        return !path.isEmpty() && map.load(path) ? &map : nullptr;
    }();
    return coast;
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
