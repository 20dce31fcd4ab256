#pragma once

#include <QList>
#include <QString>

// The ratings of each race's boats (table rating).
namespace ratingstore {

struct RatingRow {
    int shipId = 0;
    QString system; // "TOT" or "TOD"
    double rating = 0.0;
};

// The stored ratings of a race by boat id; empty when it has none. False when the table
// cannot be read.
bool readRatings(int regattaId, QList<RatingRow>* rows);
// Replaces the stored ratings of a race, all or nothing.
bool writeRatings(int regattaId, const QList<RatingRow>& rows);

} // namespace ratingstore
