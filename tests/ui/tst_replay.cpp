/*
 * Drives the replay of a main window over a small fleet with known fixes and checks what slider,
 * clock, boats, map and saved pictures show afterwards. A test builds its own RaceFixture, adds
 * the boats, calls start and then works on the window; the boats have to be in before start so
 * that the race loads them. The expected clock texts come from localText, whose fixed offset must
 * agree with the zone that main puts into TZ. Pictures are read back from the folder "movie" below
 * the working directory.
 */
#include "racefixture.h"

#include "ui/fleetfit.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <cmath>

using namespace racefixture;

namespace {

// The local zone the tests run in: a half-hour offset shows a UTC or whole-hour slip.
const char* const kZone = "Asia/Kolkata";
// 19800 s, to be kept in step with kZone. The zone has no summer time, so one number holds for all
// the dates used here.
constexpr int kZoneOffset = 5 * 3600 + 30 * 60;

// First and last fix of the fleet from addFleet: boat 1 begins at kT0 and boat 2 ends 3000 s
// later. The slider limits are checked against these two.
constexpr int kEarliest = kT0;
constexpr int kLatest = kT0 + 3000;

// Builds the expected clock text without using the local zone: the offset is added to the time and
// the sum is formatted as UTC. Midnight UTC thus reads 05:30 IST.
QString localText(int t, const QString& format = QStringLiteral("dd.MM.yyyy hh:mm"))
{
    // the clock names its zone
    return QDateTime::fromSecsSinceEpoch(qint64(t) + kZoneOffset, Qt::UTC).toString(format)
        + QStringLiteral(" IST");
}

// Boat 1 (red) sails east through the map centre, boat 2 (blue) north along a meridian,
// boat 3 has a single fix.
void addFleet(RaceFixture& f, int followed = 0)
{
    // The middle fix puts this boat exactly on the map centre at kT0 + 1000, so positions at that
    // time need no interpolation. The followed argument picks the boat the map keeps to; 0 picks
    // none.
    f.addBoat({ 1, "A", "1", "#ff0000", true, followed == 1,
                { { kT0, kLat, kLng - 0.15 }, { kT0 + 1000, kLat, kLng },
                  { kT0 + 2000, kLat, kLng + 0.15 } } });
    // No fix at kT0 + 1000: that time lies halfway between the first two, at kLat - 0.15. The last
    // fix is the latest of the fleet.
    f.addBoat({ 2, "A", "2", "#0000ff", true, followed == 2,
                { { kT0 + 500, kLat - 0.2, kLng + 0.3 }, { kT0 + 1500, kLat - 0.1, kLng + 0.3 },
                  { kLatest, kLat, kLng + 0.3 } } });
    f.addBoat({ 3, "B", "1", "#00a000", true, followed == 3, { { kT0 + 800, kLat + 0.1, kLng - 0.3 } } });
    // the other race of the catalogue, so choosing it needs no server
    f.addBoat({ 21, "A", "1", "#ff00ff", true, false,
                { { 1302906000, 43.5, 15.9 }, { 1302907000, 43.6, 15.9 } }, 21 });
}

// Leaves room on each channel because JPEG does not keep colours exactly. The blue and green boats
// are far outside these limits.
bool isRed(const QColor& c)
{
    return c.red() > 180 && c.green() < 80 && c.blue() < 80;
}

// Takes files alone, so folders that merely bear the name of a picture do not count.
QStringList frames()
{
    return QDir(QStringLiteral("movie")).entryList({ QStringLiteral("scene.*.jpg") }, QDir::Files);
}

// The tolerance is in degrees: 1e-6 is about a tenth of a metre in latitude. The position is
// checked for presence before it is read. A failure leaves this helper but not the test that
// called it.
void verifyPosition(const Ship* ship, double lat, double lng, double tolerance = 1e-6)
{
    QVERIFY(ship->current.has_value());
    QVERIFY2(std::abs(ship->current->lat - lat) < tolerance
                 && std::abs(ship->current->lng - lng) < tolerance,
             qPrintable(QStringLiteral("boat %1 at %2, %3 instead of %4, %5")
                            .arg(ship->id)
                            .arg(ship->current->lat, 0, 'f', 7)
                            .arg(ship->current->lng, 0, 'f', 7)
                            .arg(lat, 0, 'f', 7)
                            .arg(lng, 0, 'f', 7)));
}

// Flag, timer, icon and tooltip have to agree, since a stop that missed one of them would leave a
// button that lies. The cache key is the same for copies of one icon, which makes icons
// comparable.
void verifyStopped(const MainWindow& w)
{
    QVERIFY(!w.replay()->isAnimating());
    QVERIFY(!w.replay()->animTimer()->isActive());
    QCOMPARE(w.replay()->playButton()->icon().cacheKey(), w.replay()->playIcon().cacheKey());
    QCOMPARE(w.replay()->playButton()->toolTip(), QStringLiteral("Animation starten"));
}

// The counterpart of verifyStopped. While the animation runs, the button shows what a click would
// do: pause icon and "beenden".
void verifyRunning(const MainWindow& w)
{
    QVERIFY(w.replay()->isAnimating());
    QVERIFY(w.replay()->animTimer()->isActive());
    QCOMPARE(w.replay()->playButton()->icon().cacheKey(), w.replay()->pauseIcon().cacheKey());
    QCOMPARE(w.replay()->playButton()->toolTip(), QStringLiteral("Animation beenden"));
}

} // namespace

class TestReplay : public QObject {
    Q_OBJECT

private slots:
    void raceWithoutFixes();
    void loadedRaceShowsLatestFix();
    void clockMovesEveryBoat();
    void clockSecondsAtLiveSpeed_data();
    void clockSecondsAtLiveSpeed();
    void animationStep_data();
    void animationStep();
    void pageUpStepsWithoutAnimation();

    void captureWritesOneFilePerTime();
    void frameShowsMapBeforeBoatsMove();
    void captureCreatesMissingFolder();
    void unsavableFrameReportedOnce_data();
    void unsavableFrameReportedOnce();

    void choosingRaceStopsAnimation();
    void choosingActiveRaceLoadsAgain();
    void racesMatchByExactName();
    void choosingGateCentresMap_data();
    void choosingGateCentresMap();
};

// Boats without fixes give no time span: the slider stays at 0 to 0 and the animation must refuse
// to start.
void TestReplay::raceWithoutFixes()
{
    RaceFixture f;
    f.addBoat({ 1, "A", "1", "#ff0000", true, false, {} });
    f.addBoat({ 2, "A", "2", "#0000ff", true, false, {} });
    f.start();
    MainWindow& w = *f.window;

    QCOMPARE(w.replay()->timeSlider()->minimum(), 0);
    QCOMPARE(w.replay()->timeSlider()->maximum(), 0);
    w.replay()->animOnOff();
    verifyStopped(w);

    // the clock at 0 shows the wall clock, which may pass a minute boundary meanwhile
    w.replay()->captureOnOff();
    // Taken before and after the clock is set; the label has to match one of the two. IST is
    // quoted in the format so that its letters are not read as date fields.
    const QString before = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm 'IST'"));
    w.replay()->setUhrzeit(0);
    const QString after = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm 'IST'"));
    QVERIFY2(w.replay()->clockLabel()->text() == before || w.replay()->clockLabel()->text() == after,
             qPrintable(w.replay()->clockLabel()->text()));
    // The picture is named by the time that was set, here 0, and not by the wall clock shown in
    // the label.
    QVERIFY(QFileInfo(QStringLiteral("movie/scene.0.jpg")).isFile());
}

void TestReplay::loadedRaceShowsLatestFix()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    MainWindow& w = *f.window;

    // The slider begins 60 s after the first fix, not at it, but ends exactly at the last one.
    QCOMPARE(w.replay()->timeSlider()->minimum(), kEarliest + 60);
    QCOMPARE(w.replay()->timeSlider()->maximum(), kLatest);
    QCOMPARE(w.replay()->timeSlider()->value(), kLatest);
    QCOMPARE(w.replay()->clockLabel()->text(), localText(kLatest));
    // boats whose track ended earlier stay at their last fix
    verifyPosition(f.ship(1), kLat, kLng + 0.15);
    verifyPosition(f.ship(2), kLat, kLng + 0.3);
    verifyPosition(f.ship(3), kLat + 0.1, kLng - 0.3);
    verifyStopped(w);
}

void TestReplay::clockMovesEveryBoat()
{
    RaceFixture f;
    addFleet(f, 2);
    f.start();
    MainWindow& w = *f.window;

    // At this time boat 1 has a fix of its own, boat 2 must be interpolated and boat 3 is 200 s
    // past its single fix.
    const int t = kT0 + 1000;
    w.replay()->setUhrzeit(t);
    QCOMPARE(w.replay()->clockLabel()->text(), localText(t));
    verifyPosition(f.ship(1), kLat, kLng);
    // halfway between two fixes on a meridian; distance and destination use different
    // earth radii, so the point lands a few metres off the exact middle
    verifyPosition(f.ship(2), kLat - 0.15, kLng + 0.3, 1e-4);
    // With one fix there is nothing to interpolate towards, so the boat stays there.
    verifyPosition(f.ship(3), kLat + 0.1, kLng - 0.3);
    // the map follows boat 2
    QCOMPARE(w.karte()->latitude, f.ship(2)->current->lat);
    QCOMPARE(w.karte()->longitude, f.ship(2)->current->lng);
}

// Seconds belong in the clock at the live speed, index 0. The faster speeds in the rows skip whole
// minutes or many seconds at a time and show minutes.
void TestReplay::clockSecondsAtLiveSpeed_data()
{
    QTest::addColumn<int>("speedIndex");
    QTest::addColumn<QString>("format");

    const QString seconds = QStringLiteral("dd.MM.yyyy hh:mm:ss");
    const QString minutes = QStringLiteral("dd.MM.yyyy hh:mm");
    QTest::newRow("live") << 0 << seconds;
    QTest::newRow("1 min/s") << 1 << minutes;
    QTest::newRow("5 min 33 s/s") << 2 << minutes;
    QTest::newRow("1 h/s") << 5 << minutes;
}

void TestReplay::clockSecondsAtLiveSpeed()
{
    QFETCH(int, speedIndex);
    QFETCH(QString, format);
    RaceFixture f;
    addFleet(f);
    f.start();
    MainWindow& w = *f.window;

    const int t = kT0 + 1017;
    w.replay()->setUhrzeit(t);
    // the clock shown changes with the speed, before the next step
    w.replay()->setSpeedIndex(speedIndex);
    // No time is set between the change of speed and this check, so the label must have been
    // rewritten by the change itself.
    QCOMPARE(w.replay()->clockLabel()->text(), localText(t, format));
    w.replay()->setUhrzeit(t + 1);
    QCOMPARE(w.replay()->clockLabel()->text(), localText(t + 1, format));
    // back at the speed of old, minutes again
    w.replay()->setSpeedIndex(kDefaultSpeedIndex);
    QCOMPARE(w.replay()->clockLabel()->text(), localText(t + 1));
}

// One step is 10 s and the animation ends when it reaches the maximum. From 10 s below it lands on
// the maximum and stops; from 11 s below it is left 1 s short and goes on.
void TestReplay::animationStep_data()
{
    QTest::addColumn<int>("belowMaximum");
    QTest::addColumn<int>("expectedBelowMaximum");
    QTest::addColumn<bool>("stillRunning");

    QTest::newRow("at maximum") << 0 << 0 << false;
    QTest::newRow("maximum - 10") << 10 << 0 << false;
    QTest::newRow("maximum - 11") << 11 << 1 << true;
    QTest::newRow("well below") << 500 << 490 << true;
}

void TestReplay::animationStep()
{
    QFETCH(int, belowMaximum);
    QFETCH(int, expectedBelowMaximum);
    QFETCH(bool, stillRunning);

    RaceFixture f;
    addFleet(f);
    f.start();
    MainWindow& w = *f.window;

    w.replay()->timeSlider()->setValue(kLatest - belowMaximum);
    // This starts the animation even at the maximum, where the first step then ends it. That
    // differs from a race without fixes, which does not start at all.
    w.replay()->animOnOff();
    verifyRunning(w);
    // it goes on from where the slider stands
    QCOMPARE(w.replay()->timeSlider()->value(), kLatest - belowMaximum);

    // The step is called directly, so the result does not depend on how fast the timer fires.
    w.advanceFrame();
    QCOMPARE(w.replay()->timeSlider()->value(), kLatest - expectedBelowMaximum);
    QCOMPARE(w.replay()->clockLabel()->text(), localText(kLatest - expectedBelowMaximum));
    if (stillRunning) {
        verifyRunning(w);
        // Stopped by hand, so the check below holds for the rows that were still running as well.
        w.replay()->animOnOff();
    }
    verifyStopped(w);
}

void TestReplay::pageUpStepsWithoutAnimation()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    MainWindow& w = *f.window;

    w.replay()->timeSlider()->setValue(kLatest - 100);
    // The key goes to the map and makes the same 10 s step as the animation, without starting it.
    QTest::keyClick(w.karte(), Qt::Key_PageUp);
    QCOMPARE(w.replay()->timeSlider()->value(), kLatest - 90);
    verifyStopped(w);

    // Only 5 s are left, so the step is cut short at the maximum instead of running past it.
    w.replay()->timeSlider()->setValue(kLatest - 5);
    QTest::keyClick(w.karte(), Qt::Key_PageUp);
    QCOMPARE(w.replay()->timeSlider()->value(), kLatest);
    verifyStopped(w);
}

void TestReplay::captureWritesOneFilePerTime()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    MainWindow& w = *f.window;

    QAction* capture = f.action(w.fileMenu(), QStringLiteral("Bilder aufzeichnen"));
    QVERIFY(capture);
    capture->trigger();
    QVERIFY(w.replay()->isCapturing());

    const int t = kT0 + 1234;
    // The time is set twice. The file name contains nothing but the time, so the second picture
    // replaces the first and one file remains.
    w.replay()->setUhrzeit(t);
    w.replay()->setUhrzeit(t);
    QCOMPARE(frames(), QStringList { QStringLiteral("scene.%1.jpg").arg(t) });
    const QImage frame(QStringLiteral("movie/scene.%1.jpg").arg(t));
    QCOMPARE(frame.size(), w.karte()->size());

    // The same menu entry switches the capture off again; a new time must then leave the folder as
    // it was.
    capture->trigger();
    QVERIFY(!w.replay()->isCapturing());
    w.replay()->setUhrzeit(t + 10);
    QCOMPARE(frames().size(), 1);
}

// A picture is taken before the boats move to the new time, so the file named after t2 still shows
// boat 1 where it stood at t1. Setting t2 once more saves the boat at its new place.
void TestReplay::frameShowsMapBeforeBoatsMove()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    MainWindow& w = *f.window;
    // without a frame the saved picture and the viewport share their pixels
    w.karte()->setFrameShape(QFrame::NoFrame);
    // close in on the boats: a race that is over opens on its whole course
    QVERIFY(w.fleetFit()->fit());

    const int t1 = kT0 + 1000;
    const int t2 = kT0 + 2000;
    w.replay()->setUhrzeit(t1);
    const QPoint p1 = f.pixelOf(1);
    // Switched on after t1 was set, so the first picture taken is the one for t2.
    w.replay()->captureOnOff();
    w.replay()->setUhrzeit(t2);
    const QPoint p2 = f.pixelOf(1);
    // The pixel checks below need the two places well apart; otherwise one picture of the boat
    // could cover both points.
    QVERIFY2((p2 - p1).manhattanLength() > 60, "boat 1 must move well away");

    // inside the boat's picture, off its track line
    const QPoint inside(0, 8);
    const QString name = QStringLiteral("movie/scene.%1.jpg").arg(t2);
    QImage frame(name);
    QVERIFY(!frame.isNull());
    QVERIFY(isRed(frame.pixelColor(p1 + inside)));
    QVERIFY(!isRed(frame.pixelColor(p2 + inside)));

    // a second capture of t2 replaces the file with the picture as it stands now
    w.replay()->setUhrzeit(t2);
    frame = QImage(name);
    QVERIFY(!isRed(frame.pixelColor(p1 + inside)));
    QVERIFY(isRed(frame.pixelColor(p2 + inside)));
}

void TestReplay::captureCreatesMissingFolder()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    MainWindow& w = *f.window;

    QVERIFY(QDir(QStringLiteral("movie")).removeRecursively());
    w.replay()->captureOnOff();
    // Checked before a time is set: the folder is made when the capture is switched on, not with
    // the first picture.
    QVERIFY(QFileInfo(QStringLiteral("movie")).isDir());
    w.replay()->setUhrzeit(kT0 + 100);
    QCOMPARE(frames(), QStringList { QStringLiteral("scene.%1.jpg").arg(kT0 + 100) });
}

void TestReplay::unsavableFrameReportedOnce_data()
{
    QTest::addColumn<bool>("movieIsFile");
    // root may write anywhere, so the obstacles are things in the way, not permissions
    QTest::newRow("movie is a file") << true;
    QTest::newRow("frame names taken by folders") << false;
}

// A picture that cannot be saved is reported in the status bar once, not again for each further
// time, and the replay goes on regardless.
void TestReplay::unsavableFrameReportedOnce()
{
    QFETCH(bool, movieIsFile);

    RaceFixture f;
    addFleet(f);
    const QList<int> times { kT0 + 100, kT0 + 200, kT0 + 300 };
    if (movieIsFile) {
        QVERIFY(QDir(QStringLiteral("movie")).removeRecursively());
        QFile file(QStringLiteral("movie"));
        // Opening for writing creates an empty file named "movie", so the folder can no longer be
        // made.
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        // The folder "movie" itself is fine here, but the three names to be written are taken by
        // folders, so saving fails picture by picture.
        for (int t : times)
            QVERIFY(QDir().mkpath(QStringLiteral("movie/scene.%1.jpg").arg(t)));
    }
    f.start();
    MainWindow& w = *f.window;

    // Watches from before the capture is switched on, because with a file in the way the message
    // may come at that moment.
    QSignalSpy messages(w.statusBar(), &QStatusBar::messageChanged);
    w.replay()->captureOnOff();
    w.replay()->setUhrzeit(times.at(0));
    // The status bar also signals when a message is cleared, with an empty text. Those signals are
    // left out of the count.
    const auto shown = [&] {
        int n = 0;
        for (const QList<QVariant>& args : std::as_const(messages))
            n += args.at(0).toString().isEmpty() ? 0 : 1;
        return n;
    };
    QVERIFY(shown() >= 1);
    QVERIFY(!w.statusBar()->currentMessage().isEmpty());

    // Compared with the count after the first picture rather than with 1, as the first failure may
    // show more than one message.
    const int afterFirst = shown();
    w.replay()->setUhrzeit(times.at(1));
    w.replay()->setUhrzeit(times.at(2));
    QCOMPARE(shown(), afterFirst);
    // the replay itself goes on
    QCOMPARE(w.replay()->clockLabel()->text(), localText(times.at(2)));
    QVERIFY(f.ship(1)->current.has_value());
    QCOMPARE(f.ship(1)->replayTime, times.at(2));
}

void TestReplay::choosingRaceStopsAnimation()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    MainWindow& w = *f.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Marivo V 2.1.1 (16.05.2011) Siroccata 2010"));

    // In the middle of the race, so the animation cannot have ended by reaching the maximum.
    w.replay()->timeSlider()->setValue(kLatest - 1000);
    w.replay()->animOnOff();
    verifyRunning(w);
    QAction* other = f.action(w.raceMenu(), QStringLiteral("Siroccata 2011"));
    QVERIFY(other);
    other->trigger();

    verifyStopped(w);
    QCOMPARE(w.windowTitle(), QStringLiteral("Marivo V 2.1.1 (16.05.2011) Siroccata 2011"));
    QCOMPARE(f.regatta->eventId(), 21);
    QCOMPARE(f.regatta->ships().size(), 1);
    // The slider has to leave the time of the old race and stand at the last fix of the new one.
    QCOMPARE(w.replay()->timeSlider()->value(), 1302907000);
}

void TestReplay::choosingActiveRaceLoadsAgain()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    MainWindow& w = *f.window;

    // Added after start, so the window has not loaded it. Choosing the active race again must read
    // the boats anew instead of being ignored as no change.
    f.addFix(1, { kLatest + 600, kLat + 0.05, kLng + 0.2 });
    QAction* same = f.action(w.raceMenu(), QStringLiteral("Siroccata 2010"));
    QVERIFY(same);
    same->trigger();

    QCOMPARE(w.replay()->timeSlider()->maximum(), kLatest + 600);
    QCOMPARE(w.replay()->timeSlider()->value(), kLatest + 600);
    // Three fixes from addFleet and the one added here. A reload that kept the old ones beside the
    // new would count more.
    QCOMPARE(f.ship(1)->fixCount, 4);
    QCOMPARE(w.windowTitle(), QStringLiteral("Marivo V 2.1.1 (16.05.2011) Siroccata 2010"));
}

void TestReplay::racesMatchByExactName()
{
    RaceFixture f;
    addFleet(f);
    // listed first (earlier start) and its name begins with the other's
    exec(QStringLiteral("INSERT INTO regatta (id, event_id, task_id, name, von, bis, "
                        "showcompletetracks) VALUES (3, 30, 5, 'Siroccata 2010 Kurz', "
                        "1270000000, 1270100000, 0)"));
    f.addBoat({ 31, "A", "1", "#ff00ff", true, false, { { 1270001000, 43.0, 16.0 } }, 30 });
    f.start();
    MainWindow& w = *f.window;
    // The race opened at start is the usual one, although the shorter one stands before it in the
    // list.
    QCOMPARE(f.regatta->eventId(), kEvent);

    QAction* shortRace = f.action(w.raceMenu(), QStringLiteral("Siroccata 2010 Kurz"));
    QVERIFY(shortRace);
    shortRace->trigger();
    QCOMPARE(f.regatta->eventId(), 30);
    QCOMPARE(w.windowTitle(), QStringLiteral("Marivo V 2.1.1 (16.05.2011) Siroccata 2010 Kurz"));

    // "Siroccata 2010" is also the beginning of the name listed first. A lookup that compared
    // beginnings would end up at event 30 again.
    f.action(w.raceMenu(), QStringLiteral("Siroccata 2010"))->trigger();
    QCOMPARE(f.regatta->eventId(), kEvent);
    QCOMPARE(w.windowTitle(), QStringLiteral("Marivo V 2.1.1 (16.05.2011) Siroccata 2010"));
}

void TestReplay::choosingGateCentresMap_data()
{
    QTest::addColumn<QString>("gate");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lng");

    // A line gate has two ends and the map goes to the middle between them; a point gate has one
    // place to go to.
    QTest::newRow("line gate: midpoint") << QStringLiteral("Hvar") << 43.1190525 << 16.3458645;
    QTest::newRow("point gate: its point")
        << QStringLiteral("Dugi Otok North") << 44.188733 << 14.845183;
    // same first point as "Mulo (1)", other second point
    QTest::newRow("midpoint from bearing")
        << QStringLiteral("Mulo (2)") << 43.5271775 << 15.9361315;
}

void TestReplay::choosingGateCentresMap()
{
    QFETCH(QString, gate);
    QFETCH(double, lat);
    QFETCH(double, lng);

    RaceFixture f;
    addFleet(f);
    f.start();
    MainWindow& w = *f.window;
    // A zoom set beforehand, to show that choosing a gate moves the map without changing its
    // scale.
    w.karte()->setZoom(12);
    w.karte()->invalidate();

    QAction* action = f.action(w.gateMenu(), gate);
    QVERIFY(action);
    action->trigger();

    // A millionth of a degree is about a tenth of a metre, so taking an end of the line instead of
    // its middle would fail.
    QVERIFY2(std::abs(w.karte()->latitude - lat) < 1e-6 && std::abs(w.karte()->longitude - lng) < 1e-6,
             qPrintable(QStringLiteral("centred on %1, %2")
                            .arg(w.karte()->latitude, 0, 'f', 7)
                            .arg(w.karte()->longitude, 0, 'f', 7)));
    QCOMPARE(w.karte()->zoom, 12);
}

int main(int argc, char** argv)
{
    // Set before the application and the first time conversion, so the window formats its clock in
    // the zone localText expects.
    qputenv("TZ", kZone);
    QApplication app(argc, argv);
    TestReplay test;
    // The number of failed tests becomes the exit code, so 0 means that the run passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_replay.moc"
