#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

struct sqlite3;

// Reads and writes the fleet of a race: table ship and its fixes in table track.
namespace fleetstore {

enum class ReadResult { Failed, Empty, Rows };

// The store keeps this boat as the server lists it; the fleet list, the map and the exports
// leave it out.
constexpr int kSkippedBoatId = 38;

struct ShipRow {
    int id = 0;
    int eventId = 0;
    QString klasse;
    QString name;
    QString team;
    QString skipper;
    QString startnr;
    QString farbe;
    bool show = true;
    bool follow = false;
    int lastget = 0;
};

// Boats of a race ordered by class and start number (as text).
ReadResult readShips(int eventId, const std::function<void(const ShipRow&)>& onRow);

// Fixes of one boat in one race, in time order.
ReadResult readFixes(int shipId, int eventId,
                     const std::function<void(int time, double lat, double lng)>& onFix);

// Connections for reading fixes on several threads at once, one per part: part 0 is the
// program's connection, the others read-only ones of their own to the same file, closed with
// this. Where one cannot be opened there are fewer parts.
class FixReaders {
public:
    explicit FixReaders(int parts);
    ~FixReaders();
    FixReaders(const FixReaders&) = delete;
    FixReaders& operator=(const FixReaders&) = delete;

    int parts() const { return int(m_extra.size()) + 1; }
    // As readFixes, on the part's connection; each part on one thread at a time.
    ReadResult readFixes(int part, int shipId, int eventId,
                         const std::function<void(int time, double lat, double lng)>& onFix)
        const;

private:
    sqlite3* m_main = nullptr; // the program's connection
    std::vector<sqlite3*> m_extra;
};

// Stores whether a boat is shown and followed. False with the reason in *error when the
// store did not take it.
bool writeShowFollow(int shipId, bool show, bool follow, QString* error);

// Stores that the boat is followed or not and no other boat of its event is, all or nothing.
bool writeFollowed(int eventId, int shipId, bool follow, QString* error);

// Hands the pages the reads of a race cached back, before the fixes are drawn: a race's
// pages are read once per load.
void releaseReadCache();

// The first damage a read met since the last call (a corrupt page, say), or empty; reads
// that meet damage return what they could read before it.
QString takeReadError();

} // namespace fleetstore
