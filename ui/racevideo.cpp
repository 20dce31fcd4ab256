#include "ui/racevideo.h"

#include "race/course.h"
#include "race/gateitem.h"
#include "race/gatetable.h"
#include "race/regatta.h"
#include "race/ship.h"
#include "ui/karte.h"
#include "ui/scheme.h"
#include "ui/videoencoder.h"

#include <QDateTime>
#include <QHash>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kLeadersPerClass = 3;

} // namespace

RaceVideo::RaceVideo(Regatta& race, const VideoSettings& settings)
    : m_race(race)
    , m_settings(settings)
{
    int first = std::numeric_limits<int>::max();
    int last = 0;
    for (const Ship* ship : std::as_const(race.ships)) {
        if (ship->track.isEmpty())
            continue;
        for (const StoredFix& fix : ship->track.fixes()) {
            first = std::min(first, fix.time);
            last = std::max(last, fix.time);
        }
    }
    if (m_settings.from == 0)
        m_settings.from = last ? first : 0;
    if (m_settings.to == 0)
        m_settings.to = last;
    if (m_settings.to >= m_settings.from && m_settings.speed > 0 && m_settings.fps > 0) {
        const double frames = std::floor((double(m_settings.to) - m_settings.from)
                                         * m_settings.fps / m_settings.speed)
            + 1;
        m_wantedFrames = frames < 1e18 ? qint64(frames) : std::numeric_limits<qint64>::max();
        m_frames = m_wantedFrames <= kMaxVideoFrames ? int(m_wantedFrames) : 0;
    }

    m_scene = new Scheme;
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    for (GateItem* gate : std::as_const(race.gates))
        m_scene->addItem(gate);
    for (Ship* ship : std::as_const(race.ships)) {
        m_scene->addItem(ship);
        m_boats.append({ ship->id, ship->klasse, ship->startnr, ship->name, ship->skipper,
                         &ship->track });
    }
    m_standings.setCourse(Course(race.course), race.von);

    m_karte = new Karte(m_scene, this);
    m_karte->setAttribute(Qt::WA_DontShowOnScreen);
    m_karte->setFrameShape(QFrame::NoFrame);
    m_karte->setGates(race.gates);
    m_karte->resize(m_settings.size);
    frameTheRace();
    m_karte->show();
}

RaceVideo::~RaceVideo()
{
    // the race owns its boats and gates; the scene must not delete them
    for (QGraphicsItem* item : m_scene->items())
        m_scene->removeItem(item);
    delete m_karte;
    delete m_scene;
}

int RaceVideo::timeOfFrame(int k) const
{
    return m_settings.from + int(std::lround(k * m_settings.speed / m_settings.fps));
}

// The largest zoom at which every fix of the chosen time and every gate fits the frame.
void RaceVideo::frameTheRace()
{
    double south = 90, north = -90, west = 180, east = -180;
    auto include = [&](double lat, double lng) {
        south = std::min(south, lat);
        north = std::max(north, lat);
        west = std::min(west, lng);
        east = std::max(east, lng);
    };
    for (const Ship* ship : std::as_const(m_race.ships)) {
        for (const StoredFix& fix : ship->track.fixes()) {
            if (fix.time >= m_settings.from && fix.time <= m_settings.to)
                include(fix.lat, fix.lng);
        }
    }
    for (const GateSpec& spec : m_race.course) {
        const GateGeometry g = gateGeometry(spec);
        include(g.first.lat, g.first.lng);
        include(g.second.lat, g.second.lng);
    }
    if (south > north)
        return;
    m_karte->latitude = (south + north) / 2;
    m_karte->longitude = (west + east) / 2;
    int zoom = kMinZoom;
    for (int z = kMaxZoom; z > kMinZoom; --z) {
        m_karte->setZoom(z);
        const QPointF a = m_karte->tileForCoordinate(north, west) * kTileSize;
        const QPointF b = m_karte->tileForCoordinate(south, east) * kTileSize;
        if (std::abs(b.x() - a.x()) <= m_settings.size.width() * 0.9
            && std::abs(b.y() - a.y()) <= m_settings.size.height() * 0.9) {
            zoom = z;
            break;
        }
    }
    m_karte->setZoom(zoom);
}

void RaceVideo::placeShips()
{
    // the map places once while it is being built
    if (!m_karte)
        return;
    for (Ship* ship : std::as_const(m_race.ships))
        ship->placeOnMap(m_karte);
}

QImage RaceVideo::frame(int k)
{
    const int t = timeOfFrame(k);
    // as the replay places the boats at a new time
    for (Ship* ship : std::as_const(m_race.ships)) {
        if (!ship->hasFixes || ship->fixCount <= 0)
            continue;
        const std::optional<TrackFix> position = ship->positionAt(t);
        if (position) {
            ship->current = position;
            ship->replayTime = t;
            ship->showIcon = true;
            ship->showTrack = true;
        }
    }
    m_karte->invalidate();
    QImage image(m_settings.size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    m_karte->render(&painter, QRectF(QPointF(0, 0), QSizeF(m_settings.size)),
                    m_karte->viewport()->rect());
    drawOverlay(painter, t);
    return image;
}

void RaceVideo::drawOverlay(QPainter& painter, int t)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const int h = m_settings.size.height();
    QFont font = painter.font();
    font.setPixelSize(std::max(10, h / 45));
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int line = metrics.height();
    const int pad = line / 2;

    const QString clock = QDateTime::fromSecsSinceEpoch(t, Qt::UTC)
                              .toString(QStringLiteral("dd.MM.yyyy hh:mm 'UTC'"));
    const QRect clockBox(m_settings.size.width() - metrics.horizontalAdvance(clock) - 3 * pad,
                         pad, metrics.horizontalAdvance(clock) + 2 * pad, line + pad);
    painter.fillRect(clockBox, QColor(255, 255, 255, 210));
    painter.setPen(Qt::black);
    painter.drawText(clockBox, Qt::AlignCenter, clock);

    if (m_standings.course().isEmpty())
        return;
    // rows come in overall order; each class gets its leaders under its name, in class order
    QStringList classes;
    QHash<QString, QStringList> leaders;
    for (const StandingsRow& row : m_standings.compute(m_boats, t)) {
        QStringList& own = leaders[row.klasse];
        if (!classes.contains(row.klasse))
            classes << row.klasse;
        if (row.status == BoatStatus::NoFixes || own.size() >= kLeadersPerClass)
            continue;
        const QString figure = row.status == BoatStatus::Finished
            ? QStringLiteral("im Ziel")
            : row.dtfNm ? QStringLiteral("%1 sm").arg(*row.dtfNm, 0, 'f', 1) : QString();
        own << QStringLiteral("  %1. %2  %3").arg(row.classRank).arg(row.name, figure);
    }
    QStringList lines;
    for (const QString& klasse : std::as_const(classes)) {
        if (!leaders[klasse].isEmpty())
            lines << klasse << leaders[klasse];
    }
    if (lines.isEmpty())
        return;
    int width = 0;
    for (const QString& text : std::as_const(lines))
        width = std::max(width, metrics.horizontalAdvance(text));
    const QRect box(pad, pad, width + 2 * pad, int(lines.size()) * line + pad);
    painter.fillRect(box, QColor(255, 255, 255, 210));
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(box.left() + pad, box.top() + pad / 2 + i * line + metrics.ascent(),
                         lines[i]);
}

VideoResult exportRaceVideo(Regatta& race, const VideoSettings& settings, const QString& path,
                            const VideoProgress& progress, QString* problem)
{
    RaceVideo video(race, settings);
    if (video.wantedFrames() > kMaxVideoFrames) {
        *problem = QStringLiteral("a video of %1 frames is too long (at most %2): choose a "
                                  "higher speed, fewer frames per second or a shorter time")
                       .arg(video.wantedFrames())
                       .arg(kMaxVideoFrames);
        return VideoResult::Failed;
    }
    if (video.frameCount() <= 0) {
        *problem = QStringLiteral("nothing to show between the chosen times");
        return VideoResult::Failed;
    }
    VideoEncoder encoder;
    if (!encoder.open(path, settings.size, settings.fps)) {
        *problem = encoder.errorString();
        return VideoResult::Failed;
    }
    for (int k = 0; k < video.frameCount(); ++k) {
        if (!encoder.addFrame(video.frame(k))) {
            *problem = encoder.errorString();
            return VideoResult::Failed;
        }
        if (progress && !progress(k + 1, video.frameCount())) {
            encoder.abandon();
            return VideoResult::Cancelled;
        }
    }
    if (!encoder.finish()) {
        *problem = encoder.errorString();
        return VideoResult::Failed;
    }
    return VideoResult::Done;
}
