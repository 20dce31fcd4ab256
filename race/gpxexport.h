#pragma once

#include "race/gatetable.h"
#include "race/standings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

// A GPX 1.1 document of a race: the gates as waypoints and as one route in course order
// (at their centres, the ends in our extension, so that the course reads back),
// then one track per boat holding every fix in time order.
QByteArray gpxDocument(const QString& raceName, const QVector<StandingsBoat>& boats,
                       const QList<GateSpec>& gates);
