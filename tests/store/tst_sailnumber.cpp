/*
 * Checks the ordering of sail numbers by sailNumberLess(). order_data() lists pairs already in the
 * wanted order, and order() runs once for each.
 */
#include "store/sailnumber.h"

#include <QtTest>

class TestSailNumber : public QObject {
    Q_OBJECT
private slots:
    void order_data();
    void order();
};

void TestSailNumber::order_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    QTest::newRow("one digit before two") << "9" << "10";
    QTest::newRow("2 before 10") << "2" << "10";
    QTest::newRow("same width") << "12" << "21";
    QTest::newRow("country prefix") << "GER 9" << "GER 10";
    QTest::newRow("prefix first") << "CRO 100" << "GER 2";
    QTest::newRow("case ignored in the prefix") << "cro 5" << "CRO 7";
    QTest::newRow("suffix") << "7a" << "7b";
    QTest::newRow("bare number before suffix") << "7" << "7a";
    QTest::newRow("empty first") << "" << "1";
    QTest::newRow("digits before letters") << "99" << "A";
    // Both have the value 7, yet one must still come first, or order() would fail on the tie.
    QTest::newRow("leading zero after its value") << "7" << "007";
    // An unsigned 64-bit integer holds at most 20 digits, so these cannot be compared by
    // converting them.
    QTest::newRow("longer than any integer")
        << "99999999999999999999998" << "99999999999999999999999";
}

void TestSailNumber::order()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QVERIFY(sailNumberLess(before, after));
    QVERIFY(!sailNumberLess(after, before));
    // Sorting needs a strict order, in which nothing is less than itself.
    QVERIFY(!sailNumberLess(before, before));
}

QTEST_APPLESS_MAIN(TestSailNumber)
#include "tst_sailnumber.moc"
