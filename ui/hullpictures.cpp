/*
 * Draws tinted boat hulls cut from a strip of 32-pixel cells, in one of two ways. picture() makes
 * a pixmap and caches it under the key from keyOf; blend() writes the colour straight into the
 * painter's image. Both read the strip through readStrip, which keeps the data of one strip at a
 * time. A caller using the parts must therefore run canBlend before blendInto, with no other strip
 * read in between, because blendInto uses whatever runs are loaded.
 */
#include "ui/hullpictures.h"

#include "race/hulltint.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Cell n covers the strip's columns 32 * n to 32 * n + 31; cell 90 starts at x 2880.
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
    // Points outside the image count as not solid, so a hull touching the picture's edge keeps its
    // rim there.
    const auto solid = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && qAlpha(hull.pixel(x, y)) >= kOpaque;
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // A pixel is cleared only if the whole 5 by 5 square around it is solid. Where a hull
            // starts at column 4, columns 4 and 5 stay and 6 is the first to go. The test reads
            // the untouched input, so cleared pixels do not eat into their neighbours.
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

// The bound keeps the later conversion to int in range; infinities and NaN are refused.
bool integral(qreal v) { return std::isfinite(v) && v == std::floor(v) && std::abs(v) < 1e6; }

} // namespace

size_t qHash(const HullPictureKey& key, size_t seed)
{
    // Uses the same fields as operator==, as equal keys must have equal hashes.
    return qHashMulti(seed, key.strip, key.cell, key.colour, key.hollow);
}

HullPictureKey HullPictures::keyOf(const QPixmap& strip, int cell, const QColor& colour,
                                   bool hollow)
{
    const QRect source(kIconSize * cell, 0, kIconSize, kIconSize);
    // A strip 3200 pixels wide has cells 0 to 99. Asking for cell 100 yields cell -1 with the
    // other fields zeroed, so such requests share one transparent picture. A null strip ends up
    // there too.
    const bool hasCell = cell >= 0 && cell < kCourseCells && strip.rect().contains(source);
    return { hasCell ? strip.cacheKey() : 0, hasCell ? cell : -1, hasCell ? colour.rgba() : 0,
             hasCell && hollow };
}

QPixmap HullPictures::picture(const QPixmap& strip, const HullPictureKey& key,
                              const QColor& colour)
{
    // The key holds only the strip's cache key and the colour's value, so strip and colour must be
    // those it was made from.
    if (const QPixmap* cached = m_pictures.object(key))
        return *cached;
    QImage image;
    if (key.cell >= 0) {
        readStrip(strip);
        image = tintedHull(m_stripImage, key.cell, colour);
        if (key.hollow)
            image = hollowed(image);
    } else {
        image = QImage(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    QPixmap made = QPixmap::fromImage(std::move(image));
    // The cache owns the copy and may drop it at any later insert, so callers get their own
    // QPixmap, which shares the pixels, and no pointer into the cache.
    m_pictures.insert(key, new QPixmap(made));
    return made;
}

void HullPictures::reserveFor(int boats)
{
    // 600 boats get 2400 entries; up to 512 boats stay at the minimum of 2048.
    m_pictures.setMaxCost(std::max<qsizetype>(2048, qsizetype(boats) * kCellsPerBoat));
}

void HullPictures::clear()
{
    m_pictures.clear();
    m_stripImage = QImage();
    m_stripKey = 0;
    m_runs.clear();
    m_rowRuns.clear();
    m_alphas.clear();
}

void HullPictures::readStrip(const QPixmap& strip)
{
    // A null pixmap's cache key is 0 like the initial m_stripKey, hence the extra look at the
    // image.
    if (m_stripKey == strip.cacheKey() && !m_stripImage.isNull())
        return;
    m_stripImage = hullStripImage(strip.toImage());
    m_stripKey = strip.cacheKey();
    m_runs.clear();
    m_rowRuns.clear();
    m_alphas.clear();
    // The tables stay empty for a strip that is too low, and canBlend then refuses each of its
    // cells.
    if (m_stripImage.height() < kIconSize)
        return;
    const int cells = std::min(kCourseCells, m_stripImage.width() / kIconSize);
    m_rowRuns.reserve(size_t(cells) * kIconSize + 1);
    for (int cell = 0; cell < cells; ++cell) {
        for (int y = 0; y < kIconSize; ++y) {
            m_rowRuns.push_back(quint32(m_runs.size()));
            const auto* source
                = reinterpret_cast<const QRgb*>(m_stripImage.constScanLine(y)) + kIconSize * cell;
            for (int x = 0; x < kIconSize;) {
                const uint alpha = qAlpha(source[x]);
                if (alpha == 0) {
                    ++x;
                    continue;
                }
                // A run ends at a clear pixel or where solid and partly clear meet. Alphas 0, 128,
                // 255, 255, 64 give the runs 1-2 partly clear, 2-4 solid and 4-5 partly clear,
                // ends excluded, and store 128 and 64.
                const bool solid = alpha == 255;
                const int begin = x;
                const auto at = quint32(m_alphas.size());
                for (; x < kIconSize && qAlpha(source[x]) != 0
                     && (qAlpha(source[x]) == 255) == solid;
                     ++x) {
                    if (!solid)
                        m_alphas.push_back(quint8(qAlpha(source[x])));
                }
                m_runs.push_back({ quint8(begin), quint8(x), solid, at });
            }
        }
    }
    // One closing entry lets the last row find its end in the next element like the others.
    m_rowRuns.push_back(quint32(m_runs.size()));
}

bool HullPictures::canBlend(const QPixmap& strip, const HullPictureKey& key)
{
    // An opaque colour's tint is the colour where the cell is solid and the colour times the
    // cell's alpha elsewhere. Anything else keeps the picture.
    if (key.cell < 0 || key.hollow || qAlpha(key.colour) != 255 || strip.isNull())
        return false;
    readStrip(strip);
    // 100 cells give 3201 entries: cell 99 needs index 3200 and passes, cell 100 would need 3232.
    return size_t(key.cell + 1) * kIconSize < m_rowRuns.size();
}

bool HullPictures::blend(
    QPainter* painter, const QPixmap& strip, const HullPictureKey& key, QPoint topLeft)
{
    // drawn over a premultiplied or opaque 32-bit image, the tint is the engine's source-over
    // of the picture's pixels
    if (!canBlend(strip, key))
        return false;
    DirectImage image;
    if (!directImage(painter, image) || !blendsInto(image, painter))
        return false;
    // blendsInto has established that the offset is whole, so the conversion to int loses nothing.
    const QTransform& matrix = painter->deviceTransform();
    blendInto(image, topLeft + QPoint(int(matrix.dx()), int(matrix.dy())), key);
    return true;
}

bool HullPictures::blendsInto(const DirectImage& image, QPainter* painter)
{
    if (image.format != QImage::Format_RGB32
        && image.format != QImage::Format_ARGB32_Premultiplied)
        return false;
    if (painter->opacity() != 1.0
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform& matrix = painter->deviceTransform();
    // Scaling or rotation would need resampling, and a fractional offset would not hit whole
    // pixels.
    return matrix.type() <= QTransform::TxTranslate && integral(matrix.dx())
        && integral(matrix.dy());
}

void HullPictures::blendInto(const DirectImage& image, QPoint topLeft,
                             const HullPictureKey& key) const
{
    const QRect hull(topLeft, QSize(kIconSize, kIconSize));
    const QRgb colour = key.colour;
    uchar* bits = image.bits;
    const qsizetype stride = image.stride;
    for (const QRect& exposed : image.rects) {
        const QRect r = exposed & hull;
        if (r.isEmpty())
            continue;
        // the rectangle's columns in the cell
        const int low = r.left() - hull.left();
        // One past the last column: a hull at x 100 exposed from 110 to 120 gives low 10 and high
        // 21.
        const int high = r.right() - hull.left() + 1;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const int row = key.cell * kIconSize + (y - hull.top());
            auto* target = reinterpret_cast<QRgb*>(bits + y * stride);
            for (quint32 k = m_rowRuns[row]; k < m_rowRuns[row + 1]; ++k) {
                const Run run = m_runs[k];
                // Runs lie in ascending column order, so none after this one can reach the exposed
                // part.
                if (run.begin >= high)
                    break;
                const int begin = std::max<int>(run.begin, low);
                const int end = std::min<int>(run.end, high);
                if (begin >= end)
                    continue;
                if (run.solid) {
                    std::fill(target + (hull.left() + begin), target + (hull.left() + end), colour);
                    continue;
                }
                const quint8* alphas = m_alphas.data() + run.alphas;
                for (int x = begin; x < end; ++x) {
                    // Alphas are counted from the run's own start, not from the clipped one.
                    const uint alpha = alphas[x - run.begin];
                    QRgb& d = target[hull.left() + x];
                    // The two weights add up to 255: alpha 51 takes a fifth of the colour and four
                    // fifths of what was there.
                    d = byteMul(colour, alpha) + byteMul(d, 255 - alpha);
                }
            }
        }
    }
}
