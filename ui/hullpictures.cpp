#include "ui/hullpictures.h"

#include "race/hulltint.h"

#include <algorithm>

namespace {

constexpr int kIconSize = 32;
constexpr int kCourseCells = 360;
// cells a boat is seen in over a few steps: the one it is in and those it swings between
constexpr int kCellsPerBoat = 4;

// Only the hull's rim, two pixels wide: what lies within two pixels of its outside.
QImage hollowed(const QImage& hull)
{
    constexpr int kOpaque = 128;
    constexpr int kRim = 2;
    QImage out = hull;
    const int w = hull.width();
    const int h = hull.height();
    const auto solid = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && qAlpha(hull.pixel(x, y)) >= kOpaque;
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bool inner = true;
            for (int dy = -kRim; dy <= kRim && inner; ++dy) {
                for (int dx = -kRim; dx <= kRim && inner; ++dx)
                    inner = solid(x + dx, y + dy);
            }
            if (inner)
                out.setPixel(x, y, 0);
        }
    }
    return out;
}

} // namespace

size_t qHash(const HullPictureKey& key, size_t seed)
{
    return qHashMulti(seed, key.strip, key.cell, key.colour, key.hollow);
}

HullPictureKey HullPictures::keyOf(const QPixmap& strip, int cell, const QColor& colour,
                                   bool hollow)
{
    const QRect source(kIconSize * cell, 0, kIconSize, kIconSize);
    const bool hasCell = cell >= 0 && cell < kCourseCells && strip.rect().contains(source);
    return { hasCell ? strip.cacheKey() : 0, hasCell ? cell : -1, hasCell ? colour.rgba() : 0,
             hasCell && hollow };
}

QPixmap HullPictures::picture(const QPixmap& strip, const HullPictureKey& key,
                              const QColor& colour)
{
    if (const QPixmap* cached = m_pictures.object(key))
        return *cached;
    QImage image;
    if (key.cell >= 0) {
        if (m_stripKey != strip.cacheKey() || m_stripImage.isNull()) {
            m_stripImage = hullStripImage(strip.toImage());
            m_stripKey = strip.cacheKey();
        }
        image = tintedHull(m_stripImage, key.cell, colour);
        if (key.hollow)
            image = hollowed(image);
    } else {
        image = QImage(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    QPixmap made = QPixmap::fromImage(std::move(image));
    m_pictures.insert(key, new QPixmap(made));
    return made;
}

void HullPictures::reserveFor(int boats)
{
    m_pictures.setMaxCost(std::max<qsizetype>(2048, qsizetype(boats) * kCellsPerBoat));
}

void HullPictures::clear()
{
    m_pictures.clear();
    m_stripImage = QImage();
    m_stripKey = 0;
}
