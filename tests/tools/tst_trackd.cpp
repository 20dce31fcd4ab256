/*
 * Checks the race simulation and the service that publishes it, both by direct calls and over real
 * HTTP. One simulation, service and loopback listener are built first and shared; tests that need
 * another seed or start time build their own simulation. The simulated fixes are judged for speed,
 * spacing, gate order, finish and staying at sea, and then the text answers made from them are
 * parsed with the client's own functions and compared with the fixes again. The HTTP tests go
 * through one helper that waits for the reply in a local event loop, except the pipelining test,
 * which drives a raw socket.
 */
#include "net/csvanswer.h"
#include "race/course.h"
#include "race/gatetable.h"
#include "race/geodesy.h"
#include "tools/coast/coast.h"
#include "tools/trackd/httplistener.h"
#include "tools/trackd/simulation.h"
#include "tools/trackd/trackservice.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <cmath>
#include <memory>

namespace {

constexpr quint32 kSeed = 2011;
constexpr double kKnotsSlack = 0.05; // six decimals of a degree and rounding of the speed

// Mean speed over the straight line between two reports: 1.852 km in 600 seconds is one nautical
// mile in a sixth of an hour, so 6 knots. Report b must be later than a, since the elapsed time is
// the divisor.
double knotsBetween(const SimFix& a, const SimFix& b)
{
    const double km = geoDistance({ a.lat, a.lng }, { b.lat, b.lng });
    return km / kNauticalMileKm / ((b.time - a.time) / 3600.0);
}

// Distance from p to the gate's segment, in a local plane (gates are at most 60 km long).
double distanceToGateKm(const LatLng& p, const GateGeometry& gate)
{
    const double kmPerDegree = kEarthRadiusKm / kDegPerRad;
    // One cosine, taken at the gate's first end, scales all longitude differences, so that the
    // gate vector and the point vector share the same plane and the projection below is
    // meaningful.
    const double cosLat = std::cos(gate.first.lat / kDegPerRad);
    const double bx = (gate.second.lng - gate.first.lng) * cosLat * kmPerDegree;
    const double by = (gate.second.lat - gate.first.lat) * kmPerDegree;
    const double px = (p.lng - gate.first.lng) * cosLat * kmPerDegree;
    const double py = (p.lat - gate.first.lat) * kmPerDegree;
    // Position of the perpendicular foot along the gate, 0 at the first end and 1 at the second.
    // The clamp makes this a distance to the segment and not to the endless line: a foot at 1.4
    // becomes 1, and the distance is measured to the second end. The two ends must differ, or the
    // divisor is zero.
    const double t = std::clamp((px * bx + py * by) / (bx * bx + by * by), 0.0, 1.0);
    return std::hypot(px - t * bx, py - t * by);
}

// The status stays 0 if no HTTP answer came, which matches none of the codes the tests expect, so
// a timeout shows up as a failed status comparison.
struct Reply {
    int status = 0;
    QByteArray body;
};

} // namespace

class TestTrackd : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before the other slots, the _data functions included, so
    // positionsAfterSince_data may already read m_simulation.
    void initTestCase();

    void sameSeedSameRace();
    void fleets();
    void fixes_data();
    void fixes();
    void gatesInOrder_data();
    void gatesInOrder();
    void finishedAsTheViewerReckons_data();
    void finishedAsTheViewerReckons();
    void liveRace();
    void atSea_data();
    void atSea();

    void answers_data();
    void answers();
    void positionsAfterSince_data();
    void positionsAfterSince();
    void fleetAnswerFields();
    void versionOffered();
    void pipelinedRequests();

private:
    Reply get(const QString& path);

    // Members are destroyed in reverse order, so the listener goes before the service it was built
    // on, and the service before the simulation. Keep this order when adding members.
    std::unique_ptr<Simulation> m_simulation;
    std::unique_ptr<TrackService> m_service;
    std::unique_ptr<HttpListener> m_listener;
    QNetworkAccessManager m_manager;
};

void TestTrackd::initTestCase()
{
    m_simulation = std::make_unique<Simulation>(kSeed);
    // With false as the last argument the current time does not hold fixes back, which is why
    // tests can pass 0 as the time and still get the whole track. liveRace passes true to check
    // the opposite.
    m_service = std::make_unique<TrackService>(*m_simulation, TrackService::kDefaultVersion, false);
    m_listener = std::make_unique<HttpListener>(*m_service);
    // Port 0 lets the system choose a free port, so parallel runs do not collide; get() asks the
    // listener which one it got.
    QVERIFY(m_listener->listen(QHostAddress::LocalHost, 0));
}

// Fetches a path, with its leading slash and query, from the shared listener and blocks until the
// reply is complete or the guard fires. Replies with an error status are returned like any other,
// with their body.
Reply TestTrackd::get(const QString& path)
{
    // The port is put in first and the path last, so a percent sign followed by a digit in the
    // path cannot be taken for a place marker.
    const QUrl url(QStringLiteral("http://127.0.0.1:%1%2").arg(m_listener->serverPort()).arg(path));
    QNetworkReply* reply = m_manager.get(QNetworkRequest(url));
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is the timer's context object, so a guard still pending when this function returns
    // is dropped with it and cannot disturb a later request.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit); // only a guard against a hang
    loop.exec();
    Reply out;
    // After a timeout the reply is unfinished and the default Reply with status 0 is returned.
    if (reply->isFinished()) {
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = reply->readAll();
    }
    reply->deleteLater();
    return out;
}

// Compares the answers as the server would send them, not the numbers behind them, so a change in
// formatting that depends on anything but the simulation would fail here too.
void TestTrackd::sameSeedSameRace()
{
    const Simulation again(kSeed);
    const Simulation other(kSeed + 1);
    bool differs = false;
    for (int r = 0; r < m_simulation->races().size(); ++r) {
        const SimRace& a = m_simulation->races().at(r);
        const SimRace& b = again.races().at(r);
        // A failed QCOMPARE leaves the test function, so the loop below can index both fleets with
        // the same i.
        QCOMPARE(a.boats.size(), b.boats.size());
        for (int i = 0; i < a.boats.size(); ++i) {
            QCOMPARE(m_service->positionAnswer(a.boats[i], 0, 0),
                m_service->positionAnswer(b.boats[i], 0, 0));
            // One differing boat in either race is enough; the other seed need not change all
            // tracks.
            if (m_service->positionAnswer(a.boats[i], 0, 0)
                != m_service->positionAnswer(other.races().at(r).boats[i], 0, 0))
                differs = true;
        }
        QCOMPARE(m_service->fleetAnswer(a), m_service->fleetAnswer(b));
        // The fleet list must not depend on the seed: names, numbers and colours are the same for
        // both seeds, and only the sailing differs.
        QCOMPARE(m_service->fleetAnswer(a), m_service->fleetAnswer(other.races().at(r)));
    }
    QVERIFY(differs);
}

void TestTrackd::fleets()
{
    const QList<QPair<int, int>> catalogue { { 10, 88 }, { 21, 120 } };
    QCOMPARE(m_simulation->races().size(), catalogue.size());
    // Declared outside the race loop, so boat ids must be unique across both races, while the sets
    // further down start afresh for each race.
    QSet<int> ids;
    for (const auto& [eventId, taskId] : catalogue) {
        const SimRace* race = m_simulation->race(eventId, taskId);
        QVERIFY(race);
        QVERIFY(race->boats.size() >= 20);
        // Duplicates collapse in a set, so a set as large as the fleet proves that the values are
        // distinct. Classes are shared by boats, and exactly three are expected.
        QSet<QString> classes, colours, startNumbers, names;
        for (const SimBoat& boat : race->boats) {
            QVERIFY2(!ids.contains(boat.id), qPrintable(QString::number(boat.id)));
            ids.insert(boat.id);
            QCOMPARE(boat.eventId, eventId);
            QVERIFY(
                QRegularExpression(QStringLiteral("^#[0-9a-f]{6}$")).match(boat.farbe).hasMatch());
            QVERIFY(!boat.team.isEmpty() && !boat.skipper.isEmpty());
            classes.insert(boat.klasse);
            colours.insert(boat.farbe);
            startNumbers.insert(boat.startnr);
            names.insert(boat.name);
        }
        QCOMPARE(classes.size(), 3);
        QCOMPARE(colours.size(), race->boats.size());
        QCOMPARE(startNumbers.size(), race->boats.size());
        QCOMPARE(names.size(), race->boats.size());
    }
    // The "unknown boat" and "unknown race" rows of answers_data rely on id 38 and the pair 21/88
    // being absent.
    QVERIFY(!ids.contains(38));
    QVERIFY(!m_simulation->race(21, 88));
}

void TestTrackd::fixes_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("default seed") << kSeed;
    // The value needs the column's exact type, hence the conversion from a plain int.
    QTest::newRow("seed 1") << quint32(1);
    QTest::newRow("seed 99") << quint32(99);
}

void TestTrackd::fixes()
{
    QFETCH(quint32, seed);
    const Simulation simulation(seed);
    for (const SimRace& race : simulation.races()) {
        for (const SimBoat& boat : race.boats) {
            const QString who = QStringLiteral("boat %1").arg(boat.id);
            QVERIFY2(boat.baseKnots >= 5.0 && boat.baseKnots <= 12.0, qPrintable(who));
            QVERIFY2(!boat.fixes.isEmpty(), qPrintable(who));
            // Together with the fixed spacing checked below, this pins all report times: report i
            // lies at von plus i intervals.
            QCOMPARE(boat.fixes.first().time, race.von);
            for (int i = 0; i < boat.fixes.size(); ++i) {
                const SimFix& fix = boat.fixes[i];
                QVERIFY2(fix.time >= race.von && fix.time <= race.bis, qPrintable(who));
                // at rest in the harbour once finished
                const bool moored = boat.finishTime > 0 && fix.time > boat.finishTime
                    && fix.knots == 0.0;
                // A speed outside 5 to 12 knots is accepted in one case, exactly 0 after the
                // finish time. A boat slowing down through 3 knots, or standing still during the
                // race, fails.
                QVERIFY2(moored || (fix.knots >= 5.0 && fix.knots <= 12.0), qPrintable(who));
                QVERIFY2(fix.course >= 0.0 && fix.course < 360.0, qPrintable(who));
                if (i == 0)
                    continue;
                const SimFix& before = boat.fixes[i - 1];
                QCOMPARE(fix.time - before.time, Simulation::kFixInterval);
                // the chord is never longer than the path sailed
                const double knots = knotsBetween(before, fix);
                // At 12 knots a boat sails 2 nautical miles in 600 seconds, so two reports may lie
                // about 3.7 km apart but hardly more.
                QVERIFY2(knots <= 12.0 + kKnotsSlack,
                    qPrintable(who + QStringLiteral(": %1 kn").arg(knots)));
                // on a straight stretch the chord is the path
                if (std::abs(fix.course - before.course) < 0.5 && fix.knots == before.knots
                    && fix.knots > 0.0)
                    QVERIFY2(knots >= 5.0 - kKnotsSlack,
                        qPrintable(who + QStringLiteral(": %1 kn").arg(knots)));
            }
            if (boat.finishTime > 0)
                QVERIFY2(boat.fixes.last().time > boat.finishTime && boat.fixes.last().knots == 0.0,
                         qPrintable(who + QStringLiteral(" does not come to rest")));
            else
                QVERIFY(boat.fixes.last().time > race.bis - Simulation::kFixInterval);
        }
    }
}

void TestTrackd::gatesInOrder_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("default seed") << kSeed;
    QTest::newRow("seed 5") << quint32(5);
}

void TestTrackd::gatesInOrder()
{
    QFETCH(quint32, seed);
    const Simulation simulation(seed);
    for (const SimRace& race : simulation.races()) {
        QList<GateGeometry> gates;
        for (const GateSpec& spec : courseGates(race.eventId, race.taskId))
            gates.append(gateGeometry(spec));
        QCOMPARE(gates.size(), 11);
        for (const SimBoat& boat : race.boats) {
            const QString who = QStringLiteral("race %1 boat %2").arg(race.eventId).arg(boat.id);
            QVERIFY2(boat.finishTime > 0, qPrintable(who + QStringLiteral(" did not finish")));
            // the nearest report to a crossing is at most half a report interval away
            const double nearKm = 12.0 * kNauticalMileKm * Simulation::kFixInterval / 3600.0 / 2.0;
            // Set once per boat and not reset for each gate. That is what tests the order: the
            // search for a gate begins at the report that matched the previous one, so a gate
            // passed too early is not found.
            int i = 0;
            for (int g = 0; g < gates.size(); ++g) {
                // Skips reports further from the gate than half an interval's sailing at top
                // speed: 12 knots for 600 seconds is 3.704 km, so the limit is 1.852 km. The
                // matching report is not consumed, so one report may serve two gates that lie
                // close together.
                while (i < boat.fixes.size()
                    && distanceToGateKm({ boat.fixes[i].lat, boat.fixes[i].lng }, gates[g])
                        > nearKm)
                    ++i;
                QVERIFY2(i < boat.fixes.size(),
                    qPrintable(who + QStringLiteral(" misses gate %1").arg(g + 1)));
            }
            // moored in the harbour, beyond the finish line
            const SimFix& last = boat.fixes.last();
            QVERIFY(distanceToGateKm({ last.lat, last.lng }, gates.last()) < 2.5);
            // The first report must lie within 10 metres of the starting gate.
            QVERIFY(
                distanceToGateKm({ boat.fixes[0].lat, boat.fixes[0].lng }, gates.first()) < 0.01);
        }
    }
}

void TestTrackd::finishedAsTheViewerReckons_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("default seed") << kSeed;
    QTest::newRow("seed 1") << quint32(1);
    QTest::newRow("seed 99") << quint32(99);
}

// Every boat that reaches the finish is finished for the viewer too, with the fixes as the
// server sends them: the line lies between two fixes, never on one, and the boat sails on
// beyond it and comes to rest.
void TestTrackd::finishedAsTheViewerReckons()
{
    QFETCH(quint32, seed);
    // Given a start time, the simulation moves race 21/120 to it and leaves 10/88 at its historic
    // date, so this covers both kinds.
    const Simulation simulation(seed, 1700000400);
    for (const SimRace& race : simulation.races()) {
        const Course course(courseGates(race.eventId, race.taskId));
        const TrackService service(simulation, TrackService::kDefaultVersion, false);
        for (const SimBoat& boat : race.boats) {
            const QString who = QStringLiteral("race %1 boat %2").arg(race.eventId).arg(boat.id);
            QVERIFY2(boat.finishTime > 0, qPrintable(who + QStringLiteral(" did not finish")));
            // Asks for fixes later than von - 1, because the answer leaves out a fix whose time
            // equals the requested one; with von itself the first fix would be missing. The
            // service takes path and query separately, so only the part after the question mark is
            // kept.
            QUrlQuery query(positionPath(race.eventId, race.taskId, boat.id, race.von - 1)
                                .section(QLatin1Char('?'), 1));
            Track track;
            // The track is built from the parsed answer, not from boat.fixes, so the crossing is
            // reckoned with coordinates rounded to six decimals, as a viewer would have them.
            for (const PositionLine& line : parsePositionAnswer(
                     service.answer(QStringLiteral("/neuest/api/getPosition.php"), query, 0).body))
                track.addFix(line.time, line.lat, line.lng, line.course);
            QCOMPARE(track.size(), boat.fixes.size());
            CourseProgress progress;
            progress.update(course, track, race.von);
            const std::optional<double> finished = progress.finishedBy(course, track.size() - 1);
            // Leaves the test if there is no finish, so the dereferences below are valid. The
            // message tells how many gates were passed, which shows where the reckoning stopped.
            QVERIFY2(finished, qPrintable(who + QStringLiteral(" not finished, %1 of %2 gates")
                                                   .arg(progress.passings().size())
                                                   .arg(course.size())));
            const int before = track.lastAtOrBefore(int(std::floor(*finished)));
            // Both comparisons are strict. With fixes at 6000 and 6600, a finish at 6312.5 passes,
            // while one at exactly 6000 fails, as does one with no fix after it.
            QVERIFY2(before >= 0 && before + 1 < track.size()
                         && track.fix(before).time < *finished
                         && *finished < track.fix(before + 1).time,
                     qPrintable(who + QStringLiteral(" finishes on a fix")));
            // The viewer interpolates between fixes and the simulation knows the path, so the two
            // times may differ, but by less than a minute.
            QVERIFY2(std::abs(*finished - boat.finishTime) < 60.0,
                     qPrintable(who + QStringLiteral(" at %1, not %2")
                                          .arg(*finished, 0, 'f', 0)
                                          .arg(boat.finishTime)));
        }
    }
}

void TestTrackd::atSea_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("default seed") << kSeed;
    QTest::newRow("seed 1") << quint32(1);
    QTest::newRow("seed 5") << quint32(5);
    QTest::newRow("seed 99") << quint32(99);
}

// Every report and every straight line between two reports of a boat is on water.
void TestTrackd::atSea()
{
    QFETCH(quint32, seed);
    const QString path = CoastMap::findFile();
    // Without the coast file the test is skipped, not failed.
    if (path.isEmpty())
        QSKIP("data/coast/adriatic.txt not found");
    CoastMap coast;
    QString error;
    QVERIFY2(coast.load(path, &error), qPrintable(error));
    // the course lies inside the coast data, so "sea" is not merely "no data"
    for (const GateSpec& spec : courseGates(10, 88))
        QVERIFY(coast.covers(spec.lat1, spec.lng1));

    const Simulation simulation(seed);
    // Hits are counted and collected instead of stopping at the first, so one run shows how
    // widespread a problem is; the message quotes at most eight places.
    int onLand = 0;
    int crossings = 0;
    QStringList where;
    for (const SimRace& race : simulation.races()) {
        for (const SimBoat& boat : race.boats) {
            for (int i = 0; i < boat.fixes.size(); ++i) {
                const SimFix& fix = boat.fixes[i];
                const QString at = QStringLiteral("race %1 boat %2 at %3,%4")
                                       .arg(race.eventId)
                                       .arg(boat.id)
                                       .arg(fix.lat, 0, 'f', 4)
                                       .arg(fix.lng, 0, 'f', 4);
                if (coast.isLand(fix.lat, fix.lng)) {
                    ++onLand;
                    where << at + QStringLiteral(" on land");
                }
                if (i > 0) {
                    const SimFix& before = boat.fixes[i - 1];
                    // Needed besides the point check: two reports can both be at sea with a
                    // headland or an island between them.
                    if (coast.segmentCrossesLand({ before.lat, before.lng }, { fix.lat, fix.lng })) {
                        ++crossings;
                        where << at + QStringLiteral(" crossing from %1,%2")
                                          .arg(before.lat, 0, 'f', 4)
                                          .arg(before.lng, 0, 'f', 4);
                    }
                }
            }
        }
    }
    QVERIFY2(onLand == 0 && crossings == 0,
        qPrintable(QStringLiteral("%1 reports on land, %2 crossings; %3")
                       .arg(onLand)
                       .arg(crossings)
                       .arg(where.mid(0, 8).join(QStringLiteral("; ")))));
}

void TestTrackd::liveRace()
{
    const int start = 1700000400;
    const Simulation simulation(kSeed, start);
    const SimRace* historic = simulation.race(10, 88);
    const SimRace* live = simulation.race(21, 120);
    QVERIFY(historic && live);
    QCOMPARE(historic->von, 1270458000);
    QCOMPARE(live->von, start);
    // The moved race keeps its original length, here 604320 seconds, or 6 days, 23 hours and 52
    // minutes.
    QCOMPARE(live->bis - live->von, 1303509600 - 1302905280);

    const TrackService service(simulation, TrackService::kDefaultVersion, true);
    const SimBoat& boat = live->boats.first();
    // Thirty seconds past a report time, so the report at exactly 3 hours is already out and the
    // next, at 3 hours 10 minutes, is not.
    const qint64 now = start + 3 * 3600 + 30;
    // Asking for fixes after the start leaves out the one at the start itself, so 10800 seconds at
    // 600 each give 18 lines and not 19.
    QUrlQuery query(positionPath(21, 120, boat.id, start).section(QLatin1Char('?'), 1));
    const QList<PositionLine> lines = parsePositionAnswer(
        service.answer(QStringLiteral("/neuest/api/getPosition.php"), query, now).body);
    QCOMPARE(lines.size(), 18); // start + 10 min .. start + 3 h
    QCOMPARE(lines.last().time, start + 3 * 3600);
}

void TestTrackd::answers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body"); // checked when not null

    QTest::newRow("probe") << kProbePath << 200 << QByteArray();
    QTest::newRow("version") << kVersionPath << 200 << QByteArray("Marivo V 2.1.1 (16.05.2011)");
    QTest::newRow("download page") << kDownloadPath << 200 << QByteArray();
    QTest::newRow("unknown race") << fleetPath(21, 88) << 200 << QByteArray("");
    QTest::newRow("unknown boat") << positionPath(21, 120, 38, 0) << 200 << QByteArray("");
    QTest::newRow("boat of the other race")
        << positionPath(21, 120, 1001, 0) << 200 << QByteArray("");
    QTest::newRow("fleet without wf")
        << QStringLiteral("/neuest/api/getBoats.php?rg=21&csv=1") << 400 << QByteArray();
    QTest::newRow("fleet with text rg")
        << QStringLiteral("/neuest/api/getBoats.php?rg=x&wf=120&csv=1") << 400 << QByteArray();
    QTest::newRow("position without bo")
        << QStringLiteral("/neuest/api/getPosition.php?rg=21&wf=120&h=5&la=0&csv=1") << 400
        << QByteArray();
    // A number followed by a letter must be refused as a whole, not read as 12.
    QTest::newRow("position with bad la")
        << QStringLiteral("/neuest/api/getPosition.php?rg=21&wf=120&bo=2101&h=5&la=12x&csv=1")
        << 400 << QByteArray();
    QTest::newRow("race") << racePath(10, 88) << 200
                          << QByteArray("Siroccata 2010|1270458000|1270764000\n");
    QTest::newRow("race unknown") << racePath(10, 120) << 200 << QByteArray("");
    QTest::newRow("race without wf") << QStringLiteral("/neuest/api/race.php?rg=10") << 400
                                     << QByteArray();
    QTest::newRow("unknown path") << QStringLiteral("/neuest/api/getBoat.php") << 404
                                  << QByteArray();
}

void TestTrackd::answers()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);

    const Reply reply = get(path);
    // QTEST compares with the "status" column of the current row, so that column needs no QFETCH.
    QTEST(reply.status, "status");
    // A null body in the row means no exact text is expected: a 200 must then carry something, and
    // the body of an error goes unchecked. A non-null array, even one of length zero, is compared
    // exactly.
    if (!body.isNull())
        QCOMPARE(reply.body, body);
    else if (reply.status == 200)
        QVERIFY(!reply.body.isEmpty());
}

void TestTrackd::positionsAfterSince_data()
{
    const SimBoat& boat = m_simulation->race(10, 88)->boats.at(3);
    QTest::addColumn<int>("boatId");
    QTest::addColumn<int>("since");
    QTest::addColumn<int>("expected"); // number of fixes sent

    const int count = boat.fixes.size();
    QTest::newRow("since zero") << boat.id << 0 << count;
    QTest::newRow("since start") << boat.id << boat.fixes.first().time << count - 1;
    // One second after fix 10, fixes 0 to 10 are in the past, so 11 are left out. The next row
    // gives the same count at exactly that fix, which shows that the limit itself is excluded.
    QTest::newRow("between two fixes") << boat.id << boat.fixes.at(10).time + 1 << count - 11;
    QTest::newRow("at a fix") << boat.id << boat.fixes.at(10).time << count - 11;
    QTest::newRow("at the last fix") << boat.id << boat.fixes.last().time << 0;
    QTest::newRow("negative") << boat.id << -5 << count;
}

void TestTrackd::positionsAfterSince()
{
    QFETCH(int, boatId);
    QFETCH(int, since);
    QFETCH(int, expected);

    const Reply reply = get(positionPath(10, 88, boatId, since));
    QCOMPARE(reply.status, 200);
    // Must stay alive as long as the lines are used, since they are views that own no text.
    const QString text = decodeAnswer(reply.body);
    const QList<QStringView> lines = answerLines(text);
    QCOMPARE(lines.size(), expected);
    const SimBoat* boat = m_simulation->boat(*m_simulation->race(10, 88), boatId);
    // Left-out fixes are the oldest ones, so line i belongs to fix skipped + i. For "at a fix"
    // that is 11, and the first line must match fix 11.
    const int skipped = boat->fixes.size() - expected;
    for (int i = 0; i < lines.size(); ++i) {
        // Four separators make five fields.
        QCOMPARE(lines[i].count(u';'), 4);
        const PositionLine line = parsePositionLine(lines[i]);
        QVERIFY(line.ok);
        const SimFix& fix = boat->fixes.at(skipped + i);
        QVERIFY(line.time > since);
        QCOMPARE(line.time, fix.time);
        // Compared as text, so exactly six decimals are required; comparing parsed numbers would
        // let a shorter form pass.
        QCOMPARE(lines[i].split(u';').at(0).toString(), QString::number(fix.lat, 'f', 6));
        QCOMPARE(lines[i].split(u';').at(1).toString(), QString::number(fix.lng, 'f', 6));
        QVERIFY(line.course >= 0.0 && line.course < 360.0);
        // 0 only at rest in the harbour after the finish
        QVERIFY(fix.knots == 0.0 ? line.extra == 0.0 : line.extra >= 5.0 && line.extra <= 12.0);
    }
}

void TestTrackd::fleetAnswerFields()
{
    const Reply reply = get(fleetPath(21, 120));
    QCOMPARE(reply.status, 200);
    const SimRace* race = m_simulation->race(21, 120);
    const QString text = decodeAnswer(reply.body);
    const QList<QStringView> lines = answerLines(text);
    // Lines are matched to boats by index, so the answer must also keep the order of the fleet.
    QCOMPARE(lines.size(), race->boats.size());
    for (int i = 0; i < lines.size(); ++i) {
        // Nine separators make ten fields; an unescaped bar in a name would raise the count.
        QCOMPARE(lines[i].count(u'|'), 9);
        const FleetLine line = parseFleetLine(lines[i]);
        const SimBoat& boat = race->boats.at(i);
        QVERIFY(line.ok);
        QCOMPARE(line.id, boat.id);
        QCOMPARE(line.eventId, 21);
        QCOMPARE(line.klasse, boat.klasse);
        QCOMPARE(line.startnr, boat.startnr);
        QCOMPARE(line.name, boat.name);
        QCOMPARE(line.team, boat.team);
        QCOMPARE(line.skipper, boat.skipper);
        QCOMPARE(line.farbe, boat.farbe);
    }
}

void TestTrackd::versionOffered()
{
    const QString offered = QStringLiteral("Marivo V 2.2.0 (01.06.2011)");
    // A separate service announces another version, while the shared one keeps the default. The
    // client must see an offer in the first answer and none in the second.
    const TrackService service(*m_simulation, offered, false);
    const HttpAnswer answer = service.answer(kVersionPath, QUrlQuery(), 0);
    QCOMPARE(answer.body, offered.toUtf8());
    QVERIFY(offersOtherVersion(answer.body));
    QVERIFY(!offersOtherVersion(get(kVersionPath).body));
}

void TestTrackd::pipelinedRequests()
{
    // a request and the start of another in one packet, the rest of it later
    QTcpSocket socket;
    QByteArray received;
    QEventLoop loop;
    connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        received += socket.readAll();
        loop.quit();
    });
    connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer guard; // only against a hang
    guard.setSingleShot(true);
    // Exit code 1 sets a timeout apart from the 0 of quit(), so the comparisons of loop.exec()
    // with 0 fail instead of waiting again.
    connect(&guard, &QTimer::timeout, &loop, [&] { loop.exit(1); });

    socket.connectToHost(QHostAddress::LocalHost, m_listener->serverPort());
    // Written without waiting for the connection; the socket buffers the bytes until it is made.
    // The first request does not ask to close, so the connection has to stay open for the second.
    socket.write("GET /isup.html HTTP/1.1\r\nHost: x\r\n\r\nGET /download/version.html HT");
    guard.start(30000);
    // A reply may arrive in several pieces, each ending the loop once, so the wait goes on until
    // the end of the page is there.
    while (!received.contains("</html>\n"))
        QCOMPARE(loop.exec(), 0);
    // The unfinished second request must not have been answered yet.
    QCOMPARE(received.count("HTTP/1.1 200 OK"), 1);

    socket.write("TP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // This request asks for the connection to be closed, so the disconnect marks the end of the
    // data. Arriving data also ends the loop, hence the repeated look at the state.
    while (socket.state() != QAbstractSocket::UnconnectedState)
        QCOMPARE(loop.exec(), 0);
    QCOMPARE(received.count("HTTP/1.1 200 OK"), 2);
    // The version text comes last and directly after the blank line that ends the headers, which
    // shows that the replies kept the order of the requests and that nothing follows the body.
    QVERIFY(received.endsWith("\r\n\r\nMarivo V 2.1.1 (16.05.2011)"));
}

// Runs on a QCoreApplication, which gives the network code its event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestTrackd)
#include "tst_trackd.moc"
