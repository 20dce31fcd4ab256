#pragma once

#include "race/directimage.h"
#include "race/hairline.h"

#include <QPoint>
#include <QPolygon>
#include <QSize>
#include <QVector>
#include <algorithm>
#include <array>
#include <climits>
#include <initializer_list>
#include <vector>

class QPainter;

// What the caller knows of a windowed line against the one drawn before: the line is number
// `serial`, and when the line drawn last was number `previous`, its points from `from` on,
// all but the last, are that line's (same pixels, same fixes).
struct LineCarry {
    quint64 serial = 0; // 0: unknown
    quint64 previous = 0;
    int from = -1;
};

// Draws a boat's track line with the pixels a stroke of it would set, keeping the pixels of
// the line's older part between frames: a complete track holds thousands of segments and a
// replay step changes only the few at the boat.
class TrackLine {
public:
    // Where and how a line's pixels go: the device's size and its origin in the painter's
    // terms (device = painter coordinates + shift), and whether the pen puts caps on the ends.
    struct Target {
        QPoint shift;
        QSize size;
        bool caps = true;
        bool operator==(const Target& o) const
        {
            return shift == o.shift && size == o.size && caps == o.caps;
        }
        bool operator!=(const Target& o) const { return !(*this == o); }
    };
    // The target of the painter's pen and device; false where that pen, painter or device
    // needs the stroke itself.
    static bool target(QPainter* painter, Target& out);

    // Draws path as drawPath would with the painter's pen, or returns false where that pen,
    // painter or device needs the stroke itself. The last `keptSegments` segments of path
    // are the same as at the previous call for as long as `version` stays.
    bool paint(QPainter* painter, const QPolygon& path, quint64 version, int keptSegments);

    // The same for a line that is cut at its older end as it moves on: `fixes` names the
    // fix each point of path comes from, newest first, the boat INT_MAX; segments that
    // join the same fixes at the same pixels as at the previous call are kept.
    bool paintWindow(QPainter* painter, const QPolygon& path, const QVector<int>& fixes,
                     const LineCarry& carry = LineCarry());

    // paintWindow's work without the drawing, for a target found beforehand: afterwards
    // storeWindow() sets what it draws. Lines of different boats may be kept on different
    // threads at once.
    bool keepWindow(const Target& target, const QPolygon& path, const QVector<int>& fixes,
                    const LineCarry& carry = LineCarry());
    // Sets the pixels of the line last kept that lie in the image's rectangles to the opaque
    // colour, as drawPoints does with the painter's pen. The image is the device of the
    // target the line was kept for.
    void storeWindow(const DirectImage& image, QRgb colour) const;
    // How many pixels storeWindow() reads.
    int windowPixelCount() const;
    // Rows of the painter's terms: top .. bottom, none where top > bottom.
    struct Rows {
        int top = INT_MAX;
        int bottom = INT_MIN;
        void add(const Rows& o)
        {
            top = std::min(top, o.top);
            bottom = std::max(bottom, o.bottom);
        }
        bool meet(int from, int to) const { return top <= to && bottom >= from; }
    };
    // The rows the pixels of the line last kept lie in, or a few more.
    Rows windowRows() const { return m_windowDrawn ? m_rows : Rows(); }

    void clear();

    // Asks the processor for what the next paintWindow reads first: the kept segments' newest
    // end and their pixels. A fleet draws hundreds of lines a frame; each first read missed.
    void prefetch() const;

private:
    // Kept pixels are offsets into the device, row after row (y * width + x): half the bytes
    // of a point to read at every frame, and one compare tells whether a pixel lies in a band
    // of whole rows.
    using Pixels = std::vector<quint32>;
    struct PixelRun {
        const quint32* offsets;
        int count;
    };
    std::array<PixelRun, 3> windowPixels() const;
    // The lowest and highest offset of each block of the window's pixels, so a thread skips
    // the blocks that lie off its rows.
    static constexpr size_t kBlock = 64;
    struct Block {
        quint32 low;
        quint32 high;
    };
    // Finds the blocks again from the pixel `from` on.
    void summarizeFrom(size_t from);
    // Sets the pixels of the runs as drawPoints would with the painter's pen.
    static void plot(QPainter* painter, const Target& target,
                     std::initializer_list<PixelRun> runs);

    // One kept segment of a windowed line.
    struct WindowSegment {
        int newer; // fixes of its two ends
        int older;
        QPoint from;
        QPoint to;
        int pixelEnd; // its pixels end here in m_windowPixels
        Hairline::State state; // the joining state it is stroked with
        Hairline::State after; // and hands on
    };
    static bool sameSegment(const WindowSegment& kept, const QPolygon& path,
                            const QVector<int>& fixes, int j);
    int windowPixelStart(int i) const;
    void clearWindow();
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
    QPoint m_top; // first point of the newest kept segment
    QPoint m_oldest;
    // The older kept segments' pixels once each, by row and column, which the engine fills
    // fastest; the newer ones as stroked, oldest segment first, each with its checkpoint.
    Pixels m_base;
    Pixels m_recent;
    QVector<Checkpoint> m_checkpoints; // ascending; with a base, the first marks its end
    bool m_hasBase = false;

    // the windowed line's kept segments, oldest first from m_windowBegin on, and its last
    Target m_windowTarget;
    std::vector<WindowSegment> m_window;
    Pixels m_windowPixels;
    std::vector<Block> m_blocks; // of m_windowPixels
    int m_windowBegin = 0;
    WindowSegment m_last {};
    quint64 m_drawnSerial = 0; // the carry serial of the windowed line drawn last
    Pixels m_lastPixels;
    bool m_hasLast = false;
    Pixels m_headPixels; // the boat's segment as last kept
    bool m_windowDrawn = false; // windowPixels() hold the line last kept
    Rows m_rows; // of windowPixels()
    int m_windowStart = 0; // where the window's pixels begin, once kept
};
