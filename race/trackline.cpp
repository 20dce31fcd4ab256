#include "race/trackline.h"

#include <QPaintEngine>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Newest kept segments held as stroked, each with a checkpoint: the line's joint with the
// boat settles within a few segments, and the kept part grows by about one per frame.
constexpr int kRecentSegments = 32;
// The engine limits device coordinates; larger devices keep the plain stroke.
constexpr int kDeviceLimit = 32767;

// One line at a time is stroked on a thread, so its boats share the scratch.
std::vector<QPoint>& freshPixels()
{
    thread_local std::vector<QPoint> pixels;
    return pixels;
}

struct Mark {
    int pixelStart;
    Hairline::State state;
};

std::vector<Mark>& freshMarks()
{
    thread_local std::vector<Mark> marks;
    return marks;
}

// The fresh pixels as offsets into the target's device, index for index.
std::vector<quint32>& packedPixels()
{
    thread_local std::vector<quint32> packed;
    return packed;
}

const std::vector<quint32>& pack(const std::vector<QPoint>& fresh,
                                 const TrackLine::Target& target)
{
    std::vector<quint32>& packed = packedPixels();
    packed.resize(fresh.size());
    const int width = target.size.width();
    const int dx = target.shift.x();
    const int dy = target.shift.y();
    // the stroke leaves out every pixel off the device
    for (size_t i = 0; i < fresh.size(); ++i)
        packed[i] = quint32((fresh[i].y() + dy) * width + fresh[i].x() + dx);
    return packed;
}

// The rows, in the painter's terms, of offsets low .. high into the target's device.
TrackLine::Rows rowsBetween(quint32 low, quint32 high, const TrackLine::Target& target)
{
    const quint32 width = quint32(target.size.width());
    return { int(low / width) - target.shift.y(), int(high / width) - target.shift.y() };
}

TrackLine::Rows rowsOf(const quint32* pixels, int count, const TrackLine::Target& target)
{
    if (count <= 0)
        return {};
    const auto [low, high] = std::minmax_element(pixels, pixels + count);
    return rowsBetween(*low, *high, target);
}

bool integral(double v)
{
    return std::floor(v) == v && std::abs(v) < kDeviceLimit;
}

// The caps of segment j of a line whose last segment is `last`: the pen's cap at both ends.
int segmentCaps(bool caps, int j, int last)
{
    int out = Hairline::NoCaps;
    if (caps && j == 0)
        out |= Hairline::CapBegin;
    if (caps && j == last)
        out |= Hairline::CapEnd;
    return out;
}

// Sets pixels, offsets into a device `width` pixels wide, that lie in the image's rectangles
// to an opaque colour.
class PixelStore {
public:
    PixelStore(const DirectImage& image, int width, QRgb colour)
        : m_image(image), m_width(width), m_colour(colour | 0xff000000u) // opaque over any
    {
        const auto& rects = image.rects;
        if (rects.isEmpty() || width <= 0)
            return;
        int top = rects.first().top();
        int bottom = rects.first().bottom();
        for (const QRect& r : rects) {
            top = std::min(top, r.top());
            bottom = std::max(bottom, r.bottom());
        }
        if (top > bottom)
            return;
        m_begin = quint32(top) * quint32(width);
        m_span = quint32(bottom - top + 1) * quint32(width);
        const QRect first = rects.first();
        m_wholeRows = rects.size() == 1 && image.size.width() == width
            && image.stride == qsizetype(width) * 4 && first.left() == 0
            && first.right() == width - 1;
        m_inverse = 1.0 / width;
    }

    // Whether pixels between the two offsets may lie in the rectangles.
    bool meets(quint32 low, quint32 high) const
    {
        return m_span > 0 && high >= m_begin && low < m_begin + m_span;
    }

    void operator()(const quint32* offsets, int count) const
    {
        if (m_span == 0)
            return;
        if (m_wholeRows) {
            // the usual case, whole rows of the image: one compare a pixel
            auto* pixels = reinterpret_cast<QRgb*>(m_image.bits);
            for (int i = 0; i < count; ++i) {
                const quint32 at = offsets[i];
                if (at - m_begin < m_span)
                    pixels[at] = m_colour;
            }
            return;
        }
        // A widget's part of its window: the row and column of each pixel, the row found by a
        // multiplication. (at + 0.5) / width lies at least 0.5 / width off a whole number, far
        // more than the product's rounding for offsets and widths the device limit allows.
        const auto& rects = m_image.rects;
        for (int i = 0; i < count; ++i) {
            const quint32 at = offsets[i];
            if (at - m_begin >= m_span)
                continue;
            const int y = int((double(at) + 0.5) * m_inverse);
            const int x = int(at) - y * m_width;
            // the rectangles lie in the image
            if (std::any_of(rects.cbegin(), rects.cend(),
                            [&](const QRect& r) { return r.contains(x, y); }))
                reinterpret_cast<QRgb*>(m_image.bits + y * m_image.stride)[x] = m_colour;
        }
    }

private:
    const DirectImage& m_image;
    int m_width;
    QRgb m_colour;
    // the offsets of the rectangles' rows: begin .. begin + span
    quint32 m_begin = 0;
    quint32 m_span = 0;
    bool m_wholeRows = false;
    double m_inverse = 0.0;
};

} // namespace

void TrackLine::clear()
{
    clearWindow();
    m_segments = 0;
    m_hasBase = false;
    m_base.clear();
    m_recent.clear();
    m_checkpoints.clear();
}

bool TrackLine::target(QPainter* painter, Target& out)
{
    // only where the stroke is the engine's aliased one-pixel line in one opaque colour, so
    // the order and repetition of pixels cannot show
    QPaintEngine* engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice())
        return false;
    const QPen& pen = painter->pen();
    if (!pen.isCosmetic() || (pen.widthF() != 0.0 && pen.widthF() != 1.0)
        || pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern
        || pen.color().alpha() != 255)
        return false;
    if (painter->brush().style() != Qt::NoBrush
        || painter->testRenderHint(QPainter::Antialiasing) || painter->opacity() != 1.0
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform& matrix = painter->deviceTransform();
    if (matrix.type() > QTransform::TxTranslate || !integral(matrix.dx())
        || !integral(matrix.dy()))
        return false;
    const QPaintDevice* device = engine->paintDevice();
    out.size = QSize(device->width(), device->height());
    if (out.size.isEmpty() || out.size.width() > kDeviceLimit
        || out.size.height() > kDeviceLimit)
        return false;
    out.shift = QPoint(int(matrix.dx()), int(matrix.dy()));
    out.caps = pen.capStyle() != Qt::FlatCap;
    return true;
}

void TrackLine::plot(QPainter* painter, const Target& target,
                     std::initializer_list<PixelRun> runs)
{
    // The engine's point drawing costs far more per pixel than the store itself; where the
    // device is a plain 32-bit image and only the system clip applies, set the pixels here.
    DirectImage image;
    if (!directImage(painter, image)) {
        // one call: each sets up the engine's point drawing anew
        static std::vector<QPoint> joined;
        joined.clear();
        const quint32 width = quint32(target.size.width());
        for (const PixelRun& run : runs) {
            for (int i = 0; i < run.count; ++i) {
                const quint32 at = run.offsets[i];
                joined.emplace_back(int(at % width) - target.shift.x(),
                                    int(at / width) - target.shift.y());
            }
        }
        if (!joined.empty())
            painter->drawPoints(joined.data(), int(joined.size()));
        return;
    }
    const PixelStore set(image, target.size.width(), painter->pen().color().rgb());
    for (const PixelRun& run : runs)
        set(run.offsets, run.count);
}

bool TrackLine::paint(QPainter* painter, const QPolygon& path, quint64 version,
                      int keptSegments)
{
    Target target;
    if (!TrackLine::target(painter, target))
        return false;
    const QPoint shift = target.shift;
    const QSize size = target.size;
    const bool caps = target.caps;

    const int n = path.size();
    if (n < 2)
        return true; // a lone point strokes nothing
    if (path.first() == path.last())
        return false; // a closed line joins its ends; rare, left to the stroke

    const Hairline line(size, shift);
    const int segments = n - 1;
    // the first segment carries the start cap and is never kept
    const int kept = qBound(0, keptSegments, segments - 1);

    const bool valid = m_segments > 0 && version == m_version && shift == m_shift
        && size == m_device && caps == m_caps && m_segments <= kept
        && path.at(n - 1) == m_oldest && path.at(n - 1 - m_segments) == m_top;
    if (!valid)
        clear();

    std::vector<QPoint>& fresh = freshPixels();
    std::vector<Mark>& marks = freshMarks();
    fresh.clear();
    marks.clear();

    // stroke from the boat back until the line arrives at a checkpoint as it did before
    Hairline::State state;
    int reuse = -1;
    int c = m_checkpoints.size() - 1;
    for (int j = 0; j < segments; ++j) {
        const int k = segments - 1 - j;
        while (c >= 0 && m_checkpoints.at(c).segment > k)
            --c;
        if (c >= 0 && m_checkpoints.at(c).segment == k && m_checkpoints.at(c).state == state) {
            reuse = c;
            break;
        }
        marks.push_back({ int(fresh.size()), state });
        line.segment(path.at(j) + shift, path.at(j + 1) + shift,
                     segmentCaps(caps, j, segments - 1), state, fresh);
    }

    const std::vector<quint32>& packed = pack(fresh, target);
    plot(painter, target,
         { { packed.data(), int(packed.size()) },
           { m_base.data(), reuse >= 0 ? int(m_base.size()) : 0 },
           { m_recent.data(), reuse >= 0 ? m_checkpoints.at(reuse).recentEnd : 0 } });

    if (kept == 0) {
        clear();
        return true;
    }
    const int newestKept = segments - kept; // j of the newest kept segment
    if (reuse < 0) {
        clear();
        m_version = version;
        m_shift = shift;
        m_device = size;
        m_caps = caps;
        m_oldest = path.at(n - 1);
        // the older kept segments go straight to the base, the newest stay as stroked
        const int baseSegments = kept - std::min(kept, kRecentSegments);
        if (baseSegments > 0) {
            const int newestBase = segments - baseSegments; // j
            m_base.assign(packed.cbegin() + marks[newestBase].pixelStart, packed.cend());
            std::sort(m_base.begin(), m_base.end());
            m_base.erase(std::unique(m_base.begin(), m_base.end()), m_base.end());
            m_checkpoints.append({ baseSegments - 1, 0, marks[newestBase].state });
            m_hasBase = true;
        }
        keepFresh(newestKept, segments - 1 - baseSegments, segments);
    } else if (reuse == m_checkpoints.size() - 1 && kept > m_segments) {
        // newer fixes joined the kept part
        keepFresh(newestKept, segments - 1 - m_segments, segments);
    } else if (kept - 1 - m_checkpoints.at(reuse).segment > kRecentSegments) {
        clear(); // the line meets the kept pixels far from the boat: keep anew next frame
        return true;
    } else {
        return true;
    }
    m_segments = kept;
    m_top = path.at(newestKept);
    settle();
    return true;
}

// Moves the fresh pixels of segments first .. last (counted from the newest, all of them
// stroked this frame) to the recent ones, oldest first, each with its checkpoint.
void TrackLine::keepFresh(int first, int last, int segments)
{
    const std::vector<quint32>& fresh = packedPixels();
    const std::vector<Mark>& marks = freshMarks();
    for (int j = last; j >= first; --j) {
        const int begin = marks[j].pixelStart;
        const int end = j + 1 < int(marks.size()) ? marks[j + 1].pixelStart : int(fresh.size());
        m_recent.insert(m_recent.end(), fresh.cbegin() + begin, fresh.cbegin() + end);
        m_checkpoints.append({ segments - 1 - j, int(m_recent.size()), marks[j].state });
    }
}

// Merges all but the newest recent segments into the base once there are twice as many.
void TrackLine::settle()
{
    const int recentCount = m_checkpoints.size() - (m_hasBase ? 1 : 0);
    if (recentCount <= 2 * kRecentSegments)
        return;
    // the newest of the moved segments' checkpoint becomes the base's
    const int last = (m_hasBase ? 1 : 0) + recentCount - kRecentSegments - 1;
    const int moved = m_checkpoints.at(last).recentEnd;

    Pixels add(m_recent.cbegin(), m_recent.cbegin() + moved);
    std::sort(add.begin(), add.end());
    Pixels merged;
    merged.reserve(m_base.size() + add.size());
    std::merge(m_base.cbegin(), m_base.cend(), add.cbegin(), add.cend(),
               std::back_inserter(merged));
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    m_base.swap(merged);

    m_recent.erase(m_recent.begin(), m_recent.begin() + moved);
    m_checkpoints.remove(0, last);
    for (Checkpoint& c : m_checkpoints)
        c.recentEnd -= moved;
    m_hasBase = true;
}

bool TrackLine::sameSegment(const WindowSegment& kept, const QPolygon& path,
                            const QVector<int>& fixes, int j)
{
    return kept.newer == fixes[j] && kept.older == fixes[j + 1] && kept.from == path[j]
        && kept.to == path[j + 1];
}

bool TrackLine::paintWindow(QPainter* painter, const QPolygon& path, const QVector<int>& fixes,
                            const LineCarry& carry)
{
    Target target;
    if (!TrackLine::target(painter, target)) {
        m_drawnSerial = 0; // the window no longer holds the line drawn
        return false;
    }
    if (!keepWindow(target, path, fixes, carry))
        return false;
    DirectImage image;
    if (directImage(painter, image)) {
        storeWindow(image, painter->pen().color().rgb());
        return true;
    }
    const std::array<PixelRun, 3> runs = windowPixels();
    plot(painter, target, { runs[0], runs[1], runs[2] });
    return true;
}

void TrackLine::storeWindow(const DirectImage& image, QRgb colour) const
{
    if (!m_windowDrawn)
        return;
    const PixelStore set(image, m_windowTarget.size.width(), colour);
    set(m_headPixels.data(), int(m_headPixels.size()));
    // a long line crosses the bands of several threads: each skips the blocks off its own
    const size_t start = size_t(m_windowStart);
    const size_t n = m_windowPixels.size();
    for (size_t k = start / kBlock; k * kBlock < n; ++k) {
        const Block& block = m_blocks[k];
        if (!set.meets(block.low, block.high))
            continue;
        const size_t from = std::max(start, k * kBlock);
        const size_t to = std::min(n, (k + 1) * kBlock);
        set(m_windowPixels.data() + from, int(to - from));
    }
    set(m_lastPixels.data(), int(m_lastPixels.size()));
}

void TrackLine::summarizeFrom(size_t from)
{
    const size_t n = m_windowPixels.size();
    m_blocks.resize((n + kBlock - 1) / kBlock);
    for (size_t k = from / kBlock; k < m_blocks.size(); ++k) {
        const quint32* p = m_windowPixels.data() + k * kBlock;
        const size_t count = std::min(n - k * kBlock, kBlock);
        const auto [low, high] = std::minmax_element(p, p + count);
        m_blocks[k] = Block { *low, *high };
    }
}

int TrackLine::windowPixelCount() const
{
    int count = 0;
    for (const PixelRun& run : windowPixels())
        count += run.count;
    return count;
}

std::array<TrackLine::PixelRun, 3> TrackLine::windowPixels() const
{
    if (!m_windowDrawn)
        return {};
    const int start = m_windowStart;
    return { PixelRun { m_headPixels.data(), int(m_headPixels.size()) },
             PixelRun { m_windowPixels.data() + start, int(m_windowPixels.size()) - start },
             PixelRun { m_lastPixels.data(), int(m_lastPixels.size()) } };
}

bool TrackLine::keepWindow(const Target& target, const QPolygon& path, const QVector<int>& fixes,
                           const LineCarry& carry)
{
    // set again only once the window holds this line's segments
    const quint64 drawnBefore = m_drawnSerial;
    m_drawnSerial = 0;
    m_windowDrawn = false;
    const int n = path.size();
    if (n < 2)
        return true;
    if (path.first() == path.last() || fixes.size() != n)
        return false;
    if (target != m_windowTarget) {
        clearWindow();
        m_windowTarget = target;
    }

    const Hairline line(target.size, target.shift);
    const QPoint shift = target.shift;
    const int segments = n - 1;
    const int last = segments - 1;
    const auto capsOf = [&](int j) { return segmentCaps(target.caps, j, last); };
    std::vector<QPoint>& fresh = freshPixels();
    std::vector<Mark>& marks = freshMarks();
    fresh.clear();
    marks.clear();

    // Kept are the segments between the boat's and the last, which carry no cap. Stroke from
    // the boat until a kept segment comes with the same joining state; from there the kept
    // ones are drawn if they are the rest of the line up to its last segment.
    Hairline::State state;
    int first = segments; // path segment from which on kept ones are drawn
    int keptTop = -1; // their range in m_window
    int keptLow = -1;
    bool tried = false;
    // the kept segments are the last line's, oldest first: where the caller vouches for the
    // points beyond the join, the ends of the run stand for all of it
    const bool carried = carry.previous != 0 && carry.previous == drawnBefore
        && carry.from >= 1;
    int c = int(m_window.size()) - 1;
    for (int j = 0; j < segments; ++j) {
        while (c >= m_windowBegin && m_window[c].newer > fixes.at(j))
            --c;
        if (!tried && j > 0 && j < last && c >= m_windowBegin && m_window[c].state == state
            && sameSegment(m_window[c], path, fixes, j)) {
            tried = true;
            int low = c;
            bool rest = true;
            const int oldest = c - (last - 1 - j);
            // segment j is compared above; the ones after it join vouched-for points
            if (carried && j + 1 >= carry.from && oldest >= m_windowBegin
                && sameSegment(m_window[oldest], path, fixes, last - 1)) {
                low = oldest;
            } else {
                for (int k = j + 1; rest && k < last; ++k) {
                    --low;
                    rest = low >= m_windowBegin && sameSegment(m_window[low], path, fixes, k);
                }
            }
            if (rest) {
                first = j;
                keptTop = c;
                keptLow = low;
                break;
            }
        }
        marks.push_back({ int(fresh.size()), state });
        line.segment(path.at(j) + shift, path.at(j + 1) + shift, capsOf(j), state, fresh);
    }
    const int headPixels = int(fresh.size());

    // the last segment, with its end cap: kept too if it is the same as before
    bool lastKept = false;
    if (keptTop >= 0) {
        state = m_window[keptLow].after;
        lastKept = m_hasLast && m_last.state == state && sameSegment(m_last, path, fixes, last);
        if (!lastKept) {
            m_last = WindowSegment { fixes.at(last), fixes.at(last + 1), path.at(last),
                                     path.at(last + 1), 0, state, state };
            line.segment(path.at(last) + shift, path.at(last + 1) + shift, capsOf(last),
                         state, fresh);
        }
    }
    const std::vector<quint32>& packed = pack(fresh, target);
    if (keptTop >= 0) {
        if (!lastKept) {
            m_lastPixels.assign(packed.cbegin() + headPixels, packed.cend());
            m_hasLast = true;
        }
    } else {
        // stroked with the rest
        const int begin = marks[last].pixelStart;
        m_last = WindowSegment { fixes.at(last), fixes.at(last + 1), path.at(last),
                                 path.at(last + 1), 0, marks[last].state, state };
        m_lastPixels.assign(packed.cbegin() + begin, packed.cbegin() + headPixels);
        m_hasLast = true;
    }

    // the boat's segment is never kept: its pixels are drawn from a copy
    if (last >= 1) {
        const int headEnd = marks.size() > 1 ? marks[1].pixelStart : headPixels;
        m_headPixels.assign(packed.cbegin(), packed.cbegin() + headEnd);
    } else {
        m_headPixels.clear();
    }

    // keep the segments between the boat's and the last, oldest first
    if (keptTop >= 0) {
        m_window.resize(keptTop + 1);
        m_windowPixels.resize(m_window[keptTop].pixelEnd);
        m_windowBegin = keptLow;
    } else {
        m_window.clear();
        m_windowPixels.clear();
        m_windowBegin = 0;
    }
    // the blocks of the pixels before this stay as they are
    size_t unchanged = m_windowPixels.size();
    for (int j = std::min(first, last) - 1; j >= 1; --j) {
        const bool inHead = j + 1 < first;
        const int begin = marks[j].pixelStart;
        const int end = inHead ? marks[j + 1].pixelStart : headPixels;
        m_windowPixels.insert(m_windowPixels.end(), packed.cbegin() + begin,
                              packed.cbegin() + end);
        m_window.push_back({ fixes.at(j), fixes.at(j + 1), path.at(j), path.at(j + 1),
                             int(m_windowPixels.size()), marks[j].state,
                             inHead ? marks[j + 1].state : m_window[keptTop].state });
    }
    // drop what the window left behind once it is most of the store
    if (m_windowBegin > 64 && 2 * m_windowBegin > int(m_window.size())) {
        const int dropped = windowPixelStart(m_windowBegin);
        m_window.erase(m_window.begin(), m_window.begin() + m_windowBegin);
        m_windowPixels.erase(m_windowPixels.begin(), m_windowPixels.begin() + dropped);
        for (WindowSegment& s : m_window)
            s.pixelEnd -= dropped;
        m_windowBegin = 0;
        unchanged = 0; // every pixel moved
    }
    summarizeFrom(unchanged);
    // the window's rows from its blocks: the first may hold a few pixels the window left
    // behind, so they are its rows or a few more
    const size_t windowStart = size_t(windowPixelStart(m_windowBegin));
    m_windowStart = int(windowStart);
    m_rows = Rows();
    if (windowStart < m_windowPixels.size()) {
        quint32 low = m_blocks[windowStart / kBlock].low;
        quint32 high = m_blocks[windowStart / kBlock].high;
        for (size_t k = windowStart / kBlock + 1; k < m_blocks.size(); ++k) {
            low = std::min(low, m_blocks[k].low);
            high = std::max(high, m_blocks[k].high);
        }
        m_rows = rowsBetween(low, high, target);
    }
    m_rows.add(rowsOf(m_headPixels.data(), int(m_headPixels.size()), target));
    m_rows.add(rowsOf(m_lastPixels.data(), int(m_lastPixels.size()), target));
    // drawn are the boat's segment, the window (segments 1 .. last - 1) and the last
    m_windowDrawn = true;
    m_drawnSerial = carry.serial;
    return true;
}

void TrackLine::prefetch() const
{
    if (!m_window.empty()) {
        __builtin_prefetch(&m_window.back());
        __builtin_prefetch(m_windowPixels.data() + windowPixelStart(m_windowBegin));
    }
}

int TrackLine::windowPixelStart(int i) const
{
    return i > 0 ? m_window[i - 1].pixelEnd : 0;
}

void TrackLine::clearWindow()
{
    m_window.clear();
    m_windowPixels.clear();
    m_blocks.clear();
    m_windowBegin = 0;
    m_hasLast = false;
    m_lastPixels.clear();
    m_headPixels.clear();
    m_windowDrawn = false;
    m_drawnSerial = 0;
}
