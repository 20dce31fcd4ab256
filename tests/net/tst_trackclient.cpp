/*
 * Drives the tracking client inside a whole window against a scripted HTTP server and checks what
 * is sent, stored and shown. A test builds a Fixture from SQL statements, scripts replies by a
 * fragment of the request path and opens a race by event id and a second number. Replies arrive
 * through the event loop, so a test waits with QTRY_COMPARE on f.handled before it looks at the
 * boat, the store tables and the load count. A reply must be scripted before the step that sends
 * its request.
 */
#include "netfixture.h"

#include "app/version.h"
#include "net/csvanswer.h"
#include "net/trackclient.h"

#include <QApplication>
#include <QLabel>
#include <QNetworkReply>
#include <QPushButton>

using namespace net_test;

namespace {

// Ten minutes apart. The answer lines below repeat both values as text in their third field, so
// the two must change together.
constexpr int kT1 = 1302906000;
constexpr int kT2 = 1302906600;

// Fields are latitude, longitude, time and course, then a fifth value that no test here checks.
const QByteArray kLine1 = "43.1;15.1;1302906000;90;0.5";
const QByteArray kLine2 = "43.2;15.2;1302906600;91;0.5";
const QByteArray kLine1Again = "43.15;15.15;1302906000;95;0.5"; // time of kLine1
const QByteArray kLineTime0 = "43.3;15.3;0;92;0.5";
// Equal to kLine1 but for one more field, so the field count alone decides whether it is taken.
const QByteArray kLine6Fields = "43.1;15.1;1302906000;90;0.5;9";

// Builds the form in which Fixture::storedFixes() lists fixes, boat/event/time, for example
// 7/21/1302906000.
QStringList fixesOf7(const QList<int>& times)
{
    QStringList out;
    for (int t : times)
        out << QStringLiteral("7/21/%1").arg(t);
    return out;
}

// Keeps the order of the track, so a comparison also fails when the right fixes stand in the wrong
// order.
QList<int> trackTimes(const Ship* ship)
{
    QList<int> out;
    for (const StoredFix& fix : ship->track.fixes())
        out << fix.time;
    return out;
}

} // namespace

class TestTrackClient : public QObject {
    Q_OBJECT
private slots:
    void requests();
    void positionAnswer_data();
    void positionAnswer();
    void answerAddsToStoredFixes();
    void fleetAnswer();
    void failedReply_data();
    void failedReply();
    void badLastLineNotFetchedAgain();
    void raceSwitchWhilePositionsOut();
    void finishedRaceChosenLaterFetchesItsFixes();
    void positionRequestsBounded();
};

// Fleet loading of a race with an empty store: the fleet request, then the first position
// request of its boat; afterwards the probe and the version request.
void TestTrackClient::requests()
{
    // The store holds no boat here, so the id in the position request can come from the fleet
    // answer alone.
    Fixture f({ autoLoadSql(true) });
    f.server.script("getBoats.php", ScriptedReply::ok("Open|7|x|12|Sieben|T|S|#ff0000|y|21\n"));
    f.server.script("getPosition.php", ScriptedReply::ok(""));
    f.server.script("/isup.html", ScriptedReply::ok("up"));
    // The version page answers with the running program's own version, which is why no newer one
    // may be reported below.
    f.server.script("/download/version.html", ScriptedReply::ok(kVersionString.toLatin1()));

    f.open(21, 120);
    QTRY_COMPARE(f.server.requests.size(), 2);
    // the probe's wait ends at the next reply, which must not be the position answer
    QTRY_COMPARE(f.handled, 2);
    QVERIFY(f.window->trackClient()->isServerUp());
    QVERIFY(!f.window->trackClient()->newVersionAvailable());

    const QList<RecordedRequest>& sent = f.server.requests;
    // The order counts: bo=7 is the second field of the fleet line, so the position request cannot
    // go out before that answer has been read. The since-time la is the start of the race, 720 s
    // before kT1.
    QCOMPARE(f.server.paths(),
             QStringList({ "/neuest/api/getBoats.php?rg=21&wf=120&csv=1",
                           "/neuest/api/getPosition.php?rg=21&wf=120&bo=7&h=5&la=1302905280&csv=1",
                           "/isup.html", "/download/version.html" }));
    // The probe and the version request carry the program's name too, while Track-Type marks just
    // the two tracking requests.
    for (const RecordedRequest& request : sent)
        QCOMPARE(request.header("User-Agent"), QByteArray("Marivo V 2.1.1 (16.05.2011)"));
    QCOMPARE(sent.at(0).header("Track-Type"), QByteArray("getnewboats"));
    QCOMPARE(sent.at(1).header("Track-Type"), QByteArray("getnewpos"));
    QVERIFY(!sent.at(2).has("Track-Type"));
    QVERIFY(!sent.at(3).has("Track-Type"));
}

// A row gives an answer and the state it must leave behind. When a fix is kept, lastget is the
// newest kept time; when none is, it stays at the race start.
void TestTrackClient::positionAnswer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QList<int>>("times"); // stored and in the track, in order
    QTest::addColumn<int>("lastget");
    QTest::addColumn<int>("fixCount");

    const QByteArray n = "\n";
    QTest::newRow("empty answer") << QByteArray() << QList<int> {} << kVon2011 << 0;
    // kLine1Again has the time of kLine1 but another position. The first one wins:
    // positionAnswer() expects 43.1 for the first fix, not 43.15.
    QTest::newRow("repeated time dropped")
        << kLine1 + n + kLine1Again + n + kLine2 + n << QList<int> { kT1, kT2 } << kT2 << 2;
    // no fix older than the newest one is stored: the track never goes back in time
    QTest::newRow("same time with another between")
        << kLine1 + n + kLine2 + n + kLine1Again + n << QList<int> { kT1, kT2 } << kT2 << 2;
    // The late line is dropped and the since-time stays at kT2 instead of falling back to kT1.
    QTest::newRow("older fix after newer")
        << kLine2 + n + kLine1 + n << QList<int> { kT2 } << kT2 << 1;
    // The bad line is dropped together with its time: lastget stays at kT1, so the next request
    // still covers kT2.
    QTest::newRow("position nan dropped")
        << kLine1 + n + "nan;15.2;1302906600;91;0.5" + n << QList<int> { kT1 } << kT1 << 1;
    // Taking the time of the last line as the since-time would give 0 here instead of kT2.
    QTest::newRow("last line with time 0")
        << kLine1 + n + kLine2 + n + kLineTime0 + n << QList<int> { kT1, kT2 } << kT2 << 2;
    // The time must be a number as a whole. Reading just the leading digits would store a fix at
    // 1302907200.
    QTest::newRow("time with a letter")
        << kLine1 + n + "43.3;15.3;1302907200x;92;0.5" + n << QList<int> { kT1 } << kT1 << 1;
    QTest::newRow("first line with time 0")
        << kLineTime0 + n + kLine1 + n << QList<int> { kT1 } << kT1 << 1;
    QTest::newRow("six fields") << kLine6Fields + n + kLine6Fields + n << QList<int> {} << kVon2011
                                << 0;
    // A bad line is skipped and does not end the reading, so kLine2 after it is still stored.
    QTest::newRow("six-field line between valid ones")
        << kLine1 + n + kLine6Fields + n + kLine2 + n << QList<int> { kT1, kT2 } << kT2 << 2;
    // The last line counts without a line end, and the CR must not stick to the fifth field of the
    // first line.
    QTest::newRow("CR LF, no final line end")
        << kLine1 + "\r\n" + kLine2 << QList<int> { kT1, kT2 } << kT2 << 2;
}

void TestTrackClient::positionAnswer()
{
    QFETCH(QByteArray, body);
    QFETCH(QList<int>, times);
    QFETCH(int, lastget);
    QFETCH(int, fixCount);

    // boat 7 has no fix yet, so the load asks for its fixes since the race start
    Fixture f({ autoLoadSql(false), race2011RunningSql(), shipSql(7, 21, "A", "1") });
    // Scripted before the race is opened, because opening it already sends the request, even with
    // automatic loading off.
    f.server.script("getPosition.php", ScriptedReply::ok(body));
    f.open(21, 120);
    // Checked before the event loop gets to the answer, so these lines see the boat as it was
    // loaded, with the since-time already set to the race start.
    Ship* boat = f.boat(7);
    QVERIFY(boat);
    QVERIFY(!boat->hasFixes);
    QCOMPARE(boat->lastget, kVon2011);
    // Kept so that the change of the label can be checked for an answer without fixes as well.
    const QString labelBefore = f.window->lastQueryLabel()->text();
    QCOMPARE(labelBefore, QStringLiteral("--.--.---- --:--"));

    QTRY_COMPARE(f.handled, 1);
    QCOMPARE(f.requestsTo(QStringLiteral("la=%1").arg(kVon2011)), 1);

    QCOMPARE(Fixture::storedFixes(), fixesOf7(times));
    QCOMPARE(trackTimes(boat), times);
    // In memory the boat starts from kVon2011, but its row still says 0. An answer without a
    // usable fix leaves both as they are; one ending at kT2 sets both to kT2.
    QCOMPARE(boat->lastget, lastget);
    // the store's since-time moves only together with the boat's
    QCOMPARE(Fixture::shipColumn(7, "lastget").toInt(), lastget == kVon2011 ? 0 : lastget);
    QCOMPARE(boat->fixCount, fixCount);
    // True after an empty answer as well, where fixCount is 0: the flag says that the fixes have
    // been asked for, not that there are some.
    QVERIFY(boat->hasFixes);
    QVERIFY(f.window->lastQueryLabel()->text() != labelBefore);
    QCOMPARE(f.window->polling()->netLoadCount(), 0);
    // Rows that begin with kT1 also compare the values, once in the track and once in the store,
    // because the two are filled separately from the times checked above.
    if (!times.isEmpty() && times.first() == kT1) {
        const TrackFix& first = boat->track.fix(0);
        QCOMPARE(first.lat, 43.1);
        QCOMPARE(first.lng, 15.1);
        QCOMPARE(first.course, 90.0);
        // The lowest id is the fix stored first.
        QSqlQuery stored(QStringLiteral("SELECT lat, lng FROM track ORDER BY id LIMIT 1"));
        QVERIFY(stored.next());
        QCOMPARE(stored.value(0).toDouble(), 43.1);
        QCOMPARE(stored.value(1).toDouble(), 15.1);
    }
}

// A boat loaded with two stored fixes receives a third; the replay still moves it along the
// stored ones.
void TestTrackClient::answerAddsToStoredFixes()
{
    const int t0 = kT1 - 600;
    // The last argument of shipSql is the stored since-time. It must come back as la in the
    // request below, in place of the race start.
    Fixture f({ autoLoadSql(false), race2011RunningSql(), shipSql(7, 21, "A", "1", kT1),
                fixSql(7, 21, t0, 43.0, 15.2), fixSql(7, 21, kT1, 43.1, 15.2) });
    f.server.script("getPosition.php", ScriptedReply::ok(kLine2 + "\n"));
    f.open(21, 120);
    Ship* boat = f.boat(7);
    QVERIFY(boat);
    QCOMPARE(boat->fixCount, 2);

    // The boat has fixes and automatic loading is off, so opening the race asked for nothing and
    // this call sends the first position request.
    f.race->loadShipsNewPos();
    QTRY_COMPARE(f.handled, 1);

    QCOMPARE(f.server.paths().filter("getPosition.php").value(0),
             QStringLiteral("/neuest/api/getPosition.php?rg=21&wf=120&bo=7&h=5&la=%1&csv=1")
                 .arg(kT1));
    QCOMPARE(trackTimes(boat), (QList<int> { t0, kT1, kT2 }));
    QCOMPARE(boat->fixCount, 3);
    QCOMPARE(boat->lastget, kT2);

    // a quarter of the way from the first stored fix to the second, due north
    f.window->replay()->setUhrzeit(t0 + 150);
    QVERIFY(boat->current.has_value());
    // Halving the way twice in plain degrees would give 43.025. The expected value lies 0.000023
    // degrees further north, more than the tolerance of 1e-6, so a linear mean of the latitudes
    // fails here.
    QVERIFY2(std::abs(boat->current->lat - 43.0250229849) < 1e-6
                 && std::abs(boat->current->lng - 15.2) < 1e-6,
             qPrintable(QStringLiteral("at %1, %2")
                            .arg(boat->current->lat, 0, 'f', 7)
                            .arg(boat->current->lng, 0, 'f', 7)));
    // The boat takes the time of the replay, not that of a neighbouring fix.
    QCOMPARE(boat->current->time, t0 + 150);
}

// One answer meets four cases: boat 7 is known and updated, 9 is new, 10 has a broken line, and 8
// is known but not named.
void TestTrackClient::fleetAnswer()
{
    // Each text column differs from what the answer brings, so one that was not updated shows up.
    // The values of show and follow are the opposite of what a new boat gets, so resetting them
    // would show as well.
    Fixture f({
        QStringLiteral("INSERT INTO ship (id, regatta_id, name, skipper, team, klasse, startnr, "
                       "farbe, lastget, show, follow) VALUES (7, 21, 'Alt', 'Alter Skipper', "
                       "'Altes Team', 'Alt', '1', '#111111', 1302906000, 'false', 'true')"),
        shipSql(8, 21, "Alt", "2"),
        fixSql(7, 21, kT1),
        fixSql(7, 21, kT2),
        fixSql(7, 10, kT1), // same boat, other event
        fixSql(8, 21, kT1), // boat not in the answer
    });
    // Fields are class, id, one unchecked, start number, name, team, skipper, colour, one
    // unchecked and event. The second line ends in CR LF, which must not spoil its event number.
    // The separator inside the third name makes eleven fields out of ten.
    f.server.script("getBoats.php",
                    ScriptedReply::ok("Neu|7|x|12|Sieben|Team Sieben|Skipper Sieben|#ff0000|y|21\n"
                                      "Neu|9|x|13|Neun||Skipper Neun|#00ff00|y|21\r\n"
                                      "Neu|10|x|14|Ze|hn|Team|Skipper|#0000ff|y|21\n"));
    f.open(0, 0); // no race selected
    // Brings the count to 0, so that the check after the request sees the effect of this request
    // alone.
    f.window->polling()->resetNetLoadCount();

    f.window->trackClient()->sendTrackRequest(trackingUrl(fleetPath(21, 120)), 21,
                                              TrackRequestKind::Fleet);

    // Compared without waiting: a fleet request returns only after its reply has been handled.
    QCOMPARE(f.handled, 1);
    QCOMPARE(f.window->polling()->netLoadCount(), 0);

    QSqlQuery known(QStringLiteral("SELECT name, team, skipper, klasse, farbe, startnr, show, "
                                   "follow, lastget, regatta_id FROM ship WHERE id=7"));
    QVERIFY(known.next());
    const QStringList texts { known.value(0).toString(), known.value(1).toString(),
                              known.value(2).toString(), known.value(3).toString(),
                              known.value(4).toString(), known.value(5).toString() };
    QCOMPARE(texts, QStringList({ "Sieben", "Team Sieben", "Skipper Sieben", "Neu", "#ff0000", "12" }));
    // What the user chose for the boat and its since-time are not part of the answer and survive
    // the update.
    QCOMPARE(known.value(6).toString(), QStringLiteral("false"));
    QCOMPARE(known.value(7).toString(), QStringLiteral("true"));
    QCOMPARE(known.value(8).toInt(), kT1);
    QCOMPARE(known.value(9).toInt(), 21);

    // SQLite keeps a type per value, so typeof tells the text 'true' from the number 1. The rows
    // set up above hold text in these columns too.
    QSqlQuery added(QStringLiteral("SELECT name, team, farbe, regatta_id, typeof(show), show, "
                                   "typeof(follow), follow, lastget FROM ship WHERE id=9"));
    QVERIFY(added.next());
    QCOMPARE(added.value(0).toString(), QStringLiteral("Neun"));
    QCOMPARE(added.value(1).toString(), QString()); // an empty field stays a field
    QCOMPARE(added.value(2).toString(), QStringLiteral("#00ff00"));
    QCOMPARE(added.value(3).toInt(), 21);
    QCOMPARE(added.value(4).toString(), QStringLiteral("text"));
    QCOMPARE(added.value(5).toString(), QStringLiteral("true"));
    QCOMPARE(added.value(6).toString(), QStringLiteral("text"));
    QCOMPARE(added.value(7).toString(), QStringLiteral("false"));
    QCOMPARE(added.value(8).toInt(), 0);

    // A line with a wrong field count is dropped whole; shifted fields would otherwise put a part
    // of the name into the team.
    QVERIFY(!Fixture::shipColumn(10, "id").isValid()); // 11 fields
    QCOMPARE(Fixture::shipColumn(8, "name").toString(), QStringLiteral("Boot 8"));
    // The answer clears the stored fixes of a boat it names, and just those of its own event: 7/21
    // is gone, while 7/10 and the unnamed boat 8 keep theirs.
    QCOMPARE(Fixture::storedFixes(),
             QStringList({ QStringLiteral("7/10/%1").arg(kT1), QStringLiteral("8/21/%1").arg(kT1) }));
}

void TestTrackClient::failedReply_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("404") << "404";
    QTest::newRow("500") << "500";
    QTest::newRow("connection refused") << "refused";
    QTest::newRow("closed mid-answer") << "cut";
}

// Whatever way a reply fails, boat, store and label must stay as they were and the load count must
// return to 0.
void TestTrackClient::failedReply()
{
    QFETCH(QString, fault);

    // With a fix in the store and automatic loading off, opening the race sends nothing, so the
    // fault can still be chosen after it.
    Fixture f({ autoLoadSql(false), race2011RunningSql(), shipSql(7, 21, "A", "1", kT1),
                fixSql(7, 21, kT1) });
    f.open(21, 120);
    Ship* boat = f.boat(7);
    QVERIFY(boat);
    if (fault == "404")
        f.server.script("getPosition.php", ScriptedReply::withStatus(404));
    else if (fault == "500")
        f.server.script("getPosition.php", ScriptedReply::withStatus(500));
    else if (fault == "cut")
        f.server.script("getPosition.php", ScriptedReply::cut());
    else
        qputenv("MARIVO_TRACKING_URL", ScriptedServer::refusingUrl().toLatin1());
    markServerUp(f.window->trackClient());
    f.window->polling()->resetNetLoadCount();

    f.race->loadShipsNewPos();
    // The count rises as the request goes out, before any reply, and the button then offers to
    // stop the transfer.
    QCOMPARE(f.window->polling()->netLoadCount(), 1);
    QCOMPARE(f.window->polling()->button()->toolTip(), QStringLiteral("Übertragung stoppen"));
    QTRY_COMPARE(f.handled, 1);

    QVERIFY(!f.window->trackClient()->isConnected());
    QCOMPARE(f.window->polling()->netLoadCount(), 0);
    QCOMPARE(f.window->polling()->button()->toolTip(), QStringLiteral("neueste Positionsdaten holen"));
    QCOMPARE(Fixture::storedFixes(), fixesOf7({ kT1 }));
    QCOMPARE(boat->track.size(), 1);
    // The since-time must not move on a failure, or the fixes of the failed span would not be
    // asked for again.
    QCOMPARE(boat->lastget, kT1);
    QCOMPARE(f.window->lastQueryLabel()->text(), QStringLiteral("--.--.---- --:--"));
    // A refused connection does not reach the scripted server, so there is nothing to count. In
    // the other cases one request also means no second try.
    if (fault != "refused")
        QCOMPARE(f.requestsTo("getPosition.php"), 1);
}

// A line with time 0 at the end of an answer must not hold the since-time back, or every
// poll fetches and stores the same fixes again.
void TestTrackClient::badLastLineNotFetchedAgain()
{
    Fixture f({ autoLoadSql(true), race2011RunningSql(), shipSql(7, 21, "A", "1") });
    // The replies hang on the since-time. If the line with time 0 set it back, the later requests
    // would not carry la=kT2 and the count of two below would fail.
    f.server.script(QStringLiteral("la=%1").arg(kVon2011),
        ScriptedReply::ok(kLine1 + "\n" + kLine2 + "\n" + kLineTime0 + "\n"));
    f.server.script(QStringLiteral("la=%1").arg(kT2), ScriptedReply::ok(""));
    f.open(21, 120);
    QTRY_COMPARE(f.handled, 1);

    f.race->loadShipsNewPos();
    QTRY_COMPARE(f.handled, 2);
    f.race->loadShipsNewPos();
    QTRY_COMPARE(f.handled, 3);

    QCOMPARE(Fixture::storedFixes(), fixesOf7({ kT1, kT2 }));
    QCOMPARE(f.requestsTo(QStringLiteral("la=%1").arg(kT2)), 2);
    QCOMPARE(Fixture::shipColumn(7, "lastget").toInt(), kT2);
}

// Position answers of the race being left finish while the new race's fleet is awaited;
// the wait must go on until the fleet itself has come.
void TestTrackClient::raceSwitchWhilePositionsOut()
{
    Fixture f({ autoLoadSql(true), shipSql(5, 10, "A", "1"), shipSql(6, 10, "A", "2") });
    f.server.script("getPosition.php", ScriptedReply::hold());
    f.server.script("getBoats.php", ScriptedReply::hold());
    // Puts the replies in the order under test: once the fleet request is in, both held position
    // answers go out, and the fleet follows 300 ms later. The zero timer lets the server finish
    // with the request before it is told to answer others.
    f.server.onRequest = [&f](const RecordedRequest& request) {
        if (!request.path.contains("getBoats.php"))
            return;
        QTimer::singleShot(0, [&f] { f.server.release("getPosition.php", ScriptedReply::ok("")); });
        QTimer::singleShot(300, [&f] {
            f.server.release(
                "getBoats.php", ScriptedReply::ok("Open|7|x|12|Sieben|T|S|#ff0000|y|21\n"));
        });
    };
    f.open(10, 88); // 2010: both boats ask for their fixes
    // Both requests must be held before the switch, or there would be no old answer to disturb the
    // wait.
    QTRY_COMPARE(f.server.held("getPosition.php"), 2);

    QAction* race2011 = f.raceAction(QStringLiteral("Siroccata 2011"));
    QVERIFY(race2011);
    race2011->trigger();

    // Checked right after the trigger without waiting: switching the race returns once the new
    // fleet is there. Ending the wait at an old position answer would leave boat 7 missing.
    QCOMPARE(f.race->eventId(), 21);
    QCOMPARE(f.race->ships().size(), 1);
    QCOMPARE(f.race->ships().first()->id, 7);
    QVERIFY(f.handled >= 3); // the two position answers came first
}

// The first race is over, which turns automatic loading off; a finished race chosen after it
// whose boats have no fixes must still ask for them once.
void TestTrackClient::finishedRaceChosenLaterFetchesItsFixes()
{
    // Boat 5 has a stored fix and boat 7 has none, so a position request can come from the second
    // race alone.
    Fixture f({ autoLoadSql(true), shipSql(5, 10, "A", "1", 1270460000), fixSql(5, 10, 1270460000),
        shipSql(7, 21, "A", "1") });
    f.server.script("getPosition.php", ScriptedReply::ok(kLine1 + "\n"));
    f.open(10, 88);
    QVERIFY(!f.window->polling()->autoLoad());
    QCOMPARE(f.requestsTo("getPosition.php"), 0);

    f.raceAction(QStringLiteral("Siroccata 2011"))->trigger();
    QTRY_COMPARE(f.handled, 1);
    // The whole list is compared, so a fleet request would fail the test as well.
    QCOMPARE(f.server.paths(),
        QStringList({ "/neuest/api/getPosition.php?rg=21&wf=120&bo=7&h=5&la=1302905280&csv=1" }));
    QCOMPARE(trackTimes(f.boat(7)), QList<int>({ kT1 }));
}

// A big fleet without fixes asks for them a bounded number at a time, and every boat is
// asked once in the end.
void TestTrackClient::positionRequestsBounded()
{
    // Thirty boats, 101 to 130, are well above the bound of 12.
    QStringList setup { autoLoadSql(false), race2011RunningSql() };
    for (int id = 101; id <= 130; ++id)
        setup << shipSql(id, 21, "A", QString::number(id));
    Fixture f(setup);
    f.server.script("getPosition.php", ScriptedReply::hold());
    f.open(21, 120);
    QTRY_VERIFY(f.server.held("getPosition.php") > 0);
    // replies in the making, each with its buffers; the rest wait as plain requests
    QCOMPARE(f.window->trackClient()->manager()->findChildren<QNetworkReply*>().size(), 12);
    // Counts every boat still without an answer: 12 requests on their way and 18 waiting.
    QCOMPARE(f.window->trackClient()->pendingPositions(), 30);
    QVERIFY(f.window->polling()->netLoadCount() > 0);

    // The script changes before the release. Releasing answers just the requests already held; the
    // waiting ones go out as places become free and would be held in turn under the old script.
    f.server.script("getPosition.php", ScriptedReply::ok(kLine1 + "\n"));
    f.server.release("getPosition.php", ScriptedReply::ok(kLine1 + "\n"));
    QTRY_COMPARE(f.handled, 30);
    // Thirty requests and one fix in every track together show that no boat was left out or asked
    // twice. The tracks alone would not, since a repeated time is dropped.
    QCOMPARE(f.requestsTo("getPosition.php"), 30);
    QCOMPARE(f.window->polling()->netLoadCount(), 0);
    for (Ship* ship : f.race->ships())
        QCOMPARE(ship->track.size(), 1);
}

int main(int argc, char** argv)
{
    // tracking goes to the scripted server each fixture starts
    useClosedTileServer();
    return runWidgetTest<TestTrackClient>(argc, argv, __FILE__);
}

#include "tst_trackclient.moc"
