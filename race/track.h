#pragma once

#include "race/geodesy.h"

#include <QColor>
#include <QVector>
#include <limits>

// The course of a fix that has none of its own (every fix read from the store): the
// boat's course and speed there come from the leg that ends at it.
inline constexpr double kNoCourse = std::numeric_limits<double>::quiet_NaN();

// One position fix, and also the type of a computed position.
struct TrackFix {
    double lat = 0.0;
    double lng = 0.0;
    double course = 0.0; // degrees over ground; kNoCourse in a fix that has none
    int time = 0; // Unix seconds
    int index = 0; // for computed positions: number of fixes before the position
};

// A fix as the track keeps it: a race holds millions, and the course of a received fix
// needs no more than a float's digits.
struct StoredFix {
    double lat = 0.0;
    double lng = 0.0;
    float course = 0.0f;
    int time = 0;
};

// Segment k joins fix k and fix k + 1 and carries the time of fix k + 1.
struct TrackSegment {
    LatLng from;
    LatLng to;
    int time = 0;
};

// Time-ordered fixes of one boat, stored contiguously; segments are derived from them.
class Track {
public:
    QColor color { QStringLiteral("#FFFFFF") };

    void addFix(int time, double lat, double lng, double course);
    void reserve(int count) { m_fixes.reserve(count); }
    // Room for `more` fixes beyond the current ones, growing by at least a quarter: answers
    // arrive one after another, and an exact fit each time would copy the track each time.
    void makeRoom(qsizetype more);
    // Gives back the room beyond the fixes, once a whole stored track has been read.
    void squeeze() { m_fixes.squeeze(); }

    int size() const { return m_fixes.size(); }
    bool isEmpty() const { return m_fixes.isEmpty(); }
    TrackFix fix(int i) const
    {
        const StoredFix& s = m_fixes.at(i);
        TrackFix f;
        f.lat = s.lat;
        f.lng = s.lng;
        f.course = s.course;
        f.time = s.time;
        return f;
    }
    void setCourse(int i, double course) { m_fixes[i].course = float(course); }
    const QVector<StoredFix>& fixes() const { return m_fixes; }

    int segmentCount() const { return m_fixes.size() > 1 ? m_fixes.size() - 1 : 0; }
    TrackSegment segment(int k) const;

    // Whether no fix is older than the one before it, as a well-behaved server sends them.
    bool timesAscending() const { return m_timesAscending; }
    // With times ascending: the last fix not later than t, or -1.
    int lastAtOrBefore(int t) const;
    // The same, trying `hint` and the fix after it first: a replay moves on a fix at a time.
    int lastAtOrBefore(int t, int hint) const;

private:
    QVector<StoredFix> m_fixes;
    bool m_timesAscending = true;
};
