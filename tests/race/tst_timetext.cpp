// Times as a person reads them in the window: local time that names its zone, with the
// offset in force at that moment rather than today's.
#include "race/timetext.h"

#include <QtTest>
#include <ctime>

class TestTimeText : public QObject {
    Q_OBJECT
private slots:
    void namesItsZone_data();
    void namesItsZone();
};

void TestTimeText::namesItsZone_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("zone");

    QTest::newRow("winter") << qint64(1262347200) << "01.01.2010 13:00 CET"
                            << "CET (UTC+01:00)";
    // an April race sails in summer time
    QTest::newRow("April") << qint64(1270560000) << "06.04.2010 15:20 CEST" << "CEST (UTC+02:00)";
    QTest::newRow("last second of summer time")
        << qint64(1288486799) << "31.10.2010 02:59 CEST" << "CEST (UTC+02:00)";
    QTest::newRow("first second of winter time")
        << qint64(1288486800) << "31.10.2010 02:00 CET" << "CET (UTC+01:00)";
}

void TestTimeText::namesItsZone()
{
    QFETCH(qint64, seconds);
    QTEST(localTimeText(seconds, QStringLiteral("dd.MM.yyyy hh:mm")), "text");
    QTEST(localZoneText(seconds), "zone");
}

int main(int argc, char** argv)
{
    // a zone with summer time, whatever the machine's
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QCoreApplication app(argc, argv);
    TestTimeText test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_timetext.moc"
