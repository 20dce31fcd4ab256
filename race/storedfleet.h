#pragma once

#include "race/standings.h"
#include "race/track.h"

#include <QColor>
#include <QHash>
#include <deque>

// A race's boats and their fixes as the store holds them, read without building the race
// model's boats, without a request to the server and without a window.
struct StoredFleet {
    std::deque<Track> tracks; // the boats' tracks point in here
    QVector<StandingsBoat> boats; // in fleet-list order
    QHash<int, QColor> colours; // by boat id; none where the store holds no readable colour
    bool ok = false; // false: the store could not be read

    StoredFleet() = default;
    // a copy's boats would point into the original's tracks; a move keeps the deque's storage
    StoredFleet(const StoredFleet&) = delete;
    StoredFleet& operator=(const StoredFleet&) = delete;
    StoredFleet(StoredFleet&&) = default;
    StoredFleet& operator=(StoredFleet&&) = default;

    // Time of the newest fix of any boat; 0 without fixes.
    int newestFix() const;
};

StoredFleet readStoredFleet(int eventId);
