#pragma once

#include "race/standings.h"

#include <QString>
#include <QVector>

// A boat passing one gate: the rounding time as a race office publishes it.
struct SplitRow {
    int gate = 0; // index into the course
    int id = 0;
    QString klasse;
    QString startnr;
    QString name;
    double passedAt = 0.0; // Unix seconds, whole
    double elapsedS = 0.0; // since the gun
    int rank = 0; // at this gate by passing moment; boats passing in the same second share it
    int classRank = 0;
    double behindClassS = 0.0; // behind the first boat of the class at this gate
    int listOrder = 0;
};

// Every passing of every boat up to time t, as the standings count them, ordered by gate,
// then by passing moment, then by fleet-list order.
QVector<SplitRow> roundingTimes(Standings& standings, const QVector<StandingsBoat>& boats,
                                int gun, int t);
