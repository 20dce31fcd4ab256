#pragma once

#include <string>
#include <vector>

// The reference loops: what the store work costs over the SQLite C API alone, with the
// same statements, file and indexes as the program.
namespace plainsqlite {

struct Fix {
    int time;
    double lat;
    double lng;
};

struct Boat {
    int id = 0;
    int eventId = 0;
    std::string klasse, name, team, skipper, startnr, farbe, show, follow;
    int lastget = 0;
    std::vector<Fix> fixes;
};

// Reads the fleet of `event` and every boat's fixes into memory; returns the fix count.
long loadRace(const char* file, int event, std::vector<Boat>& out);

struct Row {
    double lat;
    double lng;
    int time;
};

// Inserts the rows for one boat in one transaction, then stores its lastget.
void insertFixes(const char* file, int shipId, int eventId, const std::vector<Row>& rows);

// Removes what insertFixes stored for a boat.
void deleteFixes(const char* file, int shipId, int eventId);

} // namespace plainsqlite
