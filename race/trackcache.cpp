#include "race/trackcache.h"

#include "map/projection.h"
#include "race/track.h"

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
    m_track = nullptr;
    ++m_generation;
}

void TrackCache::update(const Track& track, const MapProjection& view, int count)
{
    count = std::min(count, track.size());
    const int cached = m_entries.size();
    if (m_track != &track || m_tilesPerAxis != view.tilesPerAxis || cached > track.size()
        || (cached > 0
            && (track.fix(cached - 1).lat != m_lastLat
                || track.fix(cached - 1).lng != m_lastLng))) {
        clear();
        m_track = &track;
        m_tilesPerAxis = view.tilesPerAxis;
    }
    if (count <= m_entries.size())
        return;
    if (m_entries.capacity() < count)
        m_entries.reserve(std::max(count, track.size()));

    TileCarry carry;
    for (int i = m_entries.size(); i < count; ++i) {
        const TrackFix& fix = track.fix(i);
        const TilePosition p = view.tilePosition(fix.lng, fix.lat, &carry);
        Entry e { kExact, kExact };
        if (!p.ok || !cachedAxis(p.column, p.x, e.x) || !cachedAxis(p.row, p.y, e.y))
            e = Entry { kExact, kExact };
        m_entries.append(e);
    }
    const TrackFix& last = track.fix(count - 1);
    m_lastLat = last.lat;
    m_lastLng = last.lng;
}

QPoint TrackCache::exactPixel(int i, const Track& track, const MapProjection& view) const
{
    const TrackFix& fix = track.fix(i);
    return view.getPixelPosForCoordinates(fix.lng, fix.lat);
}
