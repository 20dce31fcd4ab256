// Course files as race offices send them: CSV lines and GPX routes or waypoints.
#include "race/coursefile.h"

#include <QtTest>

namespace {

// "name lat1 lng1 lat2 lng2" per gate, "name lat lng rRADIUS" per mark, joined by "; "
QString describe(const QList<GateSpec>& gates)
{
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

QByteArray gpx(const char* body)
{
    return QByteArray("<?xml version=\"1.0\"?>\n"
                      "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n")
        + body + "</gpx>\n";
}

} // namespace

class TestCourseFile : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void exportReadsBack();
};

void TestCourseFile::parse_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<double>("markRadius");
    QTest::addColumn<QString>("gates");
    QTest::addColumn<QString>("message");

    QTest::newRow("csv: gates, a mark, header and comment")
        << QByteArray("name,lat1,lng1,lat2,lng2\n# Siroccata\nStart,43.98,15.36,43.99,15.37\r\n"
                      "\nPalagruza,42.39,16.25\n\"Ziel, Biograd\",43.93,15.43,43.94,15.44\n")
        << 0.2 << "Start 43.98 15.36 43.99 15.37; Palagruza 42.39 16.25 r0.2; "
                  "Ziel, Biograd 43.93 15.43 43.94 15.44"
        << QString();
    QTest::newRow("csv: a mark with its own distance, the dialog's for the other")
        << QByteArray("Tonne 1,43.5,15.9,,,0.5\nTonne 2,43.6,15.8,,\n") << 0.3
        << "Tonne 1 43.5 15.9 r0.5; Tonne 2 43.6 15.8 r0.3" << QString();
    QTest::newRow("csv: a second end without its longitude on line 3")
        << QByteArray("name,lat1,lng1,lat2,lng2\nStart,43.98,15.36,43.99,15.37\nMulo,43.5,15.9,43.6\n")
        << 0.2 << QString()
        << QStringLiteral("Zeile 3: 4 Felder, erwartet sind Name, Breite, Länge und für ein Tor "
                          "Breite und Länge des zweiten Endes");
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
        << QStringLiteral("Zeile 1: Abstand „0“ ist keine positive Zahl");
    QTest::newRow("csv: nothing but a header")
        << QByteArray("name,lat1,lng1,lat2,lng2\n") << 0.2 << QString()
        << QStringLiteral("Die Datei enthält kein Tor.");

    QTest::newRow("gpx: route pairs and a mark")
        << gpx("<rte><name>Kurs</name>\n"
               "<rtept lat=\"43.98\" lon=\"15.36\"><name>Start A</name></rtept>\n"
               "<rtept lat=\"43.99\" lon=\"15.37\"><name>Start B</name></rtept>\n"
               "<rtept lat=\"42.39\" lon=\"16.25\"><name>Palagruza</name><type>mark</type></rtept>\n"
               "<rtept lat=\"43.93\" lon=\"15.43\"/>\n<rtept lat=\"43.94\" lon=\"15.44\"/>\n</rte>\n")
        << 0.25 << "Start 43.98 15.36 43.99 15.37; Palagruza 42.39 16.25 r0.25; "
                   "Tor 3 43.93 15.43 43.94 15.44"
        << QString();
    QTest::newRow("gpx: waypoint pairs in any order, other waypoints marks")
        << gpx("<wpt lat=\"43.98\" lon=\"15.36\"><name>Start A</name></wpt>\n"
               "<wpt lat=\"42.39\" lon=\"16.25\"><name>Palagruza</name></wpt>\n"
               "<wpt lat=\"43.99\" lon=\"15.37\"><name>Start B</name></wpt>\n")
        << 0.2 << "Start 43.98 15.36 43.99 15.37; Palagruza 42.39 16.25 r0.2" << QString();
    QTest::newRow("gpx: a route with a gate missing its second end")
        << gpx("<rte>\n<rtept lat=\"43.98\" lon=\"15.36\"/>\n<rtept lat=\"43.99\" lon=\"15.37\"/>\n"
               "<rtept lat=\"43.93\" lon=\"15.43\"><name>Ziel</name></rtept>\n</rte>\n")
        << 0.2 << QString() << QStringLiteral("Zeile 6: Tor „Ziel“ hat kein zweites Ende");
    QTest::newRow("gpx: a point without a latitude")
        << gpx("<rte>\n<rtept lat=\"43.98\" lon=\"15.36\"/>\n<rtept lon=\"15.37\"/>\n</rte>\n")
        << 0.2 << QString() << QStringLiteral("Zeile 5: Breite „“ ist keine Zahl");
    QTest::newRow("gpx: a B end without its A end")
        << gpx("<wpt lat=\"43.99\" lon=\"15.37\"><name>Start B</name></wpt>\n") << 0.2 << QString()
        << QStringLiteral("Zeile 3: „Start B“ ohne „Start A“ davor");
    QTest::newRow("gpx: an A end without its B end")
        << gpx("<wpt lat=\"43.99\" lon=\"15.37\"><name>Start A</name></wpt>\n") << 0.2 << QString()
        << QStringLiteral("Zeile 3: „Start A“ ohne „Start B“");
    QTest::newRow("gpx: broken XML")
        << gpx("<rte>\n<rtept lat=\"43.98\" lon=\"15.36\">\n</rte>\n") << 0.2 << QString()
        << QStringLiteral("Zeile 5: kein lesbares GPX: Opening and ending tag mismatch.");
}

void TestCourseFile::parse()
{
    QFETCH(QByteArray, data);
    QFETCH(double, markRadius);
    QFETCH(QString, message);

    const CourseFile file = parseCourseFile(data, markRadius);

    QCOMPARE(file.ok() ? QString() : file.message(), message);
    // a bad file gives no gates at all, never the ones before the bad line
    QTEST(file.ok() ? describe(file.gates) : QString(), "gates");
    if (!file.ok())
        QVERIFY(file.gates.isEmpty());
}

// The built-in course, its computed ends included, as the CSV written and read again.
void TestCourseFile::exportReadsBack()
{
    QList<GateSpec> course = courseGates(10, 88);
    course.append(GateSpec { QStringLiteral("Tonne, Nord"), true, 43.5, 15.9, 43.5, 15.9, 0.0,
                             0.0, 0.35 });
    // names that look like a header or like placeholders stay names
    course.prepend(GateSpec { QStringLiteral("Name"), true, 43.0, 15.0, 43.1, 15.1, 0.0, 0.0 });
    course.append(GateSpec { QStringLiteral("Ziel %2 \"alt\""), true, 43.2, 15.0, 43.3, 15.1,
                             0.0, 0.0 });
    course.append(GateSpec { QStringLiteral("#7"), true, 43.4, 15.0, 43.4, 15.0, 0.0, 0.0, 0.2 });
    const CourseFile file = parseCourseCsv(courseCsv(course));
    QVERIFY2(file.ok(), qPrintable(file.message()));
    QCOMPARE(file.gates.size(), course.size());
    for (int i = 0; i < course.size(); ++i) {
        const GateGeometry written = gateGeometry(course.at(i));
        const GateGeometry read = gateGeometry(file.gates.at(i));
        QCOMPARE(file.gates.at(i).name, course.at(i).name);
        QCOMPARE(file.gates.at(i).markRadiusNm, course.at(i).markRadiusNm);
        QVERIFY(qAbs(read.first.lat - written.first.lat) < 1e-6);
        QVERIFY(qAbs(read.second.lng - written.second.lng) < 1e-6);
    }
}

QTEST_GUILESS_MAIN(TestCourseFile)
#include "tst_coursefile.moc"
