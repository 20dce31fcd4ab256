#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>

// The benchmark race: 100 boats with 10 000 fixes each, written into db/marivo.db of a
// scratch working directory the way a live race stores them.
namespace racefixture {

inline constexpr int kBoats = 100;
inline constexpr int kFixesPerBoat = 10000;
inline constexpr int kEvent = 10; // "Siroccata 2010", task 88
inline constexpr int kTask = 88;
inline constexpr int kFirstFix = 1270458600; // ten minutes after the start
inline constexpr int kFixInterval = 15; // seconds between two fixes of one boat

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

// Deterministic boats sailing loops around the map's start centre.
QList<Boat> makeBoats();

// Position lines "lat;lng;time;course;speed" continuing the track of `boat` after `after`.
QByteArray positionAnswer(const Boat& boat, int lines, int after);

// Creates the data folders and a sprite strip in the current directory, opens the store
// (createConnection) and writes the boats in one transaction, fixes interleaved by time.
// Complete tracks are switched on for the race; nothing is fetched from a server.
void writeStore(const QList<Boat>& boats);

// Resident set size of this process in bytes.
qint64 residentBytes();

} // namespace racefixture
