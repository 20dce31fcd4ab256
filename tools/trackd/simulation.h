#pragma once

#include "race/geodesy.h"

#include <QString>

class CoastMap;
#include <QVector>

// One transponder report of a simulated boat.
struct SimFix {
    int time = 0; // Unix seconds
    double lat = 0.0;
    double lng = 0.0;
    double course = 0.0; // degrees over ground
    double knots = 0.0; // speed over ground
};

struct SimBoat {
    int id = 0;
    int eventId = 0;
    QString klasse;
    QString startnr;
    QString name;
    QString team;
    QString skipper;
    QString farbe; // "#rrggbb"
    double baseKnots = 0.0;
    int finishTime = 0; // 0: still racing at the end of the race
    QVector<SimFix> fixes; // ascending time, von..bis
};

struct SimRace {
    int eventId = 0;
    int taskId = 0;
    QString name;
    int von = 0;
    int bis = 0;
    double windFrom = 0.0; // degrees; legs towards it are sailed in tacks
    QVector<SimBoat> boats;
};

// Points a boat sails through before it crosses gate `gateIndex` of the course, keeping
// the leg off the land; the same for every boat.
QVector<LatLng> seaWaypoints(int gateIndex);

// The two catalogue races with their fleets sailing the course gates. Everything follows
// from the seed and the coast data; liveStart, when not 0, moves the 2011 race to start at
// that time. With a coast, boards and gate crossings that would touch land are avoided;
// without one the same course is sailed unchecked.
class Simulation {
public:
    static constexpr int kFixInterval = 600; // seconds between reports

    explicit Simulation(
        quint32 seed, int liveStart = 0, const CoastMap* coast = defaultCoast());

    // data/coast/adriatic.txt as CoastMap::findFile() finds it, loaded once; nullptr if
    // there is none.
    static const CoastMap* defaultCoast();

    const QVector<SimRace>& races() const { return m_races; }
    const SimRace* race(int eventId, int taskId) const;
    const SimBoat* boat(const SimRace& race, int boatId) const;

private:
    QVector<SimRace> m_races;
};
