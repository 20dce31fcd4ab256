/*
 * Reads a race's boats from the store, then the fixes of each boat into a track of its own. The
 * success flag is set only after the last read, so a fleet returned early may be partly filled and
 * its boats may still have null tracks.
 */
#include "race/storedfleet.h"

#include "app/config.h"
#include "race/fixcheck.h"
#include "store/fleetstore.h"

// Looks at every fix, not just the last of each track, because a track may hold times out of
// order.
int StoredFleet::newestFix() const
{
    int newest = 0;
    for (const Track& track : tracks) {
        for (const StoredFix& fix : track.fixes())
            newest = std::max(newest, fix.time);
    }
    return newest;
}

StoredFleet readStoredFleet(int eventId)
{
    StoredFleet fleet;
    const auto ships = fleetstore::readShips(eventId, [&](const fleetstore::ShipRow& row) {
        // the same boat the fleet list leaves out
        if (row.id == fleetstore::kSkippedBoatId)
            return;
        StandingsBoat boat;
        boat.id = row.id;
        boat.klasse = row.klasse;
        boat.startnr = row.startnr;
        boat.name = row.name;
        boat.skipper = row.skipper;
        const QColor colour = QColor::fromString(row.farbe);
        if (colour.isValid())
            fleet.colours.insert(row.id, colour);
        fleet.boats.append(boat);
    });
    if (ships == fleetstore::ReadResult::Failed)
        return fleet;
    const double maxKnots = config::maxSpeedKn();
    for (StandingsBoat& boat : fleet.boats) {
        // Adding at the end of a deque leaves its earlier elements where they are, so the pointers
        // already given to boats stay valid.
        Track& track = fleet.tracks.emplace_back();
        // as the race model loads them: without impossible fixes and glitches
        const auto fixes = fleetstore::readFixes(boat.id, eventId, [&](int time, double lat, double lng) {
            addSoundFix(track, time, lat, lng, kNoCourse, maxKnots);
        });
        if (fixes == fleetstore::ReadResult::Failed)
            return fleet;
        boat.track = &track;
    }
    fleet.ok = true;
    return fleet;
}
