/*
 * Specifies how the server's plain-text answers are read, using tables of input and expected
 * result; nothing is sent over a network. The tests go from small to large: splitting a body into
 * lines, reading single numbers, then position and fleet lines built from such numbers, and last
 * whole answers for fixes, boats, version and race. Bad input shows up in the result rather than
 * as an exception: zero for a number, ok false for a line, an empty optional for a race.
 */
#include "app/version.h"
#include "net/csvanswer.h"

#include <QTest>

// Qt Test runs a slot once per row of the matching _data slot, so a new case needs just a row
// there.
class TestCsvAnswer : public QObject {
    Q_OBJECT

private slots:
    void requestPaths();
    void lines_data();
    void lines();
    void integers_data();
    void integers();
    void decimals_data();
    void decimals();
    void positionLine_data();
    void positionLine();
    void fleetLine_data();
    void fleetLine();
    void answersKeepEveryLine();
    void version_data();
    void version();
    void raceAnswer_data();
    void raceAnswer();
    void namesBounded_data();
    void namesBounded();
};

void TestCsvAnswer::requestPaths()
{
    QCOMPARE(fleetPath(21, 120), QStringLiteral("/neuest/api/getBoats.php?rg=21&wf=120&csv=1"));
    QCOMPARE(positionPath(21, 120, 7, 1302905280),
        QStringLiteral("/neuest/api/getPosition.php?rg=21&wf=120&bo=7&h=5&la=1302905280&csv=1"));
    // Numbers go into the query unchecked: zero and negative values are written as they stand.
    QCOMPARE(positionPath(-1, 0, 0, -5),
        QStringLiteral("/neuest/api/getPosition.php?rg=-1&wf=0&bo=0&h=5&la=-5&csv=1"));
}

void TestCsvAnswer::lines_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty body") << QByteArray() << QStringList {};
    QTest::newRow("no final line end") << QByteArray("a\nb") << QStringList { "a", "b" };
    QTest::newRow("final LF starts no line") << QByteArray("a\nb\n") << QStringList { "a", "b" };
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList { "a", "b" };
    QTest::newRow("mixed line ends") << QByteArray("a\r\nb\nc") << QStringList { "a", "b", "c" };
    // The last LF ends the second blank line and starts no further one, so four line ends give
    // four lines.
    QTest::newRow("blank lines inside stay")
        << QByteArray("a\n\nb\n\n") << QStringList { "a", "", "b", "" };
    QTest::newRow("only a line end") << QByteArray("\n") << QStringList { "" };
    QTest::newRow("lone CR is data") << QByteArray("a\rb\nc") << QStringList { "a\rb", "c" };
    // The CR at the very end is dropped as if an LF followed; the one inside stays.
    QTest::newRow("CR-only body is one line")
        << QByteArray("1;2;3;4;5\r1;2;3;4;5\r") << QStringList { "1;2;3;4;5\r1;2;3;4;5" };
    QTest::newRow("lone CR") << QByteArray("\r") << QStringList { "" };
    const QString utf8Name = QString::fromUtf8("Ko\xc4\x8d\xc3\xa9");
    // These bytes decode differently under another local encoding, so the row is added just where
    // the comparison holds.
    if (QString::fromLocal8Bit("Ko\xc4\x8d\xc3\xa9") == utf8Name) // UTF-8 locale only
        QTest::newRow("decoded") << QByteArray("Ko\xc4\x8d\xc3\xa9\n") << QStringList { utf8Name };
}

void TestCsvAnswer::lines()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);

    // Named so that it outlives the loop: answerLines hands out views into this string, and
    // toString copies them.
    const QString text = decodeAnswer(body);
    QStringList got;
    for (const QStringView line : answerLines(text))
        got.append(line.toString());
    QCOMPARE(got, expected);
}

// Zero is the failure value, so a caller cannot tell it from a real 0. The position and fleet rows
// below refuse 0 as a time, boat id and event id.
void TestCsvAnswer::integers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("plain") << "1302905280" << 1302905280;
    QTest::newRow("plus sign") << "+42" << 42;
    QTest::newRow("minus sign") << "-42" << -42;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("surrounding blanks") << " 12 " << 12;
    QTest::newRow("max") << "2147483647" << 2147483647;
    // -2147483648 would be a minus applied to a literal too large for int, so the minimum is built
    // from two ints.
    QTest::newRow("min") << "-2147483648" << int(-2147483647 - 1);
    // Neither clamped to the maximum nor wrapped to a negative number.
    QTest::newRow("beyond max") << "2147483648" << 0;
    QTest::newRow("beyond min") << "-2147483649" << 0;
    QTest::newRow("far beyond") << "99999999999999999999999" << 0;
    QTest::newRow("trailing letter") << "1302905280a" << 0;
    QTest::newRow("decimal point") << "12.0" << 0;
    QTest::newRow("exponent") << "1e3" << 0;
    QTest::newRow("hex") << "0x10" << 0;
    QTest::newRow("blank inside") << "1 2" << 0;
    QTest::newRow("sign only") << "-" << 0;
    QTest::newRow("double sign") << "--1" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestCsvAnswer::integers()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(parseInt32(text), expected);
}

// Unusable text gives 0.0 here, which is also a valid coordinate; parsePositionLine therefore has
// to refuse bad text rather than accept that zero.
void TestCsvAnswer::decimals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("plain") << "43.514450" << 43.51445;
    QTest::newRow("negative") << "-15.5" << -15.5;
    QTest::newRow("integer") << "16" << 16.0;
    QTest::newRow("exponent") << "1.5e2" << 150.0;
    QTest::newRow("plus sign") << "+5.25" << 5.25;
    QTest::newRow("no integer part") << ".5" << 0.5;
    QTest::newRow("no fraction") << "5." << 5.0;
    QTest::newRow("surrounding blanks") << " 43.5 " << 43.5;
    QTest::newRow("not exact in binary") << "0.1" << 0.1;
    QTest::newRow("six decimals") << "15.918583" << 15.918583;
    QTest::newRow("tiny") << "0.0000000000000000000001" << 1e-22;
    QTest::newRow("many digits") << "123.4567890123456789" << 123.4567890123456789;
    // 2^53 + 1 lies halfway between two doubles; the tie goes to the even one, 2^53.
    QTest::newRow("beyond 2^53") << "9007199254740993" << 9007199254740992.0;
    QTest::newRow("two points") << "1.2.3" << 0.0;
    QTest::newRow("point only") << "." << 0.0;
    QTest::newRow("sign only") << "-" << 0.0;
    QTest::newRow("comma is not a point") << "43,5" << 0.0;
    QTest::newRow("trailing letter") << "43.5N" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    // The words for NaN and infinity give 0.0, as does the overflow below, so neither value gets
    // out as a number.
    QTest::newRow("nan") << "nan" << 0.0;
    QTest::newRow("inf") << "inf" << 0.0;
    QTest::newRow("negative inf") << "-inf" << 0.0;
    QTest::newRow("overflow") << "1e999" << 0.0;
}

void TestCsvAnswer::decimals()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    // exact: QCOMPARE would forgive a wrongly rounded last bit
    const double got = parseDecimal(text);
    QVERIFY2(got == expected, qPrintable(QString::number(got, 'g', 17)));
}

// Five fields separated by semicolons: latitude, longitude, time, course and a fifth that is not
// compared here. Refused lines expect zeros throughout, even where the text held good values, such
// as the 43.5 in the row "time 0".
void TestCsvAnswer::positionLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lng");
    QTest::addColumn<int>("time");
    QTest::addColumn<double>("course");

    QTest::newRow("fix") << "43.514450;15.918583;1302905880;231.5;7.4" << true << 43.51445
                         << 15.918583 << 1302905880 << 231.5;
    // a position that cannot be one is dropped like a bad time, never stored at 0°N 0°E
    QTest::newRow("position not numbers")
        << "x;;1302905880;z;" << false << 0.0 << 0.0 << 0 << 0.0;
    // parseDecimal turns nan into 0.0, which is in range, so a range check on its result alone
    // would let this line through.
    QTest::newRow("latitude nan") << "nan;15.9;1302905880;10;7" << false << 0.0 << 0.0 << 0 << 0.0;
    QTest::newRow("longitude inf") << "43.5;inf;1302905880;10;7" << false << 0.0 << 0.0 << 0
                                   << 0.0;
    QTest::newRow("latitude empty") << ";15.9;1302905880;10;7" << false << 0.0 << 0.0 << 0 << 0.0;
    QTest::newRow("latitude 999") << "999;999;1302905880;10;7" << false << 0.0 << 0.0 << 0 << 0.0;
    QTest::newRow("latitude beyond the pole")
        << "-90.0001;15.9;1302905880;10;7" << false << 0.0 << 0.0 << 0 << 0.0;
    QTest::newRow("longitude beyond 180")
        << "43.5;180.5;1302905880;10;7" << false << 0.0 << 0.0 << 0 << 0.0;
    QTest::newRow("pole and date line are positions")
        << "-90;180;1302905880;10;7" << true << -90.0 << 180.0 << 1302905880 << 10.0;
    // a course that is none leaves the fix without one: its leg gives it
    QTest::newRow("course not a number")
        << "43.5;15.9;1302905880;z;" << true << 43.5 << 15.9 << 1302905880 << kNoOwnCourse;
    // 400 is not wrapped to 40; the fix is kept and marked with kNoOwnCourse.
    QTest::newRow("course beyond 360")
        << "43.5;15.9;1302905880;400;7" << true << 43.5 << 15.9 << 1302905880 << kNoOwnCourse;
    QTest::newRow("course 360 is north")
        << "43.5;15.9;1302905880;360;7" << true << 43.5 << 15.9 << 1302905880 << 0.0;
    // a line without a usable time would be stored as 1970 and asked for again
    QTest::newRow("time with trailing letter")
        << "43.5;15.9;1302905880x;10;7" << false << 0.0 << 0.0 << 0 << 0.0;
    // 4294967296 is 2^32, which cut to 32 bits would be 0.
    QTest::newRow("time beyond 32 bit")
        << "43.5;15.9;4294967296;10;7" << false << 0.0 << 0.0 << 0 << 0.0;
    QTest::newRow("time 0") << "43.5;15.9;0;10;7" << false << 0.0 << 0.0 << 0 << 0.0;
    QTest::newRow("negative time") << "43.5;15.9;-5;10;7" << false << 0.0 << 0.0 << 0 << 0.0;
    QTest::newRow("time not a number") << "x;;y;z;" << false << 0.0 << 0.0 << 0 << 0.0;
    // The field count is right here, five empty ones, so the content decides.
    QTest::newRow("four empty separators") << ";;;;" << false << 0.0 << 0.0 << 0 << 0.0;
    QTest::newRow("four fields") << "43.5;15.9;1302905880;10" << false << 0.0 << 0.0 << 0 << 0.0;
    QTest::newRow("six fields") << "43.5;15.9;1302905880;10;7;1" << false << 0.0 << 0.0 << 0 << 0.0;
    QTest::newRow("trailing separator makes six")
        << "43.5;15.9;1302905880;10;7;" << false << 0.0 << 0.0 << 0 << 0.0;
    QTest::newRow("empty line") << "" << false << 0.0 << 0.0 << 0 << 0.0;
    QTest::newRow("fleet line") << "ORC 1|101||1|Bura|JK|Ivo|#ff0000||21" << false << 0.0 << 0.0
                                << 0 << 0.0;
}

void TestCsvAnswer::positionLine()
{
    QFETCH(QString, line);
    QFETCH(bool, ok);

    const PositionLine p = parsePositionLine(line);
    QCOMPARE(p.ok, ok);
    QTEST(p.lat, "lat");
    QTEST(p.lng, "lng");
    QTEST(p.time, "time");
    QTEST(p.course, "course");
}

// Ten fields separated by bars: klasse, boat id, one not compared, startnr, name, team, skipper,
// farbe, another not compared, event id.
void TestCsvAnswer::fleetLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("texts"); // klasse, startnr, name, team, skipper, farbe
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("eventId");

    QTest::newRow("boat") << "ORC 1|1101|x|7|Bura|JK Biograd|Ivo Horvat|#e63b2e|y|21" << true
                          << QStringList { "ORC 1", "7", "Bura", "JK Biograd", "Ivo Horvat",
                                 "#e63b2e" }
                          << 1101 << 21;
    QTest::newRow("adjacent separators keep an empty field")
        << "Cruiser|5||12|Jugo||Ana|#00ff00||10" << true
        << QStringList { "Cruiser", "12", "Jugo", "", "Ana", "#00ff00" } << 5 << 10;
    // Empty texts are accepted as long as both ids are usable.
    QTest::newRow("texts empty") << "|3||||||||4" << true
                                 << QStringList { "", "", "", "", "", "" } << 3 << 4;
    QTest::newRow("blanks are kept")
        << " ORC 2 |7||1| Bura ||||| 21 " << true
        << QStringList { " ORC 2 ", "1", " Bura ", "", "", "" } << 7 << 21;
    // boat 0 of event 0 would be stored where no request reaches it
    QTest::newRow("all fields empty") << "|||||||||" << false << QStringList {} << 0 << 0;
    QTest::newRow("bad numbers")
        << "ORC 1|7a||1|Bura||||x|2147483648" << false << QStringList {} << 0 << 0;
    QTest::newRow("boat id 0") << "ORC 1|0||1|Bura||||x|21" << false << QStringList {} << 0 << 0;
    QTest::newRow("negative boat id")
        << "ORC 1|-7||1|Bura||||x|21" << false << QStringList {} << 0 << 0;
    // The boat id 7 is good, yet the expected id is 0: a refused line hands over neither number.
    QTest::newRow("event id 0") << "ORC 1|7||1|Bura||||x|0" << false << QStringList {} << 0 << 0;
    QTest::newRow("event id not whole")
        << "ORC 1|7||1|Bura||||x|21.5" << false << QStringList {} << 0 << 0;
    // An extra bar shifts the fields after it, so the line is refused rather than read with Jugo
    // as the team.
    QTest::newRow("separator in name gives 11 fields")
        << "ORC 1|1101||7|Bura|Jugo|JK|Ivo|#e63b2e||21" << false << QStringList {} << 0 << 0;
    QTest::newRow("nine fields") << "ORC 1|1101||7|Bura|JK|Ivo|#e63b2e|21" << false
                                 << QStringList {} << 0 << 0;
    QTest::newRow("empty line") << "" << false << QStringList {} << 0 << 0;
}

void TestCsvAnswer::fleetLine()
{
    QFETCH(QString, line);
    QFETCH(bool, ok);
    QFETCH(QStringList, texts);

    const FleetLine f = parseFleetLine(line);
    QCOMPARE(f.ok, ok);
    QTEST(f.id, "id");
    QTEST(f.eventId, "eventId");
    // Refused rows carry an empty list, which six texts could not match, so the texts are compared
    // for accepted lines.
    if (ok) {
        QCOMPARE((QStringList { f.klasse, f.startnr, f.name, f.team, f.skipper, f.farbe }), texts);
    }
}

void TestCsvAnswer::answersKeepEveryLine()
{
    const QList<PositionLine> fixes
        = parsePositionAnswer("43.1;15.1;100;1;5\r\n43.2;15.2;200;2\r\n\r\n43.3;15.3;300;3;5\r\n");
    QCOMPARE(fixes.size(), 4);
    QVERIFY(fixes[0].ok);
    QVERIFY(!fixes[1].ok);
    QVERIFY(!fixes[2].ok);
    QVERIFY(fixes[3].ok);
    QCOMPARE(fixes[3].time, 300);
    QCOMPARE(fixes[3].lng, 15.3);

    const QList<FleetLine> boats
        = parseFleetAnswer("ORC 1|1||1|A|T|S|#000001||21\nORC "
                           "1|2||2|B|C|T|S|#000002||21\nCruiser|3||3|C|T|S|#000003||21");
    QCOMPARE(boats.size(), 3);
    QVERIFY(boats[0].ok);
    QVERIFY(!boats[1].ok);
    QVERIFY(boats[2].ok);
    QCOMPARE(boats[2].klasse, QStringLiteral("Cruiser"));
    QCOMPARE(boats[2].id, 3);
}

void TestCsvAnswer::version_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("offered");

    const QByteArray current = kVersionString.toLocal8Bit();
    // Without a line there is nothing that differs, so a reply with no body offers nothing.
    QTest::newRow("empty body") << QByteArray() << false;
    QTest::newRow("same version") << current << false;
    QTest::newRow("same version with LF") << current + "\n" << false;
    QTest::newRow("same version with CR LF") << current + "\r\n" << false;
    QTest::newRow("same version twice") << current + "\n" + current << false;
    // Lines are compared exactly: apart from the line end, an added blank or a change of case
    // counts as another version.
    QTest::newRow("trailing blank") << current + " " << true;
    QTest::newRow("other case") << current.toUpper() << true;
    QTest::newRow("other version") << QByteArray("Marivo V 2.2.0 (01.06.2011)") << true;
    // One differing line is enough, even after a matching one.
    QTest::newRow("same then other") << current + "\nMarivo V 2.2.0 (01.06.2011)\n" << true;
    // The second LF ends a blank line, which differs from the version.
    QTest::newRow("blank line after") << current + "\n\n" << true;
}

void TestCsvAnswer::version()
{
    QFETCH(QByteArray, body);
    QTEST(offersOtherVersion(body), "offered");
}

void TestCsvAnswer::raceAnswer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected"); // "name|von|bis", empty when refused

    QTest::newRow("one line") << QByteArray("Siroccata 2011|1302905280|1303509600\n")
                              << "Siroccata 2011|1302905280|1303509600";
    QTest::newRow("CR LF") << QByteArray("Rund um|100|200\r\n")
                                              << "Rund um|100|200";
    QTest::newRow("empty: race unknown") << QByteArray("") << QString();
    QTest::newRow("a page of a server without it")
        << QByteArray("<html><body>not found</body></html>\n") << QString();
    QTest::newRow("end before start") << QByteArray("Rund um|200|100\n") << QString();
    QTest::newRow("no name") << QByteArray("|100|200\n") << QString();
    // Both lines are good alone; an answer must hold exactly one race.
    QTest::newRow("two races") << QByteArray("A|100|200\nB|100|200\n") << QString();
    // parseInt32 makes 0 of this word, and 0 before 200 would be a plausible order, so the start
    // time needs its own check.
    QTest::newRow("text for a time") << QByteArray("A|gestern|200\n") << QString();
}

void TestCsvAnswer::raceAnswer()
{
    QFETCH(QByteArray, body);
    const std::optional<RaceAnswer> race = parseRaceAnswer(body);
    // An empty optional becomes an empty string for the comparison. Chained arg calls also replace
    // markers inside text inserted earlier, so names in the table must not contain %2 or %3.
    QTEST(race ? QStringLiteral("%1|%2|%3").arg(race->name).arg(race->von).arg(race->bis)
               : QString(),
          "expected");
}

void TestCsvAnswer::namesBounded_data()
{
    QTest::addColumn<QString>("name"); // as the server sends it
    QTest::addColumn<QString>("stored");
    const QString hundred(100, QLatin1Char('x'));
    QTest::newRow("ten megabytes") << QString(10 * 1024 * 1024, QLatin1Char('x')) << hundred;
    QTest::newRow("101 characters") << hundred + QLatin1Char('y') << hundred;
    // Escape, delete and the line separator go; the printable [31m stays. The text is far under
    // 100 characters, yet the flag must be set, so cleaning counts as well as cutting.
    QTest::newRow("control characters") << QStringLiteral("Bu\x1b[31mra\x7f\u2028") << "Bu[31mra";
    // The emoji takes two UTF-16 units, the 100th and 101st; cutting after 100 would keep a lone
    // surrogate, so the result has 99.
    QTest::newRow("no half a character at the cut")
        << QString(99, QLatin1Char('x')) + QStringLiteral("\U0001F6A4") << QString(99, QLatin1Char('x'));
}

// A hostile server cannot fill the menus or the store: every name is cut and cleaned, and
// the caller learns that it was.
void TestCsvAnswer::namesBounded()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    // One arg call puts the name into the five %1 places together; farbe keeps a fixed value and
    // is not compared.
    const FleetLine boat = parseFleetLine(
        QStringLiteral("%1|7||%1|%1|%1|%1|#e63b2e||21").arg(name));
    QVERIFY(boat.ok);
    QVERIFY(boat.namesCut);
    for (const QString& text : { boat.klasse, boat.startnr, boat.name, boat.team, boat.skipper })
        QCOMPARE(text, stored);
    const std::optional<RaceAnswer> race
        = parseRaceAnswer(QStringLiteral("%1|100|200\n").arg(name).toLocal8Bit());
    QVERIFY(race);
    QVERIFY(race->nameCut);
    QCOMPARE(race->name, stored);

    // The counterpart: names left as they were must not set the flag.
    QVERIFY(!parseFleetLine(u"ORC 1|1101|x|7|Bura|JK Biograd|Ivo Horvat|#e63b2e|y|21").namesCut);
}

// Runs on QCoreApplication, so no display is needed. The moc include follows because the Q_OBJECT
// class is defined in a source file.
QTEST_GUILESS_MAIN(TestCsvAnswer)
#include "tst_csvanswer.moc"
