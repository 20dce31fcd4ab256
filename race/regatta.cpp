#include "race/regatta.h"

#include "app/notify.h"
#include "map/karte.h"
#include "map/scheme.h"
#include "net/csvanswer.h"
#include "net/trackclient.h"
#include "race/gateitem.h"
#include "race/gatetable.h"
#include "race/ship.h"
#include "store/fleetstore.h"
#include "store/prefsstore.h"
#include "ui/iconselector.h"
#include "ui/mainwindow.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDebug>
#include <QSlider>
#include <QSqlQuery>
#include <algorithm>

QList<RegattaEntry*> regattaList;
MainWindow* mainWindow = nullptr;

int nowSeconds()
{
    return static_cast<int>(QDateTime::currentMSecsSinceEpoch() / 1000);
}

Regatta::Regatta(MainWindow* w, int task, int event)
    : window(w)
    , eventId(event)
    , taskId(task)
{
    mainWindow = window;
    window->regatta = this;
    loadRegattas();
    loadPrefs();
    window->fillRaceMenu(regattaList, eventId, taskId);
}

Regatta::~Regatta()
{
    deleteShips();
    if (window && window->regatta == this)
        window->regatta = nullptr;
}

void Regatta::loadRegattas()
{
    QSqlQuery query;
    if (!query.exec(QStringLiteral("SELECT id, event_id, task_id, name, von, bis, "
                                   "showcompletetracks FROM regatta ORDER BY von")))
        return;
    while (query.next()) {
        auto* entry = new RegattaEntry;
        entry->id = query.value(0).toInt();
        entry->eventId = query.value(1).toInt();
        entry->taskId = query.value(2).toInt();
        entry->name = query.value(3).toString();
        entry->von = query.value(4).toInt();
        entry->bis = query.value(5).toInt();
        entry->showCompleteTracks = query.value(6).toInt() == 1;
        regattaList.append(entry);
    }
}

void Regatta::loadPrefs()
{
    using prefsstore::Pref;
    if (const auto loadMaps = prefsstore::read(Pref::LoadMaps)) {
        window->loadMaps = *loadMaps == 1;
        window->loadMapsBox->setChecked(window->loadMaps);
        // the view was built before the preference was known and holds placeholders
        if (window->loadMaps)
            window->karte->retryMissingTiles();
    }
    if (const auto autoLoad = prefsstore::read(Pref::AutoLoad))
        window->applyAutoLoad(*autoLoad == 1);
    if (const auto lookForUpdate = prefsstore::read(Pref::LookForUpdate)) {
        window->lookForUpdate = *lookForUpdate == 1;
        window->lookForUpdateBox->setChecked(window->lookForUpdate);
    }
    // an interval below one minute would poll without pause
    const auto interval = prefsstore::read(Pref::LoadInterval);
    window->pollMinutes = interval ? std::max(1, *interval) : 5;
}

void Regatta::selectRegatta(RegattaEntry* entry)
{
    window->loadingFleet = true;
    window->iconSelector->clearFleet();
    name = entry->name;
    id = entry->id;
    eventId = entry->eventId;
    taskId = entry->taskId;
    von = entry->von;
    buildGates(eventId, taskId);
    window->fillGateMenu(gateList);
    placeGates();
    loadShips(entry->eventId, entry->taskId, entry->von, entry->showCompleteTracks);
    window->loadingFleet = false;
    updateShips();
    if (nowSeconds() > entry->bis)
        window->disableNetControls();
    else
        window->enableNetControls();
    bis = entry->bis;
}

void Regatta::updateShips()
{
    if (m_deferUpdates) {
        // the load runs this once at its end; keep the indicator count as if it ran now
        ++m_deferredUpdates;
        return;
    }
    int earliest = 0;
    int latest = 0;
    for (Ship* ship : std::as_const(ships)) {
        if (!ship->hasFixes)
            continue;
        if (ship->fixCount > 0 && !ship->track.isEmpty()) {
            ship->displayTrack = &ship->track;
            ship->displayTrack->color = ship->color;
            ship->track.color = ship->color;
            ship->showIcon = false;
        }
        ship->fleet = ships;
        if (ship->fixCount > 0 && !ship->displayTrack->isEmpty()) {
            const int first = ship->displayTrack->fix(0).time;
            const int last = ship->displayTrack->fixes().constLast().time;
            if (earliest == 0 || first < earliest)
                earliest = first;
            if (last > latest)
                latest = last;
            if (ship->displayTrack->segmentCount() > 0)
                ship->current = ship->displayTrack->fix(0);
        }
        if (ship->scene() != window->scheme)
            window->scheme->addItem(ship);
    }
    window->setTimeRange(earliest + 60, latest);
    window->setUhrzeit(latest);
    window->timeSlider->setValue(latest);
    window->setNetLedOff();
}

void Regatta::buildGates(int event, int task)
{
    window->karte->gates.clear();
    qDeleteAll(gateList);
    gateList.clear();
    for (const GateSpec& spec : courseGates(event, task)) {
        gateList.append(new GateItem(spec.name, spec.useMidpoint, spec.lat1, spec.lng1, spec.lat2,
                                     spec.lng2, spec.bearing, spec.length));
    }
}

void Regatta::placeGates()
{
    Karte* view = window->karte;
    for (GateItem* gate : std::as_const(gateList)) {
        gate->placeOnMap(view);
        window->scheme->addItem(gate);
    }
    view->gates = gateList;
}

void Regatta::deleteShips()
{
    qDeleteAll(ships);
    ships.clear();
}

void Regatta::loadShips(int event, int task, int raceStart, bool completeTracks)
{
    deleteShips();
    bool askServer = false;
    if (nowSeconds() < raceStart) {
        // the fleet of a race that has not started may still change
        if (window->isServerUp()) {
            qDebug() << "mustReloadShips!";
            askServer = true;
        } else {
            qDebug() << "mustReloadShips but no connection...";
        }
    }
    if (askServer || loadShipsDB(event) <= 0) {
        sendTrackRequest(trackingUrl(fleetPath(event, task)), event, TrackRequestKind::Fleet);
        loadShipsDB(event);
    }

    m_deferUpdates = true;
    m_deferredUpdates = 0;
    const QList<Ship*> fleetNow = ships;
    for (int i = 0; i < fleetNow.size(); ++i) {
        Ship* ship = fleetNow.at(i);
        ship->completeTrack = completeTracks;
        if (loadShipPosDB(ship)) {
            ship->hasFixes = true;
            updateShips();
        } else {
            ship->requestKind = QStringLiteral("url");
            ship->requestUrl = trackingUrl(positionPath(event, task, ship->id, raceStart));
            requestShipPos(ship, i, raceStart);
        }
    }
    m_deferUpdates = false;
    const int pending = m_deferredUpdates;
    m_deferredUpdates = 0;
    if (pending > 0) {
        updateShips();
        for (int i = 1; i < pending; ++i)
            window->setNetLedOff();
    }
}

int Regatta::loadShipsDB(int regattaId)
{
    const QPixmap strip(QStringLiteral("sprites/shipstrip.png"), "png");
    QString currentClass;
    QList<Ship*> pending;
    int group = 0;
    const auto result = fleetstore::readShips(regattaId, [&](const fleetstore::ShipRow& row) {
        if (row.id == 38)
            return;
        auto* ship = new Ship(row.id, QStringLiteral("Boot%1").arg(row.id), QString(), QString());
        ship->regattaId = row.regattaId;
        ship->klasse = row.klasse;
        ship->name = row.name;
        ship->team = row.team;
        ship->skipper = row.skipper;
        ship->startnr = row.startnr;
        ship->setColorFromName(row.farbe);
        ship->baseColor = ship->color;
        ship->show = row.show;
        ship->follow = row.follow;
        ship->lastget = row.lastget;
        ship->completeTrack = false;
        ship->hasFixes = false;
        ship->strip = strip;
        ships.append(ship);
        if (ship->klasse != currentClass) {
            if (!pending.isEmpty()) {
                window->iconSelector->addClassGroup(currentClass, pending, group);
                pending.clear();
                ++group;
            }
            currentClass = ship->klasse;
        }
        pending.append(ship);
    });
    if (result == fleetstore::ReadResult::Failed) {
        qDebug() << "Regatta::loadShipsDB, query.exec = false...";
        return 0;
    }
    if (result == fleetstore::ReadResult::Empty) {
        qDebug() << "Regatta::loadShipsDB, query.next = false...";
        return 0;
    }
    window->iconSelector->addClassGroup(currentClass, pending, group);
    window->iconSelector->finishLoading();
    if (ships.isEmpty()) {
        Message box;
        box.icon = QMessageBox::Critical;
        box.title = QStringLiteral("init");
        box.text = QStringLiteral("ships.isEmpty()???");
        box.buttons = QMessageBox::Cancel;
        notify::show(box);
    }
    return ships.size();
}

bool Regatta::loadShipPosDB(Ship* ship)
{
    int count = 0;
    const auto result = fleetstore::readFixes(ship->id, ship->regattaId,
                                              [&](int time, double lat, double lng) {
                                                  ship->track.addFix(time, lat, lng, 0.0);
                                                  ++count;
                                              });
    if (result == fleetstore::ReadResult::Failed) {
        qDebug() << "Regatta::loadShipPosDB, pos query.exec = false...";
        return false;
    }
    if (result == fleetstore::ReadResult::Empty) {
        qDebug() << "Regatta::loadShipPosDB, pos query.next = false...";
        return false;
    }
    ship->fixCount = count;
    return true;
}

void Regatta::loadShipsNewPos()
{
    const int now = nowSeconds();
    if (now >= bis) {
        qDebug() << "Regatta::loadShipsNewPos " << now << " < " << bis;
        return;
    }
    for (int i = 0; i < ships.size(); ++i) {
        Ship* ship = ships.at(i);
        ship->requestUrl = trackingUrl(positionPath(eventId, taskId, ship->id, ship->lastget));
        ship->requestKind = QStringLiteral("url");
        qDebug() << "Regatta::loadShipsNewPos, " << ship->requestUrl;
        sendTrackRequest(ship->requestUrl, i, TrackRequestKind::Position, eventId, ship->id);
    }
}

void Regatta::requestShipPos(Ship* boat, int index, int since)
{
    boat->lastget = since;
    // asked once per load whether the race runs or is over: a finished race chosen from the
    // menu has its fetch button disabled and would otherwise stay without fixes
    if (boat->requestKind == QLatin1String("url"))
        sendTrackRequest(boat->requestUrl, index, TrackRequestKind::Position, eventId, boat->id);
}
