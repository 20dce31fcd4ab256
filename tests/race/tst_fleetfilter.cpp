/*
 * Checks which search texts find a boat. Each row's query is held against one and the same ship,
 * whose name, skipper, team, sail number and class carry the accents, capitals and special letters
 * that the queries spell differently.
 */
#include "race/fleetfilter.h"
#include "race/ship.h"

#include <QtTest>

class TestFleetFilter : public QObject {
    Q_OBJECT

private slots:
    void matches_data();
    void matches();
};

void TestFleetFilter::matches_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("match");

    QTest::newRow("empty finds every boat") << QString() << true;
    QTest::newRow("blanks only count as empty") << QStringLiteral("  ") << true;
    QTest::newRow("name, other case") << QStringLiteral("MORSKI") << true;
    QTest::newRow("accent in the name, typed plainly") << QStringLiteral("sibenik") << true;
    QTest::newRow("accent typed, plain in the skipper") << QStringLiteral("Ívo") << true;
    // Croatian đ has no decomposition of its own
    QTest::newRow("đ typed as d") << QStringLiteral("durdevic") << true;
    // The reverse of the row above: here the query has the special letters and capitals, so both
    // sides must be folded alike.
    QTest::newRow("Đ typed, other case") << QStringLiteral("ĐURĐEVIĆ") << true;
    QTest::newRow("sharp s as ss in the team") << QStringLiteral("strasse") << true;
    QTest::newRow("sail number") << QStringLiteral("cro 12") << true;
    QTest::newRow("class") << QStringLiteral("orc") << true;
    // Found in the middle of "Morski", so a match need not begin at a word.
    QTest::newRow("part of a word") << QStringLiteral("ors") << true;
    QTest::newRow("not in any field") << QStringLiteral("zadar") << false;
    // The name ends in "Šibenik" and the skipper begins with "Ivo", so this would match if the
    // fields were searched as one joined text.
    QTest::newRow("words across fields do not join") << QStringLiteral("Šibenik Ivo") << false;
}

void TestFleetFilter::matches()
{
    QFETCH(QString, query);

    // A change to these fields can turn the expected results in matches_data().
    Ship ship(7, QStringLiteral("Morski Šibenik"), QString(), QString());
    ship.skipper = QStringLiteral("Ivo Đurđević");
    ship.team = QStringLiteral("Hafenstraße");
    ship.startnr = QStringLiteral("CRO 1234");
    ship.klasse = QStringLiteral("ORC 1");
    QTEST(shipMatches(ship, query), "match");
}

QTEST_GUILESS_MAIN(TestFleetFilter)
#include "tst_fleetfilter.moc"
