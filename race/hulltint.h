#pragma once

#include <QColor>
#include <QImage>

// The boat picture: `colour` wherever strip cell `cell` (32 x 32 at x = 32 * cell) is opaque,
// kept in proportion to the cell's alpha. The pixels are those a painter gives when it fills
// the picture with the colour and draws the cell over it in DestinationIn mode, computed
// directly because a fleet turns dozens of boats into new cells on every replay step.
QImage tintedHull(const QImage& strip, int cell, const QColor& colour);

// The strip in the form tintedHull reads.
QImage hullStripImage(const QImage& strip);
