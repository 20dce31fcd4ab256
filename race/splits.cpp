/*
 * Turns the gate passings of a fleet into one flat list of rows, sorts it, then walks it once to
 * number the places. The walk depends on the sort: a gate's rows must lie together in time order,
 * since ties are read from the row before and class figures from running tallies.
 */
#include "race/splits.h"

#include <QHash>

#include <algorithm>
#include <cmath>

QVector<SplitRow> roundingTimes(Standings& standings, const QVector<StandingsBoat>& boats,
                                int gun, int t)
{
    QVector<SplitRow> rows;
    for (int i = 0; i < boats.size(); ++i) {
        const StandingsBoat& boat = boats.at(i);
        // The passings come in course order, so their index is the gate. A boat without any adds
        // no rows.
        const QVector<GatePassing> passings = standings.passingsAt(boat, t);
        for (int gate = 0; gate < passings.size(); ++gate) {
            SplitRow row;
            row.gate = gate;
            row.id = boat.id;
            row.klasse = boat.klasse;
            row.startnr = boat.startnr;
            row.name = boat.name;
            // published to the second; boats in the same second are tied
            row.passedAt = std::round(passings.at(gate).moment);
            row.elapsedS = row.passedAt - gun;
            row.listOrder = i;
            rows.append(row);
        }
    }
    std::sort(rows.begin(), rows.end(), [](const SplitRow& a, const SplitRow& b) {
        if (a.gate != b.gate)
            return a.gate < b.gate;
        if (a.passedAt != b.passedAt)
            return a.passedAt < b.passedAt;
        // No boat has two rows at one gate, so this settles every remaining tie and the order is
        // the same on each run.
        return a.listOrder < b.listOrder;
    });

    struct ClassAtGate {
        int count = 0;
        int rank = 0;
        double first = 0.0;
        double last = 0.0;
    };
    QHash<QString, ClassAtGate> classes;
    int gate = -1;
    int gateBegins = 0; // index of the gate's first row
    for (int i = 0; i < rows.size(); ++i) {
        SplitRow& row = rows[i];
        if (row.gate != gate) {
            gate = row.gate;
            gateBegins = i;
            classes.clear();
        }
        // Without the first test, a gate's first row could tie with the last row of the gate
        // before.
        const bool tied = i > gateBegins && rows.at(i - 1).passedAt == row.passedAt;
        // Places are skipped after a tie: passings at 100, 100 and 105 rank 1, 1 and 3.
        row.rank = tied ? rows.at(i - 1).rank : i - gateBegins + 1;
        ClassAtGate& cls = classes[row.klasse];
        ++cls.count;
        if (cls.count == 1) {
            cls.first = row.passedAt;
            cls.rank = 1;
        } else if (row.passedAt != cls.last) {
            // The count goes up for tied boats too, the rank only when the second changes, so
            // classes skip places in the same way.
            cls.rank = cls.count;
        }
        cls.last = row.passedAt;
        row.classRank = cls.rank;
        row.behindClassS = row.passedAt - cls.first;
    }
    return rows;
}
