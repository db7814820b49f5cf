/*
 * Checks how the half-hours of a day turn into a mask of twelve hex digits and back, how a
 * half-hour is captioned, and how zones are stored, found and deleted. The mask tests need no
 * database: a _data slot supplies rows and the slot it is named after runs once per row. The two
 * storage tests each open a temporary database with the intake tables and close it at the end.
 */
#include "cards/schema_intake.h"
#include "cards/timezones.h"
#include "platform/runtime/database.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QTest>

using namespace cards;

namespace {
// Half-hour n lands at index n - 1. With from above to the loop does not run, so ticked(1, 0)
// gives a day with nothing ticked.
QList<bool> ticked(int from, int to) // half-hours from..to (1-based), inclusive
{
    QList<bool> bits(kHalfHours, false);
    for (int n = from; n <= to; ++n)
        bits[n - 1] = true;
    return bits;
}
} // namespace

class TestTimezones : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void maskOfHalfHours_data();
    void maskOfHalfHours();
    void halfHoursOfMask_data();
    void halfHoursOfMask();
    void captions();
    void namesAreTrimmedAndCaseCounts();
    void zoneInUseCannotBeDeleted();
};

void TestTimezones::maskOfHalfHours_data()
{
    QTest::addColumn<QList<bool>>("bits");
    QTest::addColumn<QString>("mask");
    // A digit covers four half-hours, the earliest in its high bit: 17 to 20 fill the fifth digit
    // and 21 to 24 the sixth.
    QTest::newRow("08:00-12:00") << ticked(17, 24) << "0000FF000000";
    QTest::newRow("whole day") << ticked(1, 48) << "FFFFFFFFFFFF";
    QTest::newRow("none") << ticked(1, 0) << "000000000000";
    QTest::newRow("first half-hour is the high bit") << ticked(1, 1) << "800000000000";
    QTest::newRow("01:30-02:00 is the low bit") << ticked(4, 4) << "100000000000";
    QTest::newRow("last half-hour") << ticked(48, 48) << "000000000001";
}

void TestTimezones::maskOfHalfHours()
{
    QFETCH(QList<bool>, bits);
    QFETCH(QString, mask);
    // The cards:: prefix is needed because this slot has the same name and would be found first
    // inside the class.
    QCOMPARE(cards::maskOfHalfHours(bits), mask);
    QCOMPARE(cards::halfHoursOfMask(mask), bits);
}

// These spellings are read but not written back in the same form, so they cannot join the
// round-trip rows above.
void TestTimezones::halfHoursOfMask_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QList<bool>>("bits");
    QTest::newRow("lower-case digits") << "0000ff000000" << ticked(17, 24);
    QTest::newRow("blank mask") << "            " << ticked(1, 0);
    QTest::newRow("empty") << "" << ticked(1, 0);
    QList<bool> gap = ticked(1, 12);
    for (int n = 4; n < 8; ++n)
        gap[n] = false;
    // The blank second digit clears half-hours 5 to 8, which are indices 4 to 7; digits absent
    // after the third count as off.
    QTest::newRow("blank digit among others") << "F F" << gap;
}

void TestTimezones::halfHoursOfMask()
{
    QFETCH(QString, mask);
    QFETCH(QList<bool>, bits);
    QCOMPARE(cards::halfHoursOfMask(mask), bits);
}

void TestTimezones::captions()
{
    QCOMPARE(halfHourCaption(1), QStringLiteral("00:00至00:30"));
    QCOMPARE(halfHourCaption(2), QStringLiteral("00:30至01:00"));
    QCOMPARE(halfHourCaption(17), QStringLiteral("08:00至08:30"));
    QCOMPARE(halfHourCaption(48), QStringLiteral("23:30至24:00"));
}

void TestTimezones::namesAreTrimmedAndCaseCounts()
{
    testsupport::TempDatabase db({ declareIntakeTables });
    QVERIFY2(db.opened, qPrintable(db.openError));
    QVERIFY(addTimeZone(QStringLiteral("  Day  ")));
    QVERIFY(addTimeZone(QStringLiteral("B")));
    // Day was added first, so this checks the sorting as well as the trimming.
    QCOMPARE(timeZoneNames(), QStringList({ QStringLiteral("B"), QStringLiteral("Day") }));
    QVERIFY(timeZoneExists(QStringLiteral("Day ")));
    QVERIFY(!timeZoneExists(QStringLiteral("day")));
    QCOMPARE(timeZoneMask(QStringLiteral("Day")).trimmed(), QString()); // a new zone has a blank mask
    QVERIFY(storeTimeZoneMask(QStringLiteral("Day"), QStringLiteral("0000FF000000")));
    QCOMPARE(timeZoneMask(QStringLiteral(" Day")), QStringLiteral("0000FF000000"));
    rt::Database::close();
}

void TestTimezones::zoneInUseCannotBeDeleted()
{
    testsupport::TempDatabase db({ declareIntakeTables });
    QVERIFY2(db.opened, qPrintable(db.openError));
    QVERIFY(addTimeZone(QStringLiteral("全天候")));
    QVERIFY(addTimeZone(QStringLiteral("夜班")));
    QVERIFY(!timeZoneInUse(QStringLiteral("全天候")));
    // The line item pads the zone name with blanks, and the zone must still count as in use.
    QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO \"order_line_items\"(\"时区名\") VALUES ('全天候  ')")));
    QVERIFY(timeZoneInUse(QStringLiteral("全天候")));
    rt::EngineError error;
    QVERIFY(!deleteTimeZone(QStringLiteral("全天候"), &error));
    QCOMPARE(error.number, int(rt::ERR_TRIGGER));
    QVERIFY(timeZoneExists(QStringLiteral("全天候")));
    QVERIFY(deleteTimeZone(QStringLiteral("夜班")));
    QCOMPARE(timeZoneNames(), QStringList { QStringLiteral("全天候") });
    rt::Database::close();
}

QTEST_MAIN(TestTimezones)
#include "tst_timezones.moc"
