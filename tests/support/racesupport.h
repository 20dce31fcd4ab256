#pragma once

// Store and race-model pieces shared by the tests that open the database, a main window
// and a Regatta.

#include "support/testsupport.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>

#include <memory>

class MainWindow;
class TrackClient;
class QAction;
class QMenu;
class Regatta;
class Ship;

// Map tiles come from a closed local port, so no test waits for the internet.
void useClosedTileServer();
// The same for tracking requests, unless the caller already chose a server.
void useClosedServers();

// Runs fixture statements, on the default connection unless another is given; a failing
// one is reported and the rest still run. True when all of them succeeded.
bool runFixtureSql(const QString& sql, const QSqlDatabase& db = QSqlDatabase());
bool runFixtureSql(const QStringList& statements, const QSqlDatabase& db = QSqlDatabase());

// Rows of a query as "a|b|c" texts, so a whole table compares in one QCOMPARE.
QStringList dumpRows(const QString& sql);

// Hands the client a probe answer, as if the server had just answered one.
void markServerUp(TrackClient* client);

// Opens the store as start-up does: createConnection(), then the boxes that tell the user.
bool openStoreAsStartUp();

// Closes the default connection and forgets it, so the next createConnection() starts anew.
void dropDefaultConnection();

// A race model over the window's tracking client, shown in the window with the race of
// these ids activated; the caller owns it and deletes it before the window.
Regatta* openRegatta(MainWindow* window, int eventId, int taskId);

// The race's boats the window's map draws: those its fleet layer has placed.
QList<Ship*> shipsOnMap(const MainWindow* window, const Regatta* race);

// The action of a menu with this text, or null.
QAction* findAction(const QMenu* menu, const QString& text);

template <typename Item>
QList<Item*> itemsInScene(const QGraphicsScene* scene)
{
    QList<Item*> out;
    for (QGraphicsItem* item : scene->items()) {
        if (auto* found = dynamic_cast<Item*>(item))
            out << found;
    }
    return out;
}

// A fresh database in a temporary working directory, every message box recorded from the
// start; the connection is dropped when it goes.
struct FreshStore {
    FreshStore();
    ~FreshStore();
    FreshStore(const FreshStore&) = delete;
    FreshStore& operator=(const FreshStore&) = delete;

    TempWorkDir dir;
    MessageRecorder recorder;
    bool created = false; // what createConnection() answered
};

// A FreshStore with a main window and, once opened, the race model. The test's fixture
// makes the window itself, after its own rows and files are in place.
struct RaceWindowFixture : FreshStore {
    RaceWindowFixture();
    ~RaceWindowFixture();

    // Builds the race model; a known event/task pair selects that race at once.
    void open(int eventId, int taskId);

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<Regatta> race;
};
