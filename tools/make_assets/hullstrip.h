#pragma once

#include <QImage>
#include <QPainterPath>

constexpr int hullCellSize = 32;
constexpr int hullCourses = 360;

// Hull outline seen from above, centred on the origin, bow towards negative y.
QPainterPath hullOutline();

// One cell per whole degree of course, the cell for course k at x = 32 * k;
// white hull on transparent, since the program uses only the alpha channel.
QImage makeHullStrip();
