#pragma once

#include "race/shiplabels.h"
#include "race/workshare.h"
#include "ui/boatdrawing.h"
#include "ui/hullpictures.h"

#include <QGraphicsItem>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <memory>
#include <vector>

class MapProjection;
class Regatta;
class Ship;

// Every boat of a race on the map as one scene item: the boats are the race's plain records,
// their pixels, pictures, labels and lines are kept here, one BoatDrawing per boat. Boats are
// drawn in fleet order, later ones over earlier ones, and above the gates.
class FleetLayer : public QGraphicsItem {
public:
    FleetLayer();
    ~FleetLayer() override;

    // The race whose boats are drawn; its boats are followed as they come and go.
    void setRegatta(const Regatta* race);

    // Converts every boat's position and line to pixels of the viewport `viewport`.
    void place(const MapProjection* view, const QRect& viewport);

    // Decides which labels show: the hovered boat first, then the followed one, then by rank
    // (fleet order where the rank ties or is missing).
    void layOutLabels(const ShipRank& rank);

    // The drawn boat whose position lies in the box a click or the pointer picks at viewport
    // pixel `pos`; the first in fleet order, null where there is none.
    Ship* boatAt(QPoint pos) const;

    // What every boat's label says; the hovered boat's names it whatever it is.
    void setLabelContent(LabelContent content);
    LabelContent labelContent() const { return m_labelContent; }

    // The boat under the pointer, whose label always shows, with its name; null: none.
    void setHovered(const Ship* ship);
    Ship* hovered() const;

    // The boat's drawing state; null for a boat the layer does not draw (yet).
    const BoatDrawing* drawing(const Ship* ship) const;
    // Its pixel as last placed, or none.
    std::optional<QPoint> pixelOf(const Ship* ship) const;

    // How many threads place and draw the boats; 0, the default: as many as the machine has
    // cores for a fleet large enough to gain from them.
    void setParts(int parts);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
               QWidget* widget) override;

private:
    void clear();
    void sync();
    int partsFor(int boats) const;
    void paintInOrder(QPainter* painter, const QPen& pen);
    bool paintInBands(QPainter* painter, const QPen& pen, int parts);
    void storeInBands(const DirectImage& image, const TrackLine::Target& target, int begin,
                      int end, int parts);

    QPointer<const Regatta> m_regatta;
    QMetaObject::Connection m_cleared;
    QMetaObject::Connection m_destroyed;
    QList<Ship*> m_ships; // the race's boats as last seen, in fleet order
    std::vector<std::unique_ptr<BoatDrawing>> m_drawings; // one per boat of m_ships
    QPixmap m_strip; // sprite strip: one 32 x 32 cell per degree of course
    bool m_stripLoaded = false;
    HullPictures m_pictures;
    QRectF m_bounds; // the viewport: whatever of a boat is drawn lies in it
    LabelContent m_labelContent = LabelContent::NameAndSpeed;
    int m_parts = 0;
    // the view the boats were last placed in
    struct PlacedView {
        int zoom = -1;
        QPoint tiles;
        QPoint offset;
        QRect viewport;
        bool operator==(const PlacedView& o) const
        {
            return zoom == o.zoom && tiles == o.tiles && offset == o.offset
                && viewport == o.viewport;
        }
    };
    PlacedView m_placedView;
    static constexpr int kLeastBoatsForNewView = 8;
    // The lines are kept ahead for the target of the last frame drawn in bands, by the
    // helpers while the window's thread lays out the labels and draws the map beneath the
    // fleet: the next frame almost always goes to the same.
    mutable workshare::Background m_keepingAhead;
    TrackLine::Target m_lastTarget;
    bool m_hasLastTarget = false;
    quint64 m_placement = 0; // counts placements; a line kept ahead names its own
    std::vector<BoatDrawing::Band> m_bands; // how each boat is drawn this frame
    std::vector<TrackLine::Rows> m_boatRows; // the device rows each Direct boat is drawn in
    // scratch: the work of the boats whose rows start, and end, above each row
    std::vector<qint64> m_startWork;
    std::vector<qint64> m_endWork;
};
