#pragma once

#include "race/gatetable.h"

#include <QGraphicsItem>
#include <QList>
#include <QPoint>
#include <QString>

class MapProjection;

// One course gate on the map: a line between two end points with a small circle at each.
class GateItem : public QGraphicsItem {
public:
    GateItem(const QString& name, bool useMidpoint, double lat1, double lng1, double lat2,
             double lng2, double bearing, double length);
    explicit GateItem(const GateSpec& spec);
    ~GateItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
               QWidget* widget) override;

    // scene pixels of the end points, set on every projection
    void setPixels(const QPoint& first, const QPoint& second);
    // Projects both end points into the view's current tile window.
    void placeOnMap(const MapProjection* view);

    // Gate names show from this zoom on; further out they run into each other.
    static constexpr int kNameZoom = 10;
    // Where the name is written: beside the gate's eastern end; empty when not shown.
    QRect nameRect() const;

    QPoint p1;
    QPoint p2;
    bool showName = false;
    double lat1 = 0.0;
    double lng1 = 0.0;
    double lat2 = 0.0;
    double lng2 = 0.0;
    double centerLat = 0.0;
    double centerLng = 0.0;
    double bearing = 0.0;
    double length = 0.0;
    QString name;
    bool useMidpoint = false;
    quint32 color = 0xFFFA6464;
};

// One item per gate of a course, in course order; the caller owns them (or a scene does).
QList<GateItem*> makeGateItems(const QList<GateSpec>& course);
