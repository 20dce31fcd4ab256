// A boat's track line in viewport pixels: the walk over the displayed fixes, the older part
// kept between placements with the complete track, and the joining of lines with tails.
#include "ui/boatdrawing.h"

#include "map/projection.h"
#include "race/ship.h"

#include <algorithm>
#include <climits>

namespace {

// Fixes newer than the kept line's anchor that a placement walks before it builds anew; a
// replay step adds about one, and the scratch for the newest part stays small.
constexpr int kSpliceSpan = 64;

} // namespace

void BoatDrawing::placeTrack(const Ship& ship, const MapProjection* view, const QRect& viewport)
{
    const Track& trk = *ship.displayTrack;
    const bool completeTrack = ship.completeTrack;
    const int limit = ship.replayTime - ship.tailSeconds;
    const int newest = std::min(ship.current->index, trk.size()) - 1;
    // Segment i ends at fix i + 1; the one crossing the limit is still drawn whole. With
    // ascending times the walk's lowest fix is known beforehand.
    const bool searched = !completeTrack && trk.timesAscending();
    const int lowest = searched ? std::max(trk.lastAtOrBefore(limit, m_tails.lowest), 0) : 0;
    m_trackCache.update(trk, *view, lowest, newest + 1);

    LineKey key;
    key.track = &trk;
    key.generation = m_trackCache.generation();
    key.zoom = view->zoom;
    key.tilesPerAxis = view->tilesPerAxis;
    key.tilesTopLeft = view->tilesRect.topLeft();
    key.offset = view->offset;
    key.viewport = viewport;
    key.pathSize = trackPath.size();

    OlderLine& older = m_older;
    const bool kept = older.anchor >= 0 && older.key == key;
    // the anchor's pixel differs from the next fix's, so the walk always appends it
    const int spliceAt
        = completeTrack && kept && older.anchor < newest && newest - older.anchor <= kSpliceSpan
        ? older.anchor
        : -1;

    const bool joinable = searched && m_tails.valid && m_tails.key == key
        && lowest >= m_tails.lowest && m_pointFixes.size() == trackPath.size();
    if (joinable)
        m_oldFixes.swap(m_pointFixes);

    QPolygon& out = spliceAt >= 0 || joinable ? m_head : trackPath;
    out.clear();
    out.append(pixelPos);
    // Repeated pixels are left out where the line draws the same without them: not at
    // its start or end, where the repeat takes the pen's cap, and not off the viewport,
    // where it resets the rasterizer's joining of the next segment.
    const bool anyViewport = viewport.isValid();
    const int left = viewport.left(), right = viewport.right();
    const int top = viewport.top(), bottom = viewport.bottom();
    const auto inViewport = [&](QPoint p) {
        return anyViewport && p.x() >= left && p.x() <= right && p.y() >= top && p.y() <= bottom;
    };
    // with three-hour tails the line is cut anew each time; the fix of every point lets the
    // drawing find the segments it had before
    QVector<int>* fixes = completeTrack ? nullptr : &m_pointFixes;
    m_pointFixes.clear();
    if (fixes)
        fixes->append(INT_MAX);
    QPoint previous = pixelPos;
    bool repeated = false;
    int repeatFix = -1;
    bool spliced = false;
    int anchor = -1; // newest fix below `newest` whose pixel is appended
    qsizetype anchorEnd = 0;
    int joinAt = -1; // where the walk meets the previous line
    qsizetype oldAt = 1;
    for (int i = newest; i >= lowest; --i) {
        if (!completeTrack && !searched && i + 1 < trk.size() && trk.fix(i + 1).time <= limit)
            break;
        const QPoint p = m_trackCache.pixel(i, trk, *view);
        if (p == previous) {
            repeated = true;
            repeatFix = i;
            continue;
        }
        if (repeated && (out.size() == 1 || !inViewport(previous))) {
            out.append(previous);
            if (fixes)
                fixes->append(repeatFix);
        }
        out.append(p);
        if (fixes)
            fixes->append(i);
        previous = p;
        repeated = false;
        if (joinable) {
            // the previous line starts a run at this fix too: from here on both walks agree
            while (oldAt < m_oldFixes.size() && m_oldFixes[oldAt] > i)
                ++oldAt;
            if (oldAt < m_oldFixes.size() && m_oldFixes[oldAt] == i
                && trackPath[oldAt] == p && trackPath[oldAt - 1] != p) {
                joinAt = int(oldAt);
                break;
            }
        }
        if (anchor < 0 && i < newest) {
            anchor = i;
            anchorEnd = out.size();
        }
        if (i == spliceAt) {
            spliced = true;
            break;
        }
    }
    if (repeated) {
        out.append(previous);
        if (fixes)
            fixes->append(repeatFix);
    }

    // the joined line keeps the previous one's points from the join on, all but its last
    m_carryFrom = joinAt >= 0 ? int(m_head.size()) - 1 : -1;
    if (joinAt >= 0)
        joinTails(joinAt, lowest);
    if (joinable && joinAt < 0)
        trackPath.swap(m_head);
    if (!completeTrack) {
        m_tails.valid = true;
        m_tails.lowest = lowest;
    } else {
        m_tails.valid = false;
    }

    if (spliced) {
        // swap the old head in front of the kept tail for the new one
        const qsizetype headSize = m_head.size();
        if (older.start >= headSize)
            trackPath.remove(0, older.start - headSize);
        else
            trackPath.insert(0, headSize - older.start, QPoint());
        std::copy(m_head.cbegin(), m_head.cend(), trackPath.begin());
        older.anchor = anchor;
        older.start = anchorEnd;
        older.key.pathSize = trackPath.size();
        return;
    }
    if (spliceAt >= 0) {
        // not expected: the walk missed the anchor, and m_head holds the whole line
        trackPath.swap(m_head);
    }

    older.anchor = -1;
    m_carryPrevious = m_lineVersion;
    ++m_lineVersion; // the line was built anew
    if (completeTrack && anchor >= 0) {
        older.anchor = anchor;
        older.start = anchorEnd;
        older.key = key;
        older.key.pathSize = trackPath.size();
    }
    m_tails.key = key;
    m_tails.key.pathSize = trackPath.size();
}

// The new head in m_head (with its fixes in m_pointFixes) ends with the point the previous
// line, still in trackPath, has at `joinAt`; the previous line goes on from there. It is cut
// after its last point at or above the lowest fix; a run of one pixel cut there ends in a
// repeat of its pixel, as the walk ends a line. (A repeat point at the cut already is one:
// its run's oldest fix is the lowest.) The line is changed where it is, at its two ends: the
// middle, most of it, stays in place.
void BoatDrawing::joinTails(int joinAt, int lowest)
{
    int end = int(m_oldFixes.size()) - 1;
    while (end > joinAt && m_oldFixes[end] < lowest)
        --end;
    const bool repeat = m_oldFixes[end] > lowest;
    trackPath.resize(end + 1);
    m_oldFixes.resize(end + 1);
    if (repeat) {
        trackPath.append(trackPath[end]);
        m_oldFixes.append(lowest);
    }
    // the head takes the place of the previous line's points up to the join
    trackPath.remove(0, joinAt + 1);
    m_oldFixes.remove(0, joinAt + 1);
    trackPath.insert(0, m_head.size(), QPoint());
    std::copy(m_head.cbegin(), m_head.cend(), trackPath.begin());
    m_oldFixes.insert(0, m_pointFixes.size(), 0);
    std::copy(m_pointFixes.cbegin(), m_pointFixes.cend(), m_oldFixes.begin());
    m_pointFixes.swap(m_oldFixes);
}
