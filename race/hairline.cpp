/*
 * Turns line segments into the single pixels of a line one pixel wide. segment clips the ends,
 * converts them to 26.6 fixed point, orders them along the longer axis and steps along that axis
 * with a 16.16 position across it. State carries the last pixel, the direction and the axisAligned
 * flag to the next segment, so the segments of a polyline have to come in order with the same
 * State. A lastX of INT_MIN means that there is no pixel to join.
 */
#include "race/hairline.h"

#include <QtGlobal>
#include <cmath>
#include <utility>

namespace {

enum Direction {
    NoDirection = 0,
    TopToBottom = 0x1,
    BottomToTop = 0x2,
    LeftToRight = 0x4,
    RightToLeft = 0x8,
    // XOR with a mask turns a direction into its opposite: 0x1 ^ 0x3 is 0x2. A direction of the
    // other axis gives a value that matches neither.
    VerticalMask = 0x3,
    HorizontalMask = 0xc
};

// 26.6 fixed point, truncated toward zero like the engine's conversion
int toF26Dot6(double v)
{
    // A pixel has 64 units, so 2.75 gives 176.
    return static_cast<int>(v * 64.);
}

// 16.16 fixed-point quotient, wide enough for any device coordinate
qint64 fixedDiv(int x, int y)
{
    // y must not be 0. Both callers pass the longer side of the segment, which is above 0 by then.
    // 32 over 64 gives 32768, half a pixel per step.
    return qint64(x) * (1 << 16) / y;
}

int swapCaps(int caps)
{
    // Moves each cap to the other end's bit, for a segment whose ends were exchanged. CapEnd has
    // to be the bit just above CapBegin.
    return ((caps & Hairline::CapBegin) << 1) | ((caps & Hairline::CapEnd) >> 1);
}

// a cap moves the line's ends by half a pixel
void capAdjust(int caps, int& from, int& to, qint64& across, qint64 step)
{
    // 32 is half a pixel in 26.6. Moving the start back takes the position across back by half a
    // step too, which keeps the line on its slope. The end needs no such step, as positions are
    // reckoned from the start.
    if (caps & Hairline::CapBegin) {
        from -= 32;
        across -= step >> 1;
    }
    if (caps & Hairline::CapEnd)
        to += 32;
}

struct Pixel {
    int x;
    int y;
};

} // namespace

// The clip limits leave a margin around the device: a width of 100 gives -1 to 101, while the
// columns are 0 to 99.
Hairline::Hairline(QSize device, QPoint shift)
    : m_device(device), m_shift(shift), m_xmin(-1.0), m_xmax(device.width() - 1 + 2.0),
      m_ymin(-1.0), m_ymax(device.height() - 1 + 2.0)
{
}

// Returns true where nothing is left to draw. If the segment's end is cut, or the whole segment
// lies beyond one limit, lastX becomes INT_MIN, so the pixel before it is not used for a joint.
// Cutting only the start leaves lastX alone.
bool Hairline::clip(double& x1, double& y1, double& x2, double& y2, State& state) const
{
    // Leaves the state as it is; such a value could not be converted to an int later.
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return true;
    if (x1 < m_xmin) {
        if (x2 <= m_xmin) {
            state.lastX = INT_MIN;
            return true;
        }
        // x2 lies beyond the limit on the other side from x1, so the divisor is not 0. From (-11,
        // 0) to (9, 20) with the limit -1, y1 becomes 10.
        y1 += (y2 - y1) / (x2 - x1) * (m_xmin - x1);
        x1 = m_xmin;
    } else if (x1 > m_xmax) {
        if (x2 >= m_xmax) {
            state.lastX = INT_MIN;
            return true;
        }
        y1 += (y2 - y1) / (x2 - x1) * (m_xmax - x1);
        x1 = m_xmax;
    }
    if (x2 < m_xmin) {
        state.lastX = INT_MIN;
        y2 += (y2 - y1) / (x2 - x1) * (m_xmin - x2);
        x2 = m_xmin;
    } else if (x2 > m_xmax) {
        state.lastX = INT_MIN;
        y2 += (y2 - y1) / (x2 - x1) * (m_xmax - x2);
        x2 = m_xmax;
    }

    // Works on the ends as the x cuts left them, so a segment that passes outside a corner is
    // dropped here.
    if (y1 < m_ymin) {
        if (y2 <= m_ymin) {
            state.lastX = INT_MIN;
            return true;
        }
        x1 += (x2 - x1) / (y2 - y1) * (m_ymin - y1);
        y1 = m_ymin;
    } else if (y1 > m_ymax) {
        if (y2 >= m_ymax) {
            state.lastX = INT_MIN;
            return true;
        }
        x1 += (x2 - x1) / (y2 - y1) * (m_ymax - y1);
        y1 = m_ymax;
    }
    if (y2 < m_ymin) {
        state.lastX = INT_MIN;
        x2 += (x2 - x1) / (y2 - y1) * (m_ymin - y2);
        y2 = m_ymin;
    } else if (y2 > m_ymax) {
        state.lastX = INT_MIN;
        x2 += (x2 - x1) / (y2 - y1) * (m_ymax - y2);
        y2 = m_ymax;
    }
    return false;
}

void Hairline::segment(QPointF a, QPointF b, int caps, State& state,
                       std::vector<QPoint>& out) const
{
    double rx1 = a.x(), ry1 = a.y(), rx2 = b.x(), ry2 = b.y();
    if (clip(rx1, ry1, rx2, ry2, state))
        return;

    int x1 = toF26Dot6(rx1);
    int y1 = toF26Dot6(ry1);
    int x2 = toF26Dot6(rx2);
    int y2 = toF26Dot6(ry2);
    const int dx = qAbs(x2 - x1);
    const int dy = qAbs(y2 - y1);

    const int width = m_device.width();
    const int height = m_device.height();
    // The clip margin lets pixels just outside the device through to this point, where they are
    // dropped. The test uses device coordinates; the stored point is relative to m_shift.
    const auto put = [&](int px, int py) {
        if (px >= 0 && px < width && py >= 0 && py < height)
            out.emplace_back(px - m_shift.x(), py - m_shift.y());
    };

    // Starts as the previous pixel, so a segment too short to reach a new row or column hands that
    // one on.
    Pixel last { state.lastX, state.lastY };

    if (dx < dy) {
        // steep: one pixel per row
        int dir = TopToBottom;
        bool swapped = false;
        // Rows are stepped downward. swapped records that the segment's real start is now at y2,
        // which decides the end that joint corrections change.
        if (y1 > y2) {
            swapped = true;
            std::swap(y1, y2);
            std::swap(x1, x2);
            caps = swapCaps(caps);
            dir = BottomToTop;
        }
        const qint64 xinc = fixedDiv(x2 - x1, y2 - y1);
        // Ten more bits take 26.6 to 16.16: one pixel, 64, becomes 65536.
        qint64 x = qint64(x1) * (1 << 10);

        // True where the previous segment ran the opposite way. The line then turns back, and its
        // real start gets a cap, which is the far end if swapped.
        if ((state.direction ^ VerticalMask) == dir)
            caps |= swapped ? CapEnd : CapBegin;

        capAdjust(caps, y1, y2, x, xinc);

        // Rounds to rows, with ys exclusive: y1 = 100 and y2 = 300 give 2 and 5, so rows 2 to 4
        // are drawn.
        int y = (y1 + 32) >> 6;
        int ys = (y2 + 32) >> 6;
        const int round = (xinc > 0) ? 32 : 0;

        // keep a capped start on the pixel the previous segment ended on
        if ((caps & CapBegin) && state.lastY == y + 1)
            y++;

        if (y != ys) {
            x += ((y * (1 << 6)) + round - y1) * xinc >> 6;

            // Once swapped back, first is the pixel at the joint and last the one the next segment
            // is compared with.
            Pixel first { int(x >> 16), y };
            last.x = int((x + (ys - y - 1) * xinc) >> 16);
            last.y = ys - 1;
            if (swapped)
                std::swap(first, last);

            // 1 << 14 is a quarter in 16.16: the line moves less than one column in four rows.
            const bool axisAligned = qAbs(xinc) < (1 << 14);
            if (state.lastX > INT_MIN) {
                if (first.x == state.lastX && first.y == state.lastY) {
                    // the joint pixel is drawn once
                    if (swapped) {
                        // With swapped ends the joint is at the bottom of the run, so its end
                        // moves. Otherwise the start row moves, and x has to go along by one step.
                        --ys;
                    } else {
                        ++y;
                        x += xinc;
                    }
                } else if (state.direction != dir
                           && (((axisAligned && state.axisAligned) && state.lastX != first.x
                                && state.lastY != first.y)
                               || (qAbs(state.lastX - first.x) > 1
                                   || qAbs(state.lastY - first.y) > 1))) {
                    // a gap at the joint gets one more pixel
                    if (swapped) {
                        ++ys;
                    } else {
                        --y;
                        x -= xinc;
                    }
                } else if (state.direction == dir
                           && (qAbs(state.lastX - first.x) <= 1
                               && qAbs(state.lastY - first.y) > 1)) {
                    // The half step shifts the whole run, so last.x is worked out again to match
                    // the pixel drawn at the segment's real end.
                    x += xinc >> 1;
                    if (swapped)
                        last.x = int(x >> 16);
                    else
                        last.x = int((x + (ys - y - 1) * xinc) >> 16);
                }
            }
            // Set only now, because the joint tests above need the previous segment's values.
            state.direction = dir;
            state.axisAligned = axisAligned;

            do {
                put(int(x >> 16), y);
                x += xinc;
            } while (++y < ys);
        }
    } else {
        // flat: one pixel per column
        if (!dx)
            return;

        // The steep branch with its axes exchanged: columns are stepped and y is the 16.16
        // position. Lines at exactly 45 degrees come here too.
        int dir = LeftToRight;
        bool swapped = false;
        if (x1 > x2) {
            swapped = true;
            std::swap(x1, x2);
            std::swap(y1, y2);
            caps = swapCaps(caps);
            dir = RightToLeft;
        }
        const qint64 yinc = fixedDiv(y2 - y1, x2 - x1);
        qint64 y = qint64(y1) * (1 << 10);

        if ((state.direction ^ HorizontalMask) == dir)
            caps |= swapped ? CapEnd : CapBegin;

        capAdjust(caps, x1, x2, y, yinc);

        int x = (x1 + 32) >> 6;
        int xs = (x2 + 32) >> 6;
        const int round = (yinc > 0) ? 32 : 0;

        // With lastX 8 and x 7 the start moves to 8, where the test below can find it to be the
        // shared pixel.
        if ((caps & CapBegin) && state.lastX == x + 1)
            x++;

        if (x != xs) {
            // Takes y from the true start to the first column. x1 = 70 gives column 1, and a yinc
            // of 32768 then adds (64 + 32 - 70) * 32768 >> 6 = 13312.
            y += ((x * (1 << 6)) + round - x1) * yinc >> 6;

            Pixel first { x, int(y >> 16) };
            last.x = xs - 1;
            last.y = int((y + (xs - x - 1) * yinc) >> 16);
            if (swapped)
                std::swap(first, last);

            const bool axisAligned = qAbs(yinc) < (1 << 14);
            if (state.lastX > INT_MIN) {
                if (first.x == state.lastX && first.y == state.lastY) {
                    if (swapped) {
                        --xs;
                    } else {
                        ++x;
                        y += yinc;
                    }
                } else if (state.direction != dir
                           && (((axisAligned && state.axisAligned) && state.lastX != first.x
                                && state.lastY != first.y)
                               || (qAbs(state.lastX - first.x) > 1
                                   || qAbs(state.lastY - first.y) > 1))) {
                    // The missing pixel is added at the joint's end of the run: after the last
                    // column if swapped, else before the first, with y taken back one step.
                    if (swapped) {
                        ++xs;
                    } else {
                        --x;
                        y -= yinc;
                    }
                } else if (state.direction == dir
                           && (qAbs(state.lastX - first.x) <= 1
                               && qAbs(state.lastY - first.y) > 1)) {
                    y += yinc >> 1;
                    if (swapped)
                        last.y = int(y >> 16);
                    else
                        last.y = int((y + (xs - x - 1) * yinc) >> 16);
                }
            }
            state.direction = dir;
            state.axisAligned = axisAligned;

            do {
                // The shift rounds down, so -0.5 gives row -1, which put drops, and not row 0.
                put(x, int(y >> 16));
                y += yinc;
            } while (++x < xs);
        }
    }
    // Handed on even where put dropped the pixel, so that a line leaving the device still joins
    // correctly within the margin.
    state.lastX = last.x;
    state.lastY = last.y;
}
