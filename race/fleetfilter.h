#pragma once

#include <QString>

class Ship;

// Text as the fleet search compares it: case folded, accents dropped ("Šibenik" finds
// "sibenik"), "ß" as "ss".
QString searchKey(const QString& text);

// Whether the boat's name, skipper, team, sail number or class contains `query`; an empty
// query matches every boat.
bool shipMatches(const Ship& ship, const QString& query);
