#pragma once

// A main window and race model over a fresh store, talking to a scripted loopback server.

#include "support/scriptedserver.h"
#include "support/racesupport.h"

#include "ui/scheme.h"
#include "race/regatta.h"
#include "race/ship.h"
#include "store/database.h"
#include "net/trackclient.h"
#include "ui/following.h"
#include "ui/mainwindow.h"
#include "ui/polling.h"
#include "ui/replay.h"

#include <QAction>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlQuery>
#include <QtTest>

namespace net_test {

inline constexpr int kVon2011 = 1302905280; // start of race 21/120
inline constexpr int kFuture = 2000000000;

inline QString shipSql(int id, int event, const QString& klasse, const QString& startnr,
                       int lastget = 0, const QString& show = QStringLiteral("true"),
                       const QString& follow = QStringLiteral("false"))
{
    return QStringLiteral("INSERT INTO ship (id, regatta_id, name, skipper, team, klasse, startnr, "
                          "farbe, lastget, show, follow) VALUES (%1, %2, 'Boot %1', 'Skipper %1', "
                          "'Team %1', '%3', '%4', '#%1a0b0', %5, '%6', '%7')")
        .arg(id)
        .arg(event)
        .arg(klasse, startnr)
        .arg(lastget)
        .arg(show, follow);
}

inline QString fixSql(int shipId, int event, int time, double lat = 43.5, double lng = 15.5)
{
    return QStringLiteral("INSERT INTO track (ship_id, regatta_id, tstamp, lat, lng) "
                          "VALUES (%1, %2, %3, %4, %5)")
        .arg(shipId)
        .arg(event)
        .arg(time)
        .arg(lat, 0, 'f', 6)
        .arg(lng, 0, 'f', 6);
}

inline QString autoLoadSql(bool on)
{
    return QStringLiteral("UPDATE prefs SET autoload=%1 WHERE id=1").arg(on ? 1 : 0);
}

// Race 21/120 still running, so polling cycles send position requests.
inline QString race2011RunningSql()
{
    return QStringLiteral("UPDATE regatta SET bis=%1 WHERE id=2").arg(kFuture);
}

inline QString raceSql(int id, int event, int task, const QString& name, int von, int bis)
{
    return QStringLiteral("INSERT INTO regatta (id, event_id, task_id, name, von, bis, "
                          "showcompletetracks) VALUES (%1, %2, %3, '%4', %5, %6, 0)")
        .arg(id)
        .arg(event)
        .arg(task)
        .arg(name)
        .arg(von)
        .arg(bis);
}

struct Fixture : FreshStore {
    explicit Fixture(const QStringList& setupSql)
    {
        server.useForTracking();
        // tile downloads would move the indicator too
        runFixtureSql(QStringLiteral("UPDATE prefs SET loadmaps=0 WHERE id=1"));
        runFixtureSql(setupSql);
        window = new MainWindow;
        QObject::connect(window->trackClient()->manager(), &QNetworkAccessManager::finished, window,
                         [this] { ++handled; });
    }

    ~Fixture()
    {
        delete race;
        delete window;
    }

    // Builds the race model; a known task/event pair selects that race at once.
    void open(int eventId, int taskId) { race = openRegatta(window, eventId, taskId); }

    Ship* boat(int id) const
    {
        for (Ship* ship : race->ships()) {
            if (ship->id == id)
                return ship;
        }
        return nullptr;
    }

    QAction* raceAction(const QString& name) const { return findAction(window->raceMenu(), name); }

    QList<Ship*> shipsInScene() const { return shipsOnMap(window, race); }

    // "ship_id/regatta_id/tstamp" of every stored fix in insertion order.
    static QStringList storedFixes()
    {
        QStringList out;
        QSqlQuery query(QStringLiteral("SELECT ship_id, regatta_id, tstamp FROM track ORDER BY id"));
        while (query.next()) {
            out << QStringLiteral("%1/%2/%3")
                       .arg(query.value(0).toInt())
                       .arg(query.value(1).toInt())
                       .arg(query.value(2).toInt());
        }
        return out;
    }

    static QVariant shipColumn(int id, const QString& column)
    {
        QSqlQuery query;
        query.prepare(QStringLiteral("SELECT %1 FROM ship WHERE id=:id").arg(column));
        query.bindValue(QStringLiteral(":id"), id);
        if (query.exec() && query.next())
            return query.value(0);
        return {};
    }

    int requestsTo(const QString& pathPart) const
    {
        int count = 0;
        for (const QString& path : server.paths())
            count += path.contains(pathPart) ? 1 : 0;
        return count;
    }

    // Replies of the tracking client still waiting for their answer. A request has its reply
    // from the moment it is sent, so a count right after a call sees every one it sent.
    int repliesPending() const
    {
        int count = 0;
        for (const QNetworkReply* reply :
             window->trackClient()->manager()->findChildren<QNetworkReply*>())
            count += reply->isFinished() ? 0 : 1;
        return count;
    }

    ScriptedServer server;
    MainWindow* window = nullptr;
    Regatta* race = nullptr;
    int handled = 0; // replies the window's handler has finished with
};

} // namespace net_test
