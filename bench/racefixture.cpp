/*
 * Computes fleets of boats with their tracks from fixed random seeds and stores them as a race in
 * the program's database. makeBoats works in memory only and picks loops or the course; writeRace
 * then puts the result into ship and track through the default connection, which prepareStore must
 * have opened before. positionAnswer makes up further fixes for a boat as text, without touching
 * the store. Paths are relative, so the working directory decides where everything lands. Failing
 * SQL ends the process through qFatal.
 */
#include "racefixture.h"

#include "race/gatetable.h"
#include "race/geodesy.h"
#include "store/database.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTransform>
#include <QVariant>

#include <cmath>
#include <cstdio>
#include <random>
#include <sqlite3.h>
#include <unistd.h>

namespace racefixture {

namespace {

constexpr double kCentreLat = 42.986766;
constexpr double kCentreLng = 16.0203;
constexpr double kKmPerDegLat = 111.2;

// Uniform in [0, 1) from the raw generator, the same on every standard library.
double uniform(std::mt19937& rng)
{
    // The shift keeps the upper 24 of 32 bits, and 16777216 is 2^24, so the largest result is
    // 16777215/16777216, just below 1. A double holds each of these values exactly.
    return (rng() >> 8) * (1.0 / 16777216.0);
}

// Rounds degrees to the precision that positionAnswer prints, so a stored position and its text
// agree. One step is about 0.11 m of latitude.
double sixDecimals(double v)
{
    return std::round(v * 1e6) / 1e6;
}

void exec(QSqlQuery& query)
{
    if (!query.exec())
        qFatal("fixture SQL failed: %s", qPrintable(query.lastError().text()));
}

// One 32 x 32 hull per degree of course, pointing that way.
void writeSpriteStrip()
{
    // The strip is 11520 pixels wide, with the cell for course k starting at x = 32 * k. No hull
    // corner is more than 13 pixels from the origin, so a turned hull stays inside its own cell.
    QImage strip(32 * 360, 32, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const QPolygonF hull({ QPointF(0, -13), QPointF(5, 2), QPointF(4, 12), QPointF(-4, 12),
                           QPointF(-5, 2) });
    for (int k = 0; k < 360; ++k) {
        // The hull is turned about its own origin first and then moved to the middle of its cell,
        // because QTransform applies the last call first. Its bow is at negative y, which is up;
        // with y growing downwards, k = 90 turns it to the right, centred at x = 2896.
        QTransform t;
        t.translate(32 * k + 16, 16);
        t.rotate(k);
        p.drawPolygon(t.map(hull));
    }
    // The painter must let go of the image before it is saved.
    p.end();
    strip.save(QStringLiteral("sprites/shipstrip.png"), "png");
}

} // namespace

namespace {

// Boat b of a race: its id, class by turns, start number and a colour drawn from rng.
Boat numberedBoat(const RaceSpec& race, int b, const QStringList& classes, std::mt19937& rng)
{
    // Takes exactly three numbers from rng, one per colour channel. Another draw here would shift
    // the sequence and so change the track of this boat and of those after it.
    Boat boat;
    boat.id = race.firstId + b;
    boat.klasse = classes.at(b % classes.size());
    boat.startnr = QString::number(b + 1);
    // Each channel runs from 40 to 239, hex 28 to ef, so it fills two digits and avoids the
    // darkest and brightest shades.
    boat.farbe = QStringLiteral("#%1%2%3")
                     .arg(int(uniform(rng) * 200) + 40, 2, 16, QLatin1Char('0'))
                     .arg(int(uniform(rng) * 200) + 40, 2, 16, QLatin1Char('0'))
                     .arg(int(uniform(rng) * 200) + 40, 2, 16, QLatin1Char('0'));
    return boat;
}

// Boats sailing loops around the map's start centre at 3 to 7 knots with a slow wander.
QList<Boat> loopingBoats(const RaceSpec& race)
{
    std::mt19937 rng(20100405);
    const QStringList classes { QStringLiteral("ORC 1"), QStringLiteral("ORC 2"),
                                QStringLiteral("ORC 3"), QStringLiteral("Zweihand") };
    QList<Boat> boats;
    for (int b = 0; b < race.boats; ++b) {
        Boat boat = numberedBoat(race, b, classes, rng);
        const double centreLat = kCentreLat + (uniform(rng) - 0.5) * 0.2;
        const double centreLng = kCentreLng + (uniform(rng) - 0.5) * 0.2;
        const double radiusKm = 14.0 + uniform(rng) * 8.0;
        // A degree of longitude shrinks with the cosine of the latitude: near 43 degrees it is
        // about 81 km instead of 111.2. Without this the loops would be squeezed from east to
        // west.
        const double kmPerDegLng = kKmPerDegLat * std::cos(centreLat * M_PI / 180.0);
        double angle = uniform(rng) * 2 * M_PI;
        // Odd boats go round anticlockwise, even ones clockwise.
        const double direction = b % 2 ? 1.0 : -1.0;
        double wanderKm = 0.0;
        boat.fixes.reserve(race.fixesPerBoat);
        for (int k = 0; k < race.fixesPerBoat; ++k) {
            const double knots = 3.0 + 4.0 * uniform(rng);
            // Knots to km per interval: 5 knots over 15 s are 5 * 1.852 * 15 / 3600 = 0.039 km.
            // Divided by the radius this is the angle sailed, in radians.
            const double km = knots * 1.852 * race.interval / 3600.0;
            angle += direction * km / radiusKm;
            // The offset builds up in steps of at most 25 m and is held within 2 km, so the
            // distance from the centre stays between 12 and 24 km.
            wanderKm = std::clamp(wanderKm + (uniform(rng) - 0.5) * 0.05, -2.0, 2.0);
            const double r = radiusKm + wanderKm;
            Fix fix;
            // The last term spreads the boats over the seconds of an interval: with 15 s, boat 17
            // reports 2 s after boat 0. Times of one boat still rise by exactly one interval.
            fix.time = race.firstFix + k * race.interval + b % race.interval;
            fix.lat = sixDecimals(centreLat + r * std::sin(angle) / kKmPerDegLat);
            fix.lng = sixDecimals(centreLng + r * std::cos(angle) / kmPerDegLng);
            boat.fixes.append(fix);
        }
        boats.append(boat);
    }
    return boats;
}

// A straight stretch between two neighbouring marks. The scale for longitude is taken at its
// starting latitude and used for the whole leg.
struct Leg {
    double fromLat, fromLng, toLat, toLng, km, kmPerDegLng;
};

// Boats sailing the race's course from a kilometre behind the start line through the middle
// of every gate, each at its own pace and off the rhumb line between the marks.
QList<Boat> courseBoats(const RaceSpec& race)
{
    std::mt19937 rng(20110416);
    QList<LatLng> marks;
    for (const GateSpec& gate : courseGates(race.event, race.task))
        marks.append(gateGeometry(gate).centre);
    // behind the start, away from the first mark
    const double outward = geoBearing(marks.at(0), marks.at(1));
    // Turns the bearing round and keeps it below 360: 250 becomes 430, then 70. Both marks read
    // here must exist, so a course needs two gates or more. The new first mark makes the run up to
    // the start line leg 0.
    marks.prepend(geoDestination(marks.at(0), 1.0, std::fmod(outward + 180.0, 360.0)));
    QList<Leg> legs;
    for (int i = 0; i + 1 < marks.size(); ++i) {
        const LatLng a = marks.at(i);
        const LatLng b = marks.at(i + 1);
        legs.append({ a.lat, a.lng, b.lat, b.lng, geoDistance(a, b),
                      kKmPerDegLat * std::cos(a.lat * M_PI / 180.0) });
    }
    const QStringList classes { QStringLiteral("ORC A"), QStringLiteral("ORC B"),
                                QStringLiteral("ORC C"), QStringLiteral("ORC D"),
                                QStringLiteral("Zweihand"), QStringLiteral("Multihull") };
    QList<Boat> boats;
    for (int b = 0; b < race.boats; ++b) {
        Boat boat = numberedBoat(race, b, classes, rng);
        const double pace = 4.0 + 4.0 * uniform(rng); // knots
        const double side = (uniform(rng) - 0.5) * 6.0; // km off the rhumb line
        double sailed = 0.0;
        double wanderKm = 0.0;
        boat.fixes.reserve(race.fixesPerBoat);
        for (int k = 0; k < race.fixesPerBoat; ++k) {
            // The speed varies by up to one knot around the boat's pace. sailed is the distance
            // since the very beginning, over all legs.
            sailed += (pace + (uniform(rng) - 0.5) * 2.0) * 1.852 * race.interval / 3600.0;
            wanderKm = std::clamp(wanderKm + (uniform(rng) - 0.5) * 0.1, -1.0, 1.0);
            double along = sailed;
            int leg = 0;
            // Finds the leg by taking off the length of each finished one: with legs of 1 and 10
            // km, 4.5 km sailed is 3.5 km along leg 1. The last leg is never left; past its end f
            // stays 1 and the fade 0, so the boat rests at the last mark.
            while (leg + 1 < legs.size() && along > legs.at(leg).km) {
                along -= legs.at(leg).km;
                ++leg;
            }
            const Leg& l = legs.at(leg);
            const double f = std::min(1.0, along / l.km);
            // through the gate's middle: the offset fades within three kilometres of a mark
            const double fade = std::clamp(std::min(along, l.km - along) / 3.0, 0.0, 1.0);
            // Example for the fade: 1.5 km after a mark on a 10 km leg it is 0.5, so half the
            // offset applies.
            const double off = (side + wanderKm) * fade;
            const double dLatKm = (l.toLat - l.fromLat) * kKmPerDegLat;
            const double dLngKm = (l.toLng - l.fromLng) * l.kmPerDegLng;
            // The floor avoids a division by zero when both marks of a leg coincide. Below, the
            // leg's direction is turned by a right angle: a positive offset lies to the left, so
            // north of a leg heading east and west of one heading north.
            const double norm = std::max(1e-9, std::hypot(dLatKm, dLngKm));
            Fix fix;
            fix.time = race.firstFix + k * race.interval + b % race.interval;
            fix.lat = sixDecimals(l.fromLat + f * (l.toLat - l.fromLat)
                                  + off * dLngKm / norm / kKmPerDegLat);
            fix.lng = sixDecimals(l.fromLng + f * (l.toLng - l.fromLng)
                                  - off * dLatKm / norm / l.kmPerDegLng);
            boat.fixes.append(fix);
        }
        boats.append(boat);
    }
    return boats;
}

} // namespace

QList<Boat> makeBoats(const RaceSpec& race)
{
    return race.alongCourse ? courseBoats(race) : loopingBoats(race);
}

QByteArray positionAnswer(const Boat& boat, int lines, int after)
{
    // The boat needs at least one fix, since the index is taken modulo the track length. Three
    // fixes are used in the order 2, 1, 0, 2, while the times keep rising: after 1000 come 1015
    // and 1030. The step is the main race's interval, whatever race the boat belongs to.
    QByteArray out;
    out.reserve(lines * 40);
    for (int i = 0; i < lines; ++i) {
        // heading back along the stored track, one fix every interval after `after`
        const Fix& f = boat.fixes.at(boat.fixes.size() - 1 - (i % boat.fixes.size()));
        char line[96];
        const int n = std::snprintf(line, sizeof line, "%.6f;%.6f;%d;%.1f;%.1f\n", f.lat, f.lng,
                                    after + (i + 1) * kFixInterval, double((i * 7) % 360),
                                    5.5);
        out.append(line, n);
    }
    return out;
}

void prepareStore()
{
    // The folders come first, as the sprite strip is saved into one of them and saving does not
    // create it. mkpath also succeeds for a folder that exists.
    QDir here(QDir::currentPath());
    for (const char* sub : { "db", "maps", "movie", "css", "img", "sprites" })
        here.mkpath(QString::fromLatin1(sub));
    writeSpriteStrip();
    if (!createConnection())
        qFatal("fixture: database cannot be opened");
    // Uses the default connection, so it can only follow createConnection.
    QSqlQuery prefs;
    prefs.prepare(QStringLiteral(
        "UPDATE prefs SET autoload=0, loadmaps=0, lookforupdate=0 WHERE id=1"));
    exec(prefs);
}

void writeRace(const RaceSpec& spec, const QList<Boat>& boats, bool completeTracks)
{
    QSqlQuery race;
    // Expects the event's regatta row to exist: an UPDATE that matches no row is not an error and
    // would pass unnoticed.
    race.prepare(QStringLiteral("UPDATE regatta SET showcompletetracks=:c WHERE event_id=:e"));
    race.bindValue(QStringLiteral(":c"), completeTracks ? 1 : 0);
    race.bindValue(QStringLiteral(":e"), spec.event);
    exec(race);

    QSqlDatabase::database().transaction();
    QSqlQuery ship;
    ship.prepare(QStringLiteral(
        "INSERT INTO ship (id, regatta_id, name, skipper, team, klasse, startnr, farbe, "
        "lastget, show, follow) VALUES (:id, :regatta_id, :name, :skipper, :team, :klasse, "
        ":startnr, :farbe, :lastget, :show, :follow)"));
    for (const Boat& b : boats) {
        ship.bindValue(QStringLiteral(":id"), b.id);
        ship.bindValue(QStringLiteral(":regatta_id"), spec.event);
        ship.bindValue(QStringLiteral(":name"), QStringLiteral("Boot %1").arg(b.id));
        ship.bindValue(QStringLiteral(":skipper"), QStringLiteral("Skipper %1").arg(b.id));
        ship.bindValue(QStringLiteral(":team"), QStringLiteral("Team %1").arg(b.id));
        ship.bindValue(QStringLiteral(":klasse"), b.klasse);
        ship.bindValue(QStringLiteral(":startnr"), b.startnr);
        ship.bindValue(QStringLiteral(":farbe"), b.farbe);
        // Times rise along a track, so the last fix is the newest. Each boat must have one.
        ship.bindValue(QStringLiteral(":lastget"), b.fixes.constLast().time);
        ship.bindValue(QStringLiteral(":show"), QStringLiteral("true"));
        ship.bindValue(QStringLiteral(":follow"), QStringLiteral("false"));
        exec(ship);
    }
    // millions of rows: through the connection directly
    sqlite3* db = sqliteHandle();
    sqlite3_stmt* fix = nullptr;
    if (!db
        || sqlite3_prepare_v2(db,
                              "INSERT INTO track (ship_id, regatta_id, lat, lng, tstamp) "
                              "VALUES (?1, ?2, ?3, ?4, ?5)",
                              -1, &fix, nullptr)
            != SQLITE_OK)
        qFatal("fixture: fix insert cannot be prepared");
    // The outer loop runs over time, so a boat's rows lie scattered among those of the others, as
    // when all report in turn. Each boat must have at least fixesPerBoat fixes.
    for (int k = 0; k < spec.fixesPerBoat; ++k) {
        for (const Boat& b : boats) {
            const Fix& f = b.fixes.at(k);
            sqlite3_bind_int(fix, 1, b.id);
            sqlite3_bind_int(fix, 2, spec.event);
            sqlite3_bind_double(fix, 3, f.lat);
            sqlite3_bind_double(fix, 4, f.lng);
            sqlite3_bind_int(fix, 5, f.time);
            if (sqlite3_step(fix) != SQLITE_DONE)
                qFatal("fixture: fix not stored: %s", sqlite3_errmsg(db));
            sqlite3_reset(fix);
        }
    }
    sqlite3_finalize(fix);
    QSqlDatabase::database().commit();
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The second field of statm is the resident size in pages: 5000 pages of 4096 bytes give
    // 20480000. Where the file cannot be read the answer is 0.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

} // namespace racefixture
