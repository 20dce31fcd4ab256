#pragma once

#include "tools/trackd/simulation.h"

#include <QByteArray>
#include <QString>

class QUrlQuery;

struct HttpAnswer {
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QByteArray body;
};

// The tracking server's answers to the program's requests, computed from a simulation.
class TrackService {
public:
    static inline const QString kDefaultVersion = QStringLiteral("Marivo V 2.1.1 (16.05.2011)");

    // limitToNow: fixes later than the request time are not known yet (a running race).
    TrackService(const Simulation& simulation, const QString& offeredVersion, bool limitToNow);

    HttpAnswer answer(const QString& path, const QUrlQuery& query, qint64 now) const;

    // "klasse|id|unused|startnr|name|team|skipper|#rrggbb|unused|eventid" lines.
    QByteArray fleetAnswer(const SimRace& race) const;
    // "lat;lng;time;course;speed" lines of the fixes after `since`, ascending.
    QByteArray positionAnswer(const SimBoat& boat, int since, qint64 now) const;

private:
    const Simulation& m_simulation;
    QString m_offeredVersion;
    bool m_limitToNow = false;
};
