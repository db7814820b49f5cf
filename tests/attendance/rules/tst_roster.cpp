// The roster refill, the roster's span and the roster template.
#include "attendance/rules/roster.h"
#include "attendance/rules/rostertemplate.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/profile.h"
#include "rosterfixture.h"

#include <QFile>
#include <QtTest>

using namespace attendance::rules;

// Each test that needs data makes its own RosterDatabase first, so row numbers start at 1 and the
// expected values can name them outright. Results are checked both through the attendance::rules
// calls and through raw SQL in fx.column, often with several columns joined into one text. Rows
// replaced by a later fill stay in the table as marked records: recordCount includes them, while
// liveCount and the plain selects see just the unmarked ones.
class TestRoster : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refillDays_data();
    void refillDays();
    void refillOrderAndProgress();
    void refillKeepsOldRowsMarkedBeforeNewOnes();
    void periodBytes();
    void failedRefillChangesNothing();
    void weekdays_data();
    void weekdays();
    void holidayWork();
    void templateApplies();
    void templateEdgeCases();
    void templateDaysAndTheirEdits();
    void personItems();
};

// The end date is exclusive: 2000-02-01 to 2000-03-01 makes 29 days, and the period text names
// 2000/02/29 as the last day. Equal or reversed dates make zero days and the period text 無.
void TestRoster::refillDays_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("firstWeekday");
    QTest::addColumn<QString>("lastWeekday");
    QTest::addColumn<QString>("period");
    QTest::newRow("leap February") << QDate(2000, 2, 1) << QDate(2000, 3, 1) << 29 << "二"
                                   << "二"
                                   << "2000/02/01─2000/02/29";
    QTest::newRow("same day") << QDate(2000, 2, 1) << QDate(2000, 2, 1) << 0 << ""
                              << ""
                              << "無";
    QTest::newRow("end before start") << QDate(2000, 2, 5) << QDate(2000, 2, 1) << 0 << ""
                                      << ""
                                      << "無";
    // A roster of a single day is still a period, from that day to that day.
    QTest::newRow("one day") << QDate(2026, 12, 21) << QDate(2026, 12, 22) << 1 << "一"
                             << "一"
                             << "2026/12/21─2026/12/21";
    QTest::newRow("across the year end") << QDate(2026, 12, 30) << QDate(2027, 1, 2) << 3 << "三"
                                         << "五"
                                         << "2026/12/30─2027/01/01";
}

// With one person on file the row count equals the day count. Zero days is still a successful
// refill that writes the period, so ok and periodWritten are expected for every data row.
void TestRoster::refillDays()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(int, days);
    RosterDatabase fx;
    QVERIFY2(fx.opened, qPrintable(fx.openError));
    QVERIFY(fx.shift(QStringLiteral("A"), QStringLiteral("10"), QStringLiteral("08:00-17:00")));
    QVERIFY(fx.person(QStringLiteral("000001"), QStringLiteral("A   ")));
    const RefillResult r = refillRoster(start, end);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(r.periodWritten);
    QCOMPARE(r.rowsAdded, days);
    const QStringList dates = fx.column(QStringLiteral("SELECT \"日期\" FROM \"yplanwork\" ORDER BY rowid"));
    QCOMPARE(dates.size(), days);
    // Row i holds the start plus i days, so rowid order is also date order.
    for (int i = 0; i < days; ++i)
        QCOMPARE(dates.at(i), start.addDays(i).toString(Qt::ISODate));
    const QStringList weekdays = fx.column(QStringLiteral("SELECT \"星期\" FROM \"yplanwork\" ORDER BY rowid"));
    QFETCH(QString, firstWeekday);
    QFETCH(QString, lastWeekday);
    // first() and last() must not be called on an empty list, so the zero-day rows skip them.
    if (days > 0) {
        QCOMPARE(weekdays.first(), firstWeekday);
        QCOMPARE(weekdays.last(), lastWeekday);
    }
    QFETCH(QString, period);
    // The limit of 22 is the exact width of a period in bytes: two dates of 10 and a separator of
    // 2.
    QCOMPARE(rt::iniText(QStringLiteral("checking-in"), QStringLiteral("KaoQinRiQi"), 22), period);
    // The screen opens on the period laid out.
    const RosterSpan span = rosterSpan();
    // The span gives the exclusive end again, one day after the date in the period text:
    // 2000/02/29 there is 2000-03-01 here. With no days both dates are null.
    QCOMPARE(span.start, days > 0 ? start : QDate());
    QCOMPARE(span.end, days > 0 ? end : QDate());
}

// Rows are added person by person in number order, and by date within a person, whatever the order
// of entry. A person without a shift gets no rows and is left out of the progress total too, so
// four people give a total of 3.
void TestRoster::refillOrderAndProgress()
{
    RosterDatabase fx;
    QVERIFY2(fx.opened, qPrintable(fx.openError));
    QVERIFY(fx.shift(QStringLiteral("A   "), QStringLiteral("10"), QStringLiteral("08:00-17:00")));
    QVERIFY(fx.shift(QStringLiteral("B   "), QStringLiteral("10"), QStringLiteral("09:00-18:00")));
    // Entered out of order, one of them without a shift.
    QVERIFY(fx.person(QStringLiteral("000003"), QStringLiteral("B   ")));
    QVERIFY(fx.person(QStringLiteral("000001"), QStringLiteral("A   ")));
    QVERIFY(fx.person(QStringLiteral("000004"), QString()));
    QVERIFY(fx.person(QStringLiteral("000002"), QStringLiteral("A   ")));
    int total = -1;
    QList<int> steps;
    const RefillResult r = refillRoster(
        QDate(2000, 2, 27), QDate(2000, 3, 2), { [&](int t) { total = t; }, [&](int d) { steps << d; } });
    QVERIFY(r.ok);
    // The first callback gets the number of people to do, the second the number done so far,
    // counted from 1. A step is a person, not a row: 3 steps for 12 rows.
    QCOMPARE(total, 3);
    QCOMPARE(steps, (QList<int> { 1, 2, 3 }));
    QCOMPARE(r.rowsAdded, 3 * 4);
    const QStringList order = fx.column(QStringLiteral("SELECT \"用户编号\" || ' ' || \"日期\" || ' ' || \"新班别\" || "
                                                       "\"节假上班\" FROM \"yplanwork\" ORDER BY rowid"));
    QStringList expected;
    // The first seven characters are the number and a space, the rest is the padded code, so the
    // date can be put between them: person 000001, then 2000-02-27, then the code with the holiday
    // flag 0 straight after it.
    for (const QString& who :
        { QStringLiteral("000001 A   "), QStringLiteral("000002 A   "), QStringLiteral("000003 B   ") })
        for (const QString& d : { QStringLiteral("2000-02-27"), QStringLiteral("2000-02-28"),
                 QStringLiteral("2000-02-29"), QStringLiteral("2000-03-01") })
            expected << who.left(7) + d + QLatin1Char(' ') + who.mid(7) + QLatin1Char('0');
    QCOMPARE(order, expected);
    // A refill leaves time1 NULL in the rows it adds.
    QCOMPARE(fx.column(QStringLiteral("SELECT count(*) FROM \"yplanwork\" WHERE \"time1\" IS NOT NULL")).first(),
        QStringLiteral("0"));
}

// The first refill makes rows 1 to 10, the second rows 11 to 13. Old rows keep their numbers and
// those are not used again, so a row number remembered from before a refill does not lead to a day
// of the new roster.
void TestRoster::refillKeepsOldRowsMarkedBeforeNewOnes()
{
    RosterDatabase fx;
    QVERIFY(fx.opened);
    QVERIFY(fx.shift(QStringLiteral("A"), QStringLiteral("10"), QStringLiteral("08:00-17:00")));
    QVERIFY(fx.person(QStringLiteral("000001"), QStringLiteral("A")));
    QVERIFY(refillRoster(QDate(2000, 1, 1), QDate(2000, 1, 11)).ok);
    // The flag is set on an old row so that the check on the new rows would show it if a refill
    // carried it over.
    QVERIFY(setHolidayWork(3, true));
    QVERIFY(refillRoster(QDate(2000, 2, 1), QDate(2000, 2, 4)).ok);
    QCOMPARE(rt::Database::recordCount(QStringLiteral("yplanwork")), 13);
    QCOMPARE(rt::Database::liveCount(QStringLiteral("yplanwork")), 3);
    QVERIFY(rt::Database::isMarked(QStringLiteral("yplanwork"), 10));
    QCOMPARE(fx.column(QStringLiteral("SELECT rowid FROM \"yplanwork\" ORDER BY rowid")),
        (QStringList { "11", "12", "13" }));
    // Shift codes are stored at their full width, and the holiday flag starts false.
    QCOMPARE(fx.column(QStringLiteral("SELECT DISTINCT \"新班别\" || \"节假上班\" FROM \"yplanwork\"")),
        QStringList { "A   0" });
    const RosterSpan span = rosterSpan();
    QCOMPARE(span.start, QDate(2000, 2, 1));
    QCOMPARE(span.end, QDate(2000, 2, 4));
}

// The period is checked as raw bytes, because the file holds code page text in which the separator
// takes two bytes, though it is one character in a QString. No person is entered: the text comes
// from the dates alone and is written even when no rows are added.
void TestRoster::periodBytes()
{
    RosterDatabase fx;
    QVERIFY(fx.opened);
    QVERIFY(refillRoster(QDate(2000, 2, 1), QDate(2000, 3, 1)).ok);
    QFile ini(rt::iniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    const QByteArray key = "KaoQinRiQi=";
    const int at = text.indexOf(key);
    QVERIFY(at >= 0);
    QVERIFY(text.left(at).contains("[Checking-in]"));
    QByteArray value = text.mid(at + key.size());
    // The file is opened without line ending translation, so trimmed() takes off a carriage return
    // that would otherwise count in the length.
    value = value.left(value.indexOf('\n')).trimmed();
    QCOMPARE(value.size(), 22);
    // Bytes 0 to 9 are the first date, 10 and 11 the separator, 12 to 21 the last date.
    QCOMPARE(value.mid(10, 2), QByteArray("\xA2\x77"));
    QCOMPARE(value.left(10), QByteArray("2000/02/01"));
    QCOMPARE(value.mid(12), QByteArray("2000/02/29"));

    QVERIFY(refillRoster(QDate(2000, 2, 1), QDate(2000, 2, 1)).ok);
    // Section and key are found in another letter case than the one used before. The text 無 is two
    // bytes once encoded.
    QCOMPARE(rt::encode(rt::iniText(QStringLiteral("CHECKING-IN"), QStringLiteral("kaoqinriqi"), 22)),
        QByteArray("\xB5\x4C"));
}

// A refill is all or nothing, for the table and for the profile file. After a failure the old rows
// are still unmarked under their old numbers, no new row remains, and the old period text stands.
// People are filled in number order, so the 29 rows of 000001 are already in when 000002 is
// refused and there is something to undo.
void TestRoster::failedRefillChangesNothing()
{
    RosterDatabase fx;
    QVERIFY(fx.opened);
    QVERIFY(fx.shift(QStringLiteral("A"), QStringLiteral("10"), QStringLiteral("08:00-17:00")));
    QVERIFY(fx.person(QStringLiteral("000001"), QStringLiteral("A")));
    QVERIFY(fx.person(QStringLiteral("000002"), QStringLiteral("A")));
    QVERIFY(refillRoster(QDate(2000, 1, 1), QDate(2000, 1, 3)).ok);
    // The second person's rows are refused half-way through the refill.
    QVERIFY(
        rt::Database::exec(QStringLiteral("CREATE TEMP TRIGGER refuse_roster BEFORE INSERT ON main.\"yplanwork\" "
                                          "WHEN NEW.\"用户编号\" = '000002' BEGIN SELECT RAISE(ABORT, 'full'); END")));
    // RAISE(ABORT) undoes just the statement that fired it and leaves an open transaction open, so
    // the rows added earlier go away only if the refill rolls back.
    const RefillResult r = refillRoster(QDate(2000, 2, 1), QDate(2000, 3, 1));
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    // Row number and date are joined without a gap: 12000-01-01 is row 1 on 2000-01-01. Two people
    // and two days give four rows.
    QCOMPARE(fx.column(QStringLiteral("SELECT rowid || \"日期\" FROM \"yplanwork\" ORDER BY rowid")),
        (QStringList { "12000-01-01", "22000-01-02", "32000-01-01", "42000-01-02" }));
    // Marked rows count here as well, so 4 rules out leftovers that the select would not show.
    QCOMPARE(rt::Database::recordCount(QStringLiteral("yplanwork")), 4);
    QCOMPARE(rt::iniText(QStringLiteral("checking-in"), QStringLiteral("KaoQinRiQi"), 22),
        QStringLiteral("2000/01/01─2000/01/02"));
}

// QDate counts Monday as 1 and Sunday as 7, so both ends of that numbering are tried, with
// Saturday just before the last.
void TestRoster::weekdays_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("weekday");
    QTest::newRow("Sunday") << QDate(2000, 3, 5) << "日";
    QTest::newRow("Monday") << QDate(2000, 3, 6) << "一";
    QTest::newRow("Saturday") << QDate(2000, 3, 11) << "六";
}

void TestRoster::weekdays()
{
    QFETCH(QDate, date);
    QFETCH(QString, weekday);
    QCOMPARE(weekdayChar(date), weekday);
    // byteWidth counts code page bytes, not characters: one weekday character is 2 wide.
    QCOMPARE(rt::byteWidth(weekday), 2);
}

// setHolidayWork takes a row number of the roster, not a person or a date. With one person from
// 2000-01-01, row 2 is 2000-01-02. A number that has no row makes it return false.
void TestRoster::holidayWork()
{
    RosterDatabase fx;
    QVERIFY(fx.opened);
    QVERIFY(fx.shift(QStringLiteral("A"), QStringLiteral("10"), QStringLiteral("08:00-17:00")));
    QVERIFY(fx.person(QStringLiteral("000001"), QStringLiteral("A")));
    QVERIFY(refillRoster(QDate(2000, 1, 1), QDate(2000, 1, 4)).ok);
    QVERIFY(setHolidayWork(2, true));
    QCOMPARE(fx.column(QStringLiteral("SELECT \"节假上班\" FROM \"yplanwork\" ORDER BY rowid")),
        (QStringList { "0", "1", "0" }));
    QVERIFY(!setHolidayWork(99, true));
    // The person's days as the roster screen lists them, the flag read back.
    const QList<RosterDay> days = rosterDaysOf(QStringLiteral("000001"));
    QCOMPARE(days.size(), 3);
    QCOMPARE(days.at(0).date, QDate(2000, 1, 1));
    QCOMPARE(days.at(0).weekday, QStringLiteral("六"));
    // recno is the number setHolidayWork takes, so a day from this list can be changed without
    // searching for it.
    QCOMPARE(days.at(1).recno, qint64(2));
    QVERIFY(days.at(1).holidayWork && !days.at(0).holidayWork);
    QCOMPARE(days.at(2).shift.trimmed(), QStringLiteral("A"));
    QVERIFY(rosterDaysOf(QStringLiteral("000002")).isEmpty());
}

// The template is filled from one person's roster, edited, then laid over the listed people's
// rows, matched by date. The nine roster rows are three for each person in number order; 000002 is
// not listed and keeps its own shifts.
void TestRoster::templateApplies()
{
    RosterDatabase fx;
    QVERIFY(fx.opened);
    QVERIFY(fx.shift(QStringLiteral("A"), QStringLiteral("10"), QStringLiteral("08:00-17:00")));
    QVERIFY(fx.shift(QStringLiteral("N"), QStringLiteral("11"), QStringLiteral("22:00-06:00")));
    for (const char* id : { "000001", "000002", "000003" })
        QVERIFY(fx.person(QLatin1String(id), QStringLiteral("A")));
    QVERIFY(refillRoster(QDate(2000, 3, 6), QDate(2000, 3, 9)).ok);
    QVERIFY(setHolidayWork(1, true));
    // The holiday flag is copied with the date, weekday and shift, so the flag set on row 1 later
    // reaches the first day of 000003 too.
    QVERIFY(fillTemplate(QStringLiteral("000001")));
    QCOMPARE(fx.column(QStringLiteral(
                 "SELECT \"日期\" || \"星期\" || \"班别\" || \"节假上班\" FROM \"unityplan\" ORDER BY rowid")),
        (QStringList { "2000-03-06一A   1", "2000-03-07二A   0", "2000-03-08三A   0" }));
    // The operator's edit of the template: the middle day becomes a night shift.
    QVERIFY(
        rt::Database::exec(QStringLiteral("UPDATE \"unityplan\" SET \"班别\" = 'N   ' WHERE \"日期\" = '2000-03-07'")));
    const QStringList before = fx.column(QStringLiteral("SELECT \"time1\" FROM \"yplanwork\" ORDER BY rowid"));

    QList<int> seen;
    QVERIFY(applyTemplate({ QStringLiteral("000001"), QStringLiteral("000003") }, [&](int i) { seen << i; }));
    // This callback gets the index in the list of people, from 0, unlike the refill's count of
    // people done, which starts at 1.
    QCOMPARE(seen, (QList<int> { 0, 1 }));
    const QString rosterSql
        = QStringLiteral("SELECT \"用户编号\" || \"新班别\" || \"节假上班\" FROM \"yplanwork\" ORDER BY rowid");
    const QStringList once = fx.column(rosterSql);
    QCOMPARE(once,
        (QStringList { "000001A   1", "000001N   0", "000001A   0", "000002A   0", "000002A   0", "000002A   0",
            "000003A   1", "000003N   0", "000003A   0" }));
    // Shift and flag are set to the template's values, so applying it again changes nothing. The
    // callback may be left out.
    QVERIFY(applyTemplate({ QStringLiteral("000001"), QStringLiteral("000003") }));
    QCOMPARE(fx.column(rosterSql), once);
    // The time fields wait for the next confirmation.
    QCOMPARE(fx.column(QStringLiteral("SELECT \"time1\" FROM \"yplanwork\" ORDER BY rowid")), before);
}

// A template that matches nothing is a success without changes, not an error. Three such cases are
// tried: no template rows, a date outside the roster and a person without roster rows.
void TestRoster::templateEdgeCases()
{
    RosterDatabase fx;
    QVERIFY(fx.opened);
    QVERIFY(fx.shift(QStringLiteral("A"), QStringLiteral("10"), QStringLiteral("08:00-17:00")));
    QVERIFY(fx.shift(QStringLiteral("B"), QStringLiteral("10"), QStringLiteral("09:00-18:00")));
    QVERIFY(fx.person(QStringLiteral("000001"), QStringLiteral("A")));
    QVERIFY(fx.person(QStringLiteral("000002"), QStringLiteral("A")));
    QVERIFY(refillRoster(QDate(2000, 3, 6), QDate(2000, 3, 8)).ok);
    const QString rosterSql = QStringLiteral("SELECT \"新班别\" FROM \"yplanwork\" ORDER BY rowid");
    const QStringList roster = fx.column(rosterSql);

    // No current person: an empty template changes nothing.
    QVERIFY(fillTemplate(QString()));
    QCOMPARE(rt::Database::liveCount(QStringLiteral("unityplan")), 0);
    QVERIFY(applyTemplate({ QStringLiteral("000002") }));
    QCOMPARE(fx.column(rosterSql), roster);

    // A template date missing from the roster changes nothing; roster days without a template row keep theirs.
    QVERIFY(fillTemplate(QStringLiteral("000001")));
    QCOMPARE(rt::Database::recordCount(QStringLiteral("unityplan")), 2);
    // The roster covers 6 and 7 March, so 9 March matches no day. The shift is changed to B as
    // well, so that matching by position instead of date would show up in the roster.
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE \"unityplan\" SET \"班别\" = 'B   ', \"日期\" = '2000-03-09' "
                                              "WHERE \"日期\" = '2000-03-06'")));
    QVERIFY(applyTemplate({ QStringLiteral("000002"), QStringLiteral("000009") }));
    QCOMPARE(fx.column(rosterSql), roster);
    // Filling again replaces the template (the old rows only marked).
    QVERIFY(fillTemplate(QStringLiteral("000002")));
    QCOMPARE(rt::Database::liveCount(QStringLiteral("unityplan")), 2);
    // Two fills copied two days each; the fill without a person added none.
    QCOMPARE(rt::Database::recordCount(QStringLiteral("unityplan")), 4);
}

// Shift codes are offered sorted, once each and at their stored width of four, though they were
// entered as N, A, B.
void TestRoster::templateDaysAndTheirEdits()
{
    RosterDatabase fx;
    QVERIFY(fx.opened);
    QVERIFY(shiftCodes().isEmpty());
    for (const char* code : { "N", "A", "B" })
        QVERIFY(fx.shift(QLatin1String(code), QStringLiteral("10"), QStringLiteral("08:00-17:00")));
    // A second row of a code (as an older table may hold) is offered once.
    QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO \"planwork\"(\"班别\") VALUES ('A   ')")));
    QCOMPARE(shiftCodes(), (QStringList { "A   ", "B   ", "N   " }));

    QVERIFY(fx.person(QStringLiteral("000001"), QStringLiteral("A")));
    QVERIFY(refillRoster(QDate(2000, 3, 6), QDate(2000, 3, 8)).ok);
    QVERIFY(setHolidayWork(2, true));
    // The roster has days by now, but the template lists none until it is filled.
    QVERIFY(templateDays().isEmpty());
    QVERIFY(fillTemplate(QStringLiteral("000001")));
    QList<TemplateDay> days = templateDays();
    QCOMPARE(days.size(), 2);
    QCOMPARE(days.at(0).date, QDate(2000, 3, 6));
    QCOMPARE(days.at(0).weekday, QStringLiteral("一"));
    QCOMPARE(days.at(0).shift, QStringLiteral("A   "));
    QVERIFY(!days.at(0).holidayWork);
    QVERIFY(days.at(1).holidayWork);

    // Template edits go by the template row's own number, not the roster's. The code is passed as
    // N and stored padded.
    QVERIFY(setTemplateShift(days.at(0).recno, QStringLiteral("N")));
    QVERIFY(setTemplateHolidayWork(days.at(0).recno, true));
    QVERIFY(setTemplateHolidayWork(days.at(1).recno, false));
    QCOMPARE(fx.column(QStringLiteral("SELECT \"班别\" || \"节假上班\" FROM \"unityplan\" ORDER BY rowid")),
        (QStringList { "N   1", "A   0" }));
    const qint64 first = days.at(0).recno;
    // Filled again, the template's days are new rows; the old ones are gone from the list.
    QVERIFY(fillTemplate(QStringLiteral("000001")));
    days = templateDays();
    QCOMPARE(days.size(), 2);
    // Row numbers held from before a fill are stale, so the list has to be read again before the
    // next edit.
    QVERIFY(days.at(0).recno > first);
}

// An item is the person number, a space, the name filled up to 8 bytes, a space and the last text.
// 王小明 takes 6 bytes, so two filling spaces and one separating space stand before D01.
void TestRoster::personItems()
{
    const QString item = personItem(QStringLiteral("000012"), QStringLiteral("王小明"), QStringLiteral("D01"));
    QCOMPARE(item, QStringLiteral("000012 王小明   D01"));
    // The 11 taken off is 7 for the number and its space, 1 for the second space and 3 for D01.
    // What is left is the name field: 5 characters, 8 bytes.
    QCOMPARE(rt::byteWidth(item.mid(7, item.size() - 11)), 8);
    QCOMPARE(personOfItem(item), QStringLiteral("000012"));
    QCOMPARE(personOfItem(QStringLiteral(" 12   x")), QStringLiteral("12"));
}

// The tests need no window, so this main runs them under a QCoreApplication. The Q_OBJECT class is
// defined in a source file, not a header, which is why its moc output is included after it.
QTEST_GUILESS_MAIN(TestRoster)
#include "tst_roster.moc"
