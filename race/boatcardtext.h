#pragma once

#include "race/standings.h"

#include <QString>
#include <QStringList>

class Ship;

// What the card beside a hovered or followed boat says: its name as the title, then one
// line each for sail number and class, skipper, place, distance to finish, speed and course,
// VMC and the age of its newest fix. Lines the boat has no figure for are left out.
struct BoatCardText {
    QString title;
    QStringList lines;
};

// `row` is the boat's line of the standings at the replay time, null where there is none.
BoatCardText boatCardText(const Ship& ship, const StandingsRow* row);
