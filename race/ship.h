#pragma once

#include "race/course.h"
#include "race/fixage.h"
#include "race/taillength.h"
#include "race/track.h"
#include "race/trackcache.h"
#include "race/trackline.h"

#include <QColor>
#include <climits>
#include <QGraphicsItem>
#include <QList>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPolygon>
#include <QString>
#include <optional>

class MapProjection;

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

// One boat of the active race: identity, display switches, its track, its position at
// the replay time, and its picture on the map.
class Ship : public QGraphicsItem {
public:
    Ship(int id, const QString& name, const QString& requestKind, const QString& requestUrl);
    ~Ship() override;

    // identity and texts
    int id = 0;
    int eventId = 0;
    QString name;
    QString klasse;
    QString startnr;
    QString skipper;
    QString team;
    QColor color;
    QColor baseColor;
    QPersistentModelIndex treeIndex; // row in the fleet list; invalid once the list is cleared

    // tracking-server request state
    QString requestKind;
    QString requestUrl;
    int lastget = 0;

    // switches and counters
    bool show = true;
    bool follow = false;
    bool completeTrack = true;
    int tailSeconds = kDefaultTailSeconds; // without the complete track; 0 draws no line
    bool hasFixes = false;
    int fixCount = 0;
    double speed = 0.0; // knots
    int replayTime = 0;
    std::optional<TrackFix> current;
    QList<Ship*> fleet; // the race's boats, not owned
    Track track; // every fix added
    Track* displayTrack; // what positionAt and the drawing use

    // drawing state
    QPoint pixelPos;
    QPixmap icon;
    QPixmap strip; // shared sprite strip: one 32 x 32 cell per degree of course
    QPolygon trackPath; // whole pixels, as the track is drawn
    bool showIcon = true;
    bool showTrack = true;
    FixAge fixAge; // of the newest fix at the replay time; a stale boat is drawn hollow
    std::optional<double> finishedAt; // at the replay time: when the boat finished, if it did
    CourseProgress progress; // along the race's course, as far as the fixes tell
    bool labelShown = true; // false where a higher-ranking boat's label takes the place
    bool hovered = false; // under the pointer: the label always shows, with the name

    // Position at Unix time t; none when the displayed track has no fix. Sets the boat's
    // speed from the leg it is on; on a fix, from the leg that ends there.
    std::optional<TrackFix> positionAt(int t);

    // Sets fixAge and finishedAt for replay time t; a finished boat is never stale.
    void updateState(const Course& course, int raceStart, int t, int staleSeconds);

    void unfollowAll();
    void setColorFromName(const QString& farbe);

    // Converts the current position and the track to viewport pixels.
    void placeOnMap(const MapProjection* view);

    // The text above the boat and where it goes in viewport pixels.
    QString labelText() const;
    QRectF labelRect() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
               QWidget* widget) override;

private:
    // Fix i with the course and speed of the leg that ends at it (the first fix: the leg
    // after it), where it has no course of its own; sets `speed`.
    TrackFix fixWithMotion(const Track& trk, int i);
    QRectF computeBounds(const QRectF& line) const;
    QRectF placeTrack(const MapProjection* view);
    void joinTails(int joinAt, int lowest);

    void paintIcon();
    HullPictureKey m_iconKey; // what the picture in `icon` was made from
    bool m_hasIconKey = false;

    // The label's text and its box at the origin, with what they were made from.
    struct Label {
        bool valid = false;
        bool stale = false;
        bool hovered = false;
        int seconds = 0;
        std::optional<double> finishedAt;
        double speed = 0.0;
        QString name;
        QString text;
        QRectF box;
    };
    const Label& label() const;
    mutable Label m_label;

    // What decides the pixels of a line besides its fixes.
    struct LineKey {
        const Track* track = nullptr;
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

    // The tail of trackPath beyond an anchor fix, as placeOnMap emits it once that fix's pixel
    // has been appended with the complete track shown. Only the pixels, the tile window and the
    // viewport decide it, so while they stay a placement walks just the fixes newer than the
    // anchor and keeps the tail in place.
    struct OlderLine {
        int anchor = -1; // fix index; -1: nothing kept
        qsizetype start = 0; // where the tail begins in trackPath
        LineKey key;
        double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0; // of the tail, when not empty
    };

    // A line with tails as last placed: the next placement joins it where both walks meet
    // the same fix in the same state, and cuts its end at the new limit.
    struct TailsLine {
        bool valid = false;
        LineKey key;
        int lowest = 0; // oldest fix walked
    };

    Track m_initialDisplayTrack;
    int m_searchHint = 0; // fix before the position of the last positionAt
    TileCarry m_positionTile; // the tile pixelPos was last found in
    TrackCache m_trackCache; // displayed track in pixels at the view's zoom
    OlderLine m_older;
    TailsLine m_tails;
    QVector<int> m_oldFixes; // scratch: the fixes of the line being joined
    QPolygon m_head; // scratch for the newest part of the line
    QRectF m_bounds; // track line plus picture, circle and label, as of the last placeOnMap
    TrackLine m_line; // pixels of trackPath's older part, kept between frames
    quint64 m_lineVersion = 0; // changes whenever trackPath is built anew
    // with tails: trackPath's points from m_carryFrom on are those of the line of version
    // m_carryPrevious; -1 where it was walked whole
    quint64 m_carryPrevious = 0;
    int m_carryFrom = -1;
    QVector<int> m_pointFixes; // with tails: the fix of each point of trackPath
};
