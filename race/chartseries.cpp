/*
 * Computes the points of two charts, with time on the x axis: speed from neighbouring fixes of one
 * track, and distance to the leader by asking the standings again at each sampled moment.
 */
#include "race/chartseries.h"

#include "race/geodesy.h"
#include "race/track.h"

QVector<QPointF> speedSeries(const Track& track)
{
    QVector<QPointF> points;
    for (int k = 1; k < track.size(); ++k) {
        const TrackFix& before = track.fix(k - 1);
        const TrackFix& fix = track.fix(k);
        if (fix.time <= before.time)
            continue;
        const double km = geoDistance({ before.lat, before.lng }, { fix.lat, fix.lng });
        // Kilometres per second become km/h, then knots: one nautical mile in 360 s gives 10.
        points.append({ double(fix.time), km / (fix.time - before.time) * 3600.0 / kNauticalMileKm });
    }
    return points;
}

QMap<int, QVector<QPointF>> distanceToLeaderSeries(Standings& standings,
                                                   const QVector<StandingsBoat>& boats,
                                                   const QString& klasse, int from, int to,
                                                   int samples)
{
    QVector<StandingsBoat> own;
    for (const StandingsBoat& boat : boats) {
        if (boat.klasse == klasse)
            own.append(boat);
    }
    QMap<int, QVector<QPointF>> lines;
    // Each boat of the class gets its entry up front, so one without points is still in the map
    // with an empty line.
    for (const StandingsBoat& boat : std::as_const(own))
        lines.insert(boat.id, {});
    if (own.isEmpty() || standings.course().isEmpty() || samples < 1 || to < from)
        return lines;
    for (int i = 0; i < samples; ++i) {
        // From 100 to 200 with 5 samples gives 100, 125, 150, 175 and 200. A single sample stands
        // at the end, which also avoids dividing by zero; the 64-bit product cannot overflow as an
        // int would.
        const int t = samples == 1 ? to : from + int((qint64(to) - from) * i / (samples - 1));
        for (const StandingsRow& row : standings.compute(own, t)) {
            // a finished boat's line ends at its finish instead of dropping to the leader's 0
            if (row.dtlNm && row.status != BoatStatus::Finished)
                lines[row.id].append({ double(t), *row.dtlNm });
        }
    }
    return lines;
}
