// Course files as race offices send them: CSV lines and GPX routes or waypoints.
#include "race/coursefile.h"
#include "race/gpxexport.h"

#include <QtTest>

namespace {

// "name lat1 lng1 lat2 lng2" per gate, "name lat lng rRADIUS" per mark, joined by "; "
QString describe(const QList<GateSpec>& gates)
{
    // The numbers go through QString::arg with its default of six significant digits, so
    // coordinates that differ by less look the same here. A radius above 0 marks a mark, for which
    // just the first end is written.
    QStringList parts;
    for (const GateSpec& gate : gates) {
        const GateGeometry g = gateGeometry(gate);
        if (gate.markRadiusNm > 0.0)
            parts << QStringLiteral("%1 %2 %3 r%4").arg(gate.name).arg(g.first.lat).arg(g.first.lng)
                         .arg(gate.markRadiusNm);
        else
            parts << QStringLiteral("%1 %2 %3 %4 %5").arg(gate.name).arg(g.first.lat)
                         .arg(g.first.lng).arg(g.second.lat).arg(g.second.lng);
    }
    return parts.join(QStringLiteral("; "));
}

QByteArray gpx(const QByteArray& body)
{
    return QByteArray("<?xml version=\"1.0\"?>\n"
                      "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n")
        + body + "</gpx>\n";
}

} // namespace

// A slot ending in _data fills the rows for the slot of the same name. The parse tests work on
// bytes in memory; boundedReading() alone goes through a file.
class TestCourseFile : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void gateLimit_data();
    void gateLimit();
    void boundedReading_data();
    void boundedReading();
    void markDistanceGivenLater();
    void exportReadsBack_data();
    void exportReadsBack();
};

// Each row expects either gates or a message and leaves the other empty. The radius is the
// distance for marks that bring none of their own.
void TestCourseFile::parse_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<double>("markRadius");
    QTest::addColumn<QString>("gates");
    QTest::addColumn<QString>("message");

    // Header, comment and empty line yield no gate, a line may end in CR LF, and the comma inside
    // the quotes belongs to the name. Five fields make a gate, three a mark.
    QTest::newRow("csv: gates, a mark, header and comment")
        << QByteArray("name,lat1,lng1,lat2,lng2\n# Siroccata\nStart,43.98,15.36,43.99,15.37\r\n"
                      "\nPalagruza,42.39,16.25\n\"Ziel, Biograd\",43.93,15.43,43.94,15.44\n")
        << 0.2 << "Start 43.98 15.36 43.99 15.37; Palagruza 42.39 16.25 r0.2; "
                  "Ziel, Biograd 43.93 15.43 43.94 15.44"
        << QString();
    // The distance is the sixth field; the fields of the second end stay empty before it.
    QTest::newRow("csv: a mark with its own distance, the dialog's for the other")
        << QByteArray("Tonne 1,43.5,15.9,,,0.5\nTonne 2,43.6,15.8,,\n") << 0.3
        << "Tonne 1 43.5 15.9 r0.5; Tonne 2 43.6 15.8 r0.3" << QString();
    QTest::newRow("csv: a second end without its longitude on line 3")
        << QByteArray("name,lat1,lng1,lat2,lng2\nStart,43.98,15.36,43.99,15.37\nMulo,43.5,15.9,43.6\n")
        << 0.2 << QString()
        << QStringLiteral("Zeile 3: 4 Felder, erwartet sind Name, Breite, Länge und für ein Tor "
                          "Breite und Länge des zweiten Endes");
    // The comma splits 43,5 in two and every later value moves on: the ends become 43/5 and
    // 15.9/43.6, and 16 lands in the field for the distance. All of them are within range, so the
    // distance on a gate is what gives the mistake away.
    QTest::newRow("csv: a decimal comma makes a distance of a gate")
        << QByteArray("Mulo,43,5,15.9,43.6,16\n") << 0.2 << QString()
        << QStringLiteral("Zeile 1: ein Abstand gilt nur für eine Marke");
    QTest::newRow("csv: a word for a number")
        << QByteArray("Start,43.98,15.36,43.99,15.37\nMulo,43.5,15.9,nord,16\n") << 0.2 << QString()
        << QStringLiteral("Zeile 2: Breite „nord“ ist keine Zahl");
    QTest::newRow("csv: a longitude out of range")
        << QByteArray("Start,43.98,195.36\n") << 0.2 << QString()
        << QStringLiteral("Zeile 1: Länge 195.36 liegt außerhalb von ±180");
    QTest::newRow("csv: a mark distance of zero")
        << QByteArray("Start,43.98,15.36,,,0\n") << 0.2 << QString()
        << QStringLiteral("Zeile 1: Abstand „0“ ist keine positive Zahl bis 50 sm");
    // a name is as wide as the store's column and one line
    QTest::newRow("csv: a name of 100 characters")
        << (QByteArray(100, 'N') + ",43.98,15.36,,\n") << 0.2
        << QString(100, QLatin1Char('N')) + QStringLiteral(" 43.98 15.36 r0.2") << QString();
    // The first line is good, yet the file yields no gate because the second fails.
    QTest::newRow("csv: a name of 101 characters on line 2")
        << (QByteArray("Start,43.98,15.36,,\n") + QByteArray(101, 'N') + ",43.98,15.36,,\n")
        << 0.2 << QString()
        << QStringLiteral("Zeile 2: der Name ist länger als 100 Zeichen oder enthält Steuerzeichen");
    QTest::newRow("csv: a tab in a name")
        << QByteArray("Sta\trt,43.98,15.36,,\n") << 0.2 << QString()
        << QStringLiteral("Zeile 1: der Name ist länger als 100 Zeichen oder enthält Steuerzeichen");
    QTest::newRow("gpx: a name of 101 characters")
        << gpx("<wpt lat=\"43.99\" lon=\"15.37\"><name>" + QByteArray(101, 'N') + "</name></wpt>\n")
        << 0.2 << QString()
        << QStringLiteral("Zeile 3: der Name ist länger als 100 Zeichen oder enthält Steuerzeichen");
    QTest::newRow("csv: nothing but a header")
        << QByteArray("name,lat1,lng1,lat2,lng2\n") << 0.2 << QString()
        << QStringLiteral("Die Datei enthält kein Tor.");

    // Start A and Start B share a name and become one gate. A point without a name is numbered by
    // its place among the gates, not among the points: the fourth point is Marke 3.
    QTest::newRow("gpx: a route is marks, a gate only where the names pair two points")
        << gpx("<rte><name>Kurs</name>\n"
               "<rtept lat=\"43.98\" lon=\"15.36\"><name>Start A</name></rtept>\n"
               "<rtept lat=\"43.99\" lon=\"15.37\"><name>Start B</name></rtept>\n"
               "<rtept lat=\"42.39\" lon=\"16.25\"><name>Palagruza</name></rtept>\n"
               "<rtept lat=\"43.93\" lon=\"15.43\"/>\n<rtept lat=\"43.94\" lon=\"15.44\"/>\n</rte>\n")
        << 0.25 << "Start 43.98 15.36 43.99 15.37; Palagruza 42.39 16.25 r0.25; "
                   "Marke 3 43.93 15.43 r0.25; Marke 4 43.94 15.44 r0.25"
        << QString();
    // Points without names are not paired, even when their number is even.
    QTest::newRow("gpx: a GPS program's route of four turning marks")
        << gpx("<rte>\n<rtept lat=\"43.98\" lon=\"15.36\"/>\n<rtept lat=\"43.51\" lon=\"15.91\"/>\n"
               "<rtept lat=\"42.39\" lon=\"16.25\"/>\n<rtept lat=\"43.93\" lon=\"15.43\"/>\n</rte>\n")
        << 0.2 << "Marke 1 43.98 15.36 r0.2; Marke 2 43.51 15.91 r0.2; "
                  "Marke 3 42.39 16.25 r0.2; Marke 4 43.93 15.43 r0.2"
        << QString();
    // The ends come from the extension, 43.98 and 43.99, and not from the point's own 43.985. With
    // the extension present, the endings A and B do not ask for a partner.
    QTest::newRow("gpx: our extension describes the point, whatever its name")
        << gpx("<rte xmlns:m=\"urn:marivo:course:1\">\n"
               "<rtept lat=\"43.985\" lon=\"15.365\"><name>Tonne A</name><extensions>"
               "<m:gate lat1=\"43.98\" lon1=\"15.36\" lat2=\"43.99\" lon2=\"15.37\"/>"
               "</extensions></rtept>\n"
               "<rtept lat=\"42.39\" lon=\"16.25\"><name>Ziel B</name><extensions>"
               "<m:mark distance_nm=\"0.4\"/></extensions></rtept>\n</rte>\n")
        << 0.2 << "Tonne A 43.98 15.36 43.99 15.37; Ziel B 42.39 16.25 r0.4" << QString();
    QTest::newRow("gpx: an unreadable end in our extension")
        << gpx("<rte xmlns:m=\"urn:marivo:course:1\">\n"
               "<rtept lat=\"43.985\" lon=\"15.365\"><name>Start</name><extensions>\n"
               "<m:gate lat1=\"43.98\" lon1=\"15.36\" lat2=\"nan\" lon2=\"15.37\"/>"
               "</extensions></rtept>\n</rte>\n")
        << 0.2 << QString() << QStringLiteral("Zeile 5: Breite „nan“ ist keine Zahl");
    // The message names the line of the A end, although the missing partner is noticed at the next
    // point.
    QTest::newRow("gpx: a route gate missing its B end")
        << gpx("<rte>\n<rtept lat=\"43.98\" lon=\"15.36\"><name>Ziel A</name></rtept>\n"
               "<rtept lat=\"43.99\" lon=\"15.37\"/>\n</rte>\n")
        << 0.2 << QString() << QStringLiteral("Zeile 4: „Ziel A“ ohne „Ziel B“");
    // The first route alone is read; the second route and the waypoints are left aside without a
    // message.
    QTest::newRow("gpx: waypoints stay the list they are beside a second route")
        << gpx("<rte>\n<rtept lat=\"43.98\" lon=\"15.36\"><name>Start</name></rtept>\n</rte>\n"
               "<rte>\n<rtept lat=\"43.99\" lon=\"15.37\"><name>Umweg</name></rtept>\n</rte>\n"
               "<wpt lat=\"42.39\" lon=\"16.25\"><name>Palagruza</name></wpt>\n")
        << 0.2 << "Start 43.98 15.36 r0.2" << QString();
    // A missing attribute is treated like an empty one, hence the empty quotes in the message.
    QTest::newRow("gpx: a point without a latitude")
        << gpx("<rte>\n<rtept lat=\"43.98\" lon=\"15.36\"/>\n<rtept lon=\"15.37\"/>\n</rte>\n")
        << 0.2 << QString() << QStringLiteral("Zeile 5: Breite „“ ist keine Zahl");
    QTest::newRow("gpx: a B end without its A end")
        << gpx("<wpt lat=\"43.99\" lon=\"15.37\"><name>Start B</name></wpt>\n") << 0.2 << QString()
        << QStringLiteral("Zeile 3: „Start B“ ohne „Start A“ davor");
    QTest::newRow("gpx: an A end without its B end")
        << gpx("<wpt lat=\"43.99\" lon=\"15.37\"><name>Start A</name></wpt>\n") << 0.2 << QString()
        << QStringLiteral("Zeile 3: „Start A“ ohne „Start B“");
    // The end of the message is the text of Qt's XML reader, so other wording in Qt would fail
    // this row. The line is that of the closing tag that does not match.
    QTest::newRow("gpx: broken XML")
        << gpx("<rte>\n<rtept lat=\"43.98\" lon=\"15.36\">\n</rte>\n") << 0.2 << QString()
        << QStringLiteral("Zeile 5: kein lesbares GPX: Opening and ending tag mismatch.");

    // The mark stands before the first angle bracket and must not keep the data from being seen as
    // GPX.
    QTest::newRow("gpx after a byte-order mark")
        << QByteArray("\xEF\xBB\xBF") + gpx("<wpt lat=\"42.39\" lon=\"16.25\"><name>Palagruza</name></wpt>\n")
        << 0.2 << "Palagruza 42.39 16.25 r0.2" << QString();
    // If the mark stayed on the first field, the header would not be recognised and would be read
    // as a gate with words for numbers.
    QTest::newRow("csv after a byte-order mark, its header skipped")
        << QByteArray("\xEF\xBB\xBFname,lat1,lng1,lat2,lng2\nPalagruza,42.39,16.25\n") << 0.2
        << "Palagruza 42.39 16.25 r0.2" << QString();

    // Qt's conversion to double accepts nan and inf as numbers, so they have to be refused
    // separately. Comparing with the bounds is not enough for nan, since every such comparison is
    // false.
    QTest::newRow("csv: nan for a latitude")
        << QByteArray("Start,nan,15.36,43.99,15.37\n") << 0.2 << QString()
        << QStringLiteral("Zeile 1: Breite „nan“ ist keine Zahl");
    QTest::newRow("csv: inf for a second longitude")
        << QByteArray("Start,43.98,15.36,43.99,-inf\n") << 0.2 << QString()
        << QStringLiteral("Zeile 1: Länge „-inf“ ist keine Zahl");
    // The second end is held to the same limits as the first.
    QTest::newRow("csv: a latitude beyond the pole")
        << QByteArray("Start,43.98,15.36,90.5,15.37\n") << 0.2 << QString()
        << QStringLiteral("Zeile 1: Breite 90.5 liegt außerhalb von ±90");
    QTest::newRow("gpx: nan in an attribute")
        << gpx("<wpt lat=\"43.98\" lon=\"NaN\"><name>Start</name></wpt>\n") << 0.2 << QString()
        << QStringLiteral("Zeile 3: Länge „NaN“ ist keine Zahl");
    QTest::newRow("csv: a mark distance of inf")
        << QByteArray("Start,43.98,15.36,,,inf\n") << 0.2 << QString()
        << QStringLiteral("Zeile 1: Abstand „inf“ ist keine positive Zahl bis 50 sm");
    QTest::newRow("csv: a mark distance of nan")
        << QByteArray("Start,43.98,15.36,,,nan\n") << 0.2 << QString()
        << QStringLiteral("Zeile 1: Abstand „nan“ ist keine positive Zahl bis 50 sm");
    // Together with the next row this fixes the limit: 50 is still allowed, 50.01 is not.
    QTest::newRow("csv: a mark distance beyond 50 nm")
        << QByteArray("Start,43.98,15.36,,,50.01\n") << 0.2 << QString()
        << QStringLiteral("Zeile 1: Abstand „50.01“ ist keine positive Zahl bis 50 sm");
    QTest::newRow("csv: a mark distance of 50 nm")
        << QByteArray("Start,43.98,15.36,,,50\n") << 0.2 << "Start 43.98 15.36 r50" << QString();
    QTest::newRow("gpx: a mark distance of 0 in our extension")
        << gpx("<rte xmlns:m=\"urn:marivo:course:1\">\n<rtept lat=\"43.98\" lon=\"15.36\">\n"
               "<extensions><m:mark distance_nm=\"0\"/></extensions></rtept>\n</rte>\n")
        << 0.2 << QString() << QStringLiteral("Zeile 5: Abstand „0“ ist keine positive Zahl bis 50 sm");

    // Both ends in one point make a mark, so a sixth field is allowed here, unlike on a real gate.
    // Tonne takes the 0.3 passed in, Boje its own 0.4.
    QTest::newRow("csv: a gate whose ends are one point is a mark")
        << QByteArray("Tonne,43.5,15.9,43.5,15.9\nBoje,43.6,15.8,43.6,15.8,0.4\n") << 0.3
        << "Tonne 43.5 15.9 r0.3; Boje 43.6 15.8 r0.4" << QString();
    // The names pair the two points first, and the pair then turns into a mark because its ends
    // nearly coincide: 0.0000001 degrees of latitude are about a centimetre.
    QTest::newRow("gpx: waypoint ends a few centimetres apart make a mark")
        << gpx("<wpt lat=\"43.5\" lon=\"15.9\"><name>Tonne A</name></wpt>\n"
               "<wpt lat=\"43.5000001\" lon=\"15.9\"><name>Tonne B</name></wpt>\n")
        << 0.3 << "Tonne 43.5 15.9 r0.3" << QString();

    // The byte FC does not occur in UTF-8. In the literal the escape ends at the n, which is not a
    // hexadecimal digit.
    QTest::newRow("csv: Latin-1 on line 2")
        << QByteArray("Start,43.98,15.36,43.99,15.37\nM\xfcndung,43.5,15.9\n") << 0.2 << QString()
        << QStringLiteral("Zeile 2: keine UTF-8-Zeichen");
    // Comment lines are checked too, although nothing else in them is read.
    QTest::newRow("csv: an encoded surrogate in a comment")
        << QByteArray("# \xed\xa0\x80\nStart,43.98,15.36,43.99,15.37\n") << 0.2 << QString()
        << QStringLiteral("Zeile 1: keine UTF-8-Zeichen");
    // Without a declared encoding the XML counts as UTF-8; the next row shows the same byte
    // accepted under a declaration.
    QTest::newRow("gpx: Latin-1 in a name")
        << gpx("<wpt lat=\"43.5\" lon=\"15.9\"><name>M\xfcndung</name></wpt>\n") << 0.2
        << QString() << QStringLiteral("Zeile 3: keine UTF-8-Zeichen");
    // Written out in full because gpx() declares no encoding. The root has no namespace here and
    // is read all the same.
    QTest::newRow("gpx: Latin-1 as the file declares it")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<gpx version=\"1.1\">\n"
                      "<wpt lat=\"43.5\" lon=\"15.9\"><name>M\xfcndung</name></wpt>\n</gpx>\n")
        << 0.2 << QString::fromUtf8("Mündung 43.5 15.9 r0.2") << QString();
}

void TestCourseFile::parse()
{
    QFETCH(QByteArray, data);
    QFETCH(double, markRadius);
    QFETCH(QString, message);

    const CourseFile file = parseCourseFile(data, markRadius);

    // The message is taken as empty for a good file, so one comparison covers both outcomes and
    // shows the actual message when a row fails.
    QCOMPARE(file.ok() ? QString() : file.message(), message);
    // a bad file gives no gates at all, never the ones before the bad line
    QTEST(file.ok() ? describe(file.gates) : QString(), "gates");
    if (!file.ok())
        QVERIFY(file.gates.isEmpty());
}

void TestCourseFile::gateLimit_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("gates");
    QTest::addColumn<QString>("message");

    // Repeats the form with a running number in place of each %1. A form that holds it twice gets
    // the same number in both places, which the A and B names below need to find each other.
    const auto lines = [](int count, const char* form) {
        QByteArray data;
        for (int i = 0; i < count; ++i)
            data += QByteArray(form).replace("%1", QByteArray::number(i));
        return data;
    };
    QTest::newRow("csv: 1000 gates") << lines(1000, "G%1,43.5,15.9,43.6,16\n") << 1000 << QString();
    // The limit counts gates, and passing it is an error that yields no gates instead of the first
    // 1000.
    QTest::newRow("csv: 1001 gates") << lines(1001, "G%1,43.5,15.9,43.6,16\n") << 0
                                     << QStringLiteral("Zeile 1001: mehr als 1000 Tore");
    // 2000 points are fine here because they make 1000 gates; the limit is not on points.
    QTest::newRow("gpx: 1000 gates of two route points each")
        << gpx("<rte>\n" + lines(1000, "<rtept lat=\"43.5\" lon=\"15.9\"><name>G%1 A</name></rtept>"
                                       "<rtept lat=\"43.6\" lon=\"16\"><name>G%1 B</name></rtept>\n")
               + "</rte>\n")
        << 1000 << QString();
    QTest::newRow("gpx: 1001 route marks")
        << gpx("<rte>\n" + lines(1001, "<rtept lat=\"43.5\" lon=\"15.9\"/>\n") + "</rte>\n") << 0
        << QStringLiteral("Zeile 1004: mehr als 1000 Tore");
    QTest::newRow("gpx: 3000 waypoints")
        << gpx(lines(3000, "<wpt lat=\"43.5\" lon=\"15.9\"><name>W%1</name></wpt>\n")) << 0
        << QStringLiteral("Zeile 2003: mehr als 1000 Tore");
    // The waypoints come first in the file and exceed the limit, yet they must not cause an error,
    // since the route after them is what is read.
    QTest::newRow("gpx: 3000 waypoints beside the route that is read")
        << gpx(lines(3000, "<wpt lat=\"43.5\" lon=\"15.9\"><name>W%1</name></wpt>\n")
               + "<rte><rtept lat=\"43.5\" lon=\"15.9\"/></rte>\n")
        << 1 << QString();
}

void TestCourseFile::gateLimit()
{
    QFETCH(QByteArray, data);
    const CourseFile file = parseCourseFile(data);
    QTEST(file.ok() ? QString() : file.message(), "message");
    // QTEST wants the exact type of the column, hence the cast to int.
    QTEST(int(file.gates.size()), "gates");
}

// A file is read no further than the limit, whatever it claims to be.
void TestCourseFile::boundedReading_data()
{
    QTest::addColumn<QString>("path"); // empty: a sparse file in the test directory
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("message");

    // The device has no end, so the row can finish only if the reader stops by itself. Its size
    // column is not used.
    QTest::newRow("an endless device") << "/dev/zero" << qint64(0)
                                       << QStringLiteral("Die Datei ist größer als 10 MB.");
    // One byte past the limit is refused; the next row has exactly the limit and is read.
    QTest::newRow("one byte beyond 10 MB") << QString() << kCourseFileMaxBytes + 1
                                           << QStringLiteral("Die Datei ist größer als 10 MB.");
    // The size passes and the content is parsed: zero bytes without a line end are one line with
    // one field, hence the complaint about fields and not about size.
    QTest::newRow("10 MB of nothing") << QString() << kCourseFileMaxBytes
                                      << QStringLiteral("Zeile 1: 1 Felder, erwartet sind Name, "
                                                        "Breite, Länge und für ein Tor Breite "
                                                        "und Länge des zweiten Endes");
}

void TestCourseFile::boundedReading()
{
    QFETCH(QString, path);
    QFETCH(qint64, size);
    QTemporaryDir dir;
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("kurs.csv"));
        // Lives in the inner block, so it is closed before the same path is opened for reading.
        QFile sparse(path);
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        // Sets the length without writing the content; the bytes in the gap read as zeros.
        QVERIFY(sparse.resize(size));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const CourseFile course = readCourseFile(file);
    QTEST(course.message(), "message");
}

// Every mark the file gives no distance for takes the one asked for afterwards.
void TestCourseFile::markDistanceGivenLater()
{
    // Ziel has both ends in one point and therefore counts as a mark without a distance. Tonne 1
    // brings its own 0.5 and must keep it.
    CourseFile file = parseCourseFile("Start,43.98,15.36,43.99,15.37\nTonne 1,43.5,15.9,,,0.5\n"
                                      "Tonne 2,43.6,15.8\nZiel,43.7,15.7,43.7,15.7\n");
    QVERIFY2(file.ok(), qPrintable(file.message()));
    // Positions in the list of gates, counted from 0: Tonne 2 and Ziel.
    QCOMPARE(file.marksWithoutDistance, (QList<int> { 2, 3 }));
    file.setMarkDistance(1.5);
    QCOMPARE(describe(file.gates), QStringLiteral("Start 43.98 15.36 43.99 15.37; Tonne 1 43.5 15.9 "
                                                  "r0.5; Tonne 2 43.6 15.8 r1.5; Ziel 43.7 15.7 r1.5"));
}

void TestCourseFile::exportReadsBack_data()
{
    QTest::addColumn<bool>("asGpx");
    QTest::newRow("csv") << false;
    QTest::newRow("gpx") << true;
}

// The built-in course, its computed ends included, written and read again.
void TestCourseFile::exportReadsBack()
{
    QFETCH(bool, asGpx);
    // Further entries follow whose names could be misread. The one called Name goes to the front,
    // where a CSV header would stand.
    QList<GateSpec> course = courseGates(10, 88);
    // The comma in the name must be quoted in the CSV, or it would shift the coordinates by a
    // field.
    course.append(GateSpec { QStringLiteral("Tonne, Nord"), true, 43.5, 15.9, 43.5, 15.9, 0.0,
                             0.0, 0.35 });
    // names that look like a header, a placeholder or a gate's end stay names
    course.prepend(GateSpec { QStringLiteral("Name"), true, 43.0, 15.0, 43.1, 15.1, 0.0, 0.0 });
    // A later arg() on a text that already holds this name would replace the %2, and the quotes
    // need escaping in both formats.
    course.append(GateSpec { QStringLiteral("Ziel %2 \"alt\""), true, 43.2, 15.0, 43.3, 15.1,
                             0.0, 0.0 });
    // Unquoted at the start of a CSV line, this name would turn the line into a comment.
    course.append(GateSpec { QStringLiteral("#7"), true, 43.4, 15.0, 43.4, 15.0, 0.0, 0.0, 0.2 });
    // A mark whose name ends in A and a gate whose name ends in B have no partner, and must not be
    // reported as half a gate when read back.
    course.append(GateSpec { QStringLiteral("Boje A"), true, 43.4, 15.2, 43.4, 15.2, 0.0, 0.0, 0.2 });
    course.append(GateSpec { QStringLiteral("Hafen B"), true, 43.4, 15.3, 43.5, 15.3, 0.0, 0.0 });
    const QByteArray written = asGpx ? gpxDocument(QStringLiteral("Siroccata"), {}, course)
                                     : courseCsv(course);
    const CourseFile file = parseCourseFile(written);
    QVERIFY2(file.ok(), qPrintable(file.message()));
    QCOMPARE(file.gates.size(), course.size());
    // Each mark must have been written with its own distance, or it would take the default on
    // reading and show up in this list.
    QVERIFY(file.marksWithoutDistance.isEmpty());
    for (int i = 0; i < course.size(); ++i) {
        const GateGeometry before = gateGeometry(course.at(i));
        const GateGeometry after = gateGeometry(file.gates.at(i));
        // Compared entry by entry, so the order of the course has to survive as well.
        QCOMPARE(file.gates.at(i).name, course.at(i).name);
        QCOMPARE(file.gates.at(i).markRadiusNm, course.at(i).markRadiusNm);
        // The ends are compared by distance and not for equality, because the coordinates have
        // been through text and some of them are computed.
        QVERIFY2(geoDistance(after.first, before.first) < 0.001, qPrintable(course.at(i).name));
        QVERIFY2(geoDistance(after.second, before.second) < 0.001, qPrintable(course.at(i).name));
    }
}

QTEST_GUILESS_MAIN(TestCourseFile)
#include "tst_coursefile.moc"
