// The race model and the tracking client on their own, as a command-line run would use them:
// no main window, no widget at all.
#include "support/racesupport.h"
#include "support/scriptedserver.h"

#include "net/trackclient.h"
#include "race/regatta.h"
#include "race/ship.h"
#include "race/storedfleet.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Ten minutes apart. At that spacing one nautical mile between fixes means 6 knots.
constexpr int kFix1 = 1270460000;
constexpr int kFix2 = 1270460600;

// The first arg call fills %1 in both places, giving boat 5 the name Boot 5. The last one fills %2
// and %3 together. lastget starts at 0.
QString shipRow(int id, const char* klasse, const char* startnr)
{
    return QStringLiteral("INSERT INTO ship (id, regatta_id, name, skipper, team, klasse, "
                          "startnr, farbe, lastget, show, follow) VALUES (%1, 10, 'Boot %1', "
                          "'S', 'T', '%2', '%3', '#ff0000', 0, 'true', 'false')")
        .arg(id)
        .arg(QLatin1String(klasse), QLatin1String(startnr));
}

// The longitude is fixed, so a distance follows from latitude alone: 0.1 degrees are 6 nautical
// miles. Six decimals are written with a point whatever the locale.
QString fixRow(int shipId, int time, double lat)
{
    return QStringLiteral("INSERT INTO track (ship_id, regatta_id, tstamp, lat, lng) "
                          "VALUES (%1, 10, %2, %3, 15.5)")
        .arg(shipId)
        .arg(time)
        .arg(lat, 0, 'f', 6);
}

} // namespace

class TestHeadless : public QObject {
    Q_OBJECT
private slots:
    void loadsRaceFromStore();
    void fetchesMissingFixes();
    void leavesOutImpossibleFixesAndGlitches_data();
    void leavesOutImpossibleFixesAndGlitches();
};

void TestHeadless::loadsRaceFromStore()
{
    FreshStore store;
    QVERIFY(runFixtureSql({ shipRow(5, "A", "1"), shipRow(6, "A", "2"), shipRow(7, "B", "1"),
                            fixRow(5, kFix1, 43.1), fixRow(5, kFix2, 43.2), fixRow(6, kFix1, 43.3),
                            fixRow(7, kFix2, 43.4) }));
    // Declared before the race, which holds a pointer to it, so it is destroyed after the race.
    TrackClient client;
    Regatta race(&client, 10, 88);
    // The spies have to be attached before selectRegatta: the signals checked below are sent
    // during that call, and no event loop runs in between.
    QSignalSpy groups(&race, &Regatta::classGroupLoaded);
    QSignalSpy updated(&race, &Regatta::shipsUpdated);
    QSignalSpy activated(&race, &Regatta::activated);

    QCOMPARE(race.catalogue().races().size(), 2);
    RegattaEntry* entry = race.catalogue().findEntry(10, 88);
    QVERIFY(entry);
    race.selectRegatta(entry);

    // The list would include hidden widgets too, as long as they have no parent.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    QCOMPARE(race.name(), QStringLiteral("Siroccata 2010"));
    QCOMPARE(race.course().size(), 11);
    QCOMPARE(race.ships().size(), 3);
    QCOMPARE(race.ships().at(0)->id, 5);
    QCOMPARE(race.ships().at(0)->track.size(), 2);
    QCOMPARE(race.ships().at(0)->fixCount, 2);
    QCOMPARE(groups.size(), 2); // classes A and B
    QCOMPARE(groups.at(0).at(0).toString(), QStringLiteral("A"));
    QVERIFY(!updated.isEmpty());
    // The first value is one minute after the earliest fix of the fleet, the second is the latest
    // fix. They come from different boats, since boat 7 has only the later fix.
    QCOMPARE(updated.last().at(0).toInt(), kFix1 + 60);
    QCOMPARE(updated.last().at(1).toInt(), kFix2);
    QCOMPARE(activated.size(), 1);
    QCOMPARE(activated.first().at(0).toBool(), true); // the 2010 race is over
}

void TestHeadless::fetchesMissingFixes()
{
    FreshStore store;
    QVERIFY(runFixtureSql({ shipRow(5, "A", "1") }));
    ScriptedServer server;
    server.useForTracking();
    // Each line of the reply starts with latitude, longitude and time. The boat has no stored
    // fixes, so both lines are new.
    server.script("getPosition.php", ScriptedReply::ok("43.1;15.1;1270460000;90;0.5\n"
                                                       "43.2;15.2;1270460600;91;0.5\n"));
    TrackClient client;
    QSignalSpy stored(&client, &TrackClient::positionsStored);
    Regatta race(&client, 10, 88);
    race.selectRegatta(race.catalogue().findEntry(10, 88));

    // The reply arrives through the event loop, so the test waits. Once the signal has come, the
    // track in memory and the rows in the store must both hold the fixes.
    QTRY_COMPARE(stored.size(), 1);
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    Ship* boat = race.ships().first();
    QCOMPARE(boat->track.size(), 2);
    QCOMPARE(boat->lastget, kFix2);
    QCOMPARE(dumpRows(QStringLiteral("SELECT ship_id, tstamp FROM track ORDER BY tstamp")),
             QStringList({ "5|1270460000", "5|1270460600" }));
}

void TestHeadless::leavesOutImpossibleFixesAndGlitches_data()
{
    QTest::addColumn<QByteArray>("maxSpeed"); // MARIVO_MAX_SPEED_KN, empty: unset
    QTest::addColumn<QList<int>>("kept"); // times of the fixes drawn and reckoned

    // Fix 1 to fix 2 is 0.05 degrees, 3 nm in 10 min or 18 kn, and passes under both limits. The
    // last leg is 0.1 degrees, 6 nm in 10 min or 36 kn, and passes only under the default.
    const QList<int> good { kFix1, kFix2, kFix2 + 600 };
    QTest::newRow("default: a 36 kn leg counts") << QByteArray() << good;
    QTest::newRow("not a number: the default") << QByteArray("fast") << good;
    // the last leg (6 nm in 10 min from fix 2, not from the spike) is faster than allowed
    QTest::newRow("slower boats") << QByteArray("30") << QList<int> { kFix1, kFix2 };
}

// A stored race with an impossible fix and a GPS spike 500 nm away and back: both stay in the
// store and out of the track, and the fix after the spike is measured from the one before it.
void TestHeadless::leavesOutImpossibleFixesAndGlitches()
{
    QFETCH(QByteArray, maxSpeed);
    QFETCH(QList<int>, kept);
    // Set or cleared before the race is loaded, so a value from the row before has no effect.
    if (maxSpeed.isEmpty())
        qunsetenv("MARIVO_MAX_SPEED_KN");
    else
        qputenv("MARIVO_MAX_SPEED_KN", maxSpeed);

    FreshStore store;
    // Latitude 999 and the NULL row are no positions at all. The spike lies 8.38 degrees north of
    // fix 2, about 503 nm in 100 s. Measured from it, the last fix would need some 3,600 kn and be
    // lost as well.
    QVERIFY(runFixtureSql({ shipRow(5, "A", "1"), fixRow(5, kFix1, 43.1), fixRow(5, kFix1 + 200, 999),
                            fixRow(5, kFix2, 43.15), fixRow(5, kFix2 + 100, 51.53),
                            fixRow(5, kFix2 + 600, 43.25),
                            QStringLiteral("INSERT INTO track (ship_id, regatta_id, tstamp, lat, "
                                           "lng) VALUES (5, 10, %1, NULL, NULL)")
                                .arg(kFix1 + 100) }));
    TrackClient client;
    Regatta race(&client, 10, 88);
    race.selectRegatta(race.catalogue().findEntry(10, 88));
    Ship* boat = race.ships().first();
    QList<int> times;
    for (const StoredFix& fix : boat->track.fixes())
        times.append(fix.time);
    QCOMPARE(times, kept);
    QCOMPARE(boat->fixCount, kept.size());

    // the command-line exports read the same fixes
    const StoredFleet fleet = readStoredFleet(10);
    QVERIFY(fleet.ok);
    times.clear();
    for (const StoredFix& fix : fleet.boats.first().track->fixes())
        times.append(fix.time);
    QCOMPARE(times, kept);

    // Three good fixes, two without a usable position and the spike: the filter works on reading
    // and deletes nothing.
    QCOMPARE(dumpRows(QStringLiteral("SELECT count(*) FROM track")), QStringList { "6" });
    qunsetenv("MARIVO_MAX_SPEED_KN");
}

int main(int argc, char** argv)
{
    useClosedTileServer();
    return runWidgetTest<TestHeadless>(argc, argv, __FILE__);
}

#include "tst_headless.moc"
