#pragma once

#include "map/projection.h"

#include <QPoint>
#include <QVector>

class Track;

// The fixes of one track projected at one zoom. A fix falls into the same tile at the same
// in-tile offset whatever the tile window, so a pan only applies the new window to the
// cached figures; the zoom changing starts the cache over, appended fixes extend it. It
// holds a run of fixes: a tail needs only its own, not the hours of track before it.
class TrackCache {
public:
    // Projects fixes from .. count - 1 that are not cached yet. A run that must grow toward
    // older fixes grows by at least its length, so a replay going back projects each fix
    // about once.
    void update(const Track& track, const MapProjection& view, int from, int count);
    // The cached run: fixes first() .. first() + size() - 1.
    int first() const { return m_first; }
    int size() const { return int(m_entries.size()); }
    void clear();
    // Changes whenever the cache starts over, so figures derived from it can tell they are stale.
    quint64 generation() const { return m_generation; }

    // Viewport pixel of cached fix i under the view's tile window: exactly what
    // view.getPixelPosForCoordinates gives for that fix.
    QPoint pixel(int i, const Track& track, const MapProjection& view) const
    {
        const Entry e = m_entries[i - m_first];
        int x = 0;
        int y = 0;
        if (e.x != kExact && windowed(e.x, view.tilesRect.left(), x)
            && windowed(e.y, view.tilesRect.top(), y))
            return QPoint(x + view.offset.x(), y + view.offset.y());
        return exactPixel(i, track, view);
    }

private:
    QPoint exactPixel(int i, const Track& track, const MapProjection& view) const;

    // The truncation toward zero of "offset + (tile - first) * 256" from the cached figure:
    // for a negative sum that is one more than its floor.
    static bool windowed(qint32 cached, int first, int& out)
    {
        constexpr qint64 kWindowLimit = qint64(1) << 30;
        const qint64 s = qint64(cached) - qint64(first) * kTileSize;
        if (s >= kWindowLimit || s <= -kWindowLimit)
            return false;
        out = static_cast<int>(s >= 0 ? s : s + 1);
        return true;
    }

    // Pixel counted from tile 0 and truncated (column * 256 + whole in-tile pixels), or
    // kExact where the full arithmetic is needed: an offset within rounding distance of a
    // pixel edge, or a position off the projectable range.
    struct Entry {
        qint32 x;
        qint32 y;
    };
    static constexpr qint32 kExact = INT32_MIN;

    // Appends the entries of fixes from .. to - 1.
    static void project(const Track& track, const MapProjection& view, int from, int to,
                        QVector<Entry>& out);

    QVector<Entry> m_entries;
    int m_first = 0; // the fix of m_entries[0]
    const Track* m_track = nullptr;
    double m_tilesPerAxis = 0.0;
    double m_lastLat = 0.0; // the newest cached fix, to notice a track that was replaced
    double m_lastLng = 0.0;
    quint64 m_generation = 0;
};
