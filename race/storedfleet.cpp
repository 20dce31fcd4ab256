#include "race/storedfleet.h"

#include "store/fleetstore.h"

int StoredFleet::newestFix() const
{
    int newest = 0;
    for (const Track& track : tracks) {
        for (const StoredFix& fix : track.fixes())
            newest = std::max(newest, fix.time);
    }
    return newest;
}

StoredFleet readStoredFleet(int regattaId)
{
    StoredFleet fleet;
    const auto ships = fleetstore::readShips(regattaId, [&](const fleetstore::ShipRow& row) {
        // the same boat the fleet list leaves out
        if (row.id == 38)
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
    for (StandingsBoat& boat : fleet.boats) {
        Track& track = fleet.tracks.emplace_back();
        const auto fixes = fleetstore::readFixes(boat.id, regattaId, [&](int time, double lat, double lng) {
            track.addFix(time, lat, lng, 0.0);
        });
        if (fixes == fleetstore::ReadResult::Failed)
            return fleet;
        boat.track = &track;
    }
    fleet.ok = true;
    return fleet;
}
