#pragma once

#include <QImage>
#include <QRect>
#include <QVarLengthArray>

class QPainter;

// A painter's 32-bit image whose pixels are set straight where the engine would set the same:
// its rows, and the rectangles of it the painter may paint in (the exposed ones, else all).
struct DirectImage {
    uchar* bits = nullptr;
    qsizetype stride = 0;
    QImage::Format format = QImage::Format_Invalid;
    QSize size;
    QVarLengthArray<QRect, 8> rects;

    // The same image, its rows top .. bottom only: what one of several threads sets.
    DirectImage band(int top, int bottom) const;
};

// False where the painter's device is no such image or the painter clips.
bool directImage(QPainter* painter, DirectImage& out);
