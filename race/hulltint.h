#pragma once

#include <QColor>
#include <QImage>

// Each channel of a premultiplied pixel times a / 255, rounded as the raster engine does.
inline QRgb byteMul(QRgb x, uint a)
{
    quint64 t = ((quint64(x) | (quint64(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return QRgb(uint(t) | uint(t >> 24));
}

// The boat picture: `colour` wherever strip cell `cell` (32 x 32 at x = 32 * cell) is opaque,
// kept in proportion to the cell's alpha. The pixels are those a painter gives when it fills
// the picture with the colour and draws the cell over it in DestinationIn mode, computed
// directly because a fleet turns dozens of boats into new cells on every replay step.
QImage tintedHull(const QImage& strip, int cell, const QColor& colour);

// The strip in the form tintedHull reads.
QImage hullStripImage(const QImage& strip);
