#include "race/standings.h"

#include "race/track.h"

#include <QVarLengthArray>

#include <algorithm>
#include <climits>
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

} // namespace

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

void rankStandings(QVector<StandingsRow>& rows)
{
    // sorted by reference, then each row moved once along the cycles of the permutation: a
    // row is large, a fleet has a thousand, and a second array of them costs fresh pages at
    // every replay step
    QVector<const StandingsRow*> order;
    order.reserve(rows.size());
    for (const StandingsRow& row : std::as_const(rows))
        order.append(&row);
    std::sort(order.begin(), order.end(),
              [](const StandingsRow* a, const StandingsRow* b) { return ranksBefore(*a, *b); });
    const StandingsRow* first = rows.constData();
    QVarLengthArray<int, 1024> source(rows.size()); // row i takes the row at source[i]; -1: done
    for (qsizetype i = 0; i < rows.size(); ++i)
        source[i] = int(order.at(i) - first);
    StandingsRow* data = rows.data();
    for (int start = 0; start < int(rows.size()); ++start) {
        if (source[start] < 0 || source[start] == start)
            continue;
        StandingsRow held = std::move(data[start]);
        int i = start;
        while (source[i] != start) {
            const int from = source[i];
            data[i] = std::move(data[from]);
            source[i] = -1;
            i = from;
        }
        data[i] = std::move(held);
        source[i] = -1;
    }

    // a race has a handful of classes, and a class's rows mostly share one name's text
    struct ClassTally {
        QString name;
        int count = 0;
        const StandingsRow* leader = nullptr;
    };
    QVarLengthArray<ClassTally, 16> classes;
    for (int i = 0; i < rows.size(); ++i) {
        StandingsRow& row = rows[i];
        row.rank = i + 1;
        ClassTally* tally = nullptr;
        for (ClassTally& c : classes) {
            const bool sameText = c.name.size() == row.klasse.size()
                && c.name.constData() == row.klasse.constData();
            if (sameText || c.name == row.klasse) {
                tally = &c;
                break;
            }
        }
        if (!tally) {
            classes.append({ row.klasse, 0, &row });
            tally = &classes.last();
        }
        row.classRank = ++tally->count;
        const StandingsRow* leader = tally->leader;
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
        StandingsRow& row = rows.emplace_back(boatAt(boats.at(i), t));
        row.listOrder = i;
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
    StandingsRow row = figuresOf(boat, t);
    row.id = boat.id;
    row.klasse = boat.klasse;
    row.startnr = boat.startnr;
    row.name = boat.name;
    row.skipper = boat.skipper;
    return row;
}

QVector<GatePassing> Standings::passingsAt(const StandingsBoat& boat, int t)
{
    const int passed = figuresOf(boat, t).gatesPassed;
    if (passed <= 0)
        return {};
    return m_boats.constFind(boat.track)->progress.passings().mid(0, passed);
}

StandingsRow Standings::figuresOf(const StandingsBoat& boat, int t)
{
    if (!boat.track || m_course.isEmpty())
        return StandingsRow();
    const Track& track = *boat.track;
    BoatMemo& memo = m_boats[boat.track];
    // a fleet read again may give this track's record to another boat; its passings and
    // distances would otherwise go on from the first boat's
    if (memo.id != boat.id) {
        memo = BoatMemo();
        memo.id = boat.id;
    }
    const int last = lastFixAt(track, t, memo.lastAt);
    if (last < 0)
        return StandingsRow();

    memo.progress.update(m_course, track, m_raceStart);
    // the window ends at the newest fix, however long ago that was
    const int earlier = std::max(
        0, lastFixAt(track, track.fix(last).time - kVmcWindowSeconds, memo.earlierAt));
    // a replay step brings a boat a new newest fix now and then, and its VMC window moves
    // as often: each is reckoned only when it moved
    if (memo.last != last) {
        memo.figures = StandingsRow();
        figuresAt(memo.figures, track, memo, last);
        memo.last = last;
        memo.earlier = -1;
    }
    if (memo.earlier != earlier) {
        memo.figures.vmcKn = vmcAt(track, memo, last, earlier);
        memo.earlier = earlier;
    }
    return memo.figures;
}

int Standings::lastFixAt(const Track& track, int t, FoundFix& found)
{
    // with times ascending, the answer holds from its fix's time until the next fix's
    const int n = track.size();
    if (found.size == n && t >= found.from && t < found.until)
        return found.index;
    const int i = track.lastAtOrBefore(t, found.index);
    found.index = i;
    found.size = n;
    if (track.timesAscending()) {
        found.from = i >= 0 ? track.fix(i).time : INT_MIN;
        found.until = i + 1 < n ? track.fix(i + 1).time : INT_MAX;
    } else {
        found.from = 0; // never again: ask the track each time
        found.until = 0;
    }
    return i;
}

void Standings::figuresAt(StandingsRow& row, const Track& track, BoatMemo& memo, int last) const
{
    const CourseProgress& progress = memo.progress;
    row.gatesPassed = progress.passedBy(last);

    // speed and course as the boat's label shows them at its newest fix
    const TrackFix& fix = track.fix(last);
    row.fixTime = fix.time;
    row.sogKn = 0.0;
    row.cogDeg.reset();
    if (std::isfinite(fix.course))
        row.cogDeg = fix.course;
    if (last > 0) {
        const TrackFix& before = track.fix(last - 1);
        if (!std::isfinite(fix.course))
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
}

std::optional<double> Standings::vmcAt(const Track& track, BoatMemo& memo, int last,
                                       int earlier) const
{
    const StandingsRow& row = memo.figures;
    if (row.status != BoatStatus::Racing)
        return std::nullopt;
    const int span = track.fix(last).time - track.fix(earlier).time;
    if (earlier >= last || span <= 0)
        return std::nullopt;
    return (distanceToFinishAt(track, memo, earlier) - *row.dtfNm) * kSecondsPerHour / span;
}
