#include "race/regatta.h"

#include "net/trackclient.h"
#include "app/config.h"
#include "race/fixcheck.h"
#include "race/gatetable.h"
#include "race/ship.h"
#include "race/workshare.h"
#include "store/fleetstore.h"
#include "store/prefsstore.h"

#include <QDateTime>
#include <QDebug>
#include <algorithm>
#include <atomic>

int nowSeconds()
{
    return static_cast<int>(QDateTime::currentMSecsSinceEpoch() / 1000);
}

Regatta::Regatta(TrackClient* client, int event, int task, QObject* parent)
    : QObject(parent)
    , m_eventId(event)
    , m_taskId(task)
    , m_client(client)
{
    connect(&m_catalogue, &Catalogue::raceRemoved, this, &Regatta::raceRemoved);
    connect(&m_catalogue, &Catalogue::changed, this, &Regatta::catalogueChanged);
    m_updateTimer.setSingleShot(true);
    m_updateTimer.setInterval(250);
    connect(&m_updateTimer, &QTimer::timeout, this, &Regatta::updateShips);
    if (!m_client)
        return;
    m_client->setPositionTarget([this](int tag, int answerEvent, int boatId) {
        return positionTarget(tag, answerEvent, boatId);
    });
    connect(m_client, &TrackClient::positionsStored, this, &Regatta::addFixes);
}

Regatta::~Regatta()
{
    if (m_client)
        m_client->setPositionTarget({});
    deleteShips();
    clearCourse();
}

void Regatta::selectRegatta(RegattaEntry* entry)
{
    fleetstore::takeReadError();
    m_updateTimer.stop();
    if (m_client)
        m_client->dropQueuedPositions();
    m_loading = true;
    emit fleetCleared();
    m_name = entry->name;
    m_id = entry->id;
    m_eventId = entry->eventId;
    m_taskId = entry->taskId;
    m_von = entry->von;
    buildGates(m_eventId, m_taskId);
    loadShips(entry->eventId, entry->taskId, entry->von, entry->showCompleteTracks);
    m_loading = false;
    updateShips();
    // before the announcement: a poll it starts asks whether the race still runs
    m_bis = entry->bis;
    emit activated(nowSeconds() > entry->bis);
    const QString damage = fleetstore::takeReadError();
    if (!damage.isEmpty()) {
        qWarning().noquote() << "Regatta::selectRegatta, store damaged:" << damage;
        emit storeDamaged(damage);
    }
}

void Regatta::reloadCatalogue()
{
    deleteShips();
    clearCourse();
    m_catalogue.reload();
}

void Regatta::raceRemoved(int regattaId)
{
    if (regattaId != m_id)
        return;
    m_updateTimer.stop();
    if (m_client)
        m_client->dropQueuedPositions();
    emit fleetCleared();
    deleteShips();
    clearCourse();
    m_id = 0;
    m_eventId = 0;
    m_taskId = 0;
    m_name.clear();
    m_von = 0;
    m_bis = 0;
}

QString Regatta::importCourse(const QList<GateSpec>& imported)
{
    if (m_id == 0)
        return QStringLiteral("Es ist keine Regatta gewählt.");
    if (!storeRaceCourse(m_id, imported))
        return QStringLiteral("Der Kurs konnte nicht gespeichert werden.");
    buildGates(m_eventId, m_taskId);
    return {};
}

bool Regatta::setShowCompleteTracks(bool on, QString* error)
{
    // the catalogue entry is what the race is loaded from when chosen again
    m_catalogue.noteShowCompleteTracks(m_id, on);
    for (Ship* ship : std::as_const(m_ships))
        ship->completeTrack = on;
    return prefsstore::writeShowCompleteTracks(m_id, on, error);
}

void Regatta::setTailSeconds(int seconds)
{
    m_tailSeconds = seconds;
    for (Ship* ship : std::as_const(m_ships))
        ship->tailSeconds = seconds;
}

std::optional<int> Regatta::positionTarget(int tag, int answerEvent, int boatId) const
{
    // the fleet may have been rebuilt for another race while the request was out
    if (tag < 0 || tag >= m_ships.size() || answerEvent != m_eventId
        || m_ships.at(tag)->id != boatId)
        return std::nullopt;
    return m_ships.at(tag)->lastget;
}

void Regatta::addFixes(int tag, const QList<PositionLine>& fixes, int newest)
{
    if (tag < 0 || tag >= m_ships.size())
        return;
    Ship* boat = m_ships.at(tag);
    boat->track.makeRoom(fixes.size());
    const double maxKnots = config::maxSpeedKn();
    for (const PositionLine& line : fixes) {
        if (addSoundFix(boat->track, line.time, line.lat, line.lng, line.course, maxKnots))
            ++boat->fixCount;
    }
    boat->lastget = newest;
    boat->hasFixes = true;
    // answers of one cycle are folded into a few updates: each one places the whole fleet
    if (m_client && m_client->pendingPositions() > 0) {
        if (!m_updateTimer.isActive())
            m_updateTimer.start();
        return;
    }
    m_updateTimer.stop();
    updateShips();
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
    for (Ship* ship : std::as_const(m_ships)) {
        if (!ship->hasFixes)
            continue;
        if (ship->fixCount > 0 && !ship->track.isEmpty()) {
            ship->displayTrack = &ship->track;
            ship->displayTrack->color = ship->color;
            ship->track.color = ship->color;
            ship->showIcon = false;
        }
        ship->fleet = m_ships;
        if (ship->fixCount > 0 && !ship->displayTrack->isEmpty()) {
            const int first = ship->displayTrack->fix(0).time;
            const int last = ship->displayTrack->fixes().constLast().time;
            if (earliest == 0 || first < earliest)
                earliest = first;
            if (last > latest)
                latest = last;
            if (ship->displayTrack->segmentCount() > 0)
                ship->current = ship->positionAt(first);
        }
    }
    emit shipsUpdated(earliest + 60, latest);
    emit updateDone();
}

void Regatta::buildGates(int event, int task)
{
    clearCourse();
    m_course = raceCourse(m_id, event, task);
    m_courseLines = Course(m_course);
    // passings on the old course say nothing about the new one
    for (Ship* ship : std::as_const(m_ships))
        ship->progress = CourseProgress();
    emit gatesChanged(m_course);
}

void Regatta::clearCourse()
{
    m_course.clear();
    m_courseLines = Course();
    emit gatesChanged({});
}

void Regatta::clearFleet()
{
    emit fleetCleared();
    deleteShips();
}

void Regatta::deleteShips()
{
    qDeleteAll(m_ships);
    m_ships.clear();
}

void Regatta::loadShips(int event, int task, int raceStart, bool completeTracks)
{
    deleteShips();
    bool askServer = false;
    if (nowSeconds() < raceStart) {
        // the fleet of a race that has not started may still change
        askServer = m_client && m_client->isServerUp();
    }
    // without a client (a command-line run) the store is all there is
    if ((askServer || loadShipsDB(event) <= 0) && m_client) {
        m_client->sendTrackRequest(trackingUrl(fleetPath(event, task)), event,
                                   TrackRequestKind::Fleet);
        loadShipsDB(event);
    }

    m_deferUpdates = true;
    m_deferredUpdates = 0;
    const QList<Ship*> fleetNow = m_ships;
    const std::vector<char> stored = readStoredFixes(fleetNow);
    for (int i = 0; i < fleetNow.size(); ++i) {
        Ship* ship = fleetNow.at(i);
        ship->completeTrack = completeTracks;
        ship->tailSeconds = m_tailSeconds;
        if (stored[size_t(i)]) {
            ship->hasFixes = true;
            updateShips();
        } else {
            ship->requestKind = QStringLiteral("url");
            ship->requestUrl = trackingUrl(positionPath(event, task, ship->id, raceStart));
            requestShipPos(ship, i, raceStart);
        }
    }
    fleetstore::releaseReadCache();
    m_deferUpdates = false;
    const int pending = m_deferredUpdates;
    m_deferredUpdates = 0;
    if (pending > 0) {
        updateShips();
        for (int i = 1; i < pending; ++i)
            emit updateDone();
    }
}

int Regatta::loadShipsDB(int event)
{
    QString currentClass;
    QList<Ship*> pending;
    int group = 0;
    const auto result = fleetstore::readShips(event, [&](const fleetstore::ShipRow& row) {
        if (row.id == fleetstore::kSkippedBoatId)
            return;
        auto* ship = new Ship(row.id, QStringLiteral("Boot%1").arg(row.id), QString(), QString());
        ship->eventId = row.eventId;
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
        ship->tailSeconds = m_tailSeconds;
        ship->hasFixes = false;
        m_ships.append(ship);
        if (ship->klasse != currentClass) {
            if (!pending.isEmpty()) {
                emit classGroupLoaded(currentClass, pending, group);
                pending.clear();
                ++group;
            }
            currentClass = ship->klasse;
        }
        pending.append(ship);
    });
    if (result != fleetstore::ReadResult::Rows)
        return 0;
    emit classGroupLoaded(currentClass, pending, group);
    emit fleetLoaded();
    return m_ships.size();
}

std::vector<char> Regatta::readStoredFixes(const QList<Ship*>& fleet)
{
    // a boat's fixes are read into its own track, so the boats can be read on several
    // threads, each on a connection of its own: the store's read is most of a start-up
    std::vector<char> stored(size_t(fleet.size()), 0);
    std::vector<char> onOwnConnection(size_t(fleet.size()), 0);
    const int wanted = fleet.size() >= kParallelReadBoats ? workshare::parts() : 1;
    const fleetstore::FixReaders readers(wanted);
    std::atomic<int> next { 0 };
    workshare::run(readers.parts(), [&](int part) {
        for (int i = next++; i < fleet.size(); i = next++) {
            stored[size_t(i)] = loadShipPosDB(fleet.at(i), readers, part);
            onOwnConnection[size_t(i)] = part != 0;
        }
    });
    // a second connection may meet a lock the program's own would wait out: such a boat is
    // read again there before it counts as having no stored fixes
    for (int i = 0; i < fleet.size(); ++i) {
        if (!stored[size_t(i)] && onOwnConnection[size_t(i)])
            stored[size_t(i)] = loadShipPosDB(fleet.at(i), readers, 0);
    }
    return stored;
}

bool Regatta::loadShipPosDB(Ship* ship, const fleetstore::FixReaders& readers, int part)
{
    int count = 0;
    const double maxKnots = config::maxSpeedKn();
    // impossible fixes and glitches stay in the store, out of what is drawn and reckoned
    const auto result = readers.readFixes(
        part, ship->id, ship->eventId, [&](int time, double lat, double lng) {
            if (addSoundFix(ship->track, time, lat, lng, kNoCourse, maxKnots))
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
    ship->track.squeeze();
    ship->fixCount = count;
    return true;
}

void Regatta::loadShipsNewPos()
{
    if (!m_client)
        return;
    const int now = nowSeconds();
    if (now >= m_bis) {
        qDebug() << "Regatta::loadShipsNewPos " << now << " < " << m_bis;
        return;
    }
    // a fleet answer that could not be stored when the race was chosen is asked for again
    if (m_ships.isEmpty()) {
        if (RegattaEntry* entry = m_catalogue.findEntry(m_eventId, m_taskId)) {
            selectRegatta(entry);
            return;
        }
    }
    for (int i = 0; i < m_ships.size(); ++i) {
        Ship* ship = m_ships.at(i);
        ship->requestUrl = trackingUrl(positionPath(m_eventId, m_taskId, ship->id, ship->lastget));
        ship->requestKind = QStringLiteral("url");
        qDebug() << "Regatta::loadShipsNewPos, " << ship->requestUrl;
        m_client->sendTrackRequest(ship->requestUrl, i, TrackRequestKind::Position, m_eventId,
                                   ship->id);
    }
}

void Regatta::requestShipPos(Ship* boat, int index, int since)
{
    boat->lastget = since;
    // asked once per load whether the race runs or is over: a finished race chosen from the
    // menu has its fetch button disabled and would otherwise stay without fixes
    if (m_client && boat->requestKind == QLatin1String("url"))
        m_client->sendTrackRequest(boat->requestUrl, index, TrackRequestKind::Position, m_eventId,
                                   boat->id);
}
