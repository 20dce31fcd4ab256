#include "race/hulltint.h"

namespace {

constexpr int kCell = 32;

} // namespace

QImage hullStripImage(const QImage& strip)
{
    return strip.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage tintedHull(const QImage& strip, int cell, const QColor& colour)
{
    QImage picture(kCell, kCell, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    for (int y = 0; y < kCell; ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(strip.constScanLine(y)) + kCell * cell;
        auto* target = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < kCell; ++x) {
            // most of a cell is clear or solid, where the product is known: 0 and the colour
            const uint alpha = qAlpha(source[x]);
            if (alpha == 0)
                target[x] = 0;
            else if (alpha != 255)
                target[x] = byteMul(target[x], alpha);
        }
    }
    return picture;
}
