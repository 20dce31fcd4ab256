#pragma once

// A main window with an active race loaded from a scratch database: boats and fixes are
// written to the tables first, then start() builds the window and the race model the way
// start-up does. Nothing polls and no tile is fetched.

#include "support/racesupport.h"

#include "ui/karte.h"
#include "race/regatta.h"
#include "race/ship.h"
#include "store/database.h"
#include "ui/iconselector.h"
#include "net/trackclient.h"
#include "ui/fleetlayer.h"
#include "ui/following.h"
#include "ui/mainwindow.h"
#include "ui/polling.h"
#include "ui/replay.h"
#include "ui/treeshipitem.h"
#include "ui/treeviewmodel.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTreeView>

#include <memory>

namespace racefixture {

// Event id of the remembered race "Siroccata 2010" (task 88), active after start().
constexpr int kEvent = 10;
// A moment inside that race.
constexpr int kT0 = 1270460000;
// The map's start centre; boats placed near it are on screen.
constexpr double kLat = 42.986766;
constexpr double kLng = 16.0203;

struct Fix {
    int time;
    double lat;
    double lng;
};

struct Boat {
    int id;
    QString klasse;
    QString startnr;
    QString farbe;
    bool show = true;
    bool follow = false;
    QList<Fix> fixes;
    int eventId = kEvent;
};

inline void exec(QSqlQuery& query)
{
    if (!query.exec())
        qFatal("fixture SQL failed: %s", qPrintable(query.lastError().text()));
}

inline void exec(const QString& sql)
{
    QSqlQuery query;
    if (!query.exec(sql))
        qFatal("fixture SQL failed: %s", qPrintable(query.lastError().text()));
}

inline void saveSolid(const QString& path, QSize size, const QColor& colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    image.save(path, "png");
}

} // namespace racefixture

class RaceFixture : public FreshStore {
public:
    RaceFixture()
    {
        using namespace racefixture;
        if (!created)
            qFatal("fixture: database cannot be opened");
        // a scratch file: no need to wait for the disk after every statement
        exec(QStringLiteral("PRAGMA synchronous=OFF"));
        exec(QStringLiteral("UPDATE prefs SET autoload=0, loadmaps=0, lookforupdate=0 WHERE id=1"));
        // distinct play and pause pictures, so the button's icon tells them apart
        saveSolid(QStringLiteral("img/playbutton.png"), QSize(16, 16), Qt::green);
        saveSolid(QStringLiteral("img/pausebutton.png"), QSize(16, 16), Qt::yellow);
        // opaque cells: a boat's picture is a square of its colour
        saveSolid(QStringLiteral("sprites/shipstrip.png"), QSize(32 * 360, 32), Qt::white);
    }

    ~RaceFixture()
    {
        // the race model before the window
        delete regatta;
        delete window;
    }

    void addBoat(const racefixture::Boat& boat)
    {
        using racefixture::exec;
        QSqlQuery ship;
        ship.prepare(QStringLiteral(
            "INSERT INTO ship (id, regatta_id, name, skipper, team, klasse, startnr, farbe, "
            "lastget, show, follow) VALUES (:id, :regatta_id, :name, :skipper, :team, :klasse, "
            ":startnr, :farbe, 0, :show, :follow)"));
        ship.bindValue(QStringLiteral(":id"), boat.id);
        ship.bindValue(QStringLiteral(":regatta_id"), boat.eventId);
        ship.bindValue(QStringLiteral(":name"), QStringLiteral("Boot %1").arg(boat.id));
        ship.bindValue(QStringLiteral(":skipper"), QStringLiteral("Skipper %1").arg(boat.id));
        ship.bindValue(QStringLiteral(":team"), QStringLiteral("Team %1").arg(boat.id));
        ship.bindValue(QStringLiteral(":klasse"), boat.klasse);
        ship.bindValue(QStringLiteral(":startnr"), boat.startnr);
        ship.bindValue(QStringLiteral(":farbe"), boat.farbe);
        ship.bindValue(QStringLiteral(":show"), flagText(boat.show));
        ship.bindValue(QStringLiteral(":follow"), flagText(boat.follow));
        exec(ship);
        for (const racefixture::Fix& fix : boat.fixes)
            addFix(boat.id, fix, boat.eventId);
    }

    void addFix(int shipId, const racefixture::Fix& fix, int eventId = racefixture::kEvent)
    {
        QSqlQuery query;
        query.prepare(QStringLiteral("INSERT INTO track (ship_id, regatta_id, tstamp, lat, lng) "
                                     "VALUES (:ship_id, :regatta_id, :tstamp, :lat, :lng)"));
        query.bindValue(QStringLiteral(":ship_id"), shipId);
        query.bindValue(QStringLiteral(":regatta_id"), eventId);
        query.bindValue(QStringLiteral(":tstamp"), fix.time);
        query.bindValue(QStringLiteral(":lat"), fix.lat);
        query.bindValue(QStringLiteral(":lng"), fix.lng);
        racefixture::exec(query);
    }

    // Window shown at 1000 x 700, then the race model, as at start-up.
    void start()
    {
        window = new MainWindow;
        window->resize(1000, 700);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            qFatal("fixture: window not exposed");
        regatta = openRegatta(window, racefixture::kEvent, 88);
    }

    Ship* ship(int id) const
    {
        for (Ship* s : regatta->ships()) {
            if (s->id == id)
                return s;
        }
        qFatal("fixture: no boat %d in the fleet", id);
        return nullptr;
    }

    // Where the map last placed boat `id`, in viewport pixels.
    QPoint pixelOf(int id) const
    {
        const std::optional<QPoint> p = window->fleetLayer()->pixelOf(ship(id));
        if (!p)
            qFatal("fixture: boat %d is not on the map", id);
        return *p;
    }

    QModelIndex rowIndex(int id) const { return window->iconSelector()->rowOf(id); }

    TreeShipItem* row(int id) const
    {
        return dynamic_cast<TreeShipItem*>(
            window->iconSelector()->model->itemFromIndex(rowIndex(id)));
    }

    QModelIndex classRow(const QString& klasse) const
    {
        TreeViewModel* model = window->iconSelector()->model;
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 0).data().toString() == klasse)
                return model->index(r, 0);
        }
        return {};
    }

    // The stored text of a flag column ("show" or "follow") of one boat.
    static QString stored(int id, const char* column)
    {
        QSqlQuery query;
        query.prepare(QStringLiteral("SELECT %1 FROM ship WHERE id=:id").arg(QLatin1String(column)));
        query.bindValue(QStringLiteral(":id"), id);
        racefixture::exec(query);
        return query.next() ? query.value(0).toString() : QString();
    }

    QAction* action(QMenu* menu, const QString& text) const { return findAction(menu, text); }

    void sendMouse(QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
                   Qt::MouseButtons buttons)
    {
        QWidget* target = window->karte()->viewport();
        QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    // A click on the map without movement in between.
    void clickMap(const QPoint& pos)
    {
        sendMouse(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
        sendMouse(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
    }

    void dragMap(const QPoint& from, const QPoint& to)
    {
        sendMouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        sendMouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        sendMouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    MainWindow* window = nullptr;
    Regatta* regatta = nullptr;
};
