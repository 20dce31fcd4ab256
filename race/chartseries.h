#pragma once

#include "race/standings.h"

#include <QMap>
#include <QPointF>
#include <QVector>

class Track;

// Speed over ground in knots of each leg, at the time of the fix that ends it (x: Unix
// seconds), as the boat's label shows it at that fix. Legs of no duration are left out.
QVector<QPointF> speedSeries(const Track& track);

// Distance behind the class leader in nautical miles for each boat of a class (by id), at
// `samples` evenly spaced moments from `from` to `to` (x: Unix seconds); a moment at which
// the standings give a boat no distance (not started, no fixes) has no point, nor has a
// moment after the boat finished.
QMap<int, QVector<QPointF>> distanceToLeaderSeries(Standings& standings,
                                                   const QVector<StandingsBoat>& boats,
                                                   const QString& klasse, int from, int to,
                                                   int samples);
