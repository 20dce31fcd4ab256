#pragma once

#include "race/shiplabels.h"
#include "race/standings.h"
#include "ui/maphost.h"
#include "ui/videolayout.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

class FleetLayer;
class Karte;
class Regatta;
class Scheme;

// More frames than this are refused: hours of encoding and a file of gigabytes.
inline constexpr qint64 kMaxVideoFrames = 1000000;

struct VideoSettings {
    int from = 0; // Unix seconds; 0: the first fix of the race
    int to = 0; // 0: the last fix
    double speed = 600.0; // seconds of race time per second of video
    int fps = 25;
    QSize size { 1280, 720 };
    LabelContent labels = LabelContent::NameAndSpeed; // as the map's "Beschriftung"
};

// The replay of a race drawn frame by frame as the map draws it: tiles from the cache only
// (grey where missing), gates, boats with their tails, the clock and the leading boats of
// each class. It draws the race's boats with a fleet layer of its own and takes the race's
// gates into its own scene while it lives, so the race must not be shown in another view
// meanwhile.
class RaceVideo : public MapHost {
public:
    RaceVideo(Regatta& race, const VideoSettings& settings);
    ~RaceVideo() override;
    RaceVideo(const RaceVideo&) = delete;
    RaceVideo& operator=(const RaceVideo&) = delete;

    // 0 when there is nothing to show or more than kMaxVideoFrames would be needed.
    int frameCount() const { return m_frames; }
    // The frames the chosen time, speed and rate ask for, however many.
    qint64 wantedFrames() const { return m_wantedFrames; }
    int timeOfFrame(int k) const;
    QImage frame(int k);
    // Where a position lands in the frame, and the largest box the standings take there.
    QPointF framePixel(double lat, double lng) const;
    QRect standingsBox() const { return m_layout.standings; }

    // MapHost
    bool mapDownloadsEnabled() const override { return false; }
    bool isAnimating() const override { return true; }
    void setNetLedOn() override {}
    void setNetLedOff() override {}
    void setXYStatus(int, int, qreal, qreal, int) override {}
    void setZoomStatus(int) override {}
    void advanceFrame() override {}
    void placeShips() override;
    void stopFollowing() override {}
    void followShipAt(int, int) override {}

private:
    void frameTheRace();
    QStringList longestStandings() const;
    void drawOverlay(QPainter& painter, int t);

    Regatta& m_race;
    VideoSettings m_settings;
    int m_frames = 0;
    qint64 m_wantedFrames = 0;
    Scheme* m_scene = nullptr;
    FleetLayer* m_fleet = nullptr; // owned by the scene
    Karte* m_karte = nullptr;
    Standings m_standings;
    QVector<StandingsBoat> m_boats;
    VideoLayout m_layout;
    double m_scale = 1.0; // the map is drawn this much larger than the frame, then scaled down
};

// NoFixes: the race has no fix to show; nothing is written.
enum class VideoResult { Done, Cancelled, Failed, NoFixes };

// After each frame: frames done and in all; false cancels.
using VideoProgress = std::function<bool(int done, int total)>;

// Renders the race into an H.264 MP4 at path; a cancelled or failed export leaves no file.
VideoResult exportRaceVideo(Regatta& race, const VideoSettings& settings, const QString& path,
                            const VideoProgress& progress, QString* problem);
