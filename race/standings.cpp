#include "race/standings.h"

#include "race/track.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kSecondsPerHour = 3600.0;

LatLng positionOf(const TrackFix& fix)
{
    return LatLng { fix.lat, fix.lng };
}

int statusOrder(BoatStatus status)
{
    switch (status) {
    case BoatStatus::Finished:
        return 0;
    case BoatStatus::Racing:
        return 1;
    case BoatStatus::NotStarted:
        return 2;
    case BoatStatus::NoFixes:
        break;
    }
    return 3;
}

bool ranksBefore(const StandingsRow& a, const StandingsRow& b)
{
    const int sa = statusOrder(a.status);
    const int sb = statusOrder(b.status);
    if (sa != sb)
        return sa < sb;
    if (a.status == BoatStatus::Finished && *a.finishedAt != *b.finishedAt)
        return *a.finishedAt < *b.finishedAt;
    if ((a.status == BoatStatus::Racing || a.status == BoatStatus::NotStarted)
        && *a.dtfNm != *b.dtfNm)
        return *a.dtfNm < *b.dtfNm;
    return a.listOrder < b.listOrder;
}

} // namespace

void rankStandings(QVector<StandingsRow>& rows)
{
    std::sort(rows.begin(), rows.end(), ranksBefore);
    QHash<QString, const StandingsRow*> leaders;
    QHash<QString, int> classCounts;
    for (int i = 0; i < rows.size(); ++i) {
        StandingsRow& row = rows[i];
        row.rank = i + 1;
        row.classRank = ++classCounts[row.klasse];
        if (row.classRank == 1)
            leaders.insert(row.klasse, &row);
        const StandingsRow* leader = leaders.value(row.klasse);
        // a boat not yet started has no distance to a leader, nor a boat behind one
        const bool comparable = row.status == BoatStatus::Finished
            || row.status == BoatStatus::Racing;
        const bool leaderComparable = leader->status == BoatStatus::Finished
            || leader->status == BoatStatus::Racing;
        row.dtlNm.reset();
        if (comparable && leaderComparable)
            row.dtlNm = *row.dtfNm - *leader->dtfNm;
    }
}

void Standings::setCourse(const Course& course, int raceStart)
{
    m_course = course;
    m_raceStart = raceStart;
    m_boats.clear();
}

QVector<StandingsRow> Standings::compute(const QVector<StandingsBoat>& boats, int t)
{
    QVector<StandingsRow> rows;
    rows.reserve(boats.size());
    for (int i = 0; i < boats.size(); ++i) {
        rows.append(boatAt(boats.at(i), t));
        rows.last().listOrder = i;
    }
    rankStandings(rows);
    return rows;
}

double Standings::distanceToFinishAt(const Track& track, BoatMemo& memo, int fix) const
{
    if (memo.dtfAtFix.size() < track.size())
        memo.dtfAtFix.resize(track.size(), std::numeric_limits<double>::quiet_NaN());
    double& dtf = memo.dtfAtFix[fix];
    if (std::isnan(dtf)) {
        const int passed = memo.progress.passedBy(fix);
        dtf = passed >= m_course.size()
            ? 0.0
            : m_course.distanceToFinishKm(positionOf(track.fix(fix)), passed) / kNauticalMileKm;
    }
    return dtf;
}

StandingsRow Standings::boatAt(const StandingsBoat& boat, int t)
{
    StandingsRow row;
    row.id = boat.id;
    row.klasse = boat.klasse;
    row.startnr = boat.startnr;
    row.name = boat.name;
    row.skipper = boat.skipper;
    if (!boat.track || m_course.isEmpty())
        return row;
    const Track& track = *boat.track;
    const int last = track.lastAtOrBefore(t);
    if (last < 0)
        return row;

    BoatMemo& memo = m_boats[boat.track];
    CourseProgress& progress = memo.progress;
    progress.update(m_course, track, m_raceStart);
    const int earlier = std::max(0, track.lastAtOrBefore(t - kVmcWindowSeconds));
    if (memo.last == last && memo.earlier == earlier && memo.figures.id == boat.id) {
        StandingsRow cached = memo.figures;
        cached.klasse = row.klasse;
        cached.startnr = row.startnr;
        cached.name = row.name;
        cached.skipper = row.skipper;
        return cached;
    }
    figuresAt(row, track, memo, last, earlier);
    memo.last = last;
    memo.earlier = earlier;
    memo.figures = row;
    return row;
}

void Standings::figuresAt(StandingsRow& row, const Track& track, BoatMemo& memo, int last,
                          int earlier) const
{
    const CourseProgress& progress = memo.progress;
    row.gatesPassed = progress.passedBy(last);

    // speed and course as the boat's label shows them at its newest fix
    const TrackFix& fix = track.fix(last);
    row.sogKn = 0.0;
    row.cogDeg = fix.course;
    if (last > 0) {
        const TrackFix& before = track.fix(last - 1);
        row.cogDeg = geoBearing(positionOf(before), positionOf(fix));
        if (fix.time > before.time) {
            row.sogKn = geoDistance(positionOf(before), positionOf(fix)) / (fix.time - before.time)
                * kSecondsPerHour / kNauticalMileKm;
        }
    }

    if (row.gatesPassed >= m_course.size()) {
        row.status = BoatStatus::Finished;
        row.dtfNm = 0.0;
        row.finishedAt = progress.passings().at(m_course.size() - 1).moment;
        return;
    }
    row.status = row.gatesPassed == 0 ? BoatStatus::NotStarted : BoatStatus::Racing;
    row.nextGate = row.gatesPassed;
    row.dtfNm = distanceToFinishAt(track, memo, last);
    if (row.status == BoatStatus::Racing) {
        const int span = fix.time - track.fix(earlier).time;
        if (earlier < last && span > 0) {
            row.vmcKn = (distanceToFinishAt(track, memo, earlier) - *row.dtfNm) * kSecondsPerHour
                / span;
        }
    }
}
