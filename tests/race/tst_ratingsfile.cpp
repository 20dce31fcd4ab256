// The ratings file: what is read, each kind of error with its line, the export read back and
// the store keeping the ratings per race.
#include "support/racesupport.h"

#include "race/ratingsfile.h"

#include <QtTest>

namespace {

// The boats are picked for their sail numbers: two share CRO 7, one holds a comma and needs quotes
// in CSV, and one starts with an equals sign, which a spreadsheet would take for a formula. The
// expected texts below rely on these ids and sail numbers.
QVector<StandingsBoat> fleet()
{
    return {
        { 101, QStringLiteral("IRC 1"), QStringLiteral("GER 1"), QStringLiteral("Eins"), {}, nullptr },
        { 102, QStringLiteral("IRC 1"), QStringLiteral("ITA 22"), QStringLiteral("Zwei"), {}, nullptr },
        { 103, QStringLiteral("ORC"), QStringLiteral("CRO 7"), QStringLiteral("Drei"), {}, nullptr },
        { 104, QStringLiteral("ORC"), QStringLiteral("CRO 7"), QStringLiteral("Vier"), {}, nullptr },
        { 105, QStringLiteral("ORC"), QStringLiteral("SLO, 5"), QStringLiteral("Fünf"), {}, nullptr },
        { 106, QStringLiteral("ORC"), QStringLiteral("=1"), QStringLiteral("Sechs"), {}, nullptr },
    };
}

const QByteArray kHeader = "boat_id,sail_no,system,rating\n";

// Turns the ratings into one comparable text. A QHash has no fixed order, so the entries are
// sorted; they sort as text, which matches the order of the ids only while these have equally many
// digits. Trailing zeros vanish: 1.010 becomes 1.01 and 2.0 becomes 2.
QString describe(const QHash<int, BoatRating>& ratings)
{
    QStringList out;
    for (auto it = ratings.cbegin(); it != ratings.cend(); ++it)
        out << QStringLiteral("%1 %2 %3").arg(it.key()).arg(ratingSystemWord(it->system)).arg(it->value);
    out.sort();
    return out.join(QStringLiteral("; "));
}

} // namespace

class TestRatingsFile : public QObject {
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void errors_data();
    void errors();
    void exportReadsBack();
    void storedPerRace();
};

void TestRatingsFile::reads_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("ratings");

    // Mixes both line endings and both spellings of the system; the second row has no id and finds
    // boat 102 by its sail number alone.
    QTest::newRow("by id and by sail number")
        << kHeader + "101,,TOT,1.010\r\n,ITA 22,tot,0.995\r\n103,,TOD,-12.5\n"
        << "101 TOT 1.01; 102 TOT 0.995; 103 TOD -12.5";
    // an id that names the boat wins over a sail number two boats share
    QTest::newRow("id beside a shared sail number") << kHeader + "104,CRO 7,TOD,30\n"
                                                    << "104 TOD 30";
    // The comma inside the quotes must not split the field, and the spaces around each field, even
    // outside the quotes, must not count.
    QTest::newRow("quoted sail number, spaces, a BOM, empty lines")
        << "\xEF\xBB\xBF" + kHeader + "\n , \"SLO, 5\" , TOT , 2.0 \n\n" << "105 TOT 2";
    // The limits themselves are valid; errors_data() has values just beyond them.
    QTest::newRow("limits") << kHeader + "101,,TOT,0.5\n102,,TOD,1000\n103,,TOD,-1000\n"
                            << "101 TOT 0.5; 102 TOD 1000; 103 TOD -1000";
    // A file without rows is valid and gives no ratings, unlike one without a header.
    QTest::newRow("header only") << kHeader << "";
}

void TestRatingsFile::reads()
{
    QFETCH(QByteArray, data);
    const RatingsFile file = parseRatingsFile(data, fleet());
    QVERIFY2(file.ok(), qPrintable(file.message()));
    QTEST(describe(file.ratings), "ratings");
}

void TestRatingsFile::errors_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown boat id") << kHeader + "101,,TOT,1\n999,,TOT,1\n"
                                     << "Zeile 3: Boot „999“ gehört nicht zu dieser Regatta";
    QTest::newRow("unreadable boat id") << kHeader + "x1,,TOT,1\n"
                                        << "Zeile 2: Boot „x1“ gehört nicht zu dieser Regatta";
    QTest::newRow("unknown sail number") << kHeader + ",USA 1,TOT,1\n"
                                         << "Zeile 2: keine Segelnummer „USA 1“ in dieser Regatta";
    // Without an id, CRO 7 could mean boat 103 or 104, so the row is refused rather than given to
    // the first match.
    QTest::newRow("shared sail number")
        << kHeader + ",CRO 7,TOT,1\n"
        << "Zeile 2: Segelnummer „CRO 7“ tragen 2 Boote; bitte boat_id angeben";
    QTest::newRow("no boat named") << kHeader + ",,TOT,1\n"
                                   << "Zeile 2: weder boat_id noch sail_no angegeben";
    QTest::newRow("unknown system") << kHeader + "101,,IRC,1.0\n"
                                    << "Zeile 2: unbekanntes System „IRC“ (TOT oder TOD)";
    // A rating typed with a decimal comma, 1,01, splits into two fields, so the count of fields is
    // what gets reported.
    QTest::newRow("not a number") << kHeader + "101,,TOT,1,01\n"
                                  << "Zeile 2: 4 Felder erwartet, 5 gefunden";
    QTest::newRow("text rating") << kHeader + "101,,TOT,schnell\n"
                                 << "Zeile 2: Wertung „schnell“ ist keine Zahl";
    // inf and nan are told apart from text such as "schnell": they get a message of their own
    // instead of the one for something that is no number.
    QTest::newRow("infinite") << kHeader + "101,,TOD,inf\n"
                              << "Zeile 2: Wertung ist keine endliche Zahl";
    QTest::newRow("not a number (nan)") << kHeader + "101,,TOT,nan\n"
                                        << "Zeile 2: Wertung ist keine endliche Zahl";
    // Zero and negative factors are reported as not positive, not as out of range, though they lie
    // below 0.5 too.
    QTest::newRow("TOT zero") << kHeader + "101,,TOT,0\n"
                              << "Zeile 2: TOT-Wertung ist keine positive Zahl";
    QTest::newRow("TOT negative") << kHeader + "101,,TOT,-1.0\n"
                                  << "Zeile 2: TOT-Wertung ist keine positive Zahl";
    QTest::newRow("TOT too small") << kHeader + "101,,TOT,0.49\n"
                                   << "Zeile 2: TOT-Wertung 0.49 liegt außerhalb von 0,5 bis 2,0";
    // The value appears with a decimal point, the limits with a comma as fixed German text.
    QTest::newRow("TOT too large") << kHeader + "101,,TOT,2.01\n"
                                   << "Zeile 2: TOT-Wertung 2.01 liegt außerhalb von 0,5 bis 2,0";
    QTest::newRow("TOD too large")
        << kHeader + "101,,TOD,1000.5\n"
        << "Zeile 2: TOD-Wertung 1000.5 s/sm liegt außerhalb von −1000 bis 1000";
    QTest::newRow("TOD too small")
        << kHeader + "101,,TOD,-1001\n"
        << "Zeile 2: TOD-Wertung -1001 s/sm liegt außerhalb von −1000 bis 1000";
    QTest::newRow("duplicate boat, once by sail number")
        << kHeader + "101,,TOT,1\n\n,GER 1,TOT,1.1\n" << "Zeile 4: Boot 101 steht schon in Zeile 2";
    QTest::newRow("wrong header") << QByteArray("boat,sail,system,rating\n101,,TOT,1\n")
                                  << "Zeile 1: die Kopfzeile muss „boat_id,sail_no,system,rating“ lauten";
    QTest::newRow("empty file") << QByteArray("\n\n")
                                << "Die Datei ist leer; die Kopfzeile „boat_id,sail_no,system,rating“ fehlt.";
    // The byte E9 would start a multi-byte sequence in UTF-8, but a space follows it. That space
    // also ends the hex escape in the literal; a hex digit in its place would be read as part of
    // the escape.
    QTest::newRow("not UTF-8") << kHeader + "101,,TOT,1\n,GER\xE9 1,TOT,1\n"
                               << "Zeile 3: kein gültiges UTF-8";
    // The newlines alone fill the limit, and the 30 bytes of the header push the file over it. The
    // size has to be what is reported, although the rest is only empty lines.
    QTest::newRow("over 10 MB")
        << kHeader + QByteArray(kMaxRatingsFileBytes, '\n') << "Die Datei ist größer als 10 MB.";
}

void TestRatingsFile::errors()
{
    QFETCH(QByteArray, data);
    const RatingsFile file = parseRatingsFile(data, fleet());
    QVERIFY(!file.ok());
    // No partial result: a caller must not find ratings next to an error.
    QVERIFY(file.ratings.isEmpty());
    QTEST(file.message(), "message");
}

void TestRatingsFile::exportReadsBack()
{
    // Listed out of order, with boats 102 and 104 unrated: the export has to follow the order of
    // the fleet and write no row for a boat without a rating.
    const QHash<int, BoatRating> ratings = {
        { 105, { RatingSystem::Tot, 1.0125 } },
        { 103, { RatingSystem::Tod, -7.25 } },
        { 101, { RatingSystem::Tot, 0.995 } },
        { 106, { RatingSystem::Tot, 1.0 } },
    };
    const QByteArray csv = ratingsCsv(ratings, fleet());
    // The id stands beside each sail number, so 103 can be read back although it shares CRO 7. The
    // apostrophe before =1 keeps a spreadsheet from evaluating it.
    QCOMPARE(csv, QByteArray("boat_id,sail_no,system,rating\r\n101,GER 1,TOT,0.995\r\n"
                             "103,CRO 7,TOD,-7.25\r\n105,\"SLO, 5\",TOT,1.0125\r\n"
                             "106,'=1,TOT,1\r\n"));
    // a guarded sail number names its boat again, without the id
    const RatingsFile bySailNo
        = parseRatingsFile("boat_id,sail_no,system,rating\n,'=1,TOT,1\n", fleet());
    QVERIFY2(bySailNo.ok(), qPrintable(bySailNo.message()));
    QCOMPARE(describe(bySailNo.ratings), QStringLiteral("106 TOT 1"));
    const RatingsFile back = parseRatingsFile(csv, fleet());
    QVERIFY2(back.ok(), qPrintable(back.message()));
    // Compared as text through describe(), since the order of the two hashes says nothing.
    QCOMPARE(describe(back.ratings), describe(ratings));
}

void TestRatingsFile::storedPerRace()
{
    FreshStore store;
    QVERIFY(store.created);
    const QHash<int, BoatRating> first = { { 101, { RatingSystem::Tot, 1.01 } },
                                           { 102, { RatingSystem::Tod, 12.0 } } };
    QVERIFY(storeRaceRatings(1, first));
    // Boat 101 is rated in both races with different values, so a store keyed by boat alone would
    // overwrite the first rating.
    QVERIFY(storeRaceRatings(2, { { 101, { RatingSystem::Tot, 0.9 } } }));
    QCOMPARE(describe(raceRatings(1)), describe(first));

    // an import replaces the race's ratings and leaves the other race's alone
    QVERIFY(storeRaceRatings(1, { { 103, { RatingSystem::Tot, 1.2 } } }));
    QCOMPARE(describe(raceRatings(1)), QStringLiteral("103 TOT 1.2"));
    QCOMPARE(describe(raceRatings(2)), QStringLiteral("101 TOT 0.9"));

    // a row no longer valid (edited by hand) is not used
    QVERIFY(runFixtureSql(
        "insert into rating (regatta_id, ship_id, system, rating) values (2, 104, 'PHRF', 1.0)"));
    // The bad row is left out by itself and boat 101 keeps its rating, whereas a bad row in an
    // imported file voids the whole file.
    QCOMPARE(describe(raceRatings(2)), QStringLiteral("101 TOT 0.9"));
}

QTEST_GUILESS_MAIN(TestRatingsFile)
#include "tst_ratingsfile.moc"
