/*
 * Turns standings into results on corrected time. Each boat gets an elapsed time, measured for a
 * finisher and projected to the finish for one still racing, and its rating corrects that. The
 * rows are then sorted, and one pass in that order gives the overall rank, the class rank and the
 * time behind the class leader. That pass relies on the sort, since it takes the first row it
 * meets of a class as the leader.
 */
#include "race/results.h"

#include "race/geodesy.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace {

bool resultBefore(const ResultRow& a, const ResultRow& b)
{
    if (a.correctedS.has_value() != b.correctedS.has_value())
        return a.correctedS.has_value();
    // Corrected times are already rounded to whole seconds, so 99.6 and 100.4 tie at 100 and
    // listOrder decides.
    if (a.correctedS) {
        if (*a.correctedS != *b.correctedS)
            return *a.correctedS < *b.correctedS;
        return a.standing.listOrder < b.standing.listOrder;
    }
    if (a.standing.status == b.standing.status && a.rating.has_value() != b.rating.has_value())
        return a.rating.has_value();
    return ranksBefore(a.standing, b.standing);
}

} // namespace

QString ratingSystemWord(RatingSystem system)
{
    return system == RatingSystem::Tod ? QStringLiteral("TOD") : QStringLiteral("TOT");
}

double courseLengthNm(const Course& course)
{
    return course.isEmpty() ? 0.0 : course.gate(0).toFinishKm / kNauticalMileKm;
}

// An elapsed 36000 s over 10 nm becomes 30000 s with a Tod rating of 600, and 32400 s with a Tot
// rating of 0.9.
double correctedSeconds(const BoatRating& rating, double elapsedS, double courseNm)
{
    if (rating.system == RatingSystem::Tod)
        return elapsedS - rating.value * courseNm;
    return elapsedS * rating.value;
}

std::optional<double> projectedElapsedSeconds(double sinceGunS, double dtfNm, double courseNm)
{
    const double madeGood = courseNm - dtfNm;
    // The negated comparisons also turn away NaN, which a plain <= would let through. With 3600 s
    // sailed and 75 of 100 nm to go, 25 nm are made good and the result is 14400 s.
    if (!(sinceGunS > 0.0) || !(madeGood > 0.0) || !std::isfinite(dtfNm))
        return std::nullopt;
    return sinceGunS * courseNm / madeGood;
}

QVector<ResultRow> rankResults(const QVector<StandingsRow>& standings,
                               const QHash<int, BoatRating>& ratings, int gun, double courseNm)
{
    QVector<ResultRow> rows;
    rows.reserve(standings.size());
    for (const StandingsRow& standing : standings) {
        ResultRow row;
        row.standing = standing;
        const auto rating = ratings.constFind(standing.id);
        if (rating != ratings.cend())
            row.rating = *rating;
        std::optional<double> fullElapsed;
        // A finish before the gun gives no elapsed time, so such a boat ends up without a
        // corrected one.
        if (standing.status == BoatStatus::Finished && standing.finishedAt
            && *standing.finishedAt >= gun) {
            row.elapsedS = std::round(*standing.finishedAt - gun);
            fullElapsed = row.elapsedS;
        } else if (standing.status == BoatStatus::Racing && standing.fixTime
                   && *standing.fixTime > gun && standing.dtfNm) {
            const double sinceGun = double(*standing.fixTime) - gun;
            // Kept even when no projection is possible, so a boat without progress still shows its
            // time since the gun.
            row.elapsedS = sinceGun;
            fullElapsed = projectedElapsedSeconds(sinceGun, *standing.dtfNm, courseNm);
            row.projected = fullElapsed.has_value();
        }
        // A projection without a rating yields no corrected time, so the flag set above is taken
        // back.
        if (row.rating && fullElapsed)
            row.correctedS = std::round(correctedSeconds(*row.rating, *fullElapsed, courseNm));
        else
            row.projected = false;
        rows.append(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(), resultBefore);

    struct ClassLeader {
        QString name;
        int count = 0;
        std::optional<double> correctedS;
    };
    QVarLengthArray<ClassLeader, 16> classes;
    for (int i = 0; i < rows.size(); ++i) {
        ResultRow& row = rows[i];
        // Ranks run on without gaps or sharing: two boats with equal corrected times still get,
        // say, 3 and 4.
        row.rank = i + 1;
        auto found = std::find_if(classes.begin(), classes.end(), [&](const ClassLeader& c) {
            return c.name == row.standing.klasse;
        });
        if (found == classes.end()) {
            classes.append({ row.standing.klasse, 0, row.correctedS });
            // Appending may move the array's storage, so the iterator is taken afresh.
            found = classes.end() - 1;
        }
        row.classRank = ++found->count;
        // The leader itself gets 0. If the leader has no corrected time, no later boat of the
        // class has one either, because those with one sort first.
        if (row.correctedS && found->correctedS)
            row.behindClassS = *row.correctedS - *found->correctedS;
    }
    return rows;
}

QString durationText(double seconds)
{
    // Rounded before it is split, so 59.6 gives 0:01:00 and not a seconds field of 60; -0.4 rounds
    // to 0 and loses its sign below.
    const qint64 whole = std::llround(std::fabs(seconds));
    const QString text = QStringLiteral("%1:%2:%3")
                             .arg(whole / 3600)
                             .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(whole % 60, 2, 10, QLatin1Char('0'));
    return seconds < 0 && whole > 0 ? QLatin1Char('-') + text : text;
}
