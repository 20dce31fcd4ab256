#pragma once

#include "race/course.h"
#include "race/fixage.h"
#include "race/taillength.h"
#include "race/track.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

// One boat of the active race: identity, display switches, its track and what is reckoned
// from it at the replay time. The map draws it through the fleet layer (ui/fleetlayer).
class Ship {
public:
    Ship(int id, const QString& name, const QString& requestKind, const QString& requestUrl);
    Q_DISABLE_COPY_MOVE(Ship) // displayTrack may point into the boat itself

    // identity and texts
    int id = 0;
    int eventId = 0; // the race the boat belongs to (column regatta_id)
    QString name;
    QString klasse;
    QString startnr;
    QString skipper;
    QString team;
    QColor color;
    QColor baseColor;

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

    // drawn: the picture and label, and the track line (off until the replay gives a position)
    bool showIcon = true;
    bool showTrack = true;
    FixAge fixAge; // of the newest fix at the replay time; a stale boat is drawn hollow
    std::optional<double> finishedAt; // at the replay time: when the boat finished, if it did
    CourseProgress progress; // along the race's course, as far as the fixes tell

    // Position at Unix time t; none when the displayed track has no fix. Sets the boat's
    // speed from the leg it is on; on a fix, from the leg that ends there.
    std::optional<TrackFix> positionAt(int t);

    // Sets fixAge and finishedAt for replay time t; a finished boat is never stale.
    void updateState(const Course& course, int raceStart, int t, int staleSeconds);

    void unfollowAll();
    void setColorFromName(const QString& farbe);

private:
    // Fix i with the course and speed of the leg that ends at it (the first fix: the leg
    // after it), where it has no course of its own; sets `speed`.
    TrackFix fixWithMotion(const Track& trk, int i);

    Track m_initialDisplayTrack;
    int m_searchHint = 0; // fix before the position of the last positionAt
    // The leg the boat was last between, with its length and bearing: a replay step stays
    // on it most times, and they cost most of a position.
    struct Leg {
        double fromLat = 0.0, fromLng = 0.0, toLat = 0.0, toLng = 0.0;
        int fromTime = 0, toTime = 0;
        double km = 0.0;
        double bearing = 0.0;
        bool valid = false;
    };
    Leg m_leg;
};
