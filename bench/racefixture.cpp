#include "racefixture.h"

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
#include <unistd.h>

namespace racefixture {

namespace {

constexpr double kCentreLat = 42.986766;
constexpr double kCentreLng = 16.0203;
constexpr double kKmPerDegLat = 111.2;

// Uniform in [0, 1) from the raw generator, the same on every standard library.
double uniform(std::mt19937& rng)
{
    return (rng() >> 8) * (1.0 / 16777216.0);
}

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
    QImage strip(32 * 360, 32, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const QPolygonF hull({ QPointF(0, -13), QPointF(5, 2), QPointF(4, 12), QPointF(-4, 12),
                           QPointF(-5, 2) });
    for (int k = 0; k < 360; ++k) {
        QTransform t;
        t.translate(32 * k + 16, 16);
        t.rotate(k);
        p.drawPolygon(t.map(hull));
    }
    p.end();
    strip.save(QStringLiteral("sprites/shipstrip.png"), "png");
}

} // namespace

QList<Boat> makeBoats()
{
    std::mt19937 rng(20100405);
    const QStringList classes { QStringLiteral("ORC 1"), QStringLiteral("ORC 2"),
                                QStringLiteral("ORC 3"), QStringLiteral("Zweihand") };
    QList<Boat> boats;
    for (int b = 0; b < kBoats; ++b) {
        Boat boat;
        boat.id = 1000 + b;
        boat.klasse = classes.at(b % classes.size());
        boat.startnr = QString::number(b + 1);
        boat.farbe = QStringLiteral("#%1%2%3")
                         .arg(int(uniform(rng) * 200) + 40, 2, 16, QLatin1Char('0'))
                         .arg(int(uniform(rng) * 200) + 40, 2, 16, QLatin1Char('0'))
                         .arg(int(uniform(rng) * 200) + 40, 2, 16, QLatin1Char('0'));
        // a loop around the start centre, sailed at 3 to 7 knots with a slow wander
        const double centreLat = kCentreLat + (uniform(rng) - 0.5) * 0.2;
        const double centreLng = kCentreLng + (uniform(rng) - 0.5) * 0.2;
        const double radiusKm = 14.0 + uniform(rng) * 8.0;
        const double kmPerDegLng = kKmPerDegLat * std::cos(centreLat * M_PI / 180.0);
        double angle = uniform(rng) * 2 * M_PI;
        const double direction = b % 2 ? 1.0 : -1.0;
        double wanderKm = 0.0;
        boat.fixes.reserve(kFixesPerBoat);
        for (int k = 0; k < kFixesPerBoat; ++k) {
            const double knots = 3.0 + 4.0 * uniform(rng);
            const double km = knots * 1.852 * kFixInterval / 3600.0;
            angle += direction * km / radiusKm;
            wanderKm = std::clamp(wanderKm + (uniform(rng) - 0.5) * 0.05, -2.0, 2.0);
            const double r = radiusKm + wanderKm;
            Fix fix;
            fix.time = kFirstFix + k * kFixInterval + b % kFixInterval;
            fix.lat = sixDecimals(centreLat + r * std::sin(angle) / kKmPerDegLat);
            fix.lng = sixDecimals(centreLng + r * std::cos(angle) / kmPerDegLng);
            boat.fixes.append(fix);
        }
        boats.append(boat);
    }
    return boats;
}

QByteArray positionAnswer(const Boat& boat, int lines, int after)
{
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

void writeStore(const QList<Boat>& boats)
{
    QDir here(QDir::currentPath());
    for (const char* sub : { "db", "maps", "movie", "css", "img", "sprites" })
        here.mkpath(QString::fromLatin1(sub));
    writeSpriteStrip();
    if (!createConnection())
        qFatal("fixture: database cannot be opened");

    QSqlQuery prefs;
    prefs.prepare(QStringLiteral(
        "UPDATE prefs SET autoload=0, loadmaps=0, lookforupdate=0 WHERE id=1"));
    exec(prefs);
    QSqlQuery race;
    race.prepare(QStringLiteral("UPDATE regatta SET showcompletetracks=1 WHERE event_id=:e"));
    race.bindValue(QStringLiteral(":e"), kEvent);
    exec(race);

    QSqlDatabase::database().transaction();
    QSqlQuery ship;
    ship.prepare(QStringLiteral(
        "INSERT INTO ship (id, regatta_id, name, skipper, team, klasse, startnr, farbe, "
        "lastget, show, follow) VALUES (:id, :regatta_id, :name, :skipper, :team, :klasse, "
        ":startnr, :farbe, :lastget, :show, :follow)"));
    for (const Boat& b : boats) {
        ship.bindValue(QStringLiteral(":id"), b.id);
        ship.bindValue(QStringLiteral(":regatta_id"), kEvent);
        ship.bindValue(QStringLiteral(":name"), QStringLiteral("Boot %1").arg(b.id));
        ship.bindValue(QStringLiteral(":skipper"), QStringLiteral("Skipper %1").arg(b.id));
        ship.bindValue(QStringLiteral(":team"), QStringLiteral("Team %1").arg(b.id));
        ship.bindValue(QStringLiteral(":klasse"), b.klasse);
        ship.bindValue(QStringLiteral(":startnr"), b.startnr);
        ship.bindValue(QStringLiteral(":farbe"), b.farbe);
        ship.bindValue(QStringLiteral(":lastget"), b.fixes.constLast().time);
        ship.bindValue(QStringLiteral(":show"), QStringLiteral("true"));
        ship.bindValue(QStringLiteral(":follow"), QStringLiteral("false"));
        exec(ship);
    }
    QSqlQuery fix;
    fix.prepare(QStringLiteral("INSERT INTO track (ship_id, regatta_id, lat, lng, tstamp) "
                               "VALUES (:ship_id, :regatta_id, :lat, :lng, :tstamp)"));
    for (int k = 0; k < kFixesPerBoat; ++k) {
        for (const Boat& b : boats) {
            const Fix& f = b.fixes.at(k);
            fix.bindValue(0, b.id);
            fix.bindValue(1, kEvent);
            fix.bindValue(2, f.lat);
            fix.bindValue(3, f.lng);
            fix.bindValue(4, f.time);
            exec(fix);
        }
    }
    QSqlDatabase::database().commit();
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

} // namespace racefixture
