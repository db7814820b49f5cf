/*
 * Checks that the attendance period survives the trip through the settings file as encoded text.
 * One test writes raw bytes and reads dates; the other writes dates and inspects the bytes. A
 * period is valid as a whole or not set at all.
 */
#include "platform/runtime/codepage.h"
#include "shell/period.h"
#include "tests/support/testsupport.h"

#include <QtTest>

using namespace shell;

class TestPeriod : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storedBytes_data();
    void storedBytes();
    void writtenPeriodReadsBack();
};

void TestPeriod::storedBytes_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::newRow("period") << rt::encode(QStringLiteral("2026/12/01─2026/12/31")) << QDate(2026, 12, 1) << QDate(2026, 12, 31);
    QTest::newRow("none") << rt::encode(QStringLiteral("無")) << QDate() << QDate();
    // February 30 does not exist, so the whole period is dropped, including the valid end date.
    QTest::newRow("impossible date") << rt::encode(QStringLiteral("2026/02/30─2026/03/31")) << QDate() << QDate();
    QTest::newRow("missing") << QByteArray() << QDate() << QDate();
}

void TestPeriod::storedBytes()
{
    QFETCH(QByteArray, stored);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    testsupport::TempProgramFolder folder;
    // For the missing case no file is written at all, which differs from a file with an empty
    // value.
    if (!stored.isEmpty())
        folder.write(QStringLiteral("MENJIN.INI"), "[checking-in]\r\nKaoQinRiQi=" + stored + "\r\n");
    const AttendancePeriod p = readAttendancePeriod();
    QCOMPARE(p.first, first);
    QCOMPARE(p.last, last);
}

void TestPeriod::writtenPeriodReadsBack()
{
    testsupport::TempProgramFolder folder;
    QVERIFY(writeAttendancePeriod(QDate(2026, 11, 26), QDate(2026, 12, 25)));
    QVERIFY(folder.read(QStringLiteral("MENJIN.INI")).contains(rt::encode(QStringLiteral("2026/11/26─2026/12/25"))));
    QCOMPARE(readAttendancePeriod().last, QDate(2026, 12, 25));
    // A period of one day is a period.
    QVERIFY(writeAttendancePeriod(QDate(2026, 12, 25), QDate(2026, 12, 25)));
    QCOMPARE(readAttendancePeriod().first, QDate(2026, 12, 25));
    // An end before the start is not a failure: the call returns true and stores the word for
    // none, which replaces the earlier period.
    QVERIFY(writeAttendancePeriod(QDate(2026, 12, 25), QDate(2026, 12, 24)));
    QVERIFY(folder.read(QStringLiteral("MENJIN.INI")).contains(rt::encode(QStringLiteral("無"))));
    QVERIFY(!readAttendancePeriod().isSet());
}

QTEST_GUILESS_MAIN(TestPeriod)
#include "tst_period.moc"
