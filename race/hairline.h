#pragma once

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <climits>
#include <vector>

// The pixels the raster paint engine sets for an aliased cosmetic line of width one, segment
// by segment, so a track line can be drawn from kept pixels instead of being stroked anew on
// every frame. Mirrors the engine's line walk of Qt 6.4 step for step: the fixed-point steps,
// the clipping against the device, the half-pixel caps and the joining of one segment to the
// next. A test draws random lines both ways and compares the images.
class Hairline {
public:
    enum Caps { NoCaps = 0, CapBegin = 1, CapEnd = 2 };

    // What one segment hands to the next: its last pixel and direction.
    struct State {
        int lastX = INT_MIN;
        int lastY = INT_MIN;
        int direction = 0;
        bool axisAligned = false;
        bool operator==(const State& o) const
        {
            return lastX == o.lastX && lastY == o.lastY && direction == o.direction
                && axisAligned == o.axisAligned;
        }
        bool operator!=(const State& o) const { return !(*this == o); }
    };

    // device: size of the paint device in pixels; shift: its origin in the caller's
    // coordinates' terms (caller = device - shift).
    Hairline(QSize device, QPoint shift);

    // Appends the pixels of the segment from a to b, given in device coordinates, to out in
    // the caller's coordinates; pixels off the device are left out.
    void segment(QPointF a, QPointF b, int caps, State& state, std::vector<QPoint>& out) const;

private:
    bool clip(double& x1, double& y1, double& x2, double& y2, State& state) const;

    QSize m_device;
    QPoint m_shift;
    double m_xmin;
    double m_xmax;
    double m_ymin;
    double m_ymax;
};
