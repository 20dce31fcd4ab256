#pragma once

#include "net/csvanswer.h"
#include "race/catalogue.h"
#include "race/course.h"
#include "race/taillength.h"
#include "race/gatetable.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <optional>
#include <vector>

class Ship;
namespace fleetstore {
class FixReaders;
}
class TrackClient;

// The active race: its gates and its fleet, chosen from the catalogue it holds. It knows no
// widget and announces what changed by signals; the window, the map and the fleet list listen.
class Regatta : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("race/ship.h")
public:
    // Reads the catalogue; the event/task pair is the race to activate later.
    Regatta(TrackClient* client, int eventId, int taskId, QObject* parent = nullptr);
    ~Regatta() override;

    Catalogue& catalogue() { return m_catalogue; }
    const Catalogue& catalogue() const { return m_catalogue; }
    // Forgets the fleet, the gates and the catalogue and reads the catalogue again (the
    // store was replaced).
    void reloadCatalogue();
    void selectRegatta(RegattaEntry* entry);
    void updateShips();

    void buildGates(int eventId, int taskId);

    void loadShips(int eventId, int taskId, int von, bool showCompleteTracks);
    int loadShipsDB(int event);
    // Reads the boat's stored fixes on the readers' part `part`; false when it has none.
    bool loadShipPosDB(Ship* ship, const fleetstore::FixReaders& readers, int part);

    void loadShipsNewPos();
    void requestShipPos(Ship* boat, int index, int since);

    // Keeps the course for the active race and shows it.
    QString importCourse(const QList<GateSpec>& imported);

    // Applies the flag to the active race's entry and boats and stores it; false with the
    // reason in *error when the store did not take it.
    bool setShowCompleteTracks(bool on, QString* error = nullptr);
    // Tail length drawn without the complete track, for the boats now and those loaded later.
    void setTailSeconds(int seconds);
    int tailSeconds() const { return m_tailSeconds; }
    // True while a race is being (re)built; guards re-entry from nested waits.
    bool isLoading() const { return m_loading; }

    // The active race; all empty or zero while none is chosen.
    const QList<GateSpec>& course() const { return m_course; } // imported or built in
    const Course& courseLines() const { return m_courseLines; } // as passings are reckoned on
    int id() const { return m_id; }
    int eventId() const { return m_eventId; }
    int taskId() const { return m_taskId; }
    const QString& name() const { return m_name; }
    int von() const { return m_von; }
    int bis() const { return m_bis; }
    const QList<Ship*>& ships() const { return m_ships; }
    // Takes a boat made outside the store into the fleet; the race owns it from now on.
    void addShip(Ship* ship) { m_ships.append(ship); }
    // Announces fleetCleared and deletes the boats, as a change of race does.
    void clearFleet();

signals:
    void fleetCleared();
    // The active race's course, in course order; an empty one when it is cleared, before
    // a new one is built. The map draws its gates from it.
    void gatesChanged(const QList<GateSpec>& course);
    void classGroupLoaded(const QString& klasse, const QList<Ship*>& ships, int group);
    void fleetLoaded();
    // Boats with fixes were given their tracks; the replay runs from `minimum` to `maximum`.
    void shipsUpdated(int minimum, int maximum);
    // Once per update, also for each one a fleet load folded into its last; the network
    // indicator counts down on it.
    void updateDone();
    // The race was activated; an ended race takes no new positions.
    void activated(bool over);
    // Races were added, changed or removed; earlier entries of races are gone. An edited
    // active race is shown with its new ids and times once it is selected again.
    void catalogueChanged();
    // A read met damage in the store; what could be read is loaded.
    void storeDamaged(const QString& error);

private:
    void raceRemoved(int regattaId);
    void deleteShips();
    void clearCourse();
    std::optional<int> positionTarget(int tag, int event, int boatId) const;
    void addFixes(int tag, const QList<PositionLine>& fixes, int newest);
    // Whether each boat of the fleet had stored fixes, read into its track.
    std::vector<char> readStoredFixes(const QList<Ship*>& fleet);

    // a second connection costs more than it saves for a handful of boats
    static constexpr int kParallelReadBoats = 8;

    QList<GateSpec> m_course;
    Course m_courseLines;
    int m_id = 0;
    int m_eventId = 0;
    int m_taskId = 0;
    QString m_name;
    int m_von = 0;
    int m_bis = 0;
    QList<Ship*> m_ships;

    Catalogue m_catalogue;
    QPointer<TrackClient> m_client;
    bool m_loading = false;
    int m_tailSeconds = kDefaultTailSeconds;
    QTimer m_updateTimer;
    // While the fleet loads, the per-boat update waits for the end of the load.
    bool m_deferUpdates = false;
    int m_deferredUpdates = 0;
};

// Current Unix time in whole seconds.
int nowSeconds();
