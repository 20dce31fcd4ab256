/*
 * Renders a race as a film without showing a window. RaceVideo builds its own scene and map,
 * chooses zoom and middle once in the constructor, and frame(k) then moves the ships to that
 * frame's time, renders the map into an image and paints clock and standings over it.
 * exportRaceVideo() checks the request and passes the frames in order to the encoder. The ships
 * are those of the Regatta given, not copies: it has to outlive the RaceVideo, and drawing a frame
 * changes their state.
 */
#include "ui/racevideo.h"

#include "race/course.h"
#include "ui/gateitem.h"
#include "race/gatetable.h"
#include "race/regatta.h"
#include "race/ship.h"
#include "ui/fleetlayer.h"
#include "ui/karte.h"
#include "ui/scheme.h"
#include "ui/videoencoder.h"
#include "ui/videolayout.h"

#include <QDateTime>
#include <QHash>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Shared by longestStandings(), which measures the room, and drawOverlay(), which fills it.
constexpr int kLeadersPerClass = 3;
// as wide as the clock gets: every digit of the font is about as wide
const QString kClockSample = QStringLiteral("00.00.0000 00:00 UTC");

} // namespace

RaceVideo::RaceVideo(Regatta& race, const VideoSettings& settings)
    : m_race(race)
    , m_settings(settings)
{
    int first = std::numeric_limits<int>::max();
    int last = 0;
    for (const Ship* ship : std::as_const(race.ships())) {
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
        // speed is race seconds per second of film, and the 1 is for the frame at the start: 3600
        // s at speed 600 and 25 frames per second give 150 + 1 frames.
        const double frames = std::floor((double(m_settings.to) - m_settings.from)
                                         * m_settings.fps / m_settings.speed)
            + 1;
        // Compared while still a double, since converting one too large for qint64 is undefined.
        // m_wantedFrames keeps the number for the error text, while m_frames is 0 for a film that
        // is too long.
        m_wantedFrames = frames < 1e18 ? qint64(frames) : std::numeric_limits<qint64>::max();
        m_frames = m_wantedFrames <= kMaxVideoFrames ? int(m_wantedFrames) : 0;
    }

    m_scene = new Scheme;
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    // the video's own gate items, owned by its scene
    const QList<GateItem*> gates = makeGateItems(race.course());
    for (GateItem* gate : gates)
        m_scene->addItem(gate);
    m_fleet = new FleetLayer;
    m_fleet->setRegatta(&race);
    m_fleet->setLabelContent(m_settings.labels);
    m_scene->addItem(m_fleet);
    for (const Ship* ship : std::as_const(race.ships())) {
        // The standings get a pointer to each track, not a copy, so the ships must stay in place
        // while the video exists.
        m_boats.append({ ship->id, ship->klasse, ship->startnr, ship->name, ship->skipper,
                         &ship->track });
    }
    m_standings.setCourse(Course(race.course()), race.von());

    m_karte = new Karte(m_scene, this);
    m_karte->setAttribute(Qt::WA_DontShowOnScreen);
    m_karte->setFrameShape(QFrame::NoFrame);
    m_karte->setGates(gates);
    m_karte->resize(m_settings.size);
    frameTheRace();
    m_karte->show();
}

// The map goes before the scene it shows and the gates it was given.
RaceVideo::~RaceVideo()
{
    // the scene deletes the gates and the fleet layer
    delete m_karte;
    delete m_scene;
}

int RaceVideo::timeOfFrame(int k) const
{
    // Computed from k and not by adding steps, so rounding to whole seconds does not pile up: at
    // speed 600 and 25 frames per second, frame 150 lies 3600 s after the start.
    return m_settings.from + int(std::lround(k * m_settings.speed / m_settings.fps));
}

// The longest standings the overlay can show: every class with its three leaders, each under
// its longest name with the widest figure.
QStringList RaceVideo::longestStandings() const
{
    if (m_race.course().isEmpty())
        return {};
    QStringList classes;
    QHash<QString, QStringList> names;
    for (const StandingsBoat& boat : m_boats) {
        if (!classes.contains(boat.klasse))
            classes << boat.klasse;
        names[boat.klasse] << boat.name;
    }
    QStringList lines;
    for (const QString& klasse : std::as_const(classes)) {
        const QStringList& own = names[klasse];
        QString longest;
        for (const QString& name : own)
            longest = name.size() > longest.size() ? name : longest;
        lines << klasse;
        // A class of two boats gets its heading and two rows. The pattern has to match the rows of
        // drawOverlay(), or the measured room would not fit them.
        for (int k = 0; k < std::min<int>(kLeadersPerClass, int(own.size())); ++k)
            lines << QStringLiteral("  %1. %2  888.8 sm").arg(k + 1).arg(longest);
    }
    return lines;
}

// The largest zoom at which every fix of the chosen time and every gate fits the room the
// clock and the standings leave; where even the smallest zoom is too large, the map is drawn
// larger and scaled down into the frame.
void RaceVideo::frameTheRace()
{
    MapProjection plane;
    plane.setZoom(kMinZoom);
    double left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    // The first point sets all four edges; starting from the zeros would stretch the box to the
    // map's corner.
    auto include = [&](double lat, double lng) {
        const QPointF p = plane.tileForCoordinate(lat, lng) * kTileSize;
        left = any ? std::min(left, p.x()) : p.x();
        right = any ? std::max(right, p.x()) : p.x();
        top = any ? std::min(top, p.y()) : p.y();
        bottom = any ? std::max(bottom, p.y()) : p.y();
        any = true;
    };
    for (const Ship* ship : std::as_const(m_race.ships())) {
        for (const StoredFix& fix : ship->track.fixes()) {
            if (fix.time >= m_settings.from && fix.time <= m_settings.to)
                include(fix.lat, fix.lng);
        }
    }
    for (const GateSpec& spec : m_race.course()) {
        const GateGeometry g = gateGeometry(spec);
        include(g.first.lat, g.first.lng);
        include(g.second.lat, g.second.lng);
    }
    // room for the hulls and their labels at the edges
    constexpr double kMargin = 40.0;
    const QSizeF extent(right - left, bottom - top);
    m_layout = videoLayout(m_settings.size, longestStandings(), kClockSample,
                           extent + QSizeF(kMargin, kMargin));
    if (!any)
        return;

    const QRectF room = m_layout.mapRoom;
    int zoom = kMinZoom;
    for (int z = kMaxZoom; z > kMinZoom; --z) {
        // Each zoom step doubles the size. With 10 pixels at the smallest zoom and a room of 400,
        // six steps need 640 + 40 and do not fit, five need 320 + 40 and do.
        const double grow = std::ldexp(1.0, z - kMinZoom);
        if (extent.width() * grow + kMargin <= room.width()
            && extent.height() * grow + kMargin <= room.height()) {
            zoom = z;
            break;
        }
    }
    const double grow = std::ldexp(1.0, zoom - kMinZoom);
    // Stays 1 if the race fits. If it needs 600 pixels where the room has 400, the map is drawn
    // 1.5 times as wide and high.
    m_scale = std::max({ 1.0, (extent.width() * grow + kMargin) / std::max(room.width(), 1.0),
                         (extent.height() * grow + kMargin) / std::max(room.height(), 1.0) });
    const QSize drawn(int(std::ceil(m_settings.size.width() * m_scale)),
                      int(std::ceil(m_settings.size.height() * m_scale)));
    m_karte->resize(drawn);
    m_karte->setZoom(zoom);
    // the course's middle goes to the middle of the room
    const QPointF middle = QPointF((left + right) / 2, (top + bottom) / 2) * grow / kTileSize;
    // How far the middle of the room lies from the middle of the map, in tiles. With a frame 1280
    // wide, the room's middle at 760 and scale 1 it is 120 pixels to the right, so the map's
    // middle has to go as far to the left of the race's, hence the subtraction below.
    const QPointF shift = (room.center() * m_scale - QPointF(drawn.width(), drawn.height()) / 2)
        / kTileSize;
    m_karte->latitude = m_karte->latitudeFromTile(middle.y() - shift.y());
    m_karte->longitude = m_karte->longitudeFromTile(middle.x() - shift.x());
}

QPointF RaceVideo::framePixel(double lat, double lng) const
{
    // The map takes longitude first; dividing by the scale leads from the drawn map to the frame.
    return QPointF(m_karte->getPixelPosForCoordinates(lng, lat)) / m_scale;
}

void RaceVideo::placeShips()
{
    // the map places once while it is being built
    if (!m_karte)
        return;
    m_fleet->place(m_karte, m_scene->sceneRect().toAlignedRect());
    // labels give way in fleet order
    m_fleet->layOutLabels(ShipRank());
}

QImage RaceVideo::frame(int k)
{
    const int t = timeOfFrame(k);
    // as the replay places the boats at a new time
    for (Ship* ship : std::as_const(m_race.ships())) {
        if (!ship->hasFixes || ship->fixCount <= 0)
            continue;
        const std::optional<TrackFix> position = ship->positionAt(t);
        // the video marks no boat stale; a finished one shows it
        ship->updateState(m_race.courseLines(), m_race.von(), t, std::numeric_limits<int>::max());
        if (position) {
            ship->current = position;
            ship->replayTime = t;
            ship->showIcon = true;
            ship->showTrack = true;
        }
    }
    // The ships were moved by writing their fields, so the map is told that its last picture is
    // out of date before it is rendered.
    m_karte->invalidate();
    QImage image(m_settings.size, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and render() keeps the proportions of the map, whose size
    // was rounded up, so a thin edge may stay uncovered.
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
    QFont font = painter.font();
    font.setPixelSize(m_layout.fontPx);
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

    if (m_standings.course().isEmpty() || m_layout.standings.isEmpty())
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
        // Name and figure go in with one arg() call, so a name containing %3 is not itself filled
        // in.
        own << QStringLiteral("  %1. %2  %3").arg(row.classRank).arg(row.name, figure);
    }
    QStringList lines;
    // A class none of whose boats has a fix gets no heading.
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
    // drawText() takes the baseline, hence the ascent; half a pad stays free above and below the
    // text.
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(box.left() + pad, box.top() + pad / 2 + i * line + metrics.ascent(),
                         lines[i]);
}

// problem must not be null: it is written on NoFixes and Failed, and left as it was on Done and
// Cancelled.
VideoResult exportRaceVideo(Regatta& race, const VideoSettings& settings, const QString& path,
                            const VideoProgress& progress, QString* problem)
{
    const bool anyFix = std::any_of(race.ships().cbegin(), race.ships().cend(),
                                    [](const Ship* ship) { return !ship->track.isEmpty(); });
    if (!anyFix) {
        // a video of no boat would be one frame of 1970
        *problem = QStringLiteral("race \"%1\" has no fixes").arg(race.name());
        return VideoResult::NoFixes;
    }
    RaceVideo video(race, settings);
    // Checked before the empty case, since a film that is too long has a frameCount() of 0 as
    // well.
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
        // progress may be empty; otherwise it is told 1, 2 and so on after each frame, and false
        // stops the film.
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
