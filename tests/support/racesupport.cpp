/*
 * Builds the surroundings of the window tests and takes them down again. Server addresses are
 * passed in environment variables, so they must be set before the program reads them. The store is
 * opened first, then a test makes its window, and open() adds the race model; destruction runs the
 * other way, ending with the database connection and the temporary folder.
 */
#include "racesupport.h"

#include "race/regatta.h"
#include "store/database.h"
#include "net/trackclient.h"
#include "ui/fleetlayer.h"
#include "ui/following.h"
#include "ui/mainwindow.h"
#include "ui/polling.h"
#include "ui/replay.h"
#include "ui/storenotice.h"
#include "ui/scheme.h"

#include <QAction>
#include <QDebug>
#include <QMenu>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
const char* const kClosedPort = "http://127.0.0.1:9";
} // namespace

void useClosedTileServer()
{
    qputenv("MARIVO_TILE_URL", kClosedPort);
}

void useClosedServers()
{
    useClosedTileServer();
    if (qEnvironmentVariableIsEmpty("MARIVO_TRACKING_URL"))
        qputenv("MARIVO_TRACKING_URL", kClosedPort);
}

bool runFixtureSql(const QString& sql, const QSqlDatabase& db)
{
    // Qt falls back to the default connection when db is invalid, which is what the default
    // argument passes.
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    qWarning() << "fixture statement failed:" << sql;
    return false;
}

bool runFixtureSql(const QStringList& statements, const QSqlDatabase& db)
{
    bool ok = true;
    // The call stands left of && so that it still runs after an earlier failure.
    for (const QString& sql : statements)
        ok = runFixtureSql(sql, db) && ok;
    return ok;
}

QStringList dumpRows(const QString& sql)
{
    QStringList rows;
    QSqlQuery query;
    // The failure becomes a row of its own, so a broken query cannot pass for an empty table.
    if (!query.exec(sql))
        return { QStringLiteral("failed: ") + sql };
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i)
            values << query.value(i).toString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

void dropDefaultConnection()
{
    {
        // The false keeps Qt from opening the connection just to close it. The handle must be gone
        // before removeDatabase(), which otherwise warns that the connection is still in use;
        // hence the inner block.
        QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}

Regatta* openRegatta(MainWindow* window, int eventId, int taskId)
{
    auto* race = new Regatta(window->trackClient(), eventId, taskId);
    window->setRegatta(race, eventId, taskId);
    return race;
}

QAction* findAction(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

void markServerUp(TrackClient* client)
{
    const QString url = trackingUrl(kProbePath);
    client->handleAnswer(QUrl(url), trackRequest(url), QByteArray());
}

bool openStoreAsStartUp()
{
    const StoreOpening opening = createConnection();
    showStoreOpening(opening);
    return opening.opened();
}

// Members are initialised in declaration order, so the working directory and the recorder are in
// place before the store opens.
FreshStore::FreshStore()
    : created(openStoreAsStartUp())
{
}

FreshStore::~FreshStore()
{
    dropDefaultConnection();
}

// Defined here because the header only declares MainWindow and Regatta, and unique_ptr needs the
// full types to delete them.
RaceWindowFixture::RaceWindowFixture() = default;

RaceWindowFixture::~RaceWindowFixture()
{
    // the race model first: the window's fleet layer points at its boats
    race.reset();
    window.reset();
}

void RaceWindowFixture::open(int eventId, int taskId)
{
    // The new model is in the window before reset() deletes the old one.
    race.reset(openRegatta(window.get(), eventId, taskId));
}

QList<Ship*> shipsOnMap(const MainWindow* window, const Regatta* race)
{
    QList<Ship*> out;
    if (itemsInScene<FleetLayer>(window->scheme()).size() != 1)
        return out;
    for (Ship* ship : race->ships()) {
        if (window->fleetLayer()->pixelOf(ship))
            out << ship;
    }
    return out;
}
