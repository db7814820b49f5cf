/*
 * Checks the holiday calendar functions: the entry list with its codes and colours, the year
 * steps, and the marking and clearing of a door's days. Each test gets a database of its own from
 * init(), so row counts start from zero. The marking tests write with applyHolidayEntry(), then
 * read back with holidayType() and rows() to tell a changed row from an added one.
 */
#include "devices/doorholiday.h"
#include "devices/paramtables.h"
#include "platform/runtime/database.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QtTest>

using namespace devices;

class TestDoorholiday : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void entriesAndColours_data();
    void entriesAndColours();
    void yearStaysWithinTheCalendarsRange();
    void markingAddsOnceThenChangesTheCode();
    void blankDeletesOnlyAMarkedDay();

private:
    // Counts the rows that are not deleted; a deleted row still in the table is left out.
    qint64 rows() { return rt::Database::liveCount(QStringLiteral("holiday1")); }
    std::unique_ptr<testsupport::TempDatabase> m_db;
};

void TestDoorholiday::init()
{
    m_db.reset(new testsupport::TempDatabase({ declareParameterTables }));
    // A failure in init() makes Qt Test skip the test function, so no test runs on a database that
    // did not open.
    QVERIFY2(m_db->opened, qPrintable(m_db->openError));
}

void TestDoorholiday::cleanup()
{
    m_db.reset();
}

void TestDoorholiday::entriesAndColours_data()
{
    // Entries count from 1 and the blank one comes first, so a marked entry's code is its number
    // less 2 in two digits: entry 4 gives "02".
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");
    QTest::newRow("blank") << 1 << "空白"
                           << "" << 255 << 255 << 255;
    QTest::newRow("type one") << 2 << "類型一"
                              << "00" << 255 << 0 << 0;
    QTest::newRow("type three") << 4 << "類型三"
                                << "02" << 255 << 255 << 0;
    QTest::newRow("type seven") << 8 << "類型七"
                                << "06" << 128 << 0 << 128;
    QTest::newRow("type eight") << 9 << "類型八"
                                << "07" << 255 << 128 << 255;
}

void TestDoorholiday::entriesAndColours()
{
    QFETCH(int, entry);
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(int, r);
    QFETCH(int, g);
    QFETCH(int, b);
    QCOMPARE(holidayEntries().at(entry - 1), name);
    QCOMPARE(holidayCodeOfEntry(entry), code);
    QCOMPARE(holidayEntryColour(entry), (Rgb { r, g, b }));
    QCOMPARE(holidayColour(code), (Rgb { r, g, b }));
    // A code no entry has shows white.
    QCOMPARE(holidayColour(QStringLiteral("08")), Rgb());
}

void TestDoorholiday::yearStaysWithinTheCalendarsRange()
{
    // At either end the step stays where it is: 2000 has no year before it and 2099 none after.
    QCOMPARE(previousHolidayYear(2000), 2000);
    QCOMPARE(previousHolidayYear(2001), 2000);
    QCOMPARE(nextHolidayYear(2099), 2099);
    QCOMPARE(nextHolidayYear(2098), 2099);
}

void TestDoorholiday::markingAddsOnceThenChangesTheCode()
{
    const QDate day(2024, 5, 1);
    QVERIFY(applyHolidayEntry(QStringLiteral("0013"), day, 4));
    QCOMPARE(rows(), 1);
    QCOMPARE(holidayType(QStringLiteral("0013"), day), QStringLiteral("02"));
    // The same door and day again must change the row in place, so the count stays 1.
    QVERIFY(applyHolidayEntry(QStringLiteral("0013"), day, 2));
    QCOMPARE(rows(), 1);
    QCOMPARE(holidayType(QStringLiteral("0013"), day), QStringLiteral("00"));
    QCOMPARE(holidayType(QStringLiteral("0014"), day), QString());
    QCOMPARE(holidayType(QStringLiteral("0013"), day.addYears(1)), QString());
    // The leap day is a day like the others.
    QVERIFY(applyHolidayEntry(QStringLiteral("0013"), QDate(2024, 2, 29), 9));
    QCOMPARE(holidayType(QStringLiteral("0013"), QDate(2024, 2, 29)), QStringLiteral("07"));
}

void TestDoorholiday::blankDeletesOnlyAMarkedDay()
{
    const QDate day(2024, 10, 10);
    // Clearing a day that was never marked succeeds and adds no row.
    QVERIFY(applyHolidayEntry(QStringLiteral("0001"), day, 1));
    QCOMPARE(rows(), 0);
    QVERIFY(applyHolidayEntry(QStringLiteral("0001"), day, 3));
    // The same day on a second door shows that the delete looks at the door as well as the date.
    QVERIFY(applyHolidayEntry(QStringLiteral("0002"), day, 3));
    QVERIFY(applyHolidayEntry(QStringLiteral("0001"), day, 1));
    QCOMPARE(rows(), 1);
    QCOMPARE(holidayType(QStringLiteral("0001"), day), QString());
    QCOMPARE(holidayType(QStringLiteral("0002"), day), QStringLiteral("01"));
    // A cleared day can be marked again while its deleted row waits for the pack.
    QVERIFY(applyHolidayEntry(QStringLiteral("0001"), day, 5));
    QCOMPARE(holidayType(QStringLiteral("0001"), day), QStringLiteral("03"));
}

QTEST_GUILESS_MAIN(TestDoorholiday)
#include "tst_doorholiday.moc"
