#pragma once

#include "race/directimage.h"

#include <QCache>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPoint>

#include <vector>

class QPainter;

// What a boat's picture is made from: sprite strip, course cell, colour and stale outline.
struct HullPictureKey {
    qint64 strip = 0;
    int cell = 0;
    QRgb colour = 0;
    bool hollow = false;
    bool operator==(const HullPictureKey& o) const
    {
        return strip == o.strip && cell == o.cell && colour == o.colour && hollow == o.hollow;
    }
};
size_t qHash(const HullPictureKey& key, size_t seed = 0);

// The pictures of a fleet by what they are made from. It holds the recent cells of every
// boat: a fleet turns hundreds of boats into another cell on each replay step, and a picture
// tinted again costs more than the rest of a boat's placement.
class HullPictures {
public:
    // What the picture of `cell` of `strip` in `colour` (the hull's rim only where hollow) is
    // made from; one key for all cells the strip does not have.
    static HullPictureKey keyOf(const QPixmap& strip, int cell, const QColor& colour, bool hollow);
    // That picture; fully transparent where the strip has no such cell.
    QPixmap picture(const QPixmap& strip, const HullPictureKey& key, const QColor& colour);
    // Draws that picture with its top left at `topLeft` as drawPixmap would, blending the
    // colour through the cell's alpha straight into the painter's image; false, with nothing
    // drawn, where the device, painter state or picture needs the picture itself.
    bool blend(QPainter* painter, const QPixmap& strip, const HullPictureKey& key,
               QPoint topLeft);
    // blend in parts, for several threads each drawing a band of the image: whether the
    // picture can be blended (the strip is read here, not by blendInto); whether the painter
    // blends into its image as blend does; and the blend itself, with the picture's top left
    // in device pixels, only into the image's rectangles.
    bool canBlend(const QPixmap& strip, const HullPictureKey& key);
    static bool blendsInto(const DirectImage& image, QPainter* painter);
    void blendInto(const DirectImage& image, QPoint topLeft, const HullPictureKey& key) const;
    // Room for about this many boats.
    void reserveFor(int boats);
    void clear();

private:
    QCache<HullPictureKey, QPixmap> m_pictures { 2048 };
    void readStrip(const QPixmap& strip);

    qint64 m_stripKey = 0;
    QImage m_stripImage; // the strip's pixels in the form the tint reads
    // Each cell row's pixels that are not clear, as runs of solid or partly clear ones, read
    // with the strip: most of a row is clear or solid and goes at once. A cell's runs and the
    // alpha of its partly clear pixels lie together, not a strip's width apart.
    struct Run {
        quint8 begin; // columns begin .. end - 1 of the cell
        quint8 end;
        bool solid;
        quint32 alphas; // a partly clear run's alpha values start here in m_alphas
    };
    std::vector<Run> m_runs;
    std::vector<quint8> m_alphas;
    std::vector<quint32> m_rowRuns; // cell row (cell * 32 + y): its runs from here to the next's
};
