#include "race/course.h"

#include "map/projection.h"

#include <algorithm>
#include <cmath>

namespace {

int sign(double v)
{
    return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0);
}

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
        m_gates.append(gate);
    }
    for (int k = int(m_gates.size()) - 2; k >= 0; --k) {
        m_gates[k].toFinishKm
            = m_gates[k + 1].toFinishKm + geoDistance(m_gates[k].centre, m_gates[k + 1].centre);
    }
}

QPointF Course::toPlane(const LatLng& position)
{
    MapProjection plane;
    plane.setZoom(0);
    return plane.tileForCoordinate(position.lat, position.lng);
}

double Course::distanceToFinishKm(const LatLng& position, int next) const
{
    const CourseGate& gate = m_gates.at(next);
    return distanceToArcKm(position, gate.first, gate.second) + gate.toFinishKm;
}

double Course::lineSide(int k, const QPointF& p) const
{
    const QPointF a = m_gates.at(k).firstPlane;
    const QPointF b = m_gates.at(k).secondPlane;
    return (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
}

bool Course::withinGate(int k, const QPointF& p) const
{
    const QPointF a = m_gates.at(k).firstPlane;
    const QPointF ab = m_gates.at(k).secondPlane - a;
    const double lengthSq = QPointF::dotProduct(ab, ab);
    if (lengthSq == 0.0)
        return p == a;
    const double along = QPointF::dotProduct(p - a, ab) / lengthSq;
    return along >= 0.0 && along <= 1.0;
}

double distanceToArcKm(const LatLng& position, const LatLng& a, const LatLng& b)
{
    const double toPosition = geoDistance(a, position) / kEarthRadiusKm;
    const double toEnd = geoDistance(a, b) / kEarthRadiusKm;
    if (toPosition == 0.0 || toEnd == 0.0)
        return toPosition * kEarthRadiusKm;
    const double turn = (geoBearing(a, position) - geoBearing(a, b)) / kDegPerRad;
    if (std::cos(turn) <= 0.0) // behind the first end
        return toPosition * kEarthRadiusKm;
    const double across = std::asin(std::sin(toPosition) * std::sin(turn));
    const double along
        = std::acos(std::clamp(std::cos(toPosition) / std::cos(across), -1.0, 1.0));
    if (along >= toEnd)
        return geoDistance(b, position);
    return std::abs(across) * kEarthRadiusKm;
}

void CourseProgress::update(const Course& course, const Track& track, int raceStart)
{
    if (&track != m_track || track.size() < m_seen) {
        *this = CourseProgress();
        m_track = &track;
    }
    if (course.isEmpty())
        return;
    for (int i = m_seen; i < track.size(); ++i) {
        const TrackFix& fix = track.fix(i);
        const QPointF point = Course::toPlane(LatLng { fix.lat, fix.lng });
        if (i == 0) {
            if (startedBeforeTracking(course, point, fix.time, raceStart))
                m_passings.append(GatePassing { double(fix.time), 0 });
            startGate(course, point, fix.time);
        }
        else
            addPoint(course, point, fix.time, i);
        m_previous = point;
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
    return side != 0 && side == sign(course.lineSide(0, Course::toPlane(course.gate(1).centre)));
}

int CourseProgress::passedBy(int lastFix) const
{
    int passed = 0;
    while (passed < m_passings.size() && m_passings.at(passed).knownAt <= lastFix)
        ++passed;
    return passed;
}

void CourseProgress::startGate(const Course& course, const QPointF& at, double time)
{
    m_side = sign(course.lineSide(int(m_passings.size()), at));
    if (m_side == 0) {
        m_onLine = at;
        m_onLineTime = time;
    } else {
        m_onLine.reset();
    }
}

void CourseProgress::addPoint(const Course& course, const QPointF& point, double time, int index)
{
    QPointF from = m_previous;
    double fromTime = m_previousTime;
    // one leg may pass several gates, each after the one before
    while (m_passings.size() < course.size()) {
        const int next = int(m_passings.size());
        const double side = course.lineSide(next, point);
        if (side == 0.0) {
            if (!m_onLine) {
                m_onLine = point;
                m_onLineTime = time;
            }
            return;
        }
        if (m_side == 0 || sign(side) == m_side) {
            m_side = sign(side);
            m_onLine.reset();
            return;
        }
        QPointF across;
        double moment = 0.0;
        if (m_onLine) {
            across = *m_onLine;
            moment = m_onLineTime;
        } else {
            const double fromSide = course.lineSide(next, from);
            const double u = fromSide / (fromSide - side);
            across = from + u * (point - from);
            moment = fromTime + u * (time - fromTime);
        }
        if (!course.withinGate(next, across)) {
            m_side = sign(side);
            m_onLine.reset();
            return;
        }
        m_passings.append(GatePassing { moment, index });
        if (m_passings.size() == course.size())
            return;
        startGate(course, across, moment);
        from = across;
        fromTime = moment;
    }
}
