#pragma once

#include "race/hairline.h"

#include <QPoint>
#include <QPolygonF>
#include <QSize>
#include <QVector>

class QPainter;

// Draws a boat's track line with the pixels a stroke of it would set, keeping the pixels of
// the line's older part between frames: a complete track holds thousands of segments and a
// replay step changes only the few at the boat.
class TrackLine {
public:
    // Draws path as drawPath would with the painter's pen, or returns false where that pen,
    // painter or device needs the stroke itself. The last `keptSegments` segments of path
    // are the same as at the previous call for as long as `version` stays.
    bool paint(QPainter* painter, const QPolygonF& path, quint64 version, int keptSegments);

    void clear();

private:
    // A place from which on the kept pixels can be drawn as they are: segment k, counted
    // from the oldest, and the joining state the line arrives there with.
    struct Checkpoint {
        int segment;
        int recentEnd; // segments k .. 0 are the base and m_recent[0 .. recentEnd)
        Hairline::State state;
    };

    void keepFresh(int first, int last, int segments);
    void settle();

    // what the kept pixels were made for
    quint64 m_version = 0;
    QPoint m_shift;
    QSize m_device;
    bool m_caps = true;
    int m_segments = 0; // kept segments, counted from the oldest
    QPointF m_top; // first point of the newest kept segment
    QPointF m_oldest;
    // The older kept segments' pixels once each, by row and column, which the engine fills
    // fastest; the newer ones as stroked, oldest segment first, each with its checkpoint.
    QVector<QPoint> m_base;
    QVector<QPoint> m_recent;
    QVector<Checkpoint> m_checkpoints; // ascending; with a base, the first marks its end
    bool m_hasBase = false;
};
