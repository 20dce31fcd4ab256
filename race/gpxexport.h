#pragma once

#include "race/gatetable.h"
#include "race/standings.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

inline const QString kGarminGpxNamespace
    = QStringLiteral("http://www.garmin.com/xmlschemas/GpxExtensions/v3");
inline const QString kGpxStyleNamespace = QStringLiteral("http://www.topografix.com/GPX/gpx_style/0/2");

// The nearest of the sixteen named colours a Garmin track extension allows, e.g. "DarkRed".
QString garminDisplayColour(const QColor& colour);

// A GPX 1.1 document of a race: the gates as waypoints and as one route in course order
// (at their centres, the ends in our extension, so that the course reads back),
// then one track per boat holding every fix in time order. A boat with a colour (by id)
// carries it in the track's extensions, as a Garmin display colour and a GPX style line colour.
QByteArray gpxDocument(const QString& raceName, const QVector<StandingsBoat>& boats,
                       const QList<GateSpec>& gates, const QHash<int, QColor>& colours = {});
