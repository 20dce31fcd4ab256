#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class Track;

// How old a boat's newest fix is at a replay time, and whether that makes it stale: a
// transponder that stopped reporting must not look like a boat standing still.
struct FixAge {
    bool known = false; // false: no fix at or before the time
    int seconds = 0; // replay time minus the newest fix's time
    bool stale = false; // older than the threshold
};

inline constexpr int kDefaultStaleSeconds = 3600;

FixAge fixAgeAt(const Track& track, int t, int staleAfterSeconds, int hint = -1);

// "vor 3 h 20 min", "vor 45 min", "vor 2 h"
QString fixAgeText(int seconds);

// How fresh the shown positions are, for the status bar: when positions were last received
// (if they were, since the start) and how old the newest fix is at `now`: "Stand 20:20, vor
// 3 min". A fix older than a day gives its moment instead of a count of hours; without
// any fix, "Keine Positionen".
QString freshnessText(std::optional<qint64> receivedAt, std::optional<qint64> newestFix,
                      qint64 now);
