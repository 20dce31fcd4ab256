#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>

// The benchmark races, written into db/marivo.db of a scratch working directory the way a
// live race stores them: 100 boats with 10 000 fixes each sailing loops, and a coastal race of
// 1 500 boats with 2 000 fixes each sailing the course.
namespace racefixture {

struct RaceSpec {
    int event;
    int task;
    int boats;
    int fixesPerBoat;
    int firstFix; // Unix seconds
    int interval; // seconds between two fixes of one boat
    int firstId; // boat ids follow on from here
    bool alongCourse; // false: loops around the map's start centre
};

inline constexpr RaceSpec kMainRace { 10, 88, 100, 10000, 1270458600, 15, 1000, false };
inline constexpr RaceSpec kBigRace { 21, 120, 1500, 2000, 1302905880, 30, 20000, true };

inline constexpr int kBoats = kMainRace.boats;
inline constexpr int kFixesPerBoat = kMainRace.fixesPerBoat;
inline constexpr int kEvent = kMainRace.event; // "Siroccata 2010"
inline constexpr int kTask = kMainRace.task;
inline constexpr int kFirstFix = kMainRace.firstFix; // ten minutes after the start
inline constexpr int kFixInterval = kMainRace.interval;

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
    QList<Fix> fixes;
};

// Deterministic boats of a race.
QList<Boat> makeBoats(const RaceSpec& race = kMainRace);

// Position lines "lat;lng;time;course;speed" continuing the track of `boat` after `after`.
QByteArray positionAnswer(const Boat& boat, int lines, int after);

// Creates the data folders and a sprite strip in the current directory, opens the store
// (createConnection) and switches off everything that would fetch from a server.
void prepareStore();

// Writes the boats of a race in one transaction, fixes interleaved by time, and whether the
// race shows complete tracks (else three-hour tails).
void writeRace(const RaceSpec& race, const QList<Boat>& boats, bool completeTracks);

// Resident set size of this process in bytes.
qint64 residentBytes();

} // namespace racefixture
