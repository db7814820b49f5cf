// The roster confirmation: expected punches in `paiban` and the time fields of the roster.
#include "attendance/rules/punches.h"
#include "rosterfixture.h"

#include <QtTest>

using namespace attendance::rules;

namespace {

// The time fields of the live roster rows, in record order: "t1|t2|...|t8", "-" for an empty one.
QStringList rosterTimes(const RosterDatabase& fx)
{
    // Eight expressions are joined into one SQL string per row. The coalesce is needed because
    // concatenating NULL gives NULL in SQL, so one empty field would wipe out the text of the
    // whole row.
    QStringList cols;
    for (int i = 1; i <= 8; ++i)
        cols << QStringLiteral("coalesce(\"time%1\", '-')").arg(i);
    return fx.column(QStringLiteral("SELECT %1 FROM \"yplanwork\" ORDER BY rowid").arg(cols.join(u" || '|' || ")));
}

// Rows of `paiban` in record order: "person day time weekday ordinal colour".
QStringList punchRows(const RosterDatabase& fx)
{
    // The last three values run together: "一10" is Monday, ordinal 1, colour 0. The day is the
    // roster day, while the weekday belongs to the punch time, so a Monday night shift ending on
    // Tuesday at 06:00 reads "2000-03-06 2000-03-07 06:00:00 二20".
    return fx.column(
        QStringLiteral("SELECT \"用户编号\" || ' ' || \"考勤日期\" || ' ' || \"考勤时间\" || ' ' || \"星期\" || "
                       "\"次数\" || \"颜色\" FROM \"paiban\" ORDER BY rowid"));
}

// A person's roster for `days` days from `start`, all on `code`.
bool layOut(RosterDatabase& fx, const QStringList& persons, const QString& code, const QDate& start, int days)
{
    // The persons must exist with their shift code before the roster is refilled, since its rows
    // are made from them.
    for (const QString& p : persons) {
        if (!fx.person(p, code))
            return false;
    }
    // The end date is exclusive: one day from 6 March passes 6 and 7 March and yields a single row
    // per person.
    return refillRoster(start, start.addDays(days)).ok;
}

// Changes the code of one roster row directly, without a refill. The number is the rowid, which
// also counts rows marked as deleted, so after a second refill the live rows no longer start at 1.
bool setShift(qint64 recno, const QString& code)
{
    return rt::Database::exec(
        QStringLiteral("UPDATE \"yplanwork\" SET \"新班别\" = ? WHERE rowid = ?"), { code, recno });
}

} // namespace

// Covers the confirmation of a roster, which writes two things: the expected punches of each
// shift, and the time fields of the roster rows. Each test fills its own database with shifts and
// persons, lays out the roster, confirms it and compares both tables as text.
class TestPunches : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneShift_data();
    void oneShift();
    void windowsAcrossDays_data();
    void windowsAcrossDays();
    void twoPersonsAndColours();
    void walkFollowsThePersonTag();
    void confirmTwiceClearsVerdicts();
    void emptyRoster();
    void failedConfirmationChangesNothing();
};

// For the types other than the rotations, the time fields hold the shift's own times between two
// outer bounds. The first bound is midnight of the first day, and the last is 23:59 on the date
// the shift ends. Between two days the bound lies halfway from one shift's end to the next one's
// start: 17:00 to 08:00 is 15 hours, so it falls 7.5 hours later, at 00:30.
void TestPunches::oneShift_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("periods");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("punches");
    QTest::addColumn<QStringList>("times");
    QTest::newRow("day shift, Monday to Wednesday")
        << "10" << QStringList { "08:00-17:00" } << 3
        << QStringList { "000001 2000-03-06 2000-03-06 08:00:00 一10", "000001 2000-03-06 2000-03-06 17:00:00 一20",
               "000001 2000-03-07 2000-03-07 08:00:00 二11", "000001 2000-03-07 2000-03-07 17:00:00 二21",
               "000001 2000-03-08 2000-03-08 08:00:00 三10", "000001 2000-03-08 2000-03-08 17:00:00 三20" }
        << QStringList { "2000-03-06 00:00:00|2000-03-06 08:00:00|2000-03-06 17:00:00|2000-03-07 00:30:00|-|-|-|-",
               "2000-03-07 00:30:00|2000-03-07 08:00:00|2000-03-07 17:00:00|2000-03-08 00:30:00|-|-|-|-",
               "2000-03-08 00:30:00|2000-03-08 08:00:00|2000-03-08 17:00:00|2000-03-08 23:59:00|-|-|-|-" };
    // An end earlier than its start belongs to the next day. From 06:00 to the next 22:00 is 16
    // hours, so the bound is 14:00. The last bound is 23:59 on 8 March, the date of the final
    // punch and not of the roster day.
    QTest::newRow("night shift ending the next day")
        << "11" << QStringList { "22:00-06:00" } << 2
        << QStringList { "000001 2000-03-06 2000-03-06 22:00:00 一10", "000001 2000-03-06 2000-03-07 06:00:00 二20",
               "000001 2000-03-07 2000-03-07 22:00:00 二11", "000001 2000-03-07 2000-03-08 06:00:00 三21" }
        << QStringList { "2000-03-06 00:00:00|2000-03-06 22:00:00|2000-03-07 06:00:00|2000-03-07 14:00:00|-|-|-|-",
               "2000-03-07 14:00:00|2000-03-07 22:00:00|2000-03-08 06:00:00|2000-03-08 23:59:00|-|-|-|-" };
    // Rotation types fill the fields with the periods alone, without outer bounds. Two periods
    // therefore take four fields, and the shared 20:00 appears twice, as the end of one and the
    // start of the next.
    QTest::newRow("two-shift rotation")
        << "41" << QStringList { "08:00-20:00", "20:00-08:00" } << 1
        << QStringList { "000001 2000-03-06 2000-03-06 08:00:00 一10", "000001 2000-03-06 2000-03-06 20:00:00 一20",
               "000001 2000-03-06 2000-03-06 20:00:00 一30", "000001 2000-03-06 2000-03-07 08:00:00 二40" }
        << QStringList { "2000-03-06 08:00:00|2000-03-06 20:00:00|2000-03-06 20:00:00|2000-03-07 08:00:00|-|-|-|-" };
    // Two ordinary periods take six fields: a bound, four times and a bound. Only the second
    // period crosses midnight, so its end and the closing bound move to 7 March.
    QTest::newRow("two periods, the second to the next day")
        << "21" << QStringList { "08:00-12:00", "18:00-02:00" } << 1
        << QStringList { "000001 2000-03-06 2000-03-06 08:00:00 一10", "000001 2000-03-06 2000-03-06 12:00:00 一20",
               "000001 2000-03-06 2000-03-06 18:00:00 一30", "000001 2000-03-06 2000-03-07 02:00:00 二40" }
        << QStringList { "2000-03-06 00:00:00|2000-03-06 08:00:00|2000-03-06 12:00:00|2000-03-06 18:00:00|"
                         "2000-03-07 02:00:00|2000-03-07 23:59:00|-|-" };
    // Three ordinary periods use all eight fields, six times and the two bounds.
    QTest::newRow("three periods")
        << "30" << QStringList { "06:00-09:00", "10:00-13:00", "14:00-18:30" } << 1
        << QStringList { "000001 2000-03-06 2000-03-06 06:00:00 一10", "000001 2000-03-06 2000-03-06 09:00:00 一20",
               "000001 2000-03-06 2000-03-06 10:00:00 一30", "000001 2000-03-06 2000-03-06 13:00:00 一40",
               "000001 2000-03-06 2000-03-06 14:00:00 一50", "000001 2000-03-06 2000-03-06 18:30:00 一60" }
        << QStringList { "2000-03-06 00:00:00|2000-03-06 06:00:00|2000-03-06 09:00:00|2000-03-06 10:00:00|"
                         "2000-03-06 13:00:00|2000-03-06 14:00:00|2000-03-06 18:30:00|2000-03-06 23:59:00" };
    QTest::newRow("three-shift rotation")
        << "51" << QStringList { "06:00-14:00", "14:00-22:00", "22:00-06:00" } << 1
        << QStringList { "000001 2000-03-06 2000-03-06 06:00:00 一10", "000001 2000-03-06 2000-03-06 14:00:00 一20",
               "000001 2000-03-06 2000-03-06 14:00:00 一30", "000001 2000-03-06 2000-03-06 22:00:00 一40",
               "000001 2000-03-06 2000-03-06 22:00:00 一50", "000001 2000-03-06 2000-03-07 06:00:00 二60" }
        << QStringList { "2000-03-06 06:00:00|2000-03-06 14:00:00|2000-03-06 14:00:00|2000-03-06 22:00:00|"
                         "2000-03-06 22:00:00|2000-03-07 06:00:00|-|-" };
    // Times are taken as they stand; an empty period is midnight.
    QTest::newRow("empty period text")
        << "10" << QStringList { "" } << 1
        << QStringList { "000001 2000-03-06 2000-03-06 00:00:00 一10", "000001 2000-03-06 2000-03-06 00:00:00 一20" }
        << QStringList { "2000-03-06 00:00:00|2000-03-06 00:00:00|2000-03-06 00:00:00|2000-03-06 23:59:00|-|-|-|-" };
}

// Runs one person on one shift from Monday, 6 March 2000, and compares the punches and time fields
// with the data row.
void TestPunches::oneShift()
{
    QFETCH(QString, type);
    QFETCH(QStringList, periods);
    QFETCH(int, days);
    RosterDatabase fx;
    QVERIFY2(fx.opened, qPrintable(fx.openError));
    // Pads the list so that the three at() calls below are in range even when a row gives a single
    // period.
    periods << QString() << QString();
    QVERIFY(fx.shift(QStringLiteral("S1"), type, periods.at(0), periods.at(1), periods.at(2)));
    QVERIFY(layOut(fx, { QStringLiteral("000001") }, QStringLiteral("S1"), QDate(2000, 3, 6), days));
    int total = -1, last = -1;
    // The first callback receives the number of roster days and the second the progress. Both
    // start at -1, so a callback that is never called cannot pass for one that reported a value.
    const ConfirmResult r = confirmRoster({ [&](int t) { total = t; }, [&](int d) { last = d; } });
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(total, days);
    QCOMPARE(last, days);
    QTEST(punchRows(fx), "punches");
    QTEST(rosterTimes(fx), "times");
    // Record numbers of the expected punches run 1, 2, 3 ... in walk order.
    QCOMPARE(fx.column(QStringLiteral("SELECT max(rowid) = count(*) FROM \"paiban\"")).first(), QStringLiteral("1"));
}

void TestPunches::windowsAcrossDays_data()
{
    // Three days of one person; codes per day ("-" = a code no live shift has).
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<int>("punches");
    // The gap from 17:00 to 08:01 is 15 hours 1 minute. Half of it is 7:30:30, so the bound keeps
    // its seconds and is not rounded to the minute.
    QTest::newRow("17:00 end, 08:01 start the next day")
        << QStringList { "D", "E", "E" }
        << QStringList { "2000-03-06 00:00:00|2000-03-06 08:00:00|2000-03-06 17:00:00|2000-03-07 00:30:30|-|-|-|-",
               "2000-03-07 00:30:30|2000-03-07 08:01:00|2000-03-07 17:00:00|2000-03-08 00:30:30|-|-|-|-",
               "2000-03-08 00:30:30|2000-03-08 08:01:00|2000-03-08 17:00:00|2000-03-08 23:59:00|-|-|-|-" }
        << 6;
    // A day whose shift isn't found gets no punches and empty fields. The two sides of the gap
    // differ: Monday closes at 23:59 because the next day has no shift, while Wednesday reaches
    // back to Monday's end. From 17:00 on the 6th to 08:00 on the 8th is 39 hours, and half of
    // that leads to 12:30 on the 7th.
    QTest::newRow("middle day's shift deleted")
        << QStringList { "D", "X", "D" }
        << QStringList { "2000-03-06 00:00:00|2000-03-06 08:00:00|2000-03-06 17:00:00|2000-03-06 23:59:00|-|-|-|-",
               "-|-|-|-|-|-|-|-",
               "2000-03-07 12:30:00|2000-03-08 08:00:00|2000-03-08 17:00:00|2000-03-08 23:59:00|-|-|-|-" }
        << 4;
    QTest::newRow("middle day empty code")
        << QStringList { "D", "", "D" }
        << QStringList { "2000-03-06 00:00:00|2000-03-06 08:00:00|2000-03-06 17:00:00|2000-03-06 23:59:00|-|-|-|-",
               "-|-|-|-|-|-|-|-",
               "2000-03-07 12:30:00|2000-03-08 08:00:00|2000-03-08 17:00:00|2000-03-08 23:59:00|-|-|-|-" }
        << 4;
    // Monday still ends halfway to the rotation's 08:00 start. Wednesday's first bound ignores the
    // rotation and is measured from Monday's 17:00, giving 12:30 on the 7th again. The rotation
    // contributes four punches, hence 2 + 4 + 2 = 8.
    QTest::newRow("rotation day between")
        << QStringList { "D", "R", "D" }
        << QStringList { "2000-03-06 00:00:00|2000-03-06 08:00:00|2000-03-06 17:00:00|2000-03-07 00:30:00|-|-|-|-",
               "2000-03-07 08:00:00|2000-03-07 20:00:00|2000-03-07 20:00:00|2000-03-08 08:00:00|-|-|-|-",
               "2000-03-07 12:30:00|2000-03-08 08:00:00|2000-03-08 17:00:00|2000-03-08 23:59:00|-|-|-|-" }
        << 8;
    // The night shift's end lies after the next day's start: the bound falls before it.
    QTest::newRow("night shift followed by an early shift")
        << QStringList { "N", "F", "F" }
        << QStringList { "2000-03-06 00:00:00|2000-03-06 22:00:00|2000-03-07 08:00:00|2000-03-07 07:00:00|-|-|-|-",
               "2000-03-07 07:00:00|2000-03-07 06:00:00|2000-03-07 14:00:00|2000-03-07 22:00:00|-|-|-|-",
               "2000-03-07 22:00:00|2000-03-08 06:00:00|2000-03-08 14:00:00|2000-03-08 23:59:00|-|-|-|-" }
        << 6;
}

// Defines one shift for each letter used in the data, then replaces the codes of a three-day
// roster one by one. The database is new, so the roster rows are records 1 to 3.
void TestPunches::windowsAcrossDays()
{
    QFETCH(QStringList, codes);
    RosterDatabase fx;
    QVERIFY(fx.opened);
    QVERIFY(fx.shift(QStringLiteral("D"), QStringLiteral("10"), QStringLiteral("08:00-17:00")));
    QVERIFY(fx.shift(QStringLiteral("E"), QStringLiteral("10"), QStringLiteral("08:01-17:00")));
    QVERIFY(fx.shift(
        QStringLiteral("R"), QStringLiteral("41"), QStringLiteral("08:00-20:00"), QStringLiteral("20:00-08:00")));
    QVERIFY(fx.shift(QStringLiteral("N"), QStringLiteral("11"), QStringLiteral("22:00-08:00")));
    QVERIFY(fx.shift(QStringLiteral("F"), QStringLiteral("10"), QStringLiteral("06:00-14:00")));
    QVERIFY(fx.shift(QStringLiteral("X"), QStringLiteral("10"), QStringLiteral("09:00-18:00")));
    QVERIFY(layOut(fx, { QStringLiteral("000001") }, QStringLiteral("D"), QDate(2000, 3, 6), 3));
    for (int i = 0; i < 3; ++i)
        QVERIFY(setShift(i + 1, codes.at(i)));
    // A deleted shift is only marked and no longer found; its code is not another's.
    QVERIFY(rt::Database::exec(QStringLiteral("DELETE FROM \"planwork\" WHERE \"班别\" = 'X'")));
    const ConfirmResult r = confirmRoster();
    QVERIFY2(r.ok, qPrintable(r.error));
    QTEST(rosterTimes(fx), "times");
    QTEST(r.punchRows, "punches");
}

// Person 000002 is entered first, yet the punches come out in order of person number. The test
// also checks that bounds don't carry over from one person to the next.
void TestPunches::twoPersonsAndColours()
{
    RosterDatabase fx;
    QVERIFY(fx.opened);
    QVERIFY(fx.shift(QStringLiteral("D"), QStringLiteral("10"), QStringLiteral("08:00-17:00")));
    QVERIFY(fx.shift(QStringLiteral("d"), QStringLiteral("10"), QStringLiteral("09:00-18:00")));
    QVERIFY(
        layOut(fx, { QStringLiteral("000002"), QStringLiteral("000001") }, QStringLiteral("D"), QDate(2000, 3, 6), 1));
    // A refill over an earlier roster: the marked rows keep their record numbers.
    QVERIFY(refillRoster(QDate(2000, 3, 6), QDate(2000, 3, 8)).ok);
    // Codes differ by letter case: "d" is another shift.
    QVERIFY(setShift(6, QStringLiteral("d")));
    const ConfirmResult r = confirmRoster();
    QVERIFY(r.ok);
    QCOMPARE(punchRows(fx),
        (QStringList { "000001 2000-03-06 2000-03-06 08:00:00 一10", "000001 2000-03-06 2000-03-06 17:00:00 一20",
            "000001 2000-03-07 2000-03-07 08:00:00 二11", "000001 2000-03-07 2000-03-07 17:00:00 二21",
            "000002 2000-03-06 2000-03-06 08:00:00 一10", "000002 2000-03-06 2000-03-06 17:00:00 一20",
            "000002 2000-03-07 2000-03-07 09:00:00 二11", "000002 2000-03-07 2000-03-07 18:00:00 二21" }));
    const QStringList times = rosterTimes(fx);
    // The first person's last day ends at 23:59, though another person's day follows.
    QCOMPARE(times.at(1).section(u'|', 3, 3), QStringLiteral("2000-03-07 23:59:00"));
    // The second person starts afresh at midnight, and the day before a shift of code "d" ends halfway to 09:00.
    QCOMPARE(times.at(2).section(u'|', 0, 0), QStringLiteral("2000-03-06 00:00:00"));
    // From 17:00 to 09:00 is 16 hours, so the bound is 01:00. Had "d" been matched to "D", the
    // start would be 08:00 and the bound 00:30.
    QCOMPARE(times.at(2).section(u'|', 3, 3), QStringLiteral("2000-03-07 01:00:00"));
    QCOMPARE(fx.column(QStringLiteral("SELECT DISTINCT \"新班别\" FROM \"paiban\" ORDER BY 1")),
        (QStringList { "D   ", "d   " }));
}

// Changing the number of the person with the lower records separates record order from person
// order. The punches must follow the person, while rosterTimes() still lists the rows by record.
void TestPunches::walkFollowsThePersonTag()
{
    RosterDatabase fx;
    QVERIFY(fx.opened);
    QVERIFY(fx.shift(QStringLiteral("D"), QStringLiteral("10"), QStringLiteral("08:00-17:00")));
    QVERIFY(
        layOut(fx, { QStringLiteral("000001"), QStringLiteral("000002") }, QStringLiteral("D"), QDate(2000, 3, 6), 2));
    // The first person's rows (records 1 and 2) now sort after the second's.
    QVERIFY(rt::Database::exec(
        QStringLiteral("UPDATE \"yplanwork\" SET \"用户编号\" = '000003' WHERE \"用户编号\" = '000001'")));
    QVERIFY(confirmRoster().ok);
    QCOMPARE(punchRows(fx),
        (QStringList { "000002 2000-03-06 2000-03-06 08:00:00 一10", "000002 2000-03-06 2000-03-06 17:00:00 一20",
            "000002 2000-03-07 2000-03-07 08:00:00 二11", "000002 2000-03-07 2000-03-07 17:00:00 二21",
            "000003 2000-03-06 2000-03-06 08:00:00 一10", "000003 2000-03-06 2000-03-06 17:00:00 一20",
            "000003 2000-03-07 2000-03-07 08:00:00 二11", "000003 2000-03-07 2000-03-07 17:00:00 二21" }));
    // Each person's own days still meet halfway, and end at 23:59 before the other's.
    QCOMPARE(rosterTimes(fx).at(0).section(u'|', 3, 3), QStringLiteral("2000-03-07 00:30:00"));
    // Index 0 is the first day of 000003 and index 3 the last day of 000002, because the records
    // kept their places.
    QCOMPARE(rosterTimes(fx).at(3).section(u'|', 3, 3), QStringLiteral("2000-03-07 23:59:00"));
}

// A second confirmation must rebuild the punches from scratch. A verdict and an actual punch time
// are written to one row and another row is deleted, and both changes must be gone afterwards.
void TestPunches::confirmTwiceClearsVerdicts()
{
    RosterDatabase fx;
    QVERIFY(fx.opened);
    QVERIFY(fx.shift(QStringLiteral("D"), QStringLiteral("10"), QStringLiteral("08:00-17:00")));
    QVERIFY(
        layOut(fx, { QStringLiteral("000001"), QStringLiteral("000002") }, QStringLiteral("D"), QDate(2000, 3, 6), 5));
    QVERIFY(confirmRoster().ok);
    const QStringList first = punchRows(fx);
    const QStringList firstTimes = rosterTimes(fx);
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE \"paiban\" SET \"审定项\" = '遲到', \"审定值\" = 5, "
                                              "\"打卡时间\" = '2000-03-06 08:05:00' WHERE rowid = 1")));
    QVERIFY(rt::Database::exec(QStringLiteral("DELETE FROM \"paiban\" WHERE rowid = 2")));
    QVERIFY(confirmRoster().ok);
    QCOMPARE(punchRows(fx), first);
    QCOMPARE(rosterTimes(fx), firstTimes);
    // Two persons, five days and two punches a day make 20. The record count includes rows marked
    // as deleted, so this also shows that the earlier punches were removed for good and do not
    // pile up.
    QCOMPARE(rt::Database::recordCount(QStringLiteral("paiban")), 20);
    QCOMPARE(
        fx.column(QStringLiteral("SELECT count(*) FROM \"paiban\" WHERE \"审定项\" <> '' OR \"审定值\" IS NOT NULL "
                                 "OR \"打卡时间\" IS NOT NULL OR \"中途加班\" IS NOT NULL"))
            .first(),
        QStringLiteral("0"));
}

// With no roster rows the confirmation still succeeds, reports a total of 0 and clears the
// leftover punch. The progress callback is left empty.
void TestPunches::emptyRoster()
{
    RosterDatabase fx;
    QVERIFY(fx.opened);
    QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO \"paiban\"(\"用户编号\") VALUES ('000001')")));
    int total = -1;
    const ConfirmResult r = confirmRoster({ [&](int t) { total = t; }, {} });
    QVERIFY(r.ok);
    QCOMPARE(total, 0);
    QCOMPARE(rt::Database::recordCount(QStringLiteral("paiban")), 0);
}

// The first person is walked first and gets a changed shift, so new data has been produced by the
// time the second person's insert fails. Both tables must still read as they did before the call.
void TestPunches::failedConfirmationChangesNothing()
{
    RosterDatabase fx;
    QVERIFY(fx.opened);
    QVERIFY(fx.shift(QStringLiteral("D"), QStringLiteral("10"), QStringLiteral("08:00-17:00")));
    QVERIFY(fx.shift(QStringLiteral("E"), QStringLiteral("10"), QStringLiteral("09:00-18:00")));
    QVERIFY(
        layOut(fx, { QStringLiteral("000001"), QStringLiteral("000002") }, QStringLiteral("D"), QDate(2000, 3, 6), 2));
    QVERIFY(confirmRoster().ok);
    const QStringList punches = punchRows(fx);
    const QStringList times = rosterTimes(fx);
    QVERIFY(setShift(1, QStringLiteral("E")));
    // The second person's expected punches are refused.
    QVERIFY(
        rt::Database::exec(QStringLiteral("CREATE TEMP TRIGGER refuse_punch BEFORE INSERT ON main.\"paiban\" "
                                          "WHEN NEW.\"用户编号\" = '000002' BEGIN SELECT RAISE(ABORT, 'full'); END")));
    const ConfirmResult r = confirmRoster();
    QVERIFY(!r.ok);
    QCOMPARE(punchRows(fx), punches);
    QCOMPARE(rosterTimes(fx), times);
}

QTEST_GUILESS_MAIN(TestPunches)
#include "tst_punches.moc"
