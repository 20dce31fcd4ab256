/*
 * Drives a MainWindow against a freshly seeded database and checks both what its widgets show and
 * what ends up stored. Each test builds a Fixture, which runs optional SQL before the window
 * exists; open() with an event and a task id then brings in a race, or none if the ids do not
 * match. Clicks, menu entries and key presses follow, and the rows are read back as text to see
 * what was written. Preferences and race switches live in the database, while geometry, panel
 * state and last race go through QSettings, which main() points at a temporary folder before the
 * application starts.
 */
#include "support/racesupport.h"

#include "ui/karte.h"
#include "race/regatta.h"
#include "race/ship.h"
#include "store/database.h"
#include "ui/iconselector.h"
#include "net/trackclient.h"
#include "ui/following.h"
#include "ui/mainwindow.h"
#include "ui/polling.h"
#include "ui/replay.h"
#include "ui/sidepanel.h"
#include "ui/windowsettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

// Expected at the start of the window title and inside the about box, so a new version of the
// program needs this line changed as well.
const QString kVersion = QStringLiteral("Marivo V 2.1.1 (16.05.2011)");

// Gives the four columns joined by bars, for example 1|1|5|1 for the seed row, and an empty string
// if the row is missing.
QString prefsRow()
{
    return dumpRows(QStringLiteral(
                        "SELECT loadmaps, autoload, loadinterval, lookforupdate FROM prefs WHERE id=1"))
        .value(0);
}

// Distinct images, so that every indicator icon has its own cache key.
void writeIcons()
{
    // The paths are relative and end up under the current directory, where the img folder must
    // already exist, as QImage::save creates no folders.
    const struct {
        const char* file;
        Qt::GlobalColor colour;
    } images[] = {
        { "img/playbutton.png", Qt::green },   { "img/pausebutton.png", Qt::yellow },
        { "img/idleicon.png", Qt::gray },      { "img/loadicon.png", Qt::red },
        { "img/idleicon_auto.png", Qt::blue }, { "img/loadicon_auto.png", Qt::magenta },
    };
    for (const auto& image : images) {
        QImage pixels(16, 16, QImage::Format_ARGB32);
        pixels.fill(image.colour);
        pixels.save(QString::fromLatin1(image.file));
    }
}

// A fresh database in a temporary folder, a main window and (on open) the race model.
struct Fixture : RaceWindowFixture {
    // The base class is constructed first. Icons and SQL then come before the window, so that its
    // constructor and open() already find them in place.
    explicit Fixture(const QStringList& setupSql = {})
    {
        writeIcons();
        runFixtureSql(setupSql);
        window = std::make_unique<MainWindow>();
    }
};

// A race that started an hour ago and ends tomorrow, event 30, task 300.
QString runningRaceSql()
{
    // Both times are taken relative to now, so the race is running whenever the test is run. Fixed
    // dates would sooner or later make it an ended race, for which loading is switched off.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return QStringLiteral("INSERT INTO regatta (id, event_id, task_id, name, von, bis, "
                          "showcompletetracks) VALUES (3, 30, 300, 'Laufend', %1, %2, 0)")
        .arg(now - 3600)
        .arg(now + 86400);
}

// Opens the same store as the window does and empties it. The sync() writes that out at once, so
// that nothing from an earlier test is left for the next reader.
void clearSettings()
{
    QSettings settings(windowsettings::kOrganization, windowsettings::kApplication);
    settings.clear();
    settings.sync();
}

} // namespace

// Every test works on a Fixture of its own, so the rows changed by one are not seen by the next.
// What could carry over is the QSettings store, hence the tests that restore from it clear it
// first.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void preferencesRead_data();
    void preferencesRead();
    void pollIntervalOfRunningRace_data();
    void pollIntervalOfRunningRace();
    void endedRaceDisablesLoading();
    void switchToggles_data();
    void switchToggles();
    void autoLoadToggle_data();
    void autoLoadToggle();
    void completeTracksToggle();
    void settingsPageReadableWhenOpen();
    void programChecksWriteNothing();
    void restoreSettings_data();
    void restoreSettings();
    void settingsRoundTrip();
    void statusBar_data();
    void statusBar();
    void helpEntries_data();
    void helpEntries();
    void spaceTogglesPanel_data();
    void spaceTogglesPanel();
    void windowTitle_data();
    void windowTitle();
};

void TestMainWindow::preferencesRead_data()
{
    QTest::addColumn<QStringList>("setupSql");
    QTest::addColumn<bool>("loadMaps");
    QTest::addColumn<bool>("autoLoad");
    QTest::addColumn<bool>("lookForUpdate");
    QTest::addColumn<int>("pollMinutes");
    // In milliseconds, unlike pollMinutes: 5 minutes are 300000.
    QTest::addColumn<int>("timerInterval"); // -1: not running

    QTest::newRow("seed row") << QStringList() << true << true << true << 5 << 300000;
    // Without a row, and likewise without the table, maps and automatic loading are off, while
    // looking for updates stays on and the interval is 5 minutes.
    QTest::newRow("no prefs row")
        << QStringList { "DELETE FROM prefs" } << false << false << true << 5 << -1;
    QTest::newRow("no prefs table")
        << QStringList { "DROP TABLE prefs" } << false << false << true << 5 << -1;
    QTest::newRow("all switches off")
        << QStringList { "UPDATE prefs SET loadmaps=0, autoload=0, lookforupdate=0" } << false
        << false << false << 5 << -1;
    // The values 2 and -1 would be true as C++ conditions; the switches must compare with 1
    // instead.
    QTest::newRow("only 1 counts as on")
        << QStringList { "UPDATE prefs SET loadmaps=2, autoload=2, lookforupdate=-1" } << false
        << false << false << 5 << -1;
    // the timer was started before the interval was read
    QTest::newRow("interval 10 read after the timer started")
        << QStringList { "UPDATE prefs SET loadinterval=10" } << true << true << true << 10
        << 300000;
    // The minute count is raised from 0 to 1, yet the timer still shows 300000 for the same reason
    // as in the row before.
    QTest::newRow("interval 0 counts as one minute")
        << QStringList { "UPDATE prefs SET loadinterval=0" } << true << true << true << 1 << 300000;
}

// Compares each preference twice, as the window's own state and as its check box, so that the two
// cannot drift apart. The table is dumped before open() and again at the end to show that reading
// the preferences writes nothing back.
void TestMainWindow::preferencesRead()
{
    QFETCH(QStringList, setupSql);
    QFETCH(bool, loadMaps);
    QFETCH(bool, autoLoad);
    QFETCH(bool, lookForUpdate);
    // The column pollMinutes is not fetched here because QTEST looks it up by name itself.
    QFETCH(int, timerInterval);

    Fixture f(setupSql);
    QVERIFY(f.created);
    const QStringList before = dumpRows(QStringLiteral("SELECT * FROM prefs"));
    f.open(77, 99); // no such race: only the preferences apply
    MainWindow* w = f.window.get();

    QCOMPARE(w->loadMaps(), loadMaps);
    QCOMPARE(w->loadMapsBox()->isChecked(), loadMaps);
    QCOMPARE(w->polling()->autoLoad(), autoLoad);
    QCOMPARE(w->autoLoadBox()->isChecked(), autoLoad);
    QCOMPARE(w->lookForUpdate(), lookForUpdate);
    QCOMPARE(w->lookForUpdateBox()->isChecked(), lookForUpdate);
    QTEST(w->polling()->pollMinutes(), "pollMinutes");
    // A stopped timer still has an interval, so it is mapped to -1 to tell it from a running one.
    QCOMPARE(w->polling()->timer()->isActive() ? w->polling()->timer()->interval() : -1, timerInterval);
    QCOMPARE(dumpRows(QStringLiteral("SELECT * FROM prefs")), before);
}

// With a running race open the timer does follow the stored value: 10 minutes become 600000 ms,
// and 0 counts as one minute, 60000 ms.
void TestMainWindow::pollIntervalOfRunningRace_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("interval");

    QTest::newRow("10 minutes") << 10 << 600000;
    QTest::newRow("0 minutes") << 0 << 60000;
}

void TestMainWindow::pollIntervalOfRunningRace()
{
    QFETCH(int, stored);
    QFETCH(int, interval);

    // The race has to be in the table before open() looks for event 30 and task 300.
    Fixture f({ runningRaceSql(), QStringLiteral("UPDATE prefs SET loadinterval=%1").arg(stored) });
    f.open(30, 300);
    MainWindow* w = f.window.get();

    // Shows that the inserted race was found; with ids of no race the checks on the switches could
    // pass without testing a running race.
    QCOMPARE(f.race->name(), QStringLiteral("Laufend"));
    QVERIFY(w->polling()->autoLoad());
    QVERIFY(w->autoLoadBox()->isEnabled());
    QVERIFY(w->polling()->button()->isEnabled());
    QVERIFY(w->polling()->timer()->isActive());
    QCOMPARE(w->polling()->timer()->interval(), interval);
}

void TestMainWindow::endedRaceDisablesLoading()
{
    Fixture f;
    // The first seed race, which lies in the past.
    f.open(10, 88);
    MainWindow* w = f.window.get();

    QVERIFY(!w->polling()->autoLoad());
    QVERIFY(!w->autoLoadBox()->isEnabled());
    QVERIFY(!w->polling()->button()->isEnabled());
    // Loading is off for this race, but the stored autoload is still 1. Writing the 0 back would
    // leave it off for the next running race as well.
    QCOMPARE(prefsRow(), QStringLiteral("1|1|5|1"));

    // a race that has not ended enables both again and applies the box
    QSqlQuery insert;
    // The race is added with the window already open, so the same window has to go from the
    // disabled state back to the enabled one.
    QVERIFY(insert.exec(runningRaceSql()));
    // The first race model is let go before open() sets up the next one.
    f.race.reset();
    f.open(30, 300);
    QVERIFY(w->polling()->autoLoad());
    QVERIFY(w->autoLoadBox()->isEnabled());
    QVERIFY(w->polling()->button()->isEnabled());
    QVERIFY(w->polling()->timer()->isActive());
}

// The first column picks the check box and the flag to look at, the second names the database
// column that its click has to change.
void TestMainWindow::switchToggles_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("column");

    QTest::newRow("load maps") << QStringLiteral("loadMaps") << QStringLiteral("loadmaps");
    QTest::newRow("auto load") << QStringLiteral("autoLoad") << QStringLiteral("autoload");
    QTest::newRow("look for update")
        << QStringLiteral("lookForUpdate") << QStringLiteral("lookforupdate");
}

void TestMainWindow::switchToggles()
{
    QFETCH(QString, which);
    QFETCH(QString, column);

    Fixture f;
    // Ids of no race are used on purpose: with an ended race the automatic loading box would be
    // disabled and a click on it would do nothing.
    f.open(77, 99);
    MainWindow* w = f.window.get();
    QCheckBox* box = which == QLatin1String("loadMaps") ? w->loadMapsBox()
        : which == QLatin1String("autoLoad")            ? w->autoLoadBox()
                                                        : w->lookForUpdateBox();
    // A function rather than a value, since the flag must be read afresh after each click.
    const auto flagNow = [w, which] {
        return which == QLatin1String("loadMaps") ? w->loadMaps()
            : which == QLatin1String("autoLoad")  ? w->polling()->autoLoad()
                                                  : w->lookForUpdate();
    };
    // Column names cannot be bound as SQL parameters, so the name is put into the text.
    const QString stored = QStringLiteral("SELECT %1 FROM prefs WHERE id=1").arg(column);
    const QString untouched = prefsRow();

    QVERIFY(box->isChecked());
    box->click();
    QVERIFY(!flagNow());
    QCOMPARE(dumpRows(stored), QStringList { "0" });
    box->click();
    QVERIFY(flagNow());
    QCOMPARE(dumpRows(stored), QStringList { "1" });
    // After off and on again the whole row has to match, which shows that a click leaves the other
    // three preferences alone.
    QCOMPARE(prefsRow(), untouched);
}

// The icon column names what the button shows after the click. The loading state chooses between
// idle and load, and the new switch state adds Auto: starting on and loading, the click switches
// off and leaves plain load.
void TestMainWindow::autoLoadToggle_data()
{
    QTest::addColumn<bool>("startOn");
    QTest::addColumn<bool>("gettingData");
    QTest::addColumn<QString>("icon");

    QTest::newRow("off while idle") << true << false << QStringLiteral("idle");
    QTest::newRow("off while loading") << true << true << QStringLiteral("load");
    QTest::newRow("on while idle") << false << false << QStringLiteral("idleAuto");
    QTest::newRow("on while loading") << false << true << QStringLiteral("loadAuto");
}

void TestMainWindow::autoLoadToggle()
{
    QFETCH(bool, startOn);
    QFETCH(bool, gettingData);
    QFETCH(QString, icon);

    Fixture f({ QStringLiteral("UPDATE prefs SET autoload=%1, loadinterval=7").arg(startOn ? 1 : 0) });
    f.open(77, 99);
    MainWindow* w = f.window.get();
    QCOMPARE(w->polling()->autoLoad(), startOn);
    // Set before the click, because the icon chosen by the click depends on whether data is being
    // fetched at that moment.
    w->polling()->setGettingData(gettingData);

    w->autoLoadBox()->click();

    QCOMPARE(w->polling()->autoLoad(), !startOn);
    QCOMPARE(w->polling()->timer()->isActive(), !startOn);
    // Switched on by a click, the timer takes the stored 7 minutes, 420000 ms. When started off it
    // was not running before, so there is no earlier interval to see.
    if (!startOn)
        QCOMPARE(w->polling()->timer()->interval(), 7 * 60000);
    const QIcon expected = icon == QLatin1String("idle") ? w->polling()->idleIcon
        : icon == QLatin1String("load")                  ? w->polling()->loadIcon
        : icon == QLatin1String("idleAuto")              ? w->polling()->idleAutoIcon
                                                         : w->polling()->loadAutoIcon;
    // Null icons share the cache key 0, so without this check two icons that failed to load would
    // compare as equal.
    QVERIFY(!expected.isNull());
    QCOMPARE(w->polling()->button()->icon().cacheKey(), expected.cacheKey());
}

// Follows the switch through two races: a click must reach the boats on the map and the row of the
// current race, and changing the race must bring that race's stored value, not the one shown last.
void TestMainWindow::completeTracksToggle()
{
    // The column regatta_id of ship and track holds the event id here, 21 or 10, and not the id of
    // the regatta row, which is 2 or 1. The fixes are there so that each boat has a position.
    const QStringList boats = {
        "INSERT INTO ship (id, regatta_id, name, klasse, startnr, farbe, lastget, show, follow) "
        "VALUES (501, 21, 'Eins', 'A', '1', '#ff0000', 0, 'true', 'false')",
        "INSERT INTO ship (id, regatta_id, name, klasse, startnr, farbe, lastget, show, follow) "
        "VALUES (502, 21, 'Zwei', 'A', '2', '#00ff00', 0, 'true', 'false')",
        "INSERT INTO ship (id, regatta_id, name, klasse, startnr, farbe, lastget, show, follow) "
        "VALUES (601, 10, 'Drei', 'B', '1', '#0000ff', 0, 'true', 'false')",
        "INSERT INTO track (ship_id, regatta_id, tstamp, lat, lng) VALUES (501, 21, 1302906000, 43.9, 15.4)",
        "INSERT INTO track (ship_id, regatta_id, tstamp, lat, lng) VALUES (502, 21, 1302906000, 43.8, 15.5)",
        "INSERT INTO track (ship_id, regatta_id, tstamp, lat, lng) VALUES (601, 10, 1270460000, 43.7, 15.6)",
    };
    Fixture f(boats);
    f.open(21, 120);
    MainWindow* w = f.window.get();
    QCOMPARE(f.race->id(), 2);
    QCOMPARE(f.race->ships().size(), 2);
    QVERIFY(!w->completeTracksBox()->isChecked());

    // A click stores the value at once, and for the current race alone: row 2 changes to 1 while
    // row 1 keeps its 0.
    w->completeTracksBox()->click();
    QVERIFY(w->showCompleteTracks());
    QCOMPARE(dumpRows(QStringLiteral("SELECT id, showcompletetracks FROM regatta ORDER BY id")),
             QStringList({ "1|0", "2|1" }));
    for (Ship* ship : std::as_const(f.race->ships()))
        QVERIFY(ship->completeTrack);

    // the other race brings its own stored value
    QAction* other = findAction(w->raceMenu(), QStringLiteral("Siroccata 2010"));
    QVERIFY(other);
    // The menu loads the other race into the same model, so f.race now reports id 1 and one ship
    // without another open().
    other->trigger();
    QCOMPARE(f.race->id(), 1);
    QVERIFY(!w->completeTracksBox()->isChecked());
    QVERIFY(!w->showCompleteTracks());
    QCOMPARE(f.race->ships().size(), 1);
    QVERIFY(!f.race->ships().first()->completeTrack);

    w->completeTracksBox()->click();
    QCOMPARE(dumpRows(QStringLiteral("SELECT id, showcompletetracks FROM regatta ORDER BY id")),
             QStringList({ "1|1", "2|1" }));
    QVERIFY(f.race->ships().first()->completeTrack);

    // chosen again, each race brings what is stored for it now
    findAction(w->raceMenu(), QStringLiteral("Siroccata 2011"))->trigger();
    // Both rows hold 1 by now, so the box stays checked through both changes. The action pointer
    // is used again here, which relies on the menu entries outliving a change of race.
    QVERIFY(w->completeTracksBox()->isChecked());
    other->trigger();
    QVERIFY(w->completeTracksBox()->isChecked());
    QVERIFY(f.race->ships().first()->completeTrack);
}

// Guards the difference between a user's click and a box set by the program. Opening a race,
// changing it and setBoxes by code must all leave the tables exactly as they were.
void TestMainWindow::programChecksWriteNothing()
{
    // values that a write of the shown state would change
    Fixture f({ QStringLiteral("UPDATE prefs SET loadmaps=2, autoload=2, lookforupdate=3"),
                QStringLiteral("UPDATE regatta SET showcompletetracks=2") });
    const QStringList prefsBefore = dumpRows(QStringLiteral("SELECT * FROM prefs"));
    const QStringList racesBefore = dumpRows(QStringLiteral("SELECT * FROM regatta ORDER BY id"));
    f.open(10, 88);
    MainWindow* w = f.window.get();
    findAction(w->raceMenu(), QStringLiteral("Siroccata 2011"))->trigger();

    // setChecked() emits toggled but not clicked. If the saving were tied to toggled, these calls,
    // and every loading of preferences, would write to the database.
    w->loadMapsBox()->setChecked(true);
    w->autoLoadBox()->setChecked(true);
    w->lookForUpdateBox()->setChecked(true);
    w->completeTracksBox()->setChecked(true);

    QCOMPARE(dumpRows(QStringLiteral("SELECT * FROM prefs")), prefsBefore);
    QCOMPARE(dumpRows(QStringLiteral("SELECT * FROM regatta ORDER BY id")), racesBefore);
}

void TestMainWindow::restoreSettings_data()
{
    QTest::addColumn<QVariantMap>("stored");
    // A null rectangle cannot be a real window geometry, so it can serve as the mark for this
    // case.
    QTest::addColumn<QRect>("geometry"); // null: left where the constructor put it
    QTest::addColumn<bool>("legendeOpen");
    QTest::addColumn<int>("eventId");
    QTest::addColumn<int>("taskId");

    // With nothing stored the window gets this default place, a closed panel and the ids of the
    // first seed race, 10 and 88.
    QTest::newRow("empty store")
        << QVariantMap() << QRect(50, 50, 738, 664) << false << 10 << 88;
    QTest::newRow("panel open, other race")
        << QVariantMap { { "splitterOpen", true }, { "eventId", 21 }, { "taskId", 120 } }
        << QRect(50, 50, 738, 664) << true << 21 << 120;
    QTest::newRow("panel closed") << QVariantMap { { "splitterOpen", false } }
                                  << QRect(50, 50, 738, 664) << false << 10 << 88;
    // The defaults apply to missing keys, not to bad values: text that is no number turns into 0,
    // which is not replaced by 10 or 88.
    QTest::newRow("ids that are not numbers")
        << QVariantMap { { "eventId", "zehn" }, { "taskId", "x" } } << QRect(50, 50, 738, 664)
        << false << 0 << 0;
    // A stored geometry that Qt does not accept leaves the window as constructed; the default
    // rectangle is for a missing key.
    QTest::newRow("rejected geometry: no fallback")
        << QVariantMap { { "geomMainwindow", QByteArray("not a geometry") } } << QRect() << false
        << 10 << 88;
}

void TestMainWindow::restoreSettings()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QRect, geometry);

    clearSettings();
    {
        // The inner block ends the life of this QSettings, and with it writes the values out,
        // before restore() reads the store.
        QSettings settings(windowsettings::kOrganization, windowsettings::kApplication);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            settings.setValue(it.key(), it.value());
    }
    Fixture f;
    // Noted before restore(), as the expected value for the row with the rejected geometry.
    const QRect constructed = f.window->geometry();
    const windowsettings::StartState state = windowsettings::restore(f.window.get());

    QCOMPARE(f.window->geometry(), geometry.isNull() ? constructed : geometry);
    QTEST(f.window->legendeOpen(), "legendeOpen");
    QTEST(state.eventId, "eventId");
    QTEST(state.taskId, "taskId");
}

// Writes with one window and reads with another. The first Fixture ends with its block, so its
// window and database are gone and what the second one sees can come from the settings store
// alone.
void TestMainWindow::settingsRoundTrip()
{
    clearSettings();
    QRect geometry;
    {
        Fixture f;
        f.window->setGeometry(120, 80, 900, 700);
        // The window's own report is kept rather than the numbers passed in, so the comparison
        // holds even if the window adjusts them.
        geometry = f.window->geometry();
        f.window->toggleLegende();
        f.open(1234, 4321); // matches no race: the ids go back unchanged
        f.window->close(); // the close handler writes the settings
    }
    Fixture g;
    const windowsettings::StartState state = windowsettings::restore(g.window.get());
    QCOMPARE(g.window->geometry(), geometry);
    QVERIFY(g.window->legendeOpen());
    QCOMPARE(state.eventId, 1234);
    QCOMPARE(state.taskId, 4321);
}

// The numbers are set right-aligned in ten characters with five decimals. -33.50000 has nine
// characters and gets one blank, 16.00000 has eight and gets two, and -122.12346 fills all ten.
void TestMainWindow::statusBar_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lng");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QString>("latText");
    QTest::addColumn<QString>("lngText");
    QTest::addColumn<QString>("zoomText");

    QTest::newRow("negative latitude, one blank")
        << -33.5 << 16.0 << 15 << "Lat: -33.50000" << "Lng:  16.00000" << "Zoom:15";
    QTest::newRow("rounded to five places")
        << 42.986766 << 16.0203 << 10 << "Lat:  42.98677" << "Lng:  16.02030" << "Zoom:10";
    QTest::newRow("ten characters leave no padding")
        << 0.0 << -122.123456 << 3 << "Lat:   0.00000" << "Lng:-122.12346" << "Zoom:3";
}

void TestMainWindow::statusBar()
{
    QFETCH(double, lat);
    QFETCH(double, lng);
    QFETCH(int, zoom);

    Fixture f;
    MainWindow* w = f.window.get();
    w->setXYStatus(7, 8, lat, lng, zoom);
    QTEST(w->latLabel()->text(), "latText");
    QTEST(w->lngLabel()->text(), "lngText");
    QTEST(w->zoomLabel()->text(), "zoomText");

    // Changing the zoom alone must leave the coordinates as they were.
    w->setZoomStatus(17);
    QCOMPARE(w->zoomLabel()->text(), QStringLiteral("Zoom:17"));
    QTEST(w->latLabel()->text(), "latText");
}

void TestMainWindow::helpEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("mentions");

    // the keys the window answers to, and where the program and its data come from
    QTest::newRow("keys") << QStringLiteral("Tastenkürzel")
                          << QStringList { "Pfeiltasten", "Mausrad", "Bild auf", "Leertaste",
                                           "F: Flotte zeigen", "Alt+1", "Strg+1", "Suchfeld" };
    QTest::newRow("about") << QStringLiteral("Über Marivo")
                           << QStringList { kVersion, "Qt", "FFmpeg", "SQLite", "OpenStreetMap",
                                            "GSHHG", "LGPL" };
}

// Looks the entry up in the menu bar as a user would, triggers it and searches the recorded box
// for each expected word. A failure prints the word that was not found.
void TestMainWindow::helpEntries()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, mentions);
    Fixture f;
    QMenu* help = nullptr;
    for (QAction* action : f.window->menuBar()->actions()) {
        // The text of a menu action still contains the ampersand that marks its shortcut letter.
        if (action->text() == QStringLiteral("&Hilfe"))
            help = action->menu();
    }
    QVERIFY(help);
    QAction* action = findAction(help, entry);
    QVERIFY(action);
    const int before = f.recorder.messages.size();
    action->trigger();
    QCOMPARE(f.recorder.messages.size(), before + 1);
    // A reference into the recorder's list, good here because no further box is recorded while it
    // is in use.
    const Message& box = f.recorder.messages.last();
    QCOMPARE(box.title, entry);
    for (const QString& mention : mentions)
        QVERIFY2(box.text.contains(mention), qPrintable(mention));
}

void TestMainWindow::spaceTogglesPanel_data()
{
    QTest::addColumn<QString>("target");

    QTest::newRow("window") << QStringLiteral("window");
    QTest::newRow("map") << QStringLiteral("map");
    QTest::newRow("fleet list") << QStringLiteral("fleet list");
}

// Sends Space to the window, the map or the fleet list in turn. Each must open and close the
// panel, so no child widget may keep the key for itself.
void TestMainWindow::spaceTogglesPanel()
{
    QFETCH(QString, target);

    Fixture f;
    MainWindow* w = f.window.get();
    w->show();
    w->resize(900, 600);
    // Splitter sizes mean something only once the window has been laid out, so the test waits
    // until it is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QWidget* receiver = target == QLatin1String("window") ? static_cast<QWidget*>(w)
        : target == QLatin1String("map")                  ? static_cast<QWidget*>(w->karte())
                                                          : w->iconSelector()->view;
    const int width = w->width();
    QCOMPARE(width, 900);
    // a narrow strip
    QVERIFY(w->splitter()->sizes().at(1) * 10 < w->splitter()->sizes().at(0));

    QTest::keyClick(receiver, Qt::Key_Space);
    QVERIFY(w->legendeOpen());
    // the splitter spreads the window width over its own, so compare the shares
    QList<int> sizes = w->splitter()->sizes();
    // Example with a total of 890 for the 900 pixel window: the panel needs at least 890 * 300 /
    // 900 = 296, less 1 for rounding, and the map at least the larger of 356 and 474, again less
    // 1.
    const int total = sizes.at(0) + sizes.at(1);
    // at least a third, wider for the standings while the map keeps two fifths and 480 px
    QVERIFY2(sizes.at(1) >= total * (width / 3) / width - 1
                 && sizes.at(0) >= qMax(total * 2 / 5, 480 * total / width) - 1,
             qPrintable(QStringLiteral("%1 / %2").arg(sizes.at(0)).arg(sizes.at(1))));

    QTest::keyClick(receiver, Qt::Key_Space);
    QVERIFY(!w->legendeOpen());
    // sizes() returns a copy, so it has to be read again after the panel has closed.
    sizes = w->splitter()->sizes();
    // closed to the strip with its toggle, the tabs hidden instead of squashed
    QCOMPARE(sizes.at(1), w->sidePanel()->minimumWidth());
    QVERIFY(sizes.at(0) > 0);
    QVERIFY(w->sidePanel()->toggle()->isVisible());
    QVERIFY(!w->tabs()->isVisible());

    // the toggle opens it again
    w->sidePanel()->toggle()->click();
    QVERIFY(w->legendeOpen());
    QVERIFY(w->tabs()->isVisible());
}

// At the default window size the opened panel is a third of 738 pixels; every text of the
// settings page must still be readable there.
void TestMainWindow::settingsPageReadableWhenOpen()
{
    Fixture f;
    MainWindow* w = f.window.get();
    w->show();
    // The default size from the settings is set by hand, as no stored geometry is restored in this
    // test.
    w->resize(738, 664);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->toggleLegende();
    w->tabs()->setCurrentWidget(w->settingsPage());
    // Waits for the page to show; the events processed after it let pending layout work finish,
    // since the sizes measured below would otherwise be those of an earlier layout.
    QTRY_VERIFY(w->settingsPage()->isVisible());
    QApplication::processEvents();

    const QRect page = w->settingsPage()->rect();
    const QList<QLabel*> labels = w->settingsPage()->findChildren<QLabel*>();
    // Keeps the loop below from passing on a page where few or no labels were found.
    QVERIFY(labels.size() >= 6);
    for (const QLabel* label : labels) {
        // mapTo() turns the position into page coordinates, because a label may sit inside a
        // nested widget.
        const QRect shown(label->mapTo(w->settingsPage(), QPoint(0, 0)), label->size());
        const QString what = label->text();
        QVERIFY2(page.contains(shown), qPrintable(what));
        // A label that wraps may be narrower than its full text but must then be tall enough for
        // the lines at that width. One that does not wrap needs its whole text width.
        const int needed
            = label->wordWrap() ? label->minimumSizeHint().width() : label->sizeHint().width();
        QVERIFY2(label->width() >= needed, qPrintable(what));
        if (label->wordWrap())
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(what));
    }
    const QList<QCheckBox*> boxes = w->settingsPage()->findChildren<QCheckBox*>();
    for (const QCheckBox* box : boxes) {
        const QRect shown(box->mapTo(w->settingsPage(), QPoint(0, 0)), box->size());
        QVERIFY(page.contains(shown));
    }

    // closed, the panel gives its room back to the map but for the toggle's strip
    w->toggleLegende();
    QCOMPARE(w->splitter()->sizes().at(1), w->sidePanel()->minimumWidth());
}

// The columns name the task before the event, while open() takes the event first.
void TestMainWindow::windowTitle_data()
{
    QTest::addColumn<int>("taskId");
    QTest::addColumn<int>("eventId");
    QTest::addColumn<QString>("title");

    QTest::newRow("first seed race") << 88 << 10 << kVersion + QStringLiteral(" Siroccata 2010");
    QTest::newRow("second seed race") << 120 << 21 << kVersion + QStringLiteral(" Siroccata 2011");
    // Both ids occur in the table but in different races, so task and event have to match
    // together. The title then ends in the blank with no name after it.
    QTest::newRow("ids of no race") << 88 << 21 << kVersion + QStringLiteral(" ");
}

void TestMainWindow::windowTitle()
{
    QFETCH(int, taskId);
    QFETCH(int, eventId);

    Fixture f;
    f.open(eventId, taskId);
    QTEST(f.window->windowTitle(), "title");
}

// Written out instead of QTEST_MAIN because the environment has to be set before the application
// object exists. The folder object lives in main() and so outlasts all tests, then removes the
// folder when main() returns.
int main(int argc, char** argv)
{
    // settings go to a folder of the test's own, chosen before the application reads it
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    useClosedServers();
    return runWidgetTest<TestMainWindow>(argc, argv, __FILE__);
}

#include "tst_mainwindow.moc"
