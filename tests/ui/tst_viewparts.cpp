// The replay controls followers expect: speed, tail length, fleet search, fitting the
// fleet, stale boats and labels that give way, in a window with a race loaded.
#include "racefixture.h"

#include "map/projection.h"
#include "ui/fleetfit.h"
#include "ui/fleetsearch.h"
#include "ui/freshnesslabel.h"
#include "race/timetext.h"
#include "race/boatcardtext.h"
#include "ui/boatcard.h"
#include "ui/maplabels.h"
#include "ui/standingspanel.h"
#include "ui/viewmenu.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QComboBox>
#include <QSettings>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QSpinBox>
#include <QStyle>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

using namespace racefixture;

namespace {

// The time of the last position of boats 1 and 2, which is also where the replay slider stands
// when the race opens.
constexpr int kLatest = kT0 + 20000;

// Boats 1 and 2 in class A sail the whole time, boat 3 (class B) stops reporting early;
// far apart, so the fleet spans more than the start view.
void addFleet(RaceFixture& f, int followed = 0)
{
    // At the end boat 1 is at (kLat, kLng + 0.3) and boat 2 at (kLat - 0.3, kLng + 0.6). With
    // followed at 0 no boat is followed.
    QList<Fix> east;
    QList<Fix> north;
    for (int k = 0; k <= 20; ++k) {
        east << Fix { kT0 + 1000 * k, kLat, kLng - 0.3 + 0.03 * k };
        north << Fix { kT0 + 1000 * k, kLat - 0.4 + 0.005 * k, kLng + 0.6 };
    }
    f.addBoat({ 1, "A", "GER 11", "#ff0000", true, followed == 1, east });
    f.addBoat({ 2, "A", "CRO 22", "#0000ff", true, followed == 2, north });
    f.addBoat({ 3, "B", "ITA 33", "#00a000", true, followed == 3,
                { { kT0, kLat + 0.3, kLng - 0.2 }, { kT0 + 3000, kLat + 0.35, kLng - 0.2 } } });
}

// A clock the test moves by hand.
struct ManualClock {
    qint64 now = 1000;
    std::function<qint64()> source()
    {
        // The function reads now at each call, so adding to it between two ticks is all a test
        // needs to let time pass.
        return [this] { return now; };
    }
};

bool inView(const MainWindow& w, const Ship* ship)
{
    const QRect view = w.karte()->viewport()->rect();
    // A boat without a position on the map has no pixel and counts as not in view.
    const std::optional<QPoint> p = w.fleetLayer()->pixelOf(ship);
    return p && view.contains(*p);
}

} // namespace

class TestViewParts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void animationAdvancesBySpeed_data();
    void animationAdvancesBySpeed();
    void captureTakesEvenSteps();
    void speedIsRemembered();

    void tailLengthPerRace();

    void searchFiltersTheList();
    void returnFollowsFirstMatch();

    void fleetInViewAtStartAndOnDemand();
    void finishedRaceOpensOnCourseAndTracks();
    void statusBarTellsFreshness();

    void staleBoatMarked();
    void hoveredBoatShowsItsName();
    void labelChoiceIsRemembered();
    void cardOnHoverAndFollow();
    void cardPlaceBesideTheBoat_data();
    void cardPlaceBesideTheBoat();

    void smallWindowShowsTabsAndNames();

private:
    // Shared by all tests of the run, so settings carry over from one test to the next. Tests that
    // choose another speed or label content therefore put the default back or write their own
    // value.
    QTemporaryDir m_config;
};

void TestViewParts::initTestCase()
{
    // the per-user settings of these runs stay in a scratch folder
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    // The variable has to be set before the first QSettings object, because Qt keeps the settings
    // path it finds then.
    QSettings(QStringLiteral("Marivo"), QStringLiteral("Marivo")).clear();
}

void TestViewParts::animationAdvancesBySpeed_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<QList<int>>("frameMs");
    QTest::addColumn<int>("advanced");

    // The frame times are added up before whole seconds are taken: 30 + 500 + 470 ms make one
    // second, although no single frame does.
    QTest::newRow("live: one second after a second of frames")
        << 0 << QList<int> { 30, 500, 470 } << 1;
    // Speed 2 moves ten seconds per 30 ms. Three even frames give 30, and 30 + 90 = 120 ms give
    // 40, so a slow frame does not slow the replay down.
    QTest::newRow("the old speed, even frames") << 2 << QList<int> { 30, 30, 30 } << 30;
    QTest::newRow("the old speed, a slow frame moves further") << 2 << QList<int> { 30, 90 } << 40;
    // 60 ms at 3600 seconds per second are 216. A frame of 60000 ms is cut to 1000 ms and so moves
    // 3600, not 216000.
    QTest::newRow("one hour per second") << 5 << QList<int> { 30, 30 } << 216;
    QTest::newRow("a stall counts as one second at most") << 5 << QList<int> { 60000 } << 3600;
}

void TestViewParts::animationAdvancesBySpeed()
{
    QFETCH(int, speed);
    QFETCH(QList<int>, frameMs);
    QFETCH(int, advanced);

    RaceFixture f;
    addFleet(f);
    f.start();
    Replay* replay = f.window->replay();
    ManualClock clock;
    // The hand-moved clock goes in before the animation starts, so that the first tick measures
    // from its value and not from real time.
    replay->setElapsedSource(clock.source());
    replay->setSpeedIndex(speed);
    QCOMPARE(replay->speedBox()->currentIndex(), speed);
    // Leaves 15000 seconds to the end of the race. The largest advance is 3600, so no row reaches
    // the end, where the expected value would no longer hold.
    const int from = kT0 + 5000;
    replay->timeSlider()->setValue(from);
    replay->animOnOff();
    for (int ms : frameMs) {
        clock.now += ms;
        // The tick is called directly, as the timer would do, so the result does not depend on how
        // fast the machine runs.
        replay->animationTick();
    }
    QCOMPARE(replay->timeSlider()->value(), from + advanced);
    QVERIFY(replay->isAnimating());

    // Page Up stays one step of ten seconds at every speed
    replay->animOnOff();
    QTest::keyClick(f.window->karte(), Qt::Key_PageUp);
    QCOMPARE(replay->timeSlider()->value(), from + advanced + 10);
}

void TestViewParts::captureTakesEvenSteps()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    Replay* replay = f.window->replay();
    ManualClock clock;
    replay->setElapsedSource(clock.source());
    replay->setSpeedIndex(1); // one minute per second: 1.8 s per 30 ms frame
    replay->timeSlider()->setValue(kT0 + 5000);
    replay->captureOnOff();
    replay->animOnOff();
    QStringList times;
    for (int i = 0; i < 5; ++i) {
        // By the clock, five frames of 400 ms would be 2 s, or 120 s of race time. While
        // capturing, each tick counts as 30 ms whatever the clock says.
        clock.now += 400; // saving a frame is slow
        replay->animationTick();
    }
    // Listed while capturing is still on, so what is counted comes from the five ticks alone.
    const QStringList files
        = QDir(QStringLiteral("movie")).entryList({ QStringLiteral("scene.*.jpg") }, QDir::Files);
    replay->captureOnOff();
    replay->animOnOff();
    // one frame per step, each 1.8 s on (whole seconds carried): 5000 + 1, 3, 5, 7, 9
    QCOMPARE(replay->timeSlider()->value(), kT0 + 5009);
    QCOMPARE(files.size(), 5);
}

void TestViewParts::speedIsRemembered()
{
    {
        // The inner block destroys the first window before the second is built, so the speed can
        // only come back from the stored settings.
        RaceFixture f;
        addFleet(f);
        f.start();
        QList<QAction*> speeds = f.window->viewMenu()->speedActions();
        QCOMPARE(speeds.size(), 6);
        QVERIFY(speeds.at(kDefaultSpeedIndex)->isChecked());
        // The shortcut number is the index plus one.
        QCOMPARE(speeds.at(4)->shortcut(), QKeySequence(QStringLiteral("Ctrl+5")));
        // Choosing through the menu must move the replay and its speed box along; all three show
        // the same index.
        speeds.at(4)->trigger();
        QCOMPARE(f.window->replay()->speedIndex(), 4);
        QCOMPARE(f.window->replay()->speedBox()->currentIndex(), 4);
    }
    RaceFixture again;
    addFleet(again);
    again.start();
    QCOMPARE(again.window->replay()->speedIndex(), 4);
    QVERIFY(again.window->viewMenu()->speedActions().at(4)->isChecked());
    // Puts the default back for the tests that follow.
    again.window->viewMenu()->chooseSpeed(kDefaultSpeedIndex);
}

void TestViewParts::tailLengthPerRace()
{
    RaceFixture f;
    addFleet(f);
    f.addBoat({ 21, "A", "1", "#ff00ff", true, false,
                { { 1302906000, 43.5, 15.9 }, { 1302907000, 43.6, 15.9 } }, 21 });
    f.start();
    MainWindow& w = *f.window;
    ViewMenu* menu = w.viewMenu();
    QCOMPARE(menu->tailChoice(), kDefaultTailSeconds);
    QCOMPARE(menu->tailActions().size(), 7);

    // The choices run from "off" at index 0 through fixed lengths to the complete track at the
    // end, whose value is -1.
    menu->tailActions().at(1)->trigger(); // 1 h
    QCOMPARE(menu->tailChoice(), 3600);
    for (Ship* ship : f.regatta->ships())
        QCOMPARE(ship->tailSeconds, 3600);

    // "komplett" is the stored switch of the race
    menu->tailActions().last()->trigger();
    QVERIFY(w.completeTracksBox()->isChecked());
    QCOMPARE(menu->tailChoice(), -1);
    QVERIFY(menu->tailActions().last()->isChecked());
    // Read straight from the database to show that the choice was written there and not only kept
    // in the window. The constructor already runs the query.
    QSqlQuery stored(QStringLiteral("SELECT showcompletetracks FROM regatta WHERE id=%1")
                         .arg(f.regatta->id()));
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toInt(), 1);

    // the check box off again: the remembered length is back
    w.completeTracksBox()->click();
    QCOMPARE(menu->tailChoice(), 3600);
    QVERIFY(menu->tailActions().at(1)->isChecked());
    for (Ship* ship : f.regatta->ships())
        QVERIFY(!ship->completeTrack);

    // another race has its own length, the first one keeps its
    f.action(w.raceMenu(), QStringLiteral("Siroccata 2011"))->trigger();
    QCOMPARE(menu->tailChoice(), kDefaultTailSeconds);
    menu->tailActions().at(0)->trigger(); // off
    // Back in the first race the hour is still there, although the tail was turned off in the
    // other race in between.
    f.action(w.raceMenu(), QStringLiteral("Siroccata 2010"))->trigger();
    QCOMPARE(menu->tailChoice(), 3600);
    QCOMPARE(f.ship(1)->tailSeconds, 3600);
}

void TestViewParts::searchFiltersTheList()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    FleetSearch* search = f.window->fleetSearch();
    QTreeView* view = f.window->iconSelector()->view;
    // Boats are child rows of their class, so hiding is asked for with the class row as parent.
    // The index is looked up at each call.
    const auto hidden = [&](int id) {
        const QModelIndex row = f.rowIndex(id);
        return view->isRowHidden(row.row(), row.parent());
    };

    // Matches the sail number CRO 22 without regard to case.
    search->setText(QStringLiteral("cro"));
    QVERIFY(hidden(1));
    QVERIFY(!hidden(2));
    QVERIFY(hidden(3));
    // a class without a match goes too
    QVERIFY(view->isRowHidden(f.classRow(QStringLiteral("B")).row(), QModelIndex()));
    QVERIFY(!view->isRowHidden(f.classRow(QStringLiteral("A")).row(), QModelIndex()));

    // Finds "Skipper 3": capitals and the accent make no difference, and the skipper is searched
    // as well as the sail number.
    search->setText(QStringLiteral("SKÎPPER 3"));
    QVERIFY(hidden(1));
    QVERIFY(!hidden(3));

    // An empty search matches everything, so no row may stay hidden from the search before.
    search->clear();
    QVERIFY(!hidden(1) && !hidden(2) && !hidden(3));
}

void TestViewParts::returnFollowsFirstMatch()
{
    RaceFixture f;
    // Boat 2 is followed from the start, which makes a Return that merely toggles the state show
    // up as a lost follow.
    addFleet(f, 2);
    f.start();
    FleetSearch* search = f.window->fleetSearch();
    search->setText(QStringLiteral("team"));
    QTest::keyClick(search, Qt::Key_Return);
    // boat 2 (CRO 22) comes first in the list and is followed already: it stays followed
    QCOMPARE(search->firstMatch(), f.ship(2));
    QVERIFY(f.ship(2)->follow);

    // Following moves over to boat 3: boat 2 is released, the map centres on the new boat and the
    // choice is stored.
    search->setText(QStringLiteral("ita"));
    QTest::keyClick(search, Qt::Key_Return);
    QVERIFY(f.ship(3)->follow);
    QVERIFY(!f.ship(2)->follow);
    QCOMPARE(f.window->karte()->latitude, f.ship(3)->current->lat);
    QCOMPARE(f.window->karte()->longitude, f.ship(3)->current->lng);
    QCOMPARE(RaceFixture::stored(3, "follow"), QStringLiteral("true"));

    // nothing matches: nothing changes
    search->setText(QStringLiteral("zzz"));
    QTest::keyClick(search, Qt::Key_Return);
    QVERIFY(f.ship(3)->follow);
}

void TestViewParts::fleetInViewAtStartAndOnDemand()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    MainWindow& w = *f.window;
    // the race opens at its end with every boat in view
    QCOMPARE(w.replay()->timeSlider()->value(), kLatest);
    for (Ship* ship : f.regatta->ships())
        QVERIFY2(inView(w, ship), qPrintable(QString::number(ship->id)));
    // The fit stays within the zoom limits of the map.
    QVERIFY(w.karte()->zoom >= kMinZoom && w.karte()->zoom <= kMaxZoom);

    // away and back with "Flotte zeigen"
    w.karte()->setZoom(14);
    w.karte()->pan(QPoint(3000, 0));
    QVERIFY(!inView(w, f.ship(1)));
    QAction* fit = w.viewMenu()->fitAction();
    QCOMPARE(fit->shortcut(), QKeySequence(Qt::Key_F));
    fit->trigger();
    for (Ship* ship : f.regatta->ships())
        QVERIFY(inView(w, ship));
    const int fitted = w.karte()->zoom;

    // a hidden boat does not count: the other two fit closer
    f.ship(2)->show = false;
    fit->trigger();
    QVERIFY(w.karte()->zoom > fitted);
    QVERIFY(inView(w, f.ship(1)) && inView(w, f.ship(3)));
}

void TestViewParts::finishedRaceOpensOnCourseAndTracks()
{
    // three boats sailed from far apart into one spot, where a fit on the boats would
    // zoom right in on a pile of hulls
    RaceFixture f;
    const double sources[][2] = { { kLat - 0.5, kLng - 0.5 }, { kLat + 0.4, kLng + 0.3 },
                                  { kLat, kLng + 0.8 } };
    for (int b = 0; b < 3; ++b) {
        QList<Fix> fixes;
        // The product with k is a double before the division by 10, so nothing is cut off: k = 5
        // is half way, and k = 10 is (kLat, kLng) for all three boats.
        for (int k = 0; k <= 10; ++k)
            fixes << Fix { kT0 + 1000 * k, sources[b][0] + (kLat - sources[b][0]) * k / 10,
                           sources[b][1] + (kLng - sources[b][1]) * k / 10 };
        f.addBoat({ b + 1, "A", QString::number(b + 1), "#ff0000", true, false, fixes });
    }
    f.start();
    MainWindow& w = *f.window;
    Karte* karte = w.karte();
    const QRect view = karte->viewport()->rect();
    // A fit on the piled-up boats alone would end at the largest zoom, so a smaller one shows that
    // more was taken into account.
    QVERIFY(karte->zoom < kMaxZoom);
    // Takes latitude first, like the stored positions, and swaps the two for the map, which
    // expects longitude first.
    const auto shows = [&](double lat, double lng) {
        return view.contains(karte->getPixelPosForCoordinates(lng, lat));
    };
    for (Ship* ship : f.regatta->ships()) {
        for (const StoredFix& fix : ship->track.fixes())
            QVERIFY2(shows(fix.lat, fix.lng), qPrintable(QString::number(ship->id)));
    }
    const Course& course = f.regatta->courseLines();
    // Without a course the loop below would run zero times and pass without testing a gate.
    QVERIFY(!course.isEmpty());
    for (int k = 0; k < course.size(); ++k) {
        QVERIFY2(shows(course.gate(k).first.lat, course.gate(k).first.lng),
                 qPrintable(course.gate(k).name));
        QVERIFY2(shows(course.gate(k).second.lat, course.gate(k).second.lng),
                 qPrintable(course.gate(k).name));
    }
    // on demand, "Flotte zeigen" still closes in on the boats where they are now
    const int opening = karte->zoom;
    w.viewMenu()->fitAction()->trigger();
    QVERIFY(karte->zoom > opening);
}

void TestViewParts::statusBarTellsFreshness()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    MainWindow& w = *f.window;
    FreshnessLabel* label = w.freshnessLabel();
    // Being created is not enough; the label must sit somewhere inside the status bar.
    QVERIFY(w.statusBar()->isAncestorOf(label));
    // a stored race, nothing received since the start
    QCOMPARE(label->text(),
             QStringLiteral("Neueste Position vom %1")
                 .arg(localTimeText(kLatest, QStringLiteral("dd.MM.yyyy hh:mm"))));

    // The clock is set before the signal, since the text is made from the age at that moment: 200
    // seconds are 3 full minutes.
    label->setClock([] { return qint64(kLatest + 200); });
    // Emitted by hand in place of a real reception; it carries the time of the newest position.
    emit w.trackClient()->positionsStored(0, {}, kLatest);
    // The time after "Stand" is that of the clock, kLatest + 200, and not that of the position.
    QCOMPARE(label->text(),
             QStringLiteral("Stand %1, vor 3 min")
                 .arg(QDateTime::fromSecsSinceEpoch(kLatest + 200).toString("hh:mm")));
}

void TestViewParts::staleBoatMarked()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    Replay* replay = f.window->replay();

    // boat 3's last fix is at kT0 + 3000: stale once more than an hour has passed
    replay->timeSlider()->setValue(kT0 + 3000 + 3600);
    QVERIFY(!f.ship(3)->fixAge.stale);
    replay->timeSlider()->setValue(kT0 + 3000 + 3601);
    QVERIFY(f.ship(3)->fixAge.stale);
    QVERIFY(!f.ship(1)->fixAge.stale);
    QCOMPARE(f.window->fleetLayer()->drawing(f.ship(3))->labelText(*f.ship(3)), QStringLiteral("Boot 3  vor 1 h"));

    // the threshold is a setting
    f.window->staleMinutesBox()->setValue(120);
    QVERIFY(!f.ship(3)->fixAge.stale);
    f.window->staleMinutesBox()->setValue(60);
    QVERIFY(f.ship(3)->fixAge.stale);
}

void TestViewParts::hoveredBoatShowsItsName()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    MainWindow& w = *f.window;
    // With speed labels the name is normally absent, so its appearance can only come from the
    // pointer.
    w.viewMenu()->chooseLabels(LabelContent::Speed);
    Ship* boat = f.ship(2);
    const BoatDrawing* drawn = w.fleetLayer()->drawing(boat);
    QVERIFY(drawn);
    // Three pixels off the boat's position, so the hit does not depend on the exact centre.
    f.sendMouse(QEvent::MouseMove, f.pixelOf(2) + QPoint(3, 3), Qt::NoButton, Qt::NoButton);
    QCOMPARE(w.mapLabels()->hoveredShip(), boat);
    QVERIFY(drawn->labelText(*boat).startsWith(QStringLiteral("Boot 2")));
    QVERIFY(drawn->labelShown && drawn->hovered);

    // The map's top left corner, where no boat lies, ends the hover.
    f.sendMouse(QEvent::MouseMove, QPoint(2, 2), Qt::NoButton, Qt::NoButton);
    QVERIFY(!drawn->hovered);
    QVERIFY(!drawn->labelText(*boat).startsWith(QStringLiteral("Boot 2")));
    // The label choice is stored, so the default is put back for the next tests.
    w.viewMenu()->chooseLabels(LabelContent::NameAndSpeed);
}

void TestViewParts::labelChoiceIsRemembered()
{
    {
        RaceFixture f;
        addFleet(f);
        f.start();
        const QList<QAction*> choices = f.window->viewMenu()->labelActions();
        QStringList texts;
        for (const QAction* action : choices)
            texts << action->text();
        QCOMPARE(texts, QStringList({ "Name und Speed", "Name", "Speed", "Keine" }));
        const auto* menu = qobject_cast<const QMenu*>(choices.at(0)->parent());
        QVERIFY(menu);
        QCOMPARE(menu->title(), QStringLiteral("&Beschriftung"));
        // name and speed until another choice is made
        QVERIFY(choices.at(0)->isChecked());
        // Two spaces separate the name from the speed, so this prefix shows that something follows
        // the name.
        QVERIFY(f.window->fleetLayer()->drawing(f.ship(1))->labelText(*f.ship(1))
                    .startsWith(QStringLiteral("Boot 1  ")));
        // The choices exclude one another, and the label text changes without a restart.
        choices.at(1)->trigger();
        QVERIFY(choices.at(1)->isChecked() && !choices.at(0)->isChecked());
        QCOMPARE(f.window->fleetLayer()->drawing(f.ship(1))->labelText(*f.ship(1)),
                 QStringLiteral("Boot 1"));
    }
    {
        // A new window after the first one is gone, so "Name" must have come from the settings.
        RaceFixture again;
        addFleet(again);
        again.start();
        QVERIFY(again.window->viewMenu()->labelActions().at(1)->isChecked());
        QCOMPARE(again.window->fleetLayer()->labelContent(), LabelContent::Name);
        QCOMPARE(again.window->fleetLayer()->drawing(again.ship(1))->labelText(*again.ship(1)),
                 QStringLiteral("Boot 1"));
    }
    // a value the program never wrote gives the default
    QSettings(QStringLiteral("Marivo"), QStringLiteral("Marivo"))
        .setValue(QStringLiteral("labelContent"), QStringLiteral("bunt"));
    // Started only after the unknown word has been written, so that it is this value the window
    // reads.
    RaceFixture third;
    addFleet(third);
    third.start();
    QCOMPARE(third.window->fleetLayer()->labelContent(), LabelContent::NameAndSpeed);
    QVERIFY(third.window->viewMenu()->labelActions().at(0)->isChecked());
}

void TestViewParts::cardOnHoverAndFollow()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    MainWindow& w = *f.window;
    BoatCard* card = w.boatCard();
    QVERIFY(!card->isVisible());
    const QRect map = w.karte()->viewport()->rect();

    // the pointer on boat 2: its card beside it, inside the map, clear of the hull
    f.sendMouse(QEvent::MouseMove, f.pixelOf(2) + QPoint(2, -3), Qt::NoButton, Qt::NoButton);
    QVERIFY(card->isVisible());
    QCOMPARE(card->subject(), f.ship(2));
    const QString text = card->text()->text();
    for (const char* part : { "<b>Boot 2</b>", "Nr. CRO 22 · A", "Skipper: Skipper 2",
                              "Speed ", " kn · Kurs ", "Letzte Position vor " })
        QVERIFY2(text.contains(QString::fromUtf8(part)), qPrintable(text));
    // place, DTF and VMC are the standings' own
    const std::optional<StandingsRow> row
        = w.standingsPanel()->rowOf(2, f.ship(2)->replayTime);
    QVERIFY(row);
    const BoatCardText expected = boatCardText(*f.ship(2), &*row);
    // Makes sure the comparison covers a full set of lines and does not pass on an almost empty
    // card.
    QVERIFY2(expected.lines.size() >= 5, qPrintable(expected.lines.join(" | ")));
    // The card shows rich text, so characters such as < appear escaped in it and each line is
    // escaped before the search.
    for (const QString& line : expected.lines)
        QVERIFY2(text.contains(line.toHtmlEscaped()), qPrintable(line));
    QVERIFY(map.contains(card->geometry()));
    // A square of 32 pixels centred on the boat stands for the hull; its corner is 16 pixels up
    // and left.
    const QRect hull(f.pixelOf(2) - QPoint(16, 16), QSize(32, 32));
    QVERIFY(!card->geometry().intersects(hull));

    // the replay moves: the card goes with the boat
    const QPoint cardBefore = card->pos();
    const QPoint boatBefore = f.pixelOf(2);
    // The pointer has not moved, yet the boat has left it. The card stays with its subject until
    // the next mouse move.
    w.replay()->timeSlider()->setValue(kT0 + 5000);
    QVERIFY(f.pixelOf(2) != boatBefore);
    QCOMPARE(card->subject(), f.ship(2));
    QVERIFY(card->pos() != cardBefore);
    QVERIFY(!card->geometry().intersects(QRect(f.pixelOf(2) - QPoint(16, 16), QSize(32, 32))));

    // the pointer leaves: nothing is followed, the card goes
    f.sendMouse(QEvent::MouseMove, QPoint(2, 2), Qt::NoButton, Qt::NoButton);
    QVERIFY(!card->isVisible());

    // following a boat shows its card without the pointer; the pointer elsewhere wins
    f.clickMap(f.pixelOf(1));
    QVERIFY(f.ship(1)->follow);
    QVERIFY(card->isVisible());
    QCOMPARE(card->subject(), f.ship(1));
    f.sendMouse(QEvent::MouseMove, f.pixelOf(2), Qt::NoButton, Qt::NoButton);
    QCOMPARE(card->subject(), f.ship(2));
    // With the pointer on no boat, the card falls back to the followed one instead of closing.
    f.sendMouse(QEvent::MouseMove, QPoint(2, 2), Qt::NoButton, Qt::NoButton);
    QCOMPARE(card->subject(), f.ship(1));

    // a saved frame is of the race, not of the pointer: the card is not in it
    const auto frame = [&w] {
        QImage image(w.karte()->size(), QImage::Format_ARGB32_Premultiplied);
        // The image starts out with defined pixels, so areas the map leaves unpainted cannot make
        // two pictures differ.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        w.karte()->render(&painter);
        return image;
    };
    // Taken while the card is visible and compared with a picture taken while it is hidden; they
    // may differ only if the card were drawn into the frame.
    const QImage withCard = frame();
    w.boatCard()->hide();
    QCOMPARE(frame(), withCard);
    // Brings the card back from the current state, as boat 1 is still followed.
    w.boatCard()->refresh();
    QVERIFY(card->isVisible());

    // no longer followed: gone
    f.clickMap(f.pixelOf(1));
    QVERIFY(!f.ship(1)->follow);
    QVERIFY(!card->isVisible());
}

void TestViewParts::cardPlaceBesideTheBoat_data()
{
    QTest::addColumn<QPoint>("boat");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("corner");

    const QRect map(0, 0, 800, 600);
    // the card is 150 x 100
    QTest::newRow("room everywhere: right of the boat and below")
        << QPoint(400, 300) << map << QPoint(420, 304);
    // The card's corner is 20 right of and 4 below the boat. Here 700 + 20 + 150 = 870 passes 800,
    // so it goes left: 700 - 20 - 150 = 530.
    QTest::newRow("at the right edge: left of it") << QPoint(700, 300) << map << QPoint(530, 304);
    // Below would end at 550 + 4 + 100 = 654, past 600, so it goes above: 550 - 4 - 100 = 446.
    QTest::newRow("at the bottom: above it") << QPoint(400, 550) << map << QPoint(420, 446);
    QTest::newRow("in the lower right corner: left and above")
        << QPoint(700, 550) << map << QPoint(530, 446);
    // Neither side has room, so the card is pushed to the last place that fits: 160 - 150 = 10 and
    // 120 - 100 = 20.
    QTest::newRow("a map hardly larger than the card: inside, over the hull as it must")
        << QPoint(80, 60) << QRect(0, 0, 160, 120) << QPoint(10, 20);
    // Only the height is short. The card keeps its place at 100 + 20 = 120 to the right and moves
    // up to 120 - 100 = 20.
    QTest::newRow("a wide map, too low for the card: inside and clear of the hull")
        << QPoint(100, 60) << QRect(0, 0, 800, 120) << QPoint(120, 20);
}

void TestViewParts::cardPlaceBesideTheBoat()
{
    QFETCH(QPoint, boat);
    QFETCH(QRect, area);
    QFETCH(QPoint, corner);

    const QSize card(150, 100);
    const QPoint placed = cardPlace(boat, card, area);
    QCOMPARE(placed, corner);
    // Holds for each row, whatever corner was expected: the card never reaches out of the area.
    QVERIFY(area.contains(QRect(placed, card)));
}

int main(int argc, char** argv)
{
    // Widgets need the application object, so it exists before the tests run and outlives them.
    // The exit code is the number of failed tests.
    QApplication app(argc, argv);
    TestViewParts test;
    return QTest::qExec(&test, argc, argv);
}

// At 800×600 every tab title lies on the tab bar and the fleet list shows the boat's name
// without a sideways scroll.
void TestViewParts::smallWindowShowsTabsAndNames()
{
    RaceFixture f;
    addFleet(f);
    f.start();
    f.window->resize(800, 600);
    f.window->tabs()->setCurrentWidget(f.window->iconSelector());
    // Toggled only when closed, since the call would otherwise hide the panel whose list is
    // measured below.
    if (!f.window->legendeOpen())
        f.window->toggleLegende();
    QTRY_VERIFY(f.window->iconSelector()->isVisible());
    // Lets pending layout events run, because the tab and column sizes are only final after them.
    QApplication::processEvents();

    const QTabBar* bar = f.window->tabs()->tabBar();
    const QStringList full { "Teilnehmer", "Rangliste", "Zwischenzeiten", "Diagramme",
                             "Einstellungen" };
    const auto wholeWords = [&] {
        for (int tab = 0; tab < bar->count(); ++tab) {
            const QString text = bar->tabText(tab);
            // A tab that can only be reached by scrolling the bar would lie partly outside this
            // rectangle.
            QVERIFY2(bar->rect().contains(bar->tabRect(tab)), qPrintable(text));
            // a title the bar had to cut is narrower than its text with its padding
            const int padding
                = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
            QVERIFY2(bar->tabRect(tab).width()
                         >= bar->fontMetrics().horizontalAdvance(text) + padding,
                     qPrintable(text));
            // The title on a narrow bar may be a shorter form, so the tool tip always has to give
            // the full one.
            QCOMPARE(bar->tabToolTip(tab), full.at(tab));
        }
    };
    wholeWords();
    // the selected tab, at least, keeps its whole title at 800 pixels
    QCOMPARE(bar->tabText(1), QStringLiteral("Rangliste"));

    QTreeView* list = f.window->iconSelector()->view;
    // Confirms that column 2 is the boat's name before its position is measured.
    QCOMPARE(list->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Boot"));
    QCOMPARE(list->horizontalScrollBar()->value(), 0);
    // The right edge of the name column, in viewport pixels. With the scroll bar at 0 it must not
    // lie beyond the viewport's width.
    const int right = list->columnViewportPosition(2) + list->columnWidth(2);
    QVERIFY2(right <= list->viewport()->width(),
             qPrintable(QStringLiteral("%1 > %2").arg(right).arg(list->viewport()->width())));

    // wide again, every title is whole
    f.window->resize(1280, 800);
    // Closing and opening again lays the panel out for the new width and leaves it open as before.
    f.window->toggleLegende();
    f.window->toggleLegende();
    QApplication::processEvents();
    wholeWords();
    for (int tab = 0; tab < bar->count(); ++tab)
        QCOMPARE(bar->tabText(tab), full.at(tab));
}

#include "tst_viewparts.moc"
