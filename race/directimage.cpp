/*
 * Gives drawing code direct access to the pixels of the image a painter paints on, and cuts that
 * access into bands of rows. The result holds a bare pointer, so it is usable only while the image
 * lives and keeps its buffer.
 */
#include "race/directimage.h"

#include <QPaintEngine>
#include <QPainter>

bool directImage(QPainter* painter, DirectImage& out)
{
    QPaintEngine* engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || painter->hasClipping())
        return false;
    QPaintDevice* device = engine->paintDevice();
    if (device->devType() != QInternal::Image)
        return false;
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32
        && image->format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    // the engine draws into these very bytes; a non-const bits() could detach them
    out.bits = const_cast<uchar*>(image->constBits());
    out.stride = image->bytesPerLine();
    out.format = image->format();
    out.size = image->size();
    out.rects.clear();
    const QRect whole = image->rect();
    const QRegion exposed = engine->systemClip();
    // An empty system clip means no restriction, so the whole image may be painted.
    if (exposed.isEmpty()) {
        out.rects.append(whole);
    } else {
        for (const QRect& r : exposed)
            out.rects.append(r & whole);
    }
    return true;
}

DirectImage DirectImage::band(int top, int bottom) const
{
    DirectImage out = *this;
    out.rects.clear();
    // Both rows are inclusive: top 10 and bottom 19 give 10 rows. Rectangles outside them drop
    // out.
    const QRect rows(0, top, size.width(), bottom - top + 1);
    for (const QRect& r : rects) {
        const QRect kept = r & rows;
        if (!kept.isEmpty())
            out.rects.append(kept);
    }
    return out;
}
