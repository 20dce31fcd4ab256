#pragma once

#include "race/course.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <optional>

class Track;

// A boat as the standings see it; the track is the caller's and must outlive the call.
struct StandingsBoat {
    int id = 0;
    QString klasse;
    QString startnr;
    QString name;
    QString skipper;
    const Track* track = nullptr;
};

enum class BoatStatus { Finished, Racing, NotStarted, NoFixes };

// One line of the standings at a time t, reckoned only from the fixes up to t.
struct StandingsRow {
    int id = 0;
    QString klasse;
    QString startnr;
    QString name;
    QString skipper;
    BoatStatus status = BoatStatus::NoFixes;
    int gatesPassed = 0;
    int nextGate = -1; // index into the course; -1 when finished or without fixes
    std::optional<double> dtfNm; // distance to finish
    std::optional<double> dtlNm; // behind the class leader
    std::optional<double> sogKn;
    std::optional<double> cogDeg;
    std::optional<double> vmcKn; // how fast the distance to finish shrinks
    std::optional<double> finishedAt; // Unix seconds
    std::optional<int> fixTime; // the newest fix the figures are reckoned from
    int rank = 0;
    int classRank = 0;
    int listOrder = 0; // position in the fleet list, for ties
};

inline constexpr int kVmcWindowSeconds = 30 * 60;

// Whether a ranks before b in the standings order rankStandings gives.
bool ranksBefore(const StandingsRow& a, const StandingsRow& b);

// Orders the rows by overall rank (finished by moment, then under way by distance to
// finish, then not started, then without fixes; ties keep list order), numbers the overall
// and class ranks and sets the distance to each class leader.
void rankStandings(QVector<StandingsRow>& rows);

// The standings of a fleet on a course. Keeps each boat's gate passings between calls and
// extends them with the fixes that arrived, so a call at another time costs little.
class Standings {
public:
    // Forgets every boat's passings when the course changes. With a race start, a track that
    // begins after it beyond the start line counts as started.
    void setCourse(const Course& course, int raceStart = 0);
    const Course& course() const { return m_course; }

    QVector<StandingsRow> compute(const QVector<StandingsBoat>& boats, int t);

    // One boat at time t, unranked.
    StandingsRow boatAt(const StandingsBoat& boat, int t);

    // The gates the boat has passed by time t, as its row counts them, in course order.
    QVector<GatePassing> passingsAt(const StandingsBoat& boat, int t);

private:

    // A fix found for a time, with the times it stays the answer for while the track holds
    // `size` fixes in time order: a replay asks again step after step.
    struct FoundFix {
        int size = -1;
        int from = 0;
        int until = 0;
        int index = -1;
    };

    // What a boat's figures were reckoned from; the same fixes give the same figures, since
    // fixes are only ever appended.
    struct BoatMemo {
        FoundFix lastAt;
        FoundFix earlierAt;
        CourseProgress progress;
        int last = -1;
        int earlier = -1;
        int id = 0;
        StandingsRow figures; // without the boat's texts
        QVector<double> dtfAtFix; // by fix, NaN until reckoned; the VMC needs older ones again
    };

    StandingsRow figuresOf(const StandingsBoat& boat, int t);
    static int lastFixAt(const Track& track, int t, FoundFix& found);
    void figuresAt(StandingsRow& row, const Track& track, BoatMemo& memo, int last) const;
    std::optional<double> vmcAt(const Track& track, BoatMemo& memo, int last, int earlier) const;
    double distanceToFinishAt(const Track& track, BoatMemo& memo, int fix) const;

    Course m_course;
    int m_raceStart = 0;
    QHash<const Track*, BoatMemo> m_boats;
};
