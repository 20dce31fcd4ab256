#pragma once

#include "race/geodesy.h"

#include <QColor>
#include <QVector>

// One position fix, and also the type of a computed position.
struct TrackFix {
    double lat = 0.0;
    double lng = 0.0;
    double course = 0.0; // degrees over ground
    int time = 0; // Unix seconds
    int index = 0; // for computed positions: number of fixes before the position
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

    int size() const { return m_fixes.size(); }
    bool isEmpty() const { return m_fixes.isEmpty(); }
    const TrackFix& fix(int i) const { return m_fixes.at(i); }
    TrackFix& fix(int i) { return m_fixes[i]; }
    const QVector<TrackFix>& fixes() const { return m_fixes; }

    int segmentCount() const { return m_fixes.size() > 1 ? m_fixes.size() - 1 : 0; }
    TrackSegment segment(int k) const;

    // Whether no fix is older than the one before it, as a well-behaved server sends them.
    bool timesAscending() const { return m_timesAscending; }
    // With times ascending: the last fix not later than t, or -1.
    int lastAtOrBefore(int t) const;

private:
    QVector<TrackFix> m_fixes;
    bool m_timesAscending = true;
};
