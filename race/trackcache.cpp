#include "race/trackcache.h"

#include "map/projection.h"
#include "race/track.h"

#include <algorithm>
#include <cmath>

namespace {

// Away from a pixel edge by more than the rounding of "offset + tiles * 256" can move it
// while that sum stays within the limit `windowed` checks.
constexpr double kEdgeMargin = 1e-6;
constexpr int kColumnLimit = 1 << 22;

// Whole pixels from tile 0 for one axis, or false when only the full arithmetic is exact.
bool cachedAxis(int tile, double inTile, qint32& out)
{
    if (!(inTile >= 0.0 && inTile < kTileSize) || tile > kColumnLimit || tile < -kColumnLimit)
        return false;
    const double whole = std::floor(inTile);
    const double fraction = inTile - whole;
    if (fraction < kEdgeMargin || fraction > 1.0 - kEdgeMargin)
        return false;
    out = tile * kTileSize + static_cast<qint32>(whole);
    return true;
}

} // namespace

void TrackCache::clear()
{
    m_entries.clear();
    m_entries.squeeze();
    m_first = 0;
    m_track = nullptr;
    ++m_generation;
}

void TrackCache::update(const Track& track, const MapProjection& view, int from, int count)
{
    count = std::min(count, track.size());
    from = std::max(from, 0);
    const int end = m_first + size();
    if (m_track != &track || m_tilesPerAxis != view.tilesPerAxis || end > track.size()
        || (!m_entries.isEmpty()
            && (track.fix(end - 1).lat != m_lastLat || track.fix(end - 1).lng != m_lastLng))) {
        clear();
        m_track = &track;
        m_tilesPerAxis = view.tilesPerAxis;
    }
    if (from >= count)
        return;
    if (m_entries.isEmpty() || from > end) {
        // nothing between the cached run and the fixes wanted is needed: start the run there;
        // the pixels stay what they were, so the generation does too
        m_entries.clear();
        m_first = from;
    } else if (from < m_first) {
        const int grownFirst = std::max(0, std::min(from, m_first - size()));
        QVector<Entry> grown;
        grown.reserve(m_first - grownFirst + m_entries.size());
        project(track, view, grownFirst, m_first, grown);
        grown.append(m_entries);
        m_entries.swap(grown);
        m_first = grownFirst;
    }
    const int cachedEnd = m_first + size();
    if (count <= cachedEnd)
        return;
    if (m_entries.capacity() < count - m_first)
        m_entries.reserve(std::max(count, track.size()) - m_first);
    project(track, view, cachedEnd, count, m_entries);
    const TrackFix& last = track.fix(count - 1);
    m_lastLat = last.lat;
    m_lastLng = last.lng;
}

void TrackCache::project(const Track& track, const MapProjection& view, int from, int to,
                         QVector<Entry>& out)
{
    TileCarry carry;
    for (int i = from; i < to; ++i) {
        const TrackFix& fix = track.fix(i);
        const TilePosition p = view.tilePosition(fix.lng, fix.lat, &carry);
        Entry e { kExact, kExact };
        if (!p.ok || !cachedAxis(p.column, p.x, e.x) || !cachedAxis(p.row, p.y, e.y))
            e = Entry { kExact, kExact };
        out.append(e);
    }
}

QPoint TrackCache::exactPixel(int i, const Track& track, const MapProjection& view) const
{
    const TrackFix& fix = track.fix(i);
    return view.getPixelPosForCoordinates(fix.lng, fix.lat);
}
