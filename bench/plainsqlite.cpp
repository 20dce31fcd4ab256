/*
 * Loads, inserts and deletes the boats and fixes of a race straight through the SQLite C API. Each
 * public function fetches the one shared connection, prepares its statements, binds and steps
 * them, and finalizes them before it returns. Boats come from ship, their fixes from track by ship
 * and regatta id. A file that cannot be opened or a statement that cannot be prepared ends the
 * process, so callers get no error value.
 */
#include "plainsqlite.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace plainsqlite {

namespace {

// One connection for the whole run, as the program keeps its own.
sqlite3* connection(const char* file)
{
    // Only the first call opens a file: later calls get the same connection whatever path they
    // pass. Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database.
    static sqlite3* db = nullptr;
    if (!db && sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "plainsqlite: cannot open %s\n", file);
        std::exit(1);
    }
    return db;
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "plainsqlite: %s: %s\n", sql, sqlite3_errmsg(db));
        std::exit(1);
    }
    return stmt;
}

std::string text(sqlite3_stmt* stmt, int column)
{
    // SQLite owns this text and may free it at the next step, so it is copied. Asking for the text
    // first makes the byte count that of its UTF-8 form; NULL becomes an empty string.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return p ? std::string(p, sqlite3_column_bytes(stmt, column)) : std::string();
}

void run(sqlite3* db, const char* sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

} // namespace

long loadRace(const char* file, int event, std::vector<Boat>& out)
{
    sqlite3* db = connection(file);
    out.clear();
    sqlite3_stmt* ships = prepare(db,
        "SELECT id, regatta_id, klasse, name, team, skipper, startnr, farbe, show, follow, "
        "lastget FROM ship WHERE regatta_id=:regatta_id ORDER BY klasse, startnr");
    sqlite3_bind_int(ships, 1, event);
    while (sqlite3_step(ships) == SQLITE_ROW) {
        Boat b;
        b.id = sqlite3_column_int(ships, 0);
        b.eventId = sqlite3_column_int(ships, 1);
        b.klasse = text(ships, 2);
        b.name = text(ships, 3);
        b.team = text(ships, 4);
        b.skipper = text(ships, 5);
        b.startnr = text(ships, 6);
        b.farbe = text(ships, 7);
        b.show = text(ships, 8);
        b.follow = text(ships, 9);
        b.lastget = sqlite3_column_int(ships, 10);
        out.push_back(std::move(b));
    }
    sqlite3_finalize(ships);

    long count = 0;
    sqlite3_stmt* fixes = prepare(db,
        "SELECT lat, lng, tstamp FROM track WHERE ship_id=:ship_id AND regatta_id=:regatta_id "
        "ORDER BY tstamp");
    for (Boat& b : out) {
        // One prepared statement serves all boats; the reset below lets it run again with the next
        // pair of ids.
        sqlite3_bind_int(fixes, 1, b.id);
        sqlite3_bind_int(fixes, 2, b.eventId);
        while (sqlite3_step(fixes) == SQLITE_ROW) {
            // The columns arrive as lat, lng, tstamp, but Fix begins with time, hence the order 2,
            // 0, 1.
            b.fixes.push_back(Fix { sqlite3_column_int(fixes, 2), sqlite3_column_double(fixes, 0),
                                    sqlite3_column_double(fixes, 1) });
        }
        count += static_cast<long>(b.fixes.size());
        sqlite3_reset(fixes);
    }
    sqlite3_finalize(fixes);
    return count;
}

void insertFixes(const char* file, int shipId, int eventId, const std::vector<Row>& rows)
{
    sqlite3* db = connection(file);
    // Without the surrounding transaction each row would be committed on its own.
    run(db, "BEGIN");
    sqlite3_stmt* insert = prepare(db,
        "INSERT INTO track (ship_id, regatta_id, lat, lng, tstamp) VALUES (:ship_id, "
        ":regatta_id, :lat, :lng, :tstamp)");
    // Ends as the time of the last row, not the largest, so lastget is the newest time only if
    // rows come in time order.
    int last = 0;
    for (const Row& r : rows) {
        sqlite3_bind_int(insert, 1, shipId);
        sqlite3_bind_int(insert, 2, eventId);
        sqlite3_bind_double(insert, 3, r.lat);
        sqlite3_bind_double(insert, 4, r.lng);
        sqlite3_bind_int(insert, 5, r.time);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        last = r.time;
    }
    sqlite3_finalize(insert);
    sqlite3_stmt* lastget = prepare(db, "UPDATE ship SET lastget=:lastget WHERE id=:ship_id");
    sqlite3_bind_int(lastget, 1, last);
    sqlite3_bind_int(lastget, 2, shipId);
    sqlite3_step(lastget);
    sqlite3_finalize(lastget);
    run(db, "COMMIT");
}

// Clears the boat's whole track in this event and leaves ship.lastget as it was.
void deleteFixes(const char* file, int shipId, int eventId)
{
    sqlite3* db = connection(file);
    sqlite3_stmt* del = prepare(db, "DELETE FROM track WHERE ship_id=:ship_id AND regatta_id=:r");
    sqlite3_bind_int(del, 1, shipId);
    sqlite3_bind_int(del, 2, eventId);
    sqlite3_step(del);
    sqlite3_finalize(del);
}

} // namespace plainsqlite
