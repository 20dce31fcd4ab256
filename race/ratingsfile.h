#pragma once

#include "race/results.h"
#include "race/standings.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QVector>

inline constexpr qint64 kMaxRatingsFileBytes = 10 * 1024 * 1024;

// A ratings file read against a race's fleet: the ratings by boat id, or the first problem
// with its line (1-based).
struct RatingsFile {
    QHash<int, BoatRating> ratings;
    int errorLine = 0; // 0: the problem belongs to no single line
    QString error; // German, for the user; empty when the file was read

    bool ok() const { return error.isEmpty(); }
    // "Zeile 3: ..." or the problem alone
    QString message() const;
};

// CSV in UTF-8 with the header "boat_id,sail_no,system,rating". A row names its boat by
// boat_id or, where that is empty, by sail_no within the fleet; system is TOT or TOD.
// Empty lines are skipped.
RatingsFile parseRatingsFile(const QByteArray& data, const QVector<StandingsBoat>& fleet);

// Reads an open file, at most one byte beyond kMaxRatingsFileBytes of it, and parses it.
RatingsFile readRatingsFile(QFile& file, const QVector<StandingsBoat>& fleet);

// The ratings in the same form, in fleet order, each boat by id and sail number.
QByteArray ratingsCsv(const QHash<int, BoatRating>& ratings, const QVector<StandingsBoat>& fleet);

// The race's stored ratings by boat id; a row the store holds in a form no longer valid is
// left out.
QHash<int, BoatRating> raceRatings(int regattaId);
// Replaces the race's stored ratings, all or nothing.
bool storeRaceRatings(int regattaId, const QHash<int, BoatRating>& ratings);

// A problem with a rating's value, or empty when it may be used.
QString ratingProblem(RatingSystem system, double value);
