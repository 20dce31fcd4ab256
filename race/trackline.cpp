#include "race/trackline.h"

#include <QPaintEngine>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Newest kept segments held as stroked, each with a checkpoint: the line's joint with the
// boat settles within a few segments, and the kept part grows by about one per frame.
constexpr int kRecentSegments = 32;
// The engine limits device coordinates; larger devices keep the plain stroke.
constexpr int kDeviceLimit = 32767;

// One line is stroked at a time, so the boats share the scratch.
std::vector<QPoint>& freshPixels()
{
    static std::vector<QPoint> pixels;
    return pixels;
}

struct Mark {
    int pixelStart;
    Hairline::State state;
};

std::vector<Mark>& freshMarks()
{
    static std::vector<Mark> marks;
    return marks;
}

bool integral(double v)
{
    return std::floor(v) == v && std::abs(v) < kDeviceLimit;
}

bool byRowAndColumn(QPoint a, QPoint b)
{
    return a.y() < b.y() || (a.y() == b.y() && a.x() < b.x());
}

} // namespace

void TrackLine::clear()
{
    m_segments = 0;
    m_hasBase = false;
    m_base.clear();
    m_recent.clear();
    m_checkpoints.clear();
}

bool TrackLine::paint(QPainter* painter, const QPolygonF& path, quint64 version,
                      int keptSegments)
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
    const QSize size(device->width(), device->height());
    if (size.isEmpty() || size.width() > kDeviceLimit || size.height() > kDeviceLimit)
        return false;

    const int n = path.size();
    if (n < 2)
        return true; // a lone point strokes nothing
    if (path.first() == path.last())
        return false; // a closed line joins its ends; rare, left to the stroke

    const QPoint shift(int(matrix.dx()), int(matrix.dy()));
    const QPointF offset(shift);
    const bool caps = pen.capStyle() != Qt::FlatCap;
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
        int segmentCaps = Hairline::NoCaps;
        if (caps && j == 0)
            segmentCaps |= Hairline::CapBegin;
        if (caps && j == segments - 1)
            segmentCaps |= Hairline::CapEnd;
        line.segment(path.at(j) + offset, path.at(j + 1) + offset, segmentCaps, state, fresh);
    }

    if (!fresh.empty())
        painter->drawPoints(fresh.data(), int(fresh.size()));
    if (reuse >= 0) {
        if (!m_base.isEmpty())
            painter->drawPoints(m_base.constData(), m_base.size());
        if (m_checkpoints.at(reuse).recentEnd > 0)
            painter->drawPoints(m_recent.constData(), m_checkpoints.at(reuse).recentEnd);
    }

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
        keepFresh(newestKept, segments - 1, segments);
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
    const std::vector<QPoint>& fresh = freshPixels();
    const std::vector<Mark>& marks = freshMarks();
    for (int j = last; j >= first; --j) {
        const int begin = marks[j].pixelStart;
        const int end = j + 1 < int(marks.size()) ? marks[j + 1].pixelStart : int(fresh.size());
        const qsizetype at = m_recent.size();
        m_recent.resize(at + (end - begin));
        std::copy(fresh.cbegin() + begin, fresh.cbegin() + end, m_recent.begin() + at);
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

    QVector<QPoint> add(m_recent.cbegin(), m_recent.cbegin() + moved);
    std::sort(add.begin(), add.end(), byRowAndColumn);
    QVector<QPoint> merged;
    merged.reserve(m_base.size() + add.size());
    std::merge(m_base.cbegin(), m_base.cend(), add.cbegin(), add.cend(),
               std::back_inserter(merged), byRowAndColumn);
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    m_base.swap(merged);

    m_recent.remove(0, moved);
    m_checkpoints.remove(0, last);
    for (Checkpoint& c : m_checkpoints)
        c.recentEnd -= moved;
    m_hasBase = true;
}
