#pragma once

#include "race/standings.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <optional>

// How a rating corrects an elapsed time.
enum class RatingSystem {
    Tot, // time on time: corrected = elapsed × rating
    Tod, // time on distance: corrected = elapsed − rating × course length, rating in s/nm
};

struct BoatRating {
    RatingSystem system = RatingSystem::Tot;
    double value = 1.0;
};

// "TOT" or "TOD", as the ratings file and the CSV write them.
QString ratingSystemWord(RatingSystem system);

// The length of a course along the centres of its gates, in nautical miles.
double courseLengthNm(const Course& course);

// The elapsed time corrected by a rating, in seconds.
double correctedSeconds(const BoatRating& rating, double elapsedS, double courseNm);

// The elapsed time a boat needs at its average so far: sinceGunS after the gun it has made
// good courseNm − dtfNm, so it needs sinceGunS × courseNm / (courseNm − dtfNm). None before
// the gun or without progress.
std::optional<double> projectedElapsedSeconds(double sinceGunS, double dtfNm, double courseNm);

// One boat of the results on corrected time. Times are whole seconds, as results publish
// them, so ties and the time behind agree with what is shown.
struct ResultRow {
    StandingsRow standing;
    std::optional<BoatRating> rating;
    std::optional<double> elapsedS; // finished: gun to finish; under way: gun to newest fix
    std::optional<double> correctedS; // finished, or projected for a boat under way
    bool projected = false;
    std::optional<double> behindClassS; // corrected time behind the class leader
    int rank = 0;
    int classRank = 0;
};

// Ranks standings rows on corrected time, overall and by class: boats with a corrected time
// smallest first, then the others by status (rated before unrated) and as the standings
// order them. `gun` is the race's start time, `ratings` by boat id.
QVector<ResultRow> rankResults(const QVector<StandingsRow>& standings,
                               const QHash<int, BoatRating>& ratings, int gun, double courseNm);

// Seconds as h:mm:ss (hours beyond 24 kept), a minus sign before a negative time.
QString durationText(double seconds);
