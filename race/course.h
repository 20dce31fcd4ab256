#pragma once

#include "race/gatetable.h"
#include "race/track.h"

#include <QPointF>
#include <QString>
#include <QVector>
#include <optional>

// One gate of a course: its ends on the globe and in the map's Web Mercator plane.
struct CourseGate {
    QString name;
    LatLng first;
    LatLng second;
    LatLng centre;
    QPointF firstPlane;
    QPointF secondPlane;
    double toFinishKm = 0.0; // along the centres from this gate to the last one
    double markRadiusKm = 0.0; // above 0: a mark, passed by coming this close
    // the side of the line a crossing must come from (the sign of lineSide); 0: either
    int crossFrom = 0;
    // corners of the box around the line, wide enough for the crossing test's tolerances
    LatLng low;
    LatLng high;
};

// The gates of a race in the order they are sailed; the last one is the finish.
class Course {
public:
    Course() = default;
    explicit Course(const QList<GateSpec>& specs);

    int size() const { return int(m_gates.size()); }
    bool isEmpty() const { return m_gates.isEmpty(); }
    const CourseGate& gate(int k) const { return m_gates.at(k); }

    // Distance to finish with gate `next` still to pass: to the nearest point of that gate,
    // then along the centres of the rest.
    double distanceToFinishKm(const LatLng& position, int next) const;

    // Which side of gate k's line a point of the plane lies on: the sign tells, 0 is on it.
    double lineSide(int k, const QPointF& plane) const;
    bool isMark(int k) const { return m_gates.at(k).markRadiusKm > 0.0; }
    // Whether a leg from a point on `fromSide` of gate k's line to one on `toSide` (signs of
    // lineSide) crosses it the right way: the start toward the course, the finish from it.
    bool crossesForward(int k, int fromSide, int toSide) const;
    // Whether a point on gate k's line lies between its ends.
    bool withinGate(int k, const QPointF& plane) const;
    // False when a leg from a to b certainly misses gate k's line: the plane keeps the order
    // of latitudes and of longitudes, so a leg outside the gate's box never meets it there.
    bool mayCross(int k, const LatLng& a, const LatLng& b) const;

    static QPointF toPlane(const LatLng& position);

private:
    QVector<CourseGate> m_gates;
};

// Great-circle distance from a position to the nearest point of the arc between a and b.
double distanceToArcKm(const LatLng& position, const LatLng& a, const LatLng& b);

// A boat passing a gate: when, and the fix that showed it.
struct GatePassing {
    double moment = 0.0; // Unix seconds, interpolated
    int knownAt = 0; // index of the fix from which on the passing is known
};

// The gates one boat has passed, in order, extended as its fixes arrive. A leg passes a gate
// when it meets the gate's segment, a fix on the gate included, or comes within a mark's
// distance of it at its closest point; a gate counts only once the
// one before it is passed. A track that begins after the race start on the course side of
// the start line has passed the start at its first fix: trackers often send nothing before
// the gun.
class CourseProgress {
public:
    // Looks at the fixes added since the last call; starts over when the track is another one.
    // raceStart 0: every passing must be seen.
    void update(const Course& course, const Track& track, int raceStart = 0);

    const QVector<GatePassing>& passings() const { return m_passings; }
    // Gates passed as known from the fixes 0 .. lastFix.
    int passedBy(int lastFix) const;
    // When the finish was passed, as known from the fixes 0 .. lastFix; none before.
    std::optional<double> finishedBy(const Course& course, int lastFix) const;

private:
    // A leg from the last fix looked at to the next; its ends are projected onto the plane
    // only when a gate is near, as a race of a million fixes rarely is.
    struct Leg {
        Leg(const LatLng& a, const LatLng& b)
            : from(a)
            , to(b)
        {
        }
        LatLng from;
        LatLng to;
        QPointF fromPlane() const;
        QPointF toPlane() const;

    private:
        void project() const;
        mutable bool m_projected = false;
        mutable QPointF m_from;
        mutable QPointF m_to;
    };

    bool startedBeforeTracking(const Course& course, const QPointF& first, int time,
                               int raceStart) const;
    void addLeg(const Course& course, const Leg& leg, double time, int index);
    // Where on the leg a mark is passed, as a fraction from passedAt on; none when missed.
    std::optional<double> markPassedAt(const CourseGate& mark, const Leg& leg,
                                       double passedAt) const;

    const Track* m_track = nullptr;
    int m_seen = 0; // fixes looked at
    QVector<GatePassing> m_passings;
    LatLng m_previousPosition; // last fix looked at
    double m_previousTime = 0.0;
};
