#pragma once

#include "race/shiplabels.h"
#include "race/trackcache.h"
#include "race/trackline.h"
#include "ui/hullpictures.h"

#include <QPixmap>
#include <QPoint>
#include <QPolygon>
#include <QRectF>
#include <QString>
#include <QVector>
#include <optional>

class MapProjection;
class QPainter;
class QPen;
class Ship;

// One boat as the fleet layer draws it: its pixel, picture, label and track line, with the
// caches that keep them from one placement to the next. The boat itself is plain data.
class BoatDrawing {
public:
    QPoint pixelPos; // viewport pixel of the boat's current position
    QPolygon trackPath; // the drawn line in whole pixels, from the boat back
    bool placed = false; // pixelPos holds a placement of the boat's position
    bool labelShown = true; // false where a higher-ranking boat's label takes the place
    bool hovered = false; // under the pointer: the label always shows, with the name
    LabelContent labelContent = LabelContent::NameAndSpeed;

    // Converts the boat's current position and track to viewport pixels; `viewport` is the
    // map's rectangle.
    void place(const Ship& ship, const MapProjection* view, const QRect& viewport,
               const QPixmap& strip);

    // Draws picture, circle and line as the boat is shown; `pen` is the painter's
    // pen before any boat was drawn; `strip` and `pictures` are those it was placed with.
    void paint(const Ship& ship, QPainter* painter, const QPen& pen, const QPixmap& strip,
               HullPictures& pictures);
    // The solid cosmetic pen of this width and colour that boats are drawn with, from the
    // painter's pen before any boat was drawn.
    static QPen boatPen(const QPen& basePen, int width, const QColor& colour);
    // Labels go over every boat's picture and line: font and pen once, then each label.
    static void setUpLabels(QPainter* painter, const QPen& pen);
    void paintLabel(const Ship& ship, QPainter* painter) const;

    // Drawing in bands: several threads set the pixels of the fleet straight into the image
    // at once, each those of its band of rows, every boat in fleet order.
    enum class Band : quint8 {
        Nothing, // not drawn
        Direct, // its picture and line go straight into the image
        Painter, // drawn by paint(): a followed boat, a stale rim, a complete track, ...
    };
    // How the boat is drawn this frame; `aliased` tells whether the painter draws aliased when
    // the boat's turn comes, and is what it leaves for the next boat.
    Band band(const Ship& ship, bool& aliased, const QPixmap& strip, HullPictures& pictures);
    // Whether paint() leaves the painter's antialiasing off: a drawn picture turns it off.
    static bool leavesAliased(const Ship& ship);
    // For a Direct boat: keeps its line's pixels for the target, on any thread. False: the
    // line needs the stroke, and the boat is drawn by paint() after all. A line kept ahead
    // for this target at this placement is taken as it is.
    bool keepLine(const TrackLine::Target& target, quint64 placement = 0);
    // Keeps the line's pixels for the target before the frame is drawn, on any thread, where
    // the boat as placed may be drawn in bands: `placement` names the placement. Reads
    // nothing of the boat, which the caller may change meanwhile.
    void keepAhead(const TrackLine::Target& target, quint64 placement);
    // For a Direct boat: sets its picture's and line's pixels that lie in the band, the
    // image's rows top .. bottom.
    void storeInBand(const Ship& ship, const DirectImage& band, int top, int bottom,
                     const TrackLine::Target& target, const HullPictures& pictures) const;
    // The device rows a Direct boat's picture and kept line lie in, or a few more; and about
    // how much work storing them is, in pixels, what the bands are balanced by.
    TrackLine::Rows bandRows(const TrackLine::Target& target) const;
    int bandWork() const;

    // Asks the processor for the drawing's own fields and, once those are at hand, for the
    // line's points and kept pixels, ahead of paint: each boat's first reads otherwise wait on
    // memory.
    void prefetchFields(const Ship& ship) const;
    void prefetchLine() const;

    // The text above the boat and where it goes in viewport pixels: above the boat, moved
    // inside the map where it would stick out.
    QString labelText(const Ship& ship) const;
    QRectF labelRect(const Ship& ship) const;
    // Whether the boat is drawn and near enough to the map to carry a label, and has one.
    bool hasLabel(const Ship& ship) const;

private:
    void placeTrack(const Ship& ship, const MapProjection* view, const QRect& viewport);
    void joinTails(int joinAt, int lowest);
    void clearLine();
    // What the line drawn last tells the line of trackPath.
    LineCarry lineCarry() const { return { m_lineVersion, m_carryPrevious, m_carryFrom }; }

    bool m_bandHull = false; // a Direct boat's picture is blended, its line kept
    bool m_bandLine = false;
    // a line the placement leaves that bands may draw, and the placement it was kept ahead
    // for, with what keeping it gave; 0: not kept ahead, or kept since for another target
    bool m_lineAhead = false;
    quint64 m_keptAhead = 0;
    bool m_keptAheadOk = false;
    HullPictureKey m_iconKey; // the boat's picture as last placed
    QColor m_iconColour;
    bool m_hasIconKey = false;
    // The picture itself, made only where it cannot be blended straight into the device.
    QPixmap m_icon;
    HullPictureKey m_madeKey;
    bool m_hasIcon = false;

    // The label's text and its box at the origin, with what they were made from.
    struct Label {
        bool valid = false;
        bool stale = false;
        bool hovered = false;
        LabelContent content = LabelContent::NameAndSpeed;
        int seconds = 0;
        std::optional<double> finishedAt;
        double speed = 0.0;
        QString name;
        QString state; // its speed, age or finish
        QString text;
        bool withState = false; // text ends with the state
        QRectF box;
        bool boxValid = false; // box is text's
        QString named; // the text before the state, with its box and advance
        QRectF namedBox;
        qreal namedAdvance = 0.0;
        bool namedBoxValid = false;
    };
    // The label with its box; on the window's thread only, as its font.
    const Label& label(const Ship& ship) const;
    // The label's text alone, on any thread.
    void updateLabelText(const Ship& ship) const;
    // What hasLabel asks before the text.
    bool mayHaveLabel(const Ship& ship) const;
    mutable Label m_label;

    // What decides the pixels of a line besides its fixes.
    struct LineKey {
        const void* track = nullptr;
        quint64 generation = 0;
        int zoom = 0;
        double tilesPerAxis = 0.0;
        QPoint tilesTopLeft;
        QPoint offset;
        QRect viewport;
        qsizetype pathSize = 0; // trackPath's size when kept, to notice outside changes
        bool operator==(const LineKey& o) const
        {
            return track == o.track && generation == o.generation && zoom == o.zoom
                && tilesPerAxis == o.tilesPerAxis && tilesTopLeft == o.tilesTopLeft
                && offset == o.offset && viewport == o.viewport && pathSize == o.pathSize;
        }
    };

    // The tail of trackPath beyond an anchor fix, as a placement emits it once that fix's
    // pixel has been appended with the complete track shown. Only the pixels, the tile window
    // and the viewport decide it, so while they stay a placement walks just the fixes newer
    // than the anchor and keeps the tail in place.
    struct OlderLine {
        int anchor = -1; // fix index; -1: nothing kept
        qsizetype start = 0; // where the tail begins in trackPath
        LineKey key;
    };

    // A line with tails as last placed: the next placement joins it where both walks meet
    // the same fix in the same state, and cuts its end at the new limit.
    struct TailsLine {
        bool valid = false;
        LineKey key;
        int lowest = 0; // oldest fix walked
    };

    QRect m_viewport; // the map's rectangle as last placed
    TileCarry m_positionTile; // the tile pixelPos was last found in
    TrackCache m_trackCache; // displayed track in pixels at the view's zoom
    OlderLine m_older;
    TailsLine m_tails;
    QVector<int> m_oldFixes; // scratch: the fixes of the line being joined
    QPolygon m_head; // scratch for the newest part of the line
    TrackLine m_line; // pixels of trackPath's older part, kept between frames
    quint64 m_lineVersion = 0; // changes whenever trackPath is built anew
    // with tails: trackPath's points from m_carryFrom on are those of the line of version
    // m_carryPrevious; -1 where it was walked whole
    quint64 m_carryPrevious = 0;
    int m_carryFrom = -1;
    QVector<int> m_pointFixes; // with tails: the fix of each point of trackPath
};
