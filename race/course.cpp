/*
 * Finds when a boat passes each gate of a course and how far it still has to go. Course prepares
 * for each gate its points on the plane, a bounding box, the crossing side and the length left to
 * the finish. CourseProgress walks a track fix by fix and appends one passing per gate, strictly
 * in course order, so the number of passings is also the index of the next gate. Sides and
 * crossings are worked out on the projected plane, distances in kilometres on the sphere.
 */
#include "race/course.h"

#include "map/projection.h"

#include <algorithm>
#include <cmath>

namespace {

int sign(double v)
{
    return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0);
}

// Far beyond what the crossing test tolerates off a gate's line and ends (under 1e-6 degrees
// on the plane of the whole world), and below anything a tracker tells apart.
constexpr double kGateBoxMarginDeg = 1e-5;

} // namespace

Course::Course(const QList<GateSpec>& specs)
{
    m_gates.reserve(specs.size());
    for (const GateSpec& spec : specs) {
        const GateGeometry g = gateGeometry(spec);
        CourseGate gate;
        gate.name = spec.name;
        gate.first = g.first;
        gate.second = g.second;
        gate.centre = g.centre;
        gate.firstPlane = toPlane(g.first);
        gate.secondPlane = toPlane(g.second);
        gate.markRadiusKm = spec.markRadiusNm * kNauticalMileKm;
        gate.low = LatLng { std::min(g.first.lat, g.second.lat) - kGateBoxMarginDeg,
                            std::min(g.first.lng, g.second.lng) - kGateBoxMarginDeg };
        gate.high = LatLng { std::max(g.first.lat, g.second.lat) + kGateBoxMarginDeg,
                             std::max(g.first.lng, g.second.lng) + kGateBoxMarginDeg };
        m_gates.append(gate);
    }
    // the start is crossed toward the second gate, the finish from the gate before it
    const int last = int(m_gates.size()) - 1;
    if (last >= 1) {
        // crossFrom is the side a boat must come from: if the second gate lies on side 1, the
        // start is crossed from -1. A value of 0 accepts both directions. Marks are left out
        // because they are passed by distance, not by crossing.
        if (!isMark(0))
            m_gates[0].crossFrom = -sign(lineSide(0, toPlane(m_gates.at(1).centre)));
        if (!isMark(last))
            m_gates[last].crossFrom = sign(lineSide(last, toPlane(m_gates.at(last - 1).centre)));
    }
    // Runs backwards because each gate builds on the one after it: with legs of 5 and 3 km, the
    // middle gate gets 3 km more than the last and the first gets 8 more.
    for (int k = int(m_gates.size()) - 2; k >= 0; --k) {
        m_gates[k].toFinishKm
            = m_gates[k + 1].toFinishKm + geoDistance(m_gates[k].centre, m_gates[k + 1].centre);
    }
}

QPointF Course::toPlane(const LatLng& position)
{
    // One fixed zoom for gates and fixes, since their coordinates can only be compared on the same
    // plane.
    MapProjection plane;
    plane.setZoom(0);
    return plane.tileForCoordinate(position.lat, position.lng);
}

// Measures to the nearest point of the next gate, then from centre to centre. next must be a valid
// index, so a boat that has passed the last gate cannot be asked about.
double Course::distanceToFinishKm(const LatLng& position, int next) const
{
    const CourseGate& gate = m_gates.at(next);
    return distanceToArcKm(position, gate.first, gate.second) + gate.toFinishKm;
}

double Course::lineSide(int k, const QPointF& p) const
{
    const QPointF a = m_gates.at(k).firstPlane;
    const QPointF b = m_gates.at(k).secondPlane;
    // The sign tells the side, the size is the distance from the line times the gate's length: for
    // a gate from (0,0) to (2,0) and the point (1,3) it is 6. That is why the tolerance below is
    // scaled by the length.
    const double side = (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
    // a fix given on the gate lies off a computed end point by rounding; about a millimetre
    // from the line counts as on it
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    return std::abs(side) <= 3e-11 * length ? 0.0 : side;
}

bool Course::crossesForward(int k, int fromSide, int toSide) const
{
    // a fix on the line may begin or end a crossing
    const int from = m_gates.at(k).crossFrom;
    // With crossFrom 1, the steps 1 to -1, 1 to 0 and 0 to -1 count, but -1 to 1 does not. Staying
    // on the line, 0 to 0, would count too, so addLeg() rules out equal sides first.
    return from == 0 || (fromSide * from >= 0 && toSide * from <= 0);
}

bool Course::withinGate(int k, const QPointF& p) const
{
    const QPointF a = m_gates.at(k).firstPlane;
    const QPointF ab = m_gates.at(k).secondPlane - a;
    const double lengthSq = QPointF::dotProduct(ab, ab);
    if (lengthSq == 0.0)
        return p == a;
    // Position along the gate, 0 at the first end and 1 at the second. How far p lies off the line
    // is not tested; the caller passes a point on it.
    const double along = QPointF::dotProduct(p - a, ab) / lengthSq;
    return along >= -1e-9 && along <= 1.0 + 1e-9;
}

// Compares the boxes of leg and gate in degrees, which needs no projection. False settles the
// matter, true still needs the side test.
bool Course::mayCross(int k, const LatLng& a, const LatLng& b) const
{
    const CourseGate& gate = m_gates.at(k);
    return std::max(a.lat, b.lat) >= gate.low.lat && std::min(a.lat, b.lat) <= gate.high.lat
        && std::max(a.lng, b.lng) >= gate.low.lng && std::min(a.lng, b.lng) <= gate.high.lng;
}

double distanceToArcKm(const LatLng& position, const LatLng& a, const LatLng& b)
{
    const double toPosition = geoDistance(a, position) / kEarthRadiusKm;
    const double toEnd = geoDistance(a, b) / kEarthRadiusKm;
    // Standing on the first end, or an arc without length: the distance to that end is the answer,
    // and no bearing is needed.
    if (toPosition == 0.0 || toEnd == 0.0)
        return toPosition * kEarthRadiusKm;
    const double turn = (geoBearing(a, position) - geoBearing(a, b)) / kDegPerRad;
    if (std::cos(turn) <= 0.0) // behind the first end
        return toPosition * kEarthRadiusKm;
    const double across = std::asin(std::sin(toPosition) * std::sin(turn));
    // Solves the right-angled triangle on the sphere; over short distances, 5 km from a and 3 km
    // off the arc means 4 km along it. The clamp keeps rounding from handing acos a value above 1.
    const double along
        = std::acos(std::clamp(std::cos(toPosition) / std::cos(across), -1.0, 1.0));
    if (along >= toEnd)
        return geoDistance(b, position);
    return std::abs(across) * kEarthRadiusKm;
}

// Handles only fixes added since the last call. Between calls the course must stay the same and
// the track may only grow at its end; another Track object or a shorter track starts over.
void CourseProgress::update(const Course& course, const Track& track, int raceStart)
{
    if (&track != m_track || track.size() < m_seen) {
        *this = CourseProgress();
        m_track = &track;
    }
    // m_seen is left as it is, so fixes skipped for want of gates are still read once there are
    // some.
    if (course.isEmpty())
        return;
    for (int i = m_seen; i < track.size(); ++i) {
        const StoredFix& fix = track.fixes().at(i);
        const LatLng position { fix.lat, fix.lng };
        // The first fix ends no leg, so all it can show is that the start was already behind the
        // boat.
        if (i == 0) {
            if (startedBeforeTracking(course, Course::toPlane(position), fix.time, raceStart))
                m_passings.append(GatePassing { double(fix.time), 0 });
        } else if (m_passings.size() < course.size()) {
            addLeg(course, Leg { m_previousPosition, position }, fix.time, i);
        }
        m_previousPosition = position;
        m_previousTime = fix.time;
    }
    m_seen = track.size();
}

bool CourseProgress::startedBeforeTracking(const Course& course, const QPointF& first, int time,
                                           int raceStart) const
{
    if (raceStart <= 0 || time < raceStart || course.size() < 2)
        return false;
    // the course side is where the next gate lies
    const int side = sign(course.lineSide(0, first));
    // A first fix on the line itself does not count; the next leg can still cross from there.
    return side != 0 && side == sign(course.lineSide(0, Course::toPlane(course.gate(1).centre)));
}

int CourseProgress::passedBy(int lastFix) const
{
    int passed = 0;
    // A crossing is known only from the fix that ends its leg: one between fixes 4 and 5 counts
    // from lastFix 5 on.
    while (passed < m_passings.size() && m_passings.at(passed).knownAt <= lastFix)
        ++passed;
    return passed;
}

std::optional<double> CourseProgress::finishedBy(const Course& course, int lastFix) const
{
    if (course.isEmpty() || lastFix < 0 || passedBy(lastFix) < course.size())
        return std::nullopt;
    return m_passings.at(course.size() - 1).moment;
}

void CourseProgress::Leg::project() const
{
    // Projected on first use and then kept, so a leg ruled out by mayCross() or by its distance
    // from a mark costs no projection.
    if (m_projected)
        return;
    m_from = Course::toPlane(from);
    m_to = Course::toPlane(to);
    m_projected = true;
}

QPointF CourseProgress::Leg::fromPlane() const
{
    project();
    return m_from;
}

QPointF CourseProgress::Leg::toPlane() const
{
    project();
    return m_to;
}

std::optional<double> CourseProgress::markPassedAt(const CourseGate& mark, const Leg& leg,
                                                   double passedAt) const
{
    if (distanceToArcKm(mark.first, leg.from, leg.to) > mark.markRadiusKm)
        return std::nullopt;
    // the closest point of the leg, in the plane, is good enough for the moment
    const QPointF from = leg.fromPlane();
    const QPointF along = leg.toPlane() - from;
    const double lengthSq = QPointF::dotProduct(along, along);
    const double u = lengthSq == 0.0
        ? 0.0
        : std::clamp(QPointF::dotProduct(mark.firstPlane - from, along) / lengthSq, 0.0, 1.0);
    // Never earlier than the gate passed before on the same leg: 0.4 after a passing at 0.6
    // becomes 0.6, which keeps the moments in order.
    return std::max(u, passedAt);
}

void CourseProgress::addLeg(const Course& course, const Leg& leg, double time, int index)
{
    double passedAt = 0.0; // fraction of the leg where the last gate was passed
    // one leg may pass several gates, each after the one before
    while (m_passings.size() < course.size()) {
        const int next = int(m_passings.size());
        if (course.isMark(next)) {
            const std::optional<double> u = markPassedAt(course.gate(next), leg, passedAt);
            if (!u)
                return;
            // The moment is interpolated along the leg: a quarter of the way from 1000 to 1060 s
            // is 1015.
            m_passings.append(
                GatePassing { m_previousTime + *u * (time - m_previousTime), index });
            passedAt = *u;
            continue;
        }
        if (!course.mayCross(next, leg.from, leg.to))
            return;
        const QPointF from = leg.fromPlane();
        const QPointF to = leg.toPlane();
        const int fromSide = sign(course.lineSide(next, from));
        const int toSide = sign(course.lineSide(next, to));
        if (fromSide == toSide || !course.crossesForward(next, fromSide, toSide))
            return; // both on one side, along the line, or backwards
        const double a = fromSide == 0 ? 0.0 : course.lineSide(next, from);
        const double b = toSide == 0 ? 0.0 : course.lineSide(next, to);
        // The sides differ here, so a - b is not zero. Offsets of 2 and -6 put the crossing at
        // 0.25 of the leg.
        const double u = a / (a - b);
        // A crossing before the previous gate's passing, or beyond the ends of this gate, does not
        // count, and later gates are not tried on this leg.
        if (u < passedAt || !course.withinGate(next, from + u * (to - from)))
            return;
        m_passings.append(GatePassing { m_previousTime + u * (time - m_previousTime), index });
        passedAt = u;
    }
}
