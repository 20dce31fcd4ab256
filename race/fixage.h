#pragma once

#include <QString>

class Track;

// How old a boat's newest fix is at a replay time, and whether that makes it stale: a
// transponder that stopped reporting must not look like a boat standing still.
struct FixAge {
    bool known = false; // false: no fix at or before the time
    int seconds = 0; // replay time minus the newest fix's time
    bool stale = false; // older than the threshold
};

inline constexpr int kDefaultStaleSeconds = 3600;

FixAge fixAgeAt(const Track& track, int t, int staleAfterSeconds);

// "vor 3 h 20 min", "vor 45 min", "vor 2 h"
QString fixAgeText(int seconds);
