// What the card beside a hovered or followed boat says, for boats with known figures.
#include "race/boatcardtext.h"
#include "race/ship.h"
#include "race/timetext.h"

#include <QtTest>
#include <cmath>
#include <ctime>

// Lets QTest carry the optional through a data column, which stores its values as QVariant.
Q_DECLARE_METATYPE(std::optional<StandingsRow>)

namespace {

// 18:23 in UTC, the zone that main() sets.
constexpr int kFinish = 1302978180;

// Sets just the figures the card may show. The finish time is filled for a finished boat alone.
StandingsRow row(BoatStatus status, int classRank, std::optional<double> dtf,
                 std::optional<double> vmc)
{
    StandingsRow r;
    r.id = 7;
    r.status = status;
    r.classRank = classRank;
    r.dtfNm = dtf;
    r.vmcKn = vmc;
    if (status == BoatStatus::Finished)
        r.finishedAt = kFinish;
    return r;
}

} // namespace

class TestBoatCardText : public QObject {
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
};

void TestBoatCardText::lines_data()
{
    QTest::addColumn<QString>("klasse");
    QTest::addColumn<QString>("startnr");
    QTest::addColumn<QString>("skipper");
    QTest::addColumn<double>("course");
    QTest::addColumn<int>("ageSeconds"); // -1: no fix yet at the time
    QTest::addColumn<std::optional<StandingsRow>>("standing");
    QTest::addColumn<QStringList>("expected");

    // Made with the same function as the card's own text, so the row checks where the moment
    // appears and not how it is formatted.
    const QString finish = localTimeText(kFinish, QStringLiteral("dd.MM. hh:mm"));
    // Rounding to one decimal gives 12,3 from 12.345 and 7,9 from 7.86; 245.4 becomes 245°, and
    // 180 s are 3 min.
    QTest::newRow("under way, every figure")
        << "ORC 1" << "GER 7" << "Anna Berg" << 245.4 << 180
        << std::optional(row(BoatStatus::Racing, 3, 12.345, 7.86))
        << QStringList { "Nr. GER 7 · ORC 1", "Skipper: Anna Berg", "Platz 3 in ORC 1",
                         "DTF 12,3 sm", "Speed 8,3 kn · Kurs 245°", "VMC 7,9 kn",
                         "Letzte Position vor 3 min" };
    // Distance and VMC are given as 0.0 and must still be left out. An age of 7200 s is told in
    // hours.
    QTest::newRow("finished: the moment, no distance left")
        << "ORC 1" << "GER 7" << "Anna Berg" << 10.0 << 7200
        << std::optional(row(BoatStatus::Finished, 1, 0.0, 0.0))
        << QStringList { "Nr. GER 7 · ORC 1", "Skipper: Anna Berg",
                         "Platz 1 in ORC 1, im Ziel " + finish, "Speed 8,3 kn · Kurs 10°",
                         "Letzte Position vor 2 h" };
    // The rank 4 and the distance 30.0 are set but must not appear for a boat that has not
    // started.
    QTest::newRow("not started") << "ORC 1" << "GER 7" << "Anna Berg" << 10.0 << 60
                                 << std::optional(row(BoatStatus::NotStarted, 4, 30.0, {}))
                                 << QStringList { "Nr. GER 7 · ORC 1", "Skipper: Anna Berg",
                                                  "nicht gestartet", "Speed 8,3 kn · Kurs 10°",
                                                  "Letzte Position vor 1 min" };
    QTest::newRow("a race without a course has no standings")
        << "ORC 1" << "GER 7" << "Anna Berg" << 10.0 << 60 << std::optional<StandingsRow>()
        << QStringList { "Nr. GER 7 · ORC 1", "Skipper: Anna Berg", "Speed 8,3 kn · Kurs 10°",
                         "Letzte Position vor 1 min" };
    // A class of one blank counts as none, so the rank stands without "in". The course -90 turns
    // into 270°, and -0.01 must print as 0,0 without a minus sign.
    QTest::newRow("no number, class or skipper: no empty lines")
        << " " << "" << "" << -90.0 << 0
        << std::optional(row(BoatStatus::Racing, 2, 1.04, -0.01))
        << QStringList { "Platz 2", "DTF 1,0 sm", "Speed 8,3 kn · Kurs 270°", "VMC 0,0 kn",
                         "Letzte Position vor 0 min" };
    // Rounding comes before the wrap: 359.7 becomes 360, which is shown as 0°.
    QTest::newRow("a course of 359.7 is 0, none is left out")
        << "ORC 1" << "GER 7" << "Anna Berg" << 359.7 << 60 << std::optional<StandingsRow>()
        << QStringList { "Nr. GER 7 · ORC 1", "Skipper: Anna Berg", "Speed 8,3 kn · Kurs 0°",
                         "Letzte Position vor 1 min" };
    // Without a course the speed keeps its line and just the second half goes.
    QTest::newRow("no course known")
        << "ORC 1" << "GER 7" << "Anna Berg" << std::nan("") << 60
        << std::optional<StandingsRow>()
        << QStringList { "Nr. GER 7 · ORC 1", "Skipper: Anna Berg", "Speed 8,3 kn",
                         "Letzte Position vor 1 min" };
}

void TestBoatCardText::lines()
{
    QFETCH(QString, klasse);
    QFETCH(QString, startnr);
    QFETCH(QString, skipper);
    QFETCH(double, course);
    QFETCH(int, ageSeconds);
    QFETCH(std::optional<StandingsRow>, standing);
    QFETCH(QStringList, expected);

    // Blanks at both ends and a line break inside: the title must come out on one line with single
    // blanks.
    Ship ship(7, QStringLiteral("  Nordwind\n II "), QString(), QString());
    ship.klasse = klasse;
    ship.startnr = startnr;
    ship.skipper = skipper;
    ship.hasFixes = true;
    ship.fixCount = 2;
    ship.speed = 8.34;
    TrackFix here;
    here.course = course;
    ship.current = here;
    ship.fixAge = FixAge { ageSeconds >= 0, std::max(0, ageSeconds), false };

    // The pointer refers to the local optional, which outlives the call; null stands for a race
    // without standings.
    const BoatCardText card = boatCardText(ship, standing ? &*standing : nullptr);
    QCOMPARE(card.title, QStringLiteral("Nordwind II"));
    QCOMPARE(card.lines, expected);
}

int main(int argc, char** argv)
{
    // a fixed zone, whatever the machine's
    qputenv("TZ", "UTC");
    // Makes the C library take up the zone just put into the environment, before any time is
    // formatted.
    tzset();
    QCoreApplication app(argc, argv);
    TestBoatCardText test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_boatcardtext.moc"
