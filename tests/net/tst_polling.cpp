/*
 * Runs the main window against a scripted server and checks how position requests, the count of
 * open replies, the busy indicator and the poll timer move together, and also how a fleet is
 * loaded and an update offered. A test builds a Fixture from SQL rows, scripts answers by path
 * fragment, opens a race and then drives the window. Scripts are set before the race is opened,
 * because opening can already send requests. A reply scripted with hold() stays pending until
 * release(), which lets a test look at the state between two replies. Waiting on the server runs
 * the event loop, so other replies and user actions can arrive in the middle of a call, and
 * several tests provoke just that.
 */
#include "netfixture.h"

#include "app/version.h"
#include "ui/iconselector.h"
#include "ui/treeviewmodel.h"

#include <QApplication>
#include <QDateTime>
#include <QPushButton>
#include <QTimer>

using namespace net_test;

namespace {

// The third field lies above the fix times that runningBoats stores (1302906007 and up), so a boat
// given this answer goes from one fix in its track to two.
const QByteArray kOneFix = "43.1;15.1;1302999000;90;0.5\n";
const QString kStopTip = QStringLiteral("Übertragung stoppen");
const QString kIdleTip = QStringLiteral("neueste Positionsdaten holen");
// Poll intervals are whole minutes, such as 7 * 60000 in cycleRestartsPollTimer. Finding 4321
// afterwards therefore shows that the timer was left alone.
constexpr int kOddInterval = 4321; // not what a polling cycle would set

// Boats 7, 8, ... of race 21/120 with one stored fix each, the race still running.
QStringList runningBoats(bool autoLoad, int count = 3)
{
    QStringList sql { autoLoadSql(autoLoad), race2011RunningSql() };
    // The id is added to the time so that the boats differ in their last fix: boat 7 gets
    // 1302906007, boat 8 gets 1302906008. The same values must come back as "la" in the position
    // requests.
    for (int id = 7; id < 7 + count; ++id) {
        sql << shipSql(id, 21, "A", QString::number(id), 1302906000 + id)
            << fixSql(id, 21, 1302906000 + id);
    }
    return sql;
}

int now()
{
    // The division happens in 64 bits before the cast, since the milliseconds themselves would not
    // fit into an int.
    return static_cast<int>(QDateTime::currentMSecsSinceEpoch() / 1000);
}

} // namespace

class TestPolling : public QObject {
    Q_OBJECT
private slots:
    void indicatorFollowsPositionRequests_data();
    void indicatorFollowsPositionRequests();
    void uncountedRepliesCountDown_data();
    void uncountedRepliesCountDown();
    void raceNotStartedIsNotPolled();
    void unreachableServerStopsCycle();
    void runningCycleStopsSecondCycle();
    void cycleRestartsPollTimer();
    void probeWaitOutlastsPositionReply();
    void staleAnswerAfterRaceSwitch();
    void probeTimesOut();
    void raceChosenWhileFleetLoads();
    void updatePrompt_data();
    void updatePrompt();
    void updateAccepted_data();
    void updateAccepted();
    void fleetFromServer_data();
    void fleetFromServer();
};

void TestPolling::indicatorFollowsPositionRequests_data()
{
    QTest::addColumn<bool>("autoLoad");
    QTest::newRow("manual") << false;
    QTest::newRow("automatic") << true;
}

// Follows one cycle of three boats from busy to idle, checking count, flag, tip and icon after
// each reply. Both modes must behave alike apart from their icons.
void TestPolling::indicatorFollowsPositionRequests()
{
    QFETCH(bool, autoLoad);

    Fixture f(runningBoats(autoLoad));
    f.server.script("/isup.html", ScriptedReply::ok("up"));
    f.server.script("getPosition.php", ScriptedReply::hold());
    f.open(21, 120);
    MainWindow* w = f.window;
    QCOMPARE(w->polling()->autoLoad(), autoLoad);
    const QIcon busy = autoLoad ? w->polling()->loadAutoIcon : w->polling()->loadIcon;
    const QIcon idle = autoLoad ? w->polling()->idleAutoIcon : w->polling()->idleIcon;
    // The icons are compared by cache key further down. If both shared one key, those checks would
    // pass without the icon having changed.
    QVERIFY(busy.cacheKey() != idle.cacheKey());
    // with automatic loading, opening the running race is itself the first cycle
    if (!autoLoad) {
        // Starts from zero, so the count of 3 checked below comes from this getData() alone.
        w->polling()->resetNetLoadCount();
        w->getData();
    }

    // The replies are held, so the cycle stands still here and the busy state can be checked
    // without a race against the server.
    QTRY_COMPARE(f.server.held("getPosition.php"), 3);
    // Just the last three paths are compared, because other requests such as the probe come before
    // them. Each "la" is the time of that boat's stored fix.
    QCOMPARE(f.server.paths().mid(f.server.paths().size() - 3),
             QStringList({ "/neuest/api/getPosition.php?rg=21&wf=120&bo=7&h=5&la=1302906007&csv=1",
                           "/neuest/api/getPosition.php?rg=21&wf=120&bo=8&h=5&la=1302906008&csv=1",
                           "/neuest/api/getPosition.php?rg=21&wf=120&bo=9&h=5&la=1302906009&csv=1" }));
    QCOMPARE(w->polling()->netLoadCount(), 3);
    QVERIFY(w->polling()->gettingData());
    QCOMPARE(w->polling()->button()->toolTip(), kStopTip);
    QCOMPARE(w->polling()->button()->icon().cacheKey(), busy.cacheKey());

    // answers of one cycle fold their fleet updates, so the indicator stays busy until the
    // last reply is in
    const int before = f.handled;
    // The ampersand ends the number, so the pattern matches boat 7 and not a longer id beginning
    // with 7. The result 1 confirms that one held reply was let go.
    QCOMPARE(f.server.release("bo=7&", ScriptedReply::ok(kOneFix)), 1);
    QTRY_COMPARE(f.handled, before + 1);
    QCOMPARE(w->polling()->netLoadCount(), 2);
    QVERIFY(w->polling()->gettingData());
    QCOMPARE(w->polling()->button()->toolTip(), kStopTip);

    f.server.release("bo=8&", ScriptedReply::ok(kOneFix));
    QTRY_COMPARE(f.handled, before + 2);
    QCOMPARE(w->polling()->netLoadCount(), 1);
    QVERIFY(w->polling()->gettingData());
    QCOMPARE(w->polling()->button()->toolTip(), kStopTip);

    f.server.release("bo=9&", ScriptedReply::ok(kOneFix));
    QTRY_COMPARE(f.handled, before + 3);
    QCOMPARE(w->polling()->netLoadCount(), 0);
    QVERIFY(!w->polling()->gettingData());
    QCOMPARE(w->polling()->button()->toolTip(), kIdleTip);
    QCOMPARE(w->polling()->button()->icon().cacheKey(), idle.cacheKey());
    // One fix from the database and one from kOneFix.
    QCOMPARE(f.boat(9)->track.size(), 2);
}

void TestPolling::uncountedRepliesCountDown_data()
{
    QTest::addColumn<bool>("probe");
    QTest::newRow("probe") << true;
    QTest::newRow("version request") << false;
}

// The probe and the version request do not raise the count, yet their replies go through the same
// countdown. With no position request open, such a reply has to leave the count at 0 and turn the
// indicator idle.
void TestPolling::uncountedRepliesCountDown()
{
    QFETCH(bool, probe);

    Fixture f({ autoLoadSql(false) });
    f.server.script("/isup.html", ScriptedReply::ok("up"));
    // The server reports the running version itself, so newVersionAvailable() has to return false
    // in the loop below.
    f.server.script("/download/version.html", ScriptedReply::ok(kVersionString.toLatin1()));
    f.open(0, 0);
    MainWindow* w = f.window;
    w->polling()->resetNetLoadCount();
    w->setNetLedOn();
    // Sets the busy state by hand, with no cycle running, so the idle state found later must come
    // from the reply.
    w->polling()->setGettingData(true);

    // The second round begins with the count already at 0, as the first one verified. A countdown
    // without a lower bound would reach -1 here.
    for (int round = 0; round < 2; ++round) {
        if (probe)
            QVERIFY(w->trackClient()->isServerUp());
        else
            QVERIFY(!w->trackClient()->newVersionAvailable());
        QCOMPARE(w->polling()->netLoadCount(), 0); // and never below
        QVERIFY(!w->polling()->gettingData());
        QCOMPARE(w->polling()->button()->toolTip(), kIdleTip);
    }
}

void TestPolling::raceNotStartedIsNotPolled()
{
    // The start lies one day (86400 seconds) ahead of the clock, so the race is still in the
    // future whenever the test runs.
    const int von = now() + 86400;
    Fixture f({ autoLoadSql(true), raceSql(5, 30, 130, "Zukunft", von, von + 86400),
                shipSql(31, 30, "A", "1", von), fixSql(31, 30, von) });
    // unreachable during loading, so the stored fleet is used
    f.server.script("/isup.html", ScriptedReply::withStatus(404));
    f.open(30, 130);
    QCOMPARE(f.race->ships().size(), 1);
    MainWindow* w = f.window;
    w->polling()->timer()->start(kOddInterval);
    // Drops what opening the race has sent, so that any entry found later stems from getData().
    f.server.requests.clear();
    const int handled = f.handled;

    w->getData();

    // not even the probe: nothing sent and waited for, nothing sent and pending
    QCOMPARE(f.handled, handled);
    QCOMPARE(f.repliesPending(), 0);
    // Gives requests that were merely queued the chance to reach the server before the list is
    // checked for being empty.
    flushEvents();
    QVERIFY(f.server.requests.isEmpty());
    QVERIFY(!w->polling()->gettingData());
    QVERIFY(w->polling()->timer()->isActive());
    QCOMPARE(w->polling()->timer()->interval(), kOddInterval);
}

void TestPolling::unreachableServerStopsCycle()
{
    Fixture f(runningBoats(true));
    f.open(21, 120);
    MainWindow* w = f.window;
    QVERIFY(w->polling()->autoLoad());
    // Begins with the server marked as reachable, so that the isConnected() result below must be
    // the work of the failed probe.
    markServerUp(w->trackClient());
    w->polling()->resetNetLoadCount();
    w->polling()->timer()->start(kOddInterval);
    // Changed after open(), so the race is loaded from the scripted server and just the following
    // cycle meets a refused connection. This needs the client to read the variable again for a new
    // request.
    qputenv("MARIVO_TRACKING_URL", ScriptedServer::refusingUrl().toLatin1());

    w->getData();

    QVERIFY(!w->trackClient()->isConnected());
    QVERIFY(!w->polling()->gettingData());
    QCOMPARE(w->polling()->netLoadCount(), 0); // no position request was counted
    QVERIFY(w->polling()->timer()->isActive());
    QCOMPARE(w->polling()->timer()->interval(), kOddInterval);
}

// A second getData() during a running cycle may probe the server but must not ask for positions
// again. The count goes from 3 to 2 through the probe's reply, and since it is not 0 the first
// cycle still counts as running.
void TestPolling::runningCycleStopsSecondCycle()
{
    Fixture f(runningBoats(false));
    f.server.script("/isup.html", ScriptedReply::ok("up"));
    f.server.script("getPosition.php", ScriptedReply::hold());
    f.open(21, 120);
    MainWindow* w = f.window;
    w->polling()->resetNetLoadCount();
    w->getData();
    QTRY_COMPARE(f.server.held("getPosition.php"), 3);
    QCOMPARE(f.repliesPending(), 3);
    // Cleared so that the path list below holds nothing but what the second getData() sends.
    f.server.requests.clear();
    const int handled = f.handled;

    // the probe counts down once, which leaves the cycle running
    w->getData();

    // the probe was sent and answered; no position request went out beside the held ones
    QCOMPARE(f.handled, handled + 1);
    QCOMPARE(f.repliesPending(), 3);
    QCOMPARE(f.server.paths(), QStringList { "/isup.html" });
    QVERIFY(w->polling()->gettingData());
    QCOMPARE(w->polling()->netLoadCount(), 2);
    // Three replies now meet a count of 2: two of them bring it to 0 and the third must leave it
    // there.
    f.server.release("getPosition.php", ScriptedReply::ok(""));
    QTRY_COMPARE(w->polling()->netLoadCount(), 0);
}

void TestPolling::cycleRestartsPollTimer()
{
    Fixture f(runningBoats(true));
    f.server.script("/isup.html", ScriptedReply::ok("up"));
    f.server.script("getPosition.php", ScriptedReply::ok(""));
    f.open(21, 120);
    MainWindow* w = f.window;
    // the opening of the running race was a cycle of its own; the click comes after it
    QTRY_COMPARE(f.requestsTo("getPosition.php"), 3);
    // While data is being fetched the button carries the stop tip, so the click has to wait for
    // the idle state if it is to start a cycle.
    QTRY_VERIFY(!w->polling()->gettingData());
    w->polling()->setPollMinutes(7);
    w->polling()->timer()->start(kOddInterval);

    w->polling()->button()->click();

    QVERIFY(w->polling()->timer()->isActive());
    // 420000 ms instead of 4321: the cycle restarted the timer with the minutes set above.
    QCOMPARE(w->polling()->timer()->interval(), 7 * 60000);
    // Three requests from opening the race and three from the click.
    QTRY_COMPARE(f.requestsTo("getPosition.php"), 6);
}

// A position reply that finishes while the probe waits is handled, but only the probe's own
// reply ends the wait.
void TestPolling::probeWaitOutlastsPositionReply()
{
    Fixture f(runningBoats(false, 1));
    f.server.script("getPosition.php", ScriptedReply::hold());
    f.server.script("/isup.html", ScriptedReply::hold());
    f.open(21, 120);
    MainWindow* w = f.window;
    // Asks for positions directly. getData() would probe first, and the probe is held in this
    // test.
    f.race->loadShipsNewPos();
    QTRY_COMPARE(f.server.held("getPosition.php"), 1);
    // The order is the point of the test. When the probe arrives, the position reply is let go at
    // once and the probe's own reply 300 ms later, so the position reply finishes while
    // isServerUp() is still waiting.
    f.server.onRequest = [&f](const RecordedRequest& request) {
        if (request.path != "/isup.html")
            return;
        f.server.release("getPosition.php", ScriptedReply::ok(kOneFix));
        QTimer::singleShot(300, [&f] { f.server.release("/isup.html", ScriptedReply::ok("up")); });
    };

    const bool up = w->trackClient()->isServerUp();

    QVERIFY(up);
    // Checked without a further wait: the second fix must have been taken in while isServerUp()
    // was running.
    QCOMPARE(f.boat(7)->track.size(), 2);
    QCOMPARE(f.server.held("/isup.html"), 0);
}

// Position requests of race A are answered after race B was chosen.
void TestPolling::staleAnswerAfterRaceSwitch()
{
    Fixture f(runningBoats(false)
              + QStringList { shipSql(11, 10, "B", "1", 1270459000), shipSql(12, 10, "B", "2", 1270459000),
                              fixSql(11, 10, 1270459000), fixSql(12, 10, 1270459000) });
    f.server.script("getPosition.php", ScriptedReply::hold());
    f.open(21, 120);
    MainWindow* w = f.window;
    w->polling()->resetNetLoadCount();
    f.race->loadShipsNewPos();
    QTRY_COMPARE(f.server.held("getPosition.php"), 3);

    QAction* raceB = f.raceAction("Siroccata 2010");
    QVERIFY(raceB);
    raceB->trigger();
    QCOMPARE(f.race->eventId(), 10);
    QCOMPARE(f.race->ships().size(), 2);
    // Taken after the switch to race 10, so a later difference can only come from the late
    // answers.
    const QStringList storedBefore = Fixture::storedFixes();
    const int handledBefore = f.handled;

    // Answers the three requests for boats 7 to 9. Both fixes are newer than the 1270459000 stored
    // for boats 11 and 12, so an answer credited to the wrong race would show in their track,
    // fixCount or lastget.
    f.server.release("getPosition.php",
                     ScriptedReply::ok("43.1;15.1;1270460000;90;0.5\n43.2;15.2;1270461000;91;0.5\n"));
    QTRY_COMPARE(f.handled, handledBefore + 3);

    QCOMPARE(Fixture::storedFixes(), storedBefore);
    for (Ship* ship : f.race->ships()) {
        QCOMPARE(ship->eventId, 10);
        QCOMPARE(ship->track.size(), 1);
        QCOMPARE(ship->fixCount, 1);
        QCOMPARE(ship->lastget, 1270459000);
    }
    QCOMPARE(Fixture::shipColumn(11, "lastget").toInt(), 1270459000);
    // The late answer is not booked for the boat that asked either: its row keeps the time from
    // runningBoats.
    QCOMPARE(Fixture::shipColumn(7, "lastget").toInt(), 1302906007);
    // Dropped answers must still be counted down, or the indicator would stay busy.
    QCOMPARE(w->polling()->netLoadCount(), 0);
}

void TestPolling::probeTimesOut()
{
    Fixture f({ autoLoadSql(false) });
    f.server.script("/isup.html", ScriptedReply::hold());
    f.open(0, 0);
    MainWindow* w = f.window;
    // Marked as reachable first, so the checks at the end show that the time-out itself cleared
    // the state.
    markServerUp(w->trackClient());
    qputenv("MARIVO_NET_TIMEOUT", "1");
    // should the time-out not work, a late success fails the test instead of hanging it
    QTimer::singleShot(30000, w, [&f] { f.server.release("/isup.html", ScriptedReply::ok("up")); });

    const bool up = w->trackClient()->isServerUp();
    // Reset before the checks, because a failing QVERIFY leaves the function at once and the short
    // time-out would then carry over into later tests.
    qunsetenv("MARIVO_NET_TIMEOUT");

    QVERIFY(!up);
    QVERIFY(!w->trackClient()->isConnected());
}

// Another race chosen from the menu, and a polling cycle, while the fleet answer waits.
void TestPolling::raceChosenWhileFleetLoads()
{
    // Race 30 has no stored boats, so opening it has to ask the server. Race 10 has two and could
    // be shown at once if the menu choice were obeyed.
    Fixture f({ autoLoadSql(false), raceSql(5, 30, 130, "Leer", kVon2011, kFuture),
                shipSql(11, 10, "B", "1", 1270459000), shipSql(12, 10, "B", "2", 1270459000),
                fixSql(11, 10, 1270459000), fixSql(12, 10, 1270459000) });
    f.server.script("/isup.html", ScriptedReply::ok("up"));
    f.server.script("getBoats.php", ScriptedReply::hold());
    f.server.onRequest = [&f](const RecordedRequest& request) {
        if (!request.path.contains("getBoats.php"))
            return;
        // Deferred to the event loop, so the hook returns first and the actions run while open()
        // is waiting for the fleet.
        QTimer::singleShot(0, f.window, [&f] {
            if (QAction* other = f.raceAction("Siroccata 2010"))
                other->trigger();
            f.window->getData();
            // Released last, so that both the menu choice and the cycle fall into the time when
            // the answer is still outstanding.
            f.server.release("getBoats.php",
                             ScriptedReply::ok("K|31|x|1|Eins|T|S|#ff0000|y|30\n"
                                               "K|32|x|2|Zwei|T|S|#00ff00|y|30\n"));
        });
    };

    f.open(30, 130);
    QTest::qWait(0);

    // one fleet, of the race the model says is active
    for (Ship* ship : f.race->ships())
        QCOMPARE(ship->eventId, f.race->eventId());
    for (Ship* ship : f.shipsInScene())
        QVERIFY(f.race->ships().contains(ship));
    // the choice made during the load was ignored, and the cycle sent nothing: the only
    // position requests are the load's own, once for each boat without fixes
    QCOMPARE(f.race->eventId(), 30);
    QCOMPARE(f.race->name(), QStringLiteral("Leer"));
    QCOMPARE(f.race->ships().size(), 2);
    // Boats 11 and 12 are of class B, so a fleet mixed from both races would give a second row.
    QCOMPARE(f.window->iconSelector()->model->rowCount(), 1); // class K only
    QCOMPARE(f.requestsTo("getBoats.php"), 1);
    QTRY_COMPARE(f.requestsTo("getPosition.php"), 2);
    // A boat without fixes asks from the start of its race. That start is kVon2011, which appears
    // here as 1302905280.
    QCOMPARE(f.requestsTo("bo=31&h=5&la=1302905280"), 1);
    QCOMPARE(f.requestsTo("bo=32&h=5&la=1302905280"), 1);
    QCOMPARE(f.requestsTo("/isup.html"), 0);
}

// The rows pin down the comparison: a line end after the version is ignored, while a blank,
// another letter case or a further line makes it a different version. An empty answer does not
// count as a new version.
void TestPolling::updatePrompt_data()
{
    QTest::addColumn<QByteArray>("versionFile");
    QTest::addColumn<bool>("prompt");

    const QByteArray same = kVersionString.toLatin1();
    QTest::newRow("same version") << same << false;
    QTest::newRow("same version, line end") << same + "\r\n" << false;
    QTest::newRow("trailing blank") << same + " " << true;
    QTest::newRow("other letter case") << kVersionString.toUpper().toLatin1() << true;
    QTest::newRow("second line differs") << same + "\nMarivo V 2.2.0 (01.06.2011)\n" << true;
    QTest::newRow("empty file") << QByteArray() << false;
}

void TestPolling::updatePrompt()
{
    QFETCH(QByteArray, versionFile);
    QFETCH(bool, prompt);

    Fixture f({ autoLoadSql(false) });
    f.server.script("/download/version.html", ScriptedReply::ok(versionFile));
    f.open(0, 0);
    MainWindow* w = f.window;
    int browserCalls = 0;
    int exits = 0;
    // Browser and program exit are replaced by counters, so the test neither opens a page nor ends
    // itself.
    w->setOpenBrowser([&browserCalls](const QUrl&) { ++browserCalls; return true; });
    w->setExitProgram([&exits] { ++exits; });
    f.recorder.messages.clear();
    // The answer is laid down beforehand, since checkForUpdate() returns only after the question
    // has been dealt with.
    f.recorder.answers = { QMessageBox::No };

    w->checkForUpdate();

    QCOMPARE(f.requestsTo("/download/version.html"), 1);
    QCOMPARE(f.recorder.messages.size(), prompt ? 1 : 0);
    QCOMPARE(browserCalls, 0);
    QCOMPARE(exits, 0);
    // Without a prompt the message list is empty, and first() must not be called on an empty list.
    if (!prompt)
        return;
    const Message& box = f.recorder.messages.first();
    QCOMPARE(box.text, QStringLiteral("Eine neue Programmversion steht am Server zum Download bereit! "));
    QCOMPARE(box.informativeText, QStringLiteral("Möchten Sie diese nun herunterladen und installieren? "));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
    QCOMPARE(box.defaultButton, QMessageBox::Yes);
    QCOMPARE(box.buttonTexts.value(QMessageBox::Yes), QStringLiteral("Ja"));
    QCOMPARE(box.buttonTexts.value(QMessageBox::No), QStringLiteral("Nein"));
    QCOMPARE(box.title, QString());
    QCOMPARE(box.icon, QMessageBox::NoIcon);
}

void TestPolling::updateAccepted_data()
{
    QTest::addColumn<bool>("browserOpens");
    QTest::newRow("browser opens") << true;
    QTest::newRow("browser fails") << false;
}

void TestPolling::updateAccepted()
{
    QFETCH(bool, browserOpens);

    Fixture f({ autoLoadSql(false) });
    f.server.script("/download/version.html", ScriptedReply::ok("Marivo V 2.2.0 (01.06.2011)"));
    f.open(0, 0);
    MainWindow* w = f.window;
    QList<QUrl> opened;
    int exits = 0;
    // The return value tells the window whether the browser could be started, and the rest of the
    // test depends on it.
    w->setOpenBrowser([&](const QUrl& url) { opened << url; return browserOpens; });
    w->setExitProgram([&exits] { ++exits; });
    f.recorder.messages.clear();
    f.recorder.answers = { QMessageBox::Yes };

    w->checkForUpdate();

    QCOMPARE(opened, QList<QUrl> { QUrl(f.server.baseUrl() + "/download") });
    // The program ends only if the browser opened. Otherwise it keeps running and a second message
    // follows the question.
    QCOMPARE(exits, browserOpens ? 1 : 0);
    QCOMPARE(f.recorder.messages.size(), browserOpens ? 1 : 2);
    if (browserOpens)
        return;
    const Message& failure = f.recorder.messages.last();
    QCOMPARE(failure.icon, QMessageBox::Critical);
    QCOMPARE(failure.title, QStringLiteral("Marivo Info"));
    QCOMPARE(failure.text, QStringLiteral("Beim Versuch das Update herunterzuladen gab es einen "
                                          "Fehler.\nProbieren Sie es bitte später noch einmal."));
    QCOMPARE(failure.buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));
}

void TestPolling::fleetFromServer_data()
{
    QTest::addColumn<bool>("autoLoad");
    QTest::newRow("automatic loading") << true;
    QTest::newRow("manual loading") << false;
}

// A race without stored boats asks the server for its fleet, then loads what was stored.
void TestPolling::fleetFromServer()
{
    QFETCH(bool, autoLoad);

    // No ship rows are given, which is what makes open() turn to the server for the fleet.
    Fixture f({ autoLoadSql(autoLoad) });
    f.server.script("/isup.html", ScriptedReply::ok("up"));
    // The second field is the boat's id, seen again as "bo=7" in the position request, and the
    // fifth is its name.
    f.server.script("getBoats.php", ScriptedReply::ok("Open|7|x|1|Sieben|T|S|#ff0000|y|21\n"
                                                      "Open|8|x|2|Acht|T|S|#00ff00|y|21\n"));
    f.server.script("getPosition.php", ScriptedReply::ok(""));

    f.open(21, 120);

    QCOMPARE(f.requestsTo("getBoats.php"), 1);
    QCOMPARE(f.race->ships().size(), 2);
    QCOMPARE(f.race->ships().at(0)->name, QStringLiteral("Sieben"));
    QCOMPARE(f.race->ships().at(1)->name, QStringLiteral("Acht"));
    for (Ship* ship : f.race->ships())
        QCOMPARE(ship->lastget, kVon2011);
    const QStringList firstPositions {
        "/neuest/api/getPosition.php?rg=21&wf=120&bo=7&h=5&la=1302905280&csv=1",
        "/neuest/api/getPosition.php?rg=21&wf=120&bo=8&h=5&la=1302905280&csv=1",
    };
    // boats without fixes ask for them once, with automatic loading off too
    QTRY_COMPARE(f.requestsTo("getPosition.php"), 2);
    QVERIFY(f.window->trackClient()->isServerUp()); // a round trip, so anything queued has gone out
    QStringList positions = f.server.paths().filter("getPosition.php");
    // Sorted so that the order in which the boats are asked for does not matter.
    positions.sort();
    QCOMPARE(positions, firstPositions);
}

int main(int argc, char** argv)
{
    // tracking goes to the scripted server each fixture starts
    useClosedTileServer();
    return runWidgetTest<TestPolling>(argc, argv, __FILE__);
}

#include "tst_polling.moc"
