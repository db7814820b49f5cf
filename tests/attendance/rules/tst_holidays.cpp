/*
 * Checks the stored side of holiday marking without any form: marking, clearing and reading back
 * the kind of a day. Clearing only marks a row as deleted, so the tests compare the live count
 * with the record count, which includes such rows.
 */
#include "attendance/rules/holidays.h"
#include "rulesfixture.h"

#include <QTest>

using namespace attendance::rules;

class TstHolidays : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void markingKeepsOneLiveRow();
    void workdayWithoutRowChangesNothing();
    void clearedAndMarkedAgain();
    void otherKindsAreNotColoured();
};

// Marking the same day twice must leave a single row, and the following day must stay unmarked.
void TstHolidays::markingKeepsOneLiveRow()
{
    RulesDatabase db;
    QVERIFY2(db.opened, qPrintable(db.openError));
    const QDate d(2026, 10, 1);
    QVERIFY(markHoliday(d));
    QVERIFY(markHoliday(d));
    QCOMPARE(rowsOf(QStringLiteral("SELECT \"日期\", \"类型\" FROM holiday")), QStringList { "2026-10-01|1" });
    QVERIFY(isMarkedHoliday(d));
    QVERIFY(!isMarkedHoliday(d.addDays(1)));
}

void TstHolidays::workdayWithoutRowChangesNothing()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    QVERIFY(markWorkday(QDate(2026, 10, 2)));
    QCOMPARE(rt::Database::recordCount(QStringLiteral("holiday")), 0);
}

// Marking again after a clear appends a second record instead of reviving the first, hence one
// live row out of two, with record 1 still marked as deleted.
void TstHolidays::clearedAndMarkedAgain()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    const QDate d(2026, 5, 1);
    QVERIFY(markHoliday(d));
    QVERIFY(markWorkday(d));
    QVERIFY(!isMarkedHoliday(d));
    QVERIFY(markHoliday(d));
    QVERIFY(isMarkedHoliday(d));
    QCOMPARE(rt::Database::liveCount(QStringLiteral("holiday")), 1);
    QCOMPARE(rt::Database::recordCount(QStringLiteral("holiday")), 2);
    QVERIFY(rt::Database::isMarked(QStringLiteral("holiday"), 1));
}

// A row of kind 2 is found by holidayKind() but does not count as a holiday. Marking that day
// leaves one visible row, now of kind 1.
void TstHolidays::otherKindsAreNotColoured()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO holiday (\"日期\", \"类型\") VALUES ('2026-01-01', '2')")));
    QCOMPARE(holidayKind(QDate(2026, 1, 1)), QStringLiteral("2"));
    QVERIFY(!isMarkedHoliday(QDate(2026, 1, 1)));
    QVERIFY(markHoliday(QDate(2026, 1, 1)));
    QCOMPARE(rowsOf(QStringLiteral("SELECT \"类型\" FROM holiday")), QStringList { "1" });
}

QTEST_GUILESS_MAIN(TstHolidays)
#include "tst_holidays.moc"
