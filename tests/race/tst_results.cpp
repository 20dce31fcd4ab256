// Results on corrected time and rounding times at the gates. The expected figures are worked
// by hand: a TOT rating of 1.010 adds 36 s per hour sailed, 0.995 takes off 18 s.
#include "race/course.h"
#include "race/results.h"
#include "race/splits.h"
#include "race/standings.h"
#include "race/track.h"

#include <QtTest>

#include <deque>

namespace {

// All finish and fix times below are built as offsets from this gun, so an expected elapsed time
// is simply the offset that was put in.
constexpr int kGun = 1700000000;

// The last fix is set about 10 s after the finish. Elapsed time read from the fix instead of from
// finishedAt would come out too long and miss the expected figure. The list order follows the id,
// which gives unrated boats a known order.
StandingsRow finished(int id, const char* klasse, double elapsed)
{
    StandingsRow r;
    r.id = id;
    r.klasse = QString::fromLatin1(klasse);
    r.status = BoatStatus::Finished;
    r.dtfNm = 0.0;
    r.finishedAt = kGun + elapsed;
    r.fixTime = kGun + int(elapsed) + 10;
    r.listOrder = id;
    return r;
}

// A boat that has not finished leaves finishedAt at its default, so its elapsed time can only come
// from the last fix: sinceGun 18000 is expected back as 18000 s.
StandingsRow underWay(int id, const char* klasse, int sinceGun, double dtf,
                      BoatStatus status = BoatStatus::Racing)
{
    StandingsRow r;
    r.id = id;
    r.klasse = QString::fromLatin1(klasse);
    r.status = status;
    r.dtfNm = dtf;
    r.fixTime = kGun + sinceGun;
    r.listOrder = id;
    return r;
}

// Status, distance to finish and fix time all keep the defaults of StandingsRow. Such a boat ranks
// last and has no figures, even when it has a rating.
StandingsRow withoutFixes(int id, const char* klasse)
{
    StandingsRow r;
    r.id = id;
    r.klasse = QString::fromLatin1(klasse);
    r.listOrder = id;
    return r;
}

BoatRating tot(double value)
{
    return BoatRating { RatingSystem::Tot, value };
}

// A TOD value is in seconds per nautical mile of course, while a TOT value is a factor on the
// elapsed time. A scratch boat is therefore 0.0 here and 1.0 there.
BoatRating tod(double value)
{
    return BoatRating { RatingSystem::Tod, value };
}

// Three east-west gates 0.1 degree apart; the centre of each is its west end.
Course handCourse()
{
    // A tenth of a degree of latitude is about 6 nm, so the course is about 12 nm long. A boat
    // sailing north at 15.05 east crosses each gate in the middle of its line.
    return Course({ { QStringLiteral("Start"), false, 43.0, 15.0, 43.0, 15.1, 0.0, 0.0 },
                    { QStringLiteral("Mark"), false, 43.1, 15.0, 43.1, 15.1, 0.0, 0.0 },
                    { QStringLiteral("Ziel"), false, 43.2, 15.0, 43.2, 15.1, 0.0, 0.0 } });
}

// "lat lng seconds-after-the-gun; ..."
void addFixes(Track& track, const QString& text)
{
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // simplified() drops the blank left after each semicolon, which would otherwise become an
        // empty first field. Each part must hold three fields, and the time, written last in the
        // text, goes first into addFix.
        const QStringList f = part.simplified().split(QLatin1Char(' '));
        track.addFix(kGun + f.at(2).toInt(), f.at(0).toDouble(), f.at(1).toDouble(), 0.0);
    }
}

using Rows = QVector<StandingsRow>;
using Ratings = QHash<int, BoatRating>;
constexpr double kNone = -1.0; // no figure

// The pointer to member lets one function read the elapsed, corrected and behind columns. A
// missing value becomes kNone and not 0, because 0 is a real figure: the one of a class leader.
QList<double> figures(const QVector<ResultRow>& rows,
                      std::optional<double> ResultRow::*member)
{
    QList<double> out;
    for (const ResultRow& row : rows)
        out << ((row.*member) ? *(row.*member) : kNone);
    return out;
}

} // namespace

// The macro takes a single argument, and the comma in QHash<int, BoatRating> would split it in
// two, so the types are registered through their aliases. Without this they could not be test data
// columns.
Q_DECLARE_METATYPE(Rows)
Q_DECLARE_METATYPE(Ratings)

class TestResults : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row defined there.
    void results_data();
    void results();
    void projection_data();
    void projection();
    void projectionFromTrack();
    void durations_data();
    void durations();
    void roundingTimes();
};

void TestResults::results_data()
{
    // The expected lists are in ranking order, not in the order of the input rows. In the first
    // case boat 2 wins, so its 36300 s stands before the 36000 s of boat 1.
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<Ratings>("ratings");
    QTest::addColumn<double>("courseNm");
    QTest::addColumn<QList<int>>("order"); // ids
    QTest::addColumn<QList<int>>("classRanks");
    QTest::addColumn<QList<double>>("elapsed");
    QTest::addColumn<QList<double>>("corrected");
    QTest::addColumn<QList<double>>("behind");
    QTest::addColumn<QList<bool>>("projected");

    // 10:00:00 × 1.010 = 10:06:00; 10:05:00 × 0.995 = 10:01:58.5, published as 10:01:59
    QTest::newRow("TOT: slower on the water, first on corrected time")
        << Rows { finished(1, "IRC", 36000), finished(2, "IRC", 36300) }
        << Ratings { { 1, tot(1.010) }, { 2, tot(0.995) } } << 100.0 << QList<int> { 2, 1 }
        << QList<int> { 1, 2 } << QList<double> { 36300, 36000 }
        << QList<double> { 36119, 36360 } << QList<double> { 0, 241 }
        << QList<bool> { false, false };
    // 100 nm: 50000 s − 30 s/nm × 100 nm = 47000 s; the scratch boat keeps its 48000 s
    QTest::newRow("TOD pair") << Rows { finished(1, "ORC", 48000), finished(2, "ORC", 50000) }
                              << Ratings { { 1, tod(0.0) }, { 2, tod(30.0) } } << 100.0
                              << QList<int> { 2, 1 } << QList<int> { 1, 2 }
                              << QList<double> { 50000, 48000 } << QList<double> { 47000, 48000 }
                              << QList<double> { 0, 1000 } << QList<bool> { false, false };
    // 5 h for 60 of 100 nm: 30000 s in all, × 1.010 = 30300 s, ahead of a finished 30500 s
    QTest::newRow("projection ahead of a finished boat")
        << Rows { finished(1, "IRC", 30500), underWay(2, "IRC", 18000, 40.0) }
        << Ratings { { 1, tot(1.0) }, { 2, tot(1.010) } } << 100.0 << QList<int> { 2, 1 }
        << QList<int> { 1, 2 } << QList<double> { 18000, 30500 }
        << QList<double> { 30300, 30500 } << QList<double> { 0, 200 }
        << QList<bool> { true, false };
    // the unrated boats follow the rated ones of their status, in the standings order
    QTest::newRow("unrated, not started, without fixes")
        << Rows { withoutFixes(1, "A"), underWay(2, "A", 0, 100.0, BoatStatus::NotStarted),
                  finished(3, "A", 20000), underWay(4, "A", 18000, 40.0),
                  underWay(5, "A", 18000, 30.0), finished(6, "A", 40000),
                  underWay(7, "A", 0, 101.0, BoatStatus::NotStarted), withoutFixes(8, "A") }
        << Ratings { { 4, tot(1.0) }, { 6, tot(1.0) }, { 7, tot(1.0) }, { 8, tot(1.0) } }
        << 100.0 << QList<int> { 4, 6, 3, 5, 7, 2, 8, 1 }
        << QList<int> { 1, 2, 3, 4, 5, 6, 7, 8 }
        << QList<double> { 18000, 40000, 20000, 18000, kNone, kNone, kNone, kNone }
        << QList<double> { 30000, 40000, kNone, kNone, kNone, kNone, kNone, kNone }
        << QList<double> { 0, 10000, kNone, kNone, kNone, kNone, kNone, kNone }
        << QList<bool> { true, false, false, false, false, false, false, false };
    // The gap is measured to the leader of the boat's own class. Boat 3 is 36200 - 36100 = 100 s
    // behind boat 2, although the overall leader is 200 s ahead.
    QTest::newRow("class leaders apart from the overall order")
        << Rows { finished(1, "A", 36000), finished(2, "B", 36100), finished(3, "B", 36200),
                  finished(4, "A", 36300) }
        << Ratings { { 1, tot(1.0) }, { 2, tot(1.0) }, { 3, tot(1.0) }, { 4, tot(1.0) } }
        << 100.0 << QList<int> { 1, 2, 3, 4 } << QList<int> { 1, 1, 2, 2 }
        << QList<double> { 36000, 36100, 36200, 36300 }
        << QList<double> { 36000, 36100, 36200, 36300 } << QList<double> { 0, 0, 100, 300 }
        << QList<bool> { false, false, false, false };
    // a rated boat whose class leader has no corrected time is behind no one
    QTest::newRow("no projection without progress")
        << Rows { underWay(1, "A", 3600, 100.0), underWay(2, "A", 3600, 120.0) }
        << Ratings { { 1, tot(1.0) }, { 2, tot(1.0) } } << 100.0 << QList<int> { 1, 2 }
        << QList<int> { 1, 2 } << QList<double> { 3600, 3600 }
        << QList<double> { kNone, kNone } << QList<double> { kNone, kNone }
        << QList<bool> { false, false };
}

void TestResults::results()
{
    QFETCH(Rows, rows);
    QFETCH(Ratings, ratings);
    QFETCH(double, courseNm);

    const QVector<ResultRow> results = rankResults(rows, ratings, kGun, courseNm);
    QList<int> order;
    QList<int> classRanks;
    QList<bool> projected;
    for (int i = 0; i < results.size(); ++i) {
        // Ranks run on without gaps from 1, also through the boats that have no corrected time.
        QCOMPARE(results.at(i).rank, i + 1);
        order << results.at(i).standing.id;
        classRanks << results.at(i).classRank;
        projected << results.at(i).projected;
    }
    // QTEST compares with the named column of the current data row and leaves the function on a
    // mismatch. The order comes first because the figures below can only match when the boats are
    // in their expected places.
    QTEST(order, "order");
    QTEST(classRanks, "classRanks");
    QTEST(figures(results, &ResultRow::elapsedS), "elapsed");
    QTEST(figures(results, &ResultRow::correctedS), "corrected");
    QTEST(figures(results, &ResultRow::behindClassS), "behind");
    QTEST(projected, "projected");
}

void TestResults::projection_data()
{
    QTest::addColumn<double>("sinceGun");
    QTest::addColumn<double>("dtf");
    QTest::addColumn<double>("expected"); // kNone: no projection

    // The time so far is scaled by course length over distance made good. With 50 of 100 nm done,
    // 10800 s becomes 10800 × 100 / 50 = 21600 s.
    QTest::newRow("halfway in 3 h") << 10800.0 << 50.0 << 21600.0;
    QTest::newRow("a quarter in 1 h") << 3600.0 << 75.0 << 14400.0;
    QTest::newRow("on the finish") << 7200.0 << 0.0 << 7200.0;
    // Nothing made good would mean dividing by zero, and a boat further away than the course is
    // long would get a negative time. Both must yield no value.
    QTest::newRow("no ground made good") << 3600.0 << 100.0 << kNone;
    QTest::newRow("further than the course") << 3600.0 << 130.0 << kNone;
    QTest::newRow("at the gun") << 0.0 << 50.0 << kNone;
    QTest::newRow("before the gun") << -60.0 << 50.0 << kNone;
}

void TestResults::projection()
{
    QFETCH(double, sinceGun);
    QFETCH(double, dtf);
    QFETCH(double, expected);
    const std::optional<double> projected = projectedElapsedSeconds(sinceGun, dtf, 100.0);
    QCOMPARE(projected.value_or(kNone), expected);
}

void TestResults::projectionFromTrack()
{
    // a boat between the start and the mark reckons from its newest fix, not the time asked
    Standings standings;
    const Course course = handCourse();
    // The gun goes in with the course here, since the track starts 600 s before it. The first leg
    // meets the start line about halfway between its two fixes, so around the gun.
    standings.setCourse(course, kGun);
    Track track;
    addFixes(track, "42.95 15.05 -600; 43.05 15.05 600; 43.08 15.05 960");
    const StandingsBoat boat { 7, QStringLiteral("A"), QStringLiteral("GER 7"),
                               QStringLiteral("Sieben"), QString(), &track };
    // The question is put 40 s after the last fix, so an elapsed time of 960 s shows that the fix
    // counts, where the time asked would give 1000 s.
    const QVector<StandingsRow> rows = standings.compute({ boat }, kGun + 1000);
    QCOMPARE(rows.at(0).status, BoatStatus::Racing);
    const double length = courseLengthNm(course);
    QVERIFY(qAbs(length - 12.0) < 0.05);
    const QVector<ResultRow> results = rankResults(rows, { { 7, tot(1.0) } }, kGun, length);
    QCOMPARE(results.at(0).elapsedS.value_or(kNone), 960.0);
    QVERIFY(results.at(0).projected);
    // The distance to go is taken from the computed row, so this checks the scaling and the
    // rounding to whole seconds and not the distance itself. The rating of 1.0 leaves the
    // projection unchanged.
    const double expected = std::round(960.0 * length / (length - *rows.at(0).dtfNm));
    QCOMPARE(results.at(0).correctedS.value_or(kNone), expected);
}

void TestResults::durations_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0:00:00";
    QTest::newRow("minutes") << 241.0 << "0:04:01";
    // Hours do not wrap at 24: 93784.4 s is 26 × 3600 + 3 × 60 + 4.4 s. The row below shows that a
    // value rounding to zero also loses its minus sign.
    QTest::newRow("beyond a day") << 93784.4 << "26:03:04";
    QTest::newRow("behind by less than half a second") << -0.4 << "0:00:00";
    QTest::newRow("negative") << -3661.0 << "-1:01:01";
}

void TestResults::durations()
{
    QFETCH(double, seconds);
    QTEST(durationText(seconds), "text");
}

void TestResults::roundingTimes()
{
    Standings standings;
    standings.setCourse(handCourse());
    // gates at 43.0, 43.1 and 43.2 north, sailed north at 15.05 east: passed about 0.12 s
    // before the full 300, 900 and 1500 s
    std::deque<Track> tracks(4);
    addFixes(tracks[0], "42.95 15.05 0; 43.05 15.05 600; 43.15 15.05 1200; 43.25 15.05 1800");
    // the same second at every gate: a tie
    addFixes(tracks[1], "42.95 15.05 0; 43.05 15.05 600; 43.15 15.05 1200; 43.25 15.05 1800");
    // a minute later, round the east of the mark: the mark is skipped, so the finish after it
    // does not count either
    addFixes(tracks[2],
             "42.95 15.05 60; 43.05 15.05 660; 43.15 15.3 1260; 43.19 15.05 1860; 43.25 15.05 2460");
    // Two minutes behind the first boat at every gate: 420, 1020 and 1620 s after the gun.
    addFixes(tracks[3], "42.95 15.05 120; 43.05 15.05 720; 43.15 15.05 1320; 43.25 15.05 1920");
    // The boats hold pointers into the deque, so the tracks must stay in place and outlive them.
    const QVector<StandingsBoat> boats = {
        { 11, QStringLiteral("X"), QStringLiteral("A"), QStringLiteral("Alpha"), {}, &tracks[0] },
        { 12, QStringLiteral("X"), QStringLiteral("B"), QStringLiteral("Bravo"), {}, &tracks[1] },
        { 13, QStringLiteral("Y"), QStringLiteral("C"), QStringLiteral("Charlie"), {}, &tracks[2] },
        { 14, QStringLiteral("Y"), QStringLiteral("D"), QStringLiteral("Delta"), {}, &tracks[3] },
    };
    // The leading :: is needed because inside this class the plain name finds the test slot.
    // Elapsed time counts from kGun + 100, so a passage at 300 s reads +200.
    const QVector<SplitRow> rows = ::roundingTimes(standings, boats, kGun + 100, kGun + 3000);

    QStringList got;
    for (const SplitRow& r : rows) {
        got << QStringLiteral("%1 %2 %3/%4 +%5 behind %6")
                   .arg(r.gate)
                   .arg(r.id)
                   .arg(r.rank)
                   .arg(r.classRank)
                   .arg(r.elapsedS)
                   .arg(r.behindClassS);
    }
    // Equal times share rank 1 and the next boat gets 3. Boat 14 trails boat 13 by 60 s at the
    // start but leads its class from the mark on, as boat 13 has no time there.
    const QStringList expected = {
        "0 11 1/1 +200 behind 0",  "0 12 1/1 +200 behind 0",  "0 13 3/1 +260 behind 0",
        "0 14 4/2 +320 behind 60", "1 11 1/1 +800 behind 0",  "1 12 1/1 +800 behind 0",
        "1 14 3/1 +920 behind 0",  "2 11 1/1 +1400 behind 0", "2 12 1/1 +1400 behind 0",
        "2 14 3/1 +1520 behind 0",
    };
    QCOMPARE(got, expected);
    // The crossing falls a fraction of a second earlier, so the time of passage is itself rounded
    // to the full second.
    QCOMPARE(rows.at(0).passedAt, double(kGun + 300));

    // asked before the mark, nobody has a rounding time there yet
    const QVector<SplitRow> early = ::roundingTimes(standings, boats, kGun + 100, kGun + 800);
    QVERIFY(std::all_of(early.cbegin(), early.cend(), [](const SplitRow& r) { return r.gate == 0; }));
    // all_of also holds for an empty list, so the count is what proves that the four start
    // passages were found.
    QCOMPARE(early.size(), 4);
}

QTEST_GUILESS_MAIN(TestResults)
#include "tst_results.moc"
