#pragma once

#include <QString>
#include <QtGlobal>

// A moment as a person reads it in the window: local time in `format`, followed by the zone
// in force at that moment as the system names it ("16.04.2011 14:32 CEST").
QString localTimeText(qint64 seconds, const QString& format);

// The name of the local zone in force at a moment: "CEST".
QString localZoneName(qint64 seconds);

// The local zone in force at a moment, with its offset from UTC: "CEST (UTC+02:00)".
QString localZoneText(qint64 seconds);
