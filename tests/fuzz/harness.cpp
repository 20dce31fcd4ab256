/*
 * Builds one process-wide program state for the fuzz targets and puts it back between inputs.
 * setUp prepares environment, message handler, application, scratch directory and database in that
 * order, seeds the tables, creates the window and the race, and last copies the boats' state into
 * savedBoats. restore writes the same rows again and copies that state back by list position, so
 * it relies on setUp having run and on the boats keeping their order.
 */
#include "harness.h"

#include "app/notify.h"
#include "race/regatta.h"
#include "race/ship.h"
#include "store/database.h"
#include "net/trackclient.h"
#include "ui/following.h"
#include "ui/mainwindow.h"
#include "ui/polling.h"
#include "ui/replay.h"

#include <QApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace fuzzharness {

namespace {

    struct SavedBoat {
        Track track;
        int fixCount = 0;
        int lastget = 0;
        bool hasFixes = false;
    };

    // Filled once at the end of setUp in the order of ships(): index i here belongs to boat i
    // there.
    QList<SavedBoat> savedBoats;

    // qFatal reaches quiet, which aborts, so a failed statement ends the process instead of
    // leaving half-seeded tables.
    void run(const QString& sql)
    {
        QSqlQuery query;
        if (!query.exec(sql))
            qFatal("fuzz harness: statement failed: %s", qPrintable(sql));
    }

    void seedTables()
    {
        run(QStringLiteral("BEGIN"));
        // Whole tables are emptied, so rows an input stored under other ids go too.
        run(QStringLiteral("DELETE FROM ship"));
        run(QStringLiteral("DELETE FROM track"));
        for (int id : { 7, 8, 9 }) {
            // arg replaces the repeated %1 together: boat 7 gets id 7, name 'Boot 7' and startnr
            // '7'.
            run(QStringLiteral("INSERT INTO ship (id, regatta_id, name, skipper, team, klasse, "
                               "startnr, farbe, lastget, show, follow) VALUES (%1, %2, 'Boot %1', "
                               "'S', 'T', 'Open', '%1', '#ff0000', 0, 'true', 'false')")
                    .arg(id)
                    .arg(kEvent));
            run(QStringLiteral("INSERT INTO track (ship_id, regatta_id, tstamp, lat, lng) "
                               "VALUES (%1, %2, 1270460000, 43.5, 15.5)")
                    .arg(id)
                    .arg(kEvent));
        }
        run(QStringLiteral("COMMIT"));
    }

    void quiet(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            std::abort();
        }
    }

} // namespace

World& setUp(int* argc, char*** argv)
{
    static World world;
    // Qt reads this when the application object is constructed, so it must be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MARIVO_TRACKING_URL", "http://127.0.0.1:9");
    qInstallMessageHandler(quiet);
    // the position handler reports dropped lines on stdout
    if (!std::freopen("/dev/null", "w", stdout))
        std::fprintf(stderr, "fuzz harness: stdout stays open\n");

    new QApplication(*argc, *argv);
    auto* dir = new QTemporaryDir(QDir(QStringLiteral("/dev/shm")).exists()
            ? QStringLiteral("/dev/shm/marivo-fuzz-XXXXXX")
            : QString());
    QDir::setCurrent(dir->path());
    for (const char* sub : { "db", "maps", "movie" })
        QDir().mkpath(QString::fromLatin1(sub));
    notify::setHandler([](const Message&) { return QMessageBox::Ok; });
    if (!createConnection())
        qFatal("fuzz harness: no database");
    // the store is thrown away with the process
    run(QStringLiteral("PRAGMA synchronous=OFF"));
    run(QStringLiteral("PRAGMA journal_mode=MEMORY"));
    // The row is in place before the window is constructed and can read it.
    run(QStringLiteral("UPDATE prefs SET autoload=0, loadmaps=0, lookforupdate=0 WHERE id=1"));
    seedTables();

    world.window = new MainWindow;
    world.window->resize(800, 600);
    world.regatta = new Regatta(world.window->trackClient(), kEvent, kTask);
    world.window->setRegatta(world.regatta, kEvent, kTask);
    if (world.regatta->ships().isEmpty())
        qFatal("fuzz harness: the race has no boats");
    for (Ship* ship : world.regatta->ships())
        savedBoats.append({ ship->track, ship->fixCount, ship->lastget, ship->hasFixes });
    return world;
}

void restore(World& world)
{
    seedTables();
    for (int i = 0; i < world.regatta->ships().size() && i < savedBoats.size(); ++i) {
        Ship* ship = world.regatta->ships().at(i);
        // Assigned into the existing Ship objects, so pointers to them stay valid.
        ship->track = savedBoats.at(i).track;
        ship->fixCount = savedBoats.at(i).fixCount;
        ship->lastget = savedBoats.at(i).lastget;
        ship->hasFixes = savedBoats.at(i).hasFixes;
    }
    world.window->trackClient()->forgetUpdateOffer();
}

} // namespace fuzzharness
