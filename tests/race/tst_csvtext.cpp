// Names come from the tracking server: in the CSV files we write, none may be run by a
// spreadsheet as a formula.
#include "race/coursefile.h"
#include "race/course.h"
#include "race/csvtext.h"
#include "race/standingscsv.h"

#include <QtTest>

// Field text is checked on its own first, then inside a whole standings line, then through a
// course export that is parsed again.
class TestCsvText : public QObject {
    Q_OBJECT
private slots:
    void field_data();
    void field();
    void standingsRow();
    void courseNamesReadBack();
};

void TestCsvText::field_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    // The guard apostrophe goes inside the surrounding quotes, and the text's own quotes are
    // doubled.
    QTest::newRow("formula") << "=HYPERLINK(\"http://x.example\";\"Bora\")"
                             << "\"'=HYPERLINK(\"\"http://x.example\"\";\"\"Bora\"\")\"";
    QTest::newRow("plus") << "+49 170 1234" << "'+49 170 1234";
    QTest::newRow("minus") << "-2+3" << "'-2+3";
    QTest::newRow("at") << "@SUM(A1:A9)" << "'@SUM(A1:A9)";
    QTest::newRow("tab") << "\tcmd" << "'\tcmd";
    // Unlike the tab above, a carriage return also puts the field in quotes.
    QTest::newRow("carriage return") << "\r=1+1" << "\"'\r=1+1\"";
    // The guard does not replace quoting: =1,2 gets its apostrophe and still needs quotes for the
    // comma.
    QTest::newRow("comma after guard") << "=1,2" << "\"'=1,2\"";
    QTest::newRow("plain") << "Bora" << "Bora";
    QTest::newRow("sign inside") << "Jugo = Süd" << "Jugo = Süd";
    QTest::newRow("quotes") << "Ivo \"Brzi\"" << "\"Ivo \"\"Brzi\"\"\"";
    // An apostrophe before an ordinary letter is no guard, so the round trip in field() must leave
    // it in place.
    QTest::newRow("apostrophe of its own") << "'t Hart" << "'t Hart";
    QTest::newRow("empty") << "" << "";
}

void TestCsvText::field()
{
    QFETCH(QString, text);
    QTEST(csvTextField(text), "field");
    QCOMPARE(withoutFormulaGuard(formulaSafe(text)), text);
}

void TestCsvText::standingsRow()
{
    StandingsRow row;
    row.id = 5;
    row.klasse = QStringLiteral("+ORC");
    row.startnr = QStringLiteral("-7");
    row.name = QStringLiteral("=cmd|' /C calc'!A0");
    row.skipper = QStringLiteral("@Ana");
    row.rank = 1;
    row.classRank = 1;
    const QList<QByteArray> lines = standingsCsv({ row }, Course()).split('\n');
    // Splitting at '\n' leaves the '\r' of the line ending on the row. Class, start number, name
    // and skipper get the apostrophe, while the ranks and the id 5 stay bare numbers.
    QCOMPARE(lines.value(1),
             QByteArray("1,1,'+ORC,'-7,5,'=cmd|' /C calc'!A0,'@Ana,no_fixes,0,,,,,,,\r"));
}

void TestCsvText::courseNamesReadBack()
{
    const QList<GateSpec> course = {
        GateSpec { QStringLiteral("=HYPERLINK(\"x\")"), true, 43.0, 15.0, 43.1, 15.1, 0.0, 0.0 },
        GateSpec { QStringLiteral("-Tonne"), true, 43.2, 15.0, 43.2, 15.0, 0.0, 0.0, 0.2 },
    };
    const QByteArray csv = courseCsv(course);
    const QList<QByteArray> lines = csv.split('\n');
    // The quotes in this name force a quoted field, so the apostrophe comes second here but first
    // in the next line.
    QVERIFY2(lines.value(1).startsWith("\"'=HYPERLINK"), lines.value(1).constData());
    QVERIFY2(lines.value(2).startsWith("'-Tonne,"), lines.value(2).constData());
    // our own export reads back with the names as they were
    const CourseFile file = parseCourseCsv(csv);
    QVERIFY2(file.ok(), qPrintable(file.message()));
    // A failed comparison leaves the function, so at(0) and at(1) below are reached only with two
    // gates.
    QCOMPARE(file.gates.size(), 2);
    QCOMPARE(file.gates.at(0).name, course.at(0).name);
    QCOMPARE(file.gates.at(1).name, course.at(1).name);
}

QTEST_GUILESS_MAIN(TestCsvText)
#include "tst_csvtext.moc"
