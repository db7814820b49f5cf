// The automatic review end to end: a roster confirmed through the roster code,
// swipes in the swipe table, then the walk over the roster and its verdicts.
#include "attendance/rules/rostertemplate.h"
#include "platform/runtime/profile.h"
#include "reviewfixture.h"

#include <QFile>
#include <QStorageInfo>
#include <QtTest>

using namespace attendance::review;
using attendance::rules::ShiftKind;

namespace {

// The rosters in these tests start on this day. ReviewDatabase::roster() takes a number of days,
// and the end of the range it passes on is not part of it, so roster(kFirst, 2) covers 1 and 2
// December.
const QDate kFirst(2026, 12, 1);
const QString kP1 = QStringLiteral("000001");
const QString kP2 = QStringLiteral("000002");
const QString kP3 = QStringLiteral("000003");

// Swipes "dd HH:mm" of December 2026.
bool swipes(ReviewDatabase& db, const QString& person, const QStringList& at)
{
    // Stops at the first swipe that cannot be stored; an empty list counts as success, which the
    // "no swipe" row relies on. The prefix turns "01 07:58" into "2026-12-01 07:58", the fixed
    // layout that ReviewDatabase::swipe() cuts into date and time by position.
    for (const QString& s : at) {
        if (!db.swipe(person, QStringLiteral("2026-12-") + s))
            return false;
    }
    return true;
}

ReviewResult review()
{
    return runAutomaticReview();
}

// Forty persons on a two-period shift for a week, reviewed once after the first
// day's swipes; then the other days' swipes arrive, so that a second run writes
// a punch into nearly every row.
void layOutTwoRuns(ReviewDatabase& db)
{
    // Two periods give four expected punches a day, so the week holds 40 × 7 × 4 = 1120 rows. The
    // swipes of days 2 to 7 touch 40 × 6 × 4 = 960 of them, enough writing for the space tests to
    // run out of room part way.
    QVERIFY(db.shift("D", ShiftKind::Ordinary, { { "08:00-12:00" }, { "13:00-17:00" } }));
    const auto person = [](int i) { return QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')); };
    for (int i = 1; i <= 40; ++i)
        QVERIFY(db.person(person(i), "D"));
    QVERIFY(db.roster(kFirst, 7));
    QVERIFY(db.roster(kFirst, 7)); // marked rows for the purge
    const QStringList day { "07:55", "12:01", "12:59", "17:05" };
    for (int i = 1; i <= 40; ++i) {
        for (const QString& t : day)
            QVERIFY(db.swipe(person(i), QStringLiteral("2026-12-01 ") + t));
    }
    // This run must be clean: it settles the first day and gives the later run an already reviewed
    // state to fall back to. The swipes added below are left unreviewed for the caller.
    QVERIFY(review().clean());
    for (int i = 1; i <= 40; ++i) {
        for (int d = 2; d <= 7; ++d) {
            for (const QString& t : day)
                QVERIFY(db.swipe(person(i), QStringLiteral("2026-12-0%1 %2").arg(d).arg(t)));
        }
    }
}

// Reads through the shared connection, so checkTakenBack() can use it without being handed a
// ReviewDatabase. It takes every field, so that a partly written row shows up in a comparison as
// well as a missing one.
QStringList punchesOfAll()
{
    return testsupport::rowsOf(QStringLiteral("SELECT * FROM \"paiban\" ORDER BY rowid"));
}

// A run that failed on a full disk: it says why, and took everything back.
void checkTakenBack(const ReviewResult& r, const QStringList& before, qint64 positions, const QString& why)
{
    // A failing QVERIFY or QCOMPARE leaves this helper but not the test that called it, so callers
    // have to look at QTest::currentTestFailed() afterwards. The text in `why` names the round of
    // the caller's loop in the output.
    QVERIFY2(!r.error.isEmpty(), qPrintable(why));
    QCOMPARE(r.rowsStored, 0);
    const QString message = failureMessage(r);
    QVERIFY2(message.contains(QStringLiteral("應到記錄保持原狀")) && message.contains(QStringLiteral("disk is full")),
        qPrintable(why + QStringLiteral(": ") + message));
    QVERIFY2(punchesOfAll() == before, qPrintable(why));
    // The record count of the roster includes rows marked as deleted, so an equal count shows that
    // a purge of marked rows was taken back too, which the comparison of `paiban` alone would not
    // show.
    QCOMPARE(rt::Database::recordCount(QStringLiteral("yplanwork")), positions);
}

} // namespace

// Each database test builds a fresh ReviewDatabase, lays out shifts, persons and a confirmed
// roster, adds swipes, runs the review and compares the expected punches as text. A slot with a
// matching _data slot runs once for each of its rows. The order matters: the roster is confirmed
// from the shifts and persons stored so far, so a shift changed later no longer matches the rows
// already built, which some tests do on purpose.
class TstAutoreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test and every data row. The fixed time makes "today" 5 January 2027,
    // which period() expects whenever no usable period is stored.
    void init() { m_clock = std::make_unique<testsupport::TestClock>(QDateTime(QDate(2027, 1, 5), QTime(9, 0))); }
    void cleanup() { m_clock.reset(); }

    void oneSegment_data();
    void oneSegment();
    void dayWindows_data();
    void dayWindows();
    void breakWindow_data();
    void breakWindow();
    void threeSegmentsAndRules();
    void holidays();
    void missingShiftKeepsTheWalkInStep();
    void closeShiftsSeeEverySwipe();
    void shiftKindChangedAfterConfirmation_data();
    void shiftKindChangedAfterConfirmation();
    void rotation_data();
    void rotation();
    void threeShiftRotation();
    void leaveOfAWholeDay();
    void nightShiftReadsTheDayAfterThePeriod();
    void emptyViewChangesNothing();
    void writeFailureTakesTheRunBack();
    void fullDiskTakesTheRunBack();
    void secondRunGivesTheSameRows();
    void period_data();
    void period();
    void rulesWidths();

private:
    std::unique_ptr<testsupport::TestClock> m_clock;
};

// The shift runs 08:00 to 17:00 with 60 minutes of rest, so a full day is 540 - 60 = 480 minutes.
// Its midpoint is 270 minutes in, at 12:30. A verdict about lateness or leaving early stands on
// the on-duty row, the outcome of the period on the off-duty row. An empty last field and a "0"
// are different results, and the comparison tells them apart.
void TstAutoreview::oneSegment_data()
{
    QTest::addColumn<QStringList>("at");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("latest on-duty, earliest off-duty") << QStringList { "01 07:50", "01 07:58", "01 17:05",
        "01 17:30" } << QStringList { "01 08:00|01 07:58||0|", "01 17:00|01 17:05|正常|480|0" };
    QTest::newRow("on the scheduled times") << QStringList { "01 08:00", "01 17:00" }
                                            << QStringList { "01 08:00|01 08:00||0|", "01 17:00|01 17:00|正常|480|0" };
    // A single punch, however small its delay, does not make a day: the on-duty row keeps the time
    // without a verdict, and the missing off-duty punch makes the whole 480 minutes absence.
    QTest::newRow("one minute in is a late punch")
        << QStringList { "01 08:01" } << QStringList { "01 08:00|01 08:01||0|", "01 17:00||曠職|480|" };
    QTest::newRow("at the midpoint a late punch")
        << QStringList { "01 12:30" } << QStringList { "01 08:00|01 12:30||0|", "01 17:00||曠職|480|" };
    // One minute past the midpoint the same single swipe moves to the off-duty row. The day is
    // still an absence, now for want of an on-duty punch.
    QTest::newRow("after the midpoint an early punch")
        << QStringList { "01 12:31" } << QStringList { "01 08:00|||0|", "01 17:00|01 12:31|曠職|480|" };
    // Arriving at 12:30 is 270 minutes late and leaving at 12:31 is 269 minutes early, together
    // 539. That is more than the 480 minutes of the day, and the normal time is expected as 0, not
    // as a negative number. The swipes are stored latest first, so the result must not depend on
    // the order of storing.
    QTest::newRow("two middle punches") << QStringList { "01 12:31", "01 12:30" }
                                        << QStringList { "01 08:00|01 12:30|遲早|539|", "01 17:00|01 12:31|正常|0|" };
    // The window of the first day leaves out its opening minute, 00:00, and the next row shows
    // that 00:01 is already inside.
    QTest::newRow("midnight of the first day is not used")
        << QStringList { "01 00:00", "01 17:05" } << QStringList { "01 08:00|||0|", "01 17:00|01 17:05|曠職|480|" };
    QTest::newRow("a minute after midnight is") << QStringList { "01 00:01",
        "01 17:05" } << QStringList { "01 08:00|01 00:01||0|", "01 17:00|01 17:05|正常|480|0" };
    QTest::newRow("no swipe") << QStringList {} << QStringList { "01 08:00|||0|", "01 17:00||曠職|480|" };
}

void TstAutoreview::oneSegment()
{
    QFETCH(QStringList, at);
    QFETCH(QStringList, rows);
    ReviewDatabase db;
    QVERIFY2(db.opened, qPrintable(db.openError));
    QVERIFY(db.shift("A", ShiftKind::Ordinary, { { "08:00-17:00", 60 } }));
    QVERIFY(db.person(kP1, "A") && db.person(kP2, "A"));
    QVERIFY(db.roster(kFirst, 1));
    QVERIFY(swipes(db, kP1, at));
    // An empty view ends the review before any verdict is written (see emptyViewChangesNothing),
    // so the "no swipe" row needs a swipe from somebody else to be judged at all.
    QVERIFY(swipes(db, kP2, { "01 07:59" })); // the view is never empty
    const ReviewResult r = review();
    QVERIFY2(r.clean(), qPrintable(failureMessage(r)));
    // Two persons on one day give two roster rows; the count is of days walked, not of expected
    // punches.
    QCOMPARE(r.rosterRows, 2);
    QCOMPARE(db.punches(kP1), rows);
}

// From 17:00 to 08:00 the next day is 900 minutes, so the windows meet 450 minutes after 17:00, at
// 00:30. That minute still closes the earlier day.
void TstAutoreview::dayWindows_data()
{
    QTest::addColumn<QString>("span");
    QTest::addColumn<QStringList>("at");
    QTest::addColumn<QStringList>("rows");
    // Windows meet halfway between 17:00 and the next day's start.
    QTest::newRow("the window end belongs to the day before")
        << "08:00-17:00" << QStringList { "01 07:58", "02 00:30" }
        << QStringList { "01 08:00|01 07:58||0|", "01 17:00|02 00:30|正常|480|0", "02 08:00|||0|",
               "02 17:00||曠職|480|" };
    QTest::newRow("a minute later belongs to the day after")
        << "08:00-17:00" << QStringList { "01 07:58", "02 00:31" }
        << QStringList { "01 08:00|01 07:58||0|", "01 17:00||曠職|480|", "02 08:00|02 00:31||0|",
               "02 17:00||曠職|480|" };
    // From 17:00 to 09:01 is 961 minutes, which puts the meeting point at 01:00:30, between two
    // whole minutes. The expected rows give the swipe at 01:01 to neither day. The absence is 479
    // - 60 = 419 minutes.
    QTest::newRow("a window on a half minute")
        << "09:01-17:00" << QStringList { "02 01:01" }
        << QStringList { "01 09:01|||0|", "01 17:00||曠職|419|", "02 09:01|||0|", "02 17:00||曠職|419|" };
}

void TstAutoreview::dayWindows()
{
    QFETCH(QString, span);
    QFETCH(QStringList, at);
    QFETCH(QStringList, rows);
    ReviewDatabase db;
    QVERIFY(db.opened);
    QVERIFY(db.shift("A", ShiftKind::Ordinary, { { span, 60 } }));
    QVERIFY(db.person(kP1, "A"));
    // Two days are needed so that the border between two windows of one person lies inside the
    // roster.
    QVERIFY(db.roster(kFirst, 2));
    QVERIFY(swipes(db, kP1, at));
    const ReviewResult r = review();
    QVERIFY2(r.clean(), qPrintable(failureMessage(r)));
    QCOMPARE(db.punches(kP1), rows);
}

// The break from 12:00 to 13:00 has its midpoint at 12:30. A lone swipe in it can serve one side:
// the off-duty punch of the morning or the on-duty punch of the afternoon. The side left without a
// punch turns its own 240 minutes into absence, while the other period is judged separately.
void TstAutoreview::breakWindow_data()
{
    QTest::addColumn<bool>("exempt");
    QTest::addColumn<QStringList>("at");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("one swipe before the midpoint: off-duty")
        << false << QStringList { "01 07:55", "01 12:20", "01 17:05" }
        << QStringList { "01 08:00|01 07:55||0|", "01 12:00|01 12:20|正常|240|0", "01 13:00|||0|",
               "01 17:00|01 17:05|曠職|240|" };
    // With the morning excused from its off-duty punch, the lone swipe at 12:20 is free to open
    // the afternoon, although it lies before the midpoint. The morning is then normal with an
    // empty punch time.
    QTest::newRow("one swipe before the midpoint, exempt: on-duty of the next")
        << true << QStringList { "01 07:55", "01 12:20", "01 17:05" }
        << QStringList { "01 08:00|01 07:55||0|", "01 12:00||正常|240|0", "01 13:00|01 12:20||0|",
               "01 17:00|01 17:05|正常|240|0" };
    QTest::newRow("one swipe after the midpoint: on-duty of the next")
        << false << QStringList { "01 07:55", "01 12:40", "01 17:05" }
        << QStringList { "01 08:00|01 07:55||0|", "01 12:00||曠職|240|", "01 13:00|01 12:40||0|",
               "01 17:00|01 17:05|正常|240|0" };
    // Two records of the same minute must count as two swipes. If they were merged into one, the
    // afternoon would lack its on-duty punch and become an absence as in the first row.
    QTest::newRow("two equal swipes serve both")
        << false << QStringList { "01 07:55", "01 12:00", "01 12:00", "01 17:05" }
        << QStringList { "01 08:00|01 07:55||0|", "01 12:00|01 12:00|正常|240|0", "01 13:00|01 12:00||0|",
               "01 17:00|01 17:05|正常|240|0" };
    // With several swipes in the break, 12:01 closes the morning and 12:55 opens the afternoon;
    // 12:30 is left unused. They are stored out of order, so the choice has to go by time.
    QTest::newRow("earliest off-duty, latest on-duty")
        << false << QStringList { "01 07:55", "01 12:55", "01 12:30", "01 12:01", "01 17:05" }
        << QStringList { "01 08:00|01 07:55||0|", "01 12:00|01 12:01|正常|240|0", "01 13:00|01 12:55||0|",
               "01 17:00|01 17:05|正常|240|0" };
}

void TstAutoreview::breakWindow()
{
    QFETCH(bool, exempt);
    QFETCH(QStringList, at);
    QFETCH(QStringList, rows);
    ReviewDatabase db;
    QVERIFY(db.opened);
    PeriodSpec morning { "08:00-12:00" };
    morning.noOffPunch = exempt;
    QVERIFY(db.shift("D", ShiftKind::Ordinary, { morning, { "13:00-17:00" } }));
    QVERIFY(db.person(kP1, "D"));
    QVERIFY(db.roster(kFirst, 1));
    QVERIFY(swipes(db, kP1, at));
    const ReviewResult r = review();
    QVERIFY2(r.clean(), qPrintable(failureMessage(r)));
    QCOMPARE(db.punches(kP1), rows);
}

void TstAutoreview::threeSegmentsAndRules()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    // Late grace 5, late limit 30; the evening period is weekday overtime counted in half hours.
    QVERIFY(db.rules(5, 0, 30, 0, 30));
    // A kind other than 0 makes ReviewDatabase::shift() store the period as overtime, so its time
    // comes out as 加班 instead of 正常.
    PeriodSpec evening { "18:00-21:00" };
    evening.overtimeKind = 1;
    QVERIFY(db.shift("T", ShiftKind::Ordinary, { { "08:00-12:00" }, { "13:00-17:00", 0, 30 }, evening }));
    QVERIFY(db.person(kP1, "T"));
    QVERIFY(db.roster(kFirst, 1));
    QVERIFY(swipes(db, kP1, { "01 07:58", "01 12:01", "01 13:10", "01 17:02", "01 17:55", "01 20:40" }));
    const ReviewResult r = review();
    QVERIFY2(r.clean(), qPrintable(failureMessage(r)));
    // The arrival at 13:10 is 10 minutes late, beyond the grace of 5 and within the limit of 30.
    // The 240 minutes of the afternoon divide into 10 late, 210 normal and 20 of the 30 for
    // overtime within the period. The evening from 18:00 to 20:40 is 160 minutes, which come to
    // 150 in units of 30.
    QCOMPARE(db.punches(kP1),
        QStringList({ "01 08:00|01 07:58||0|", "01 12:00|01 12:01|正常|240|0", "01 13:00|01 13:10|遲到|10|",
            "01 17:00|01 17:02|正常|210|20", "01 18:00|01 17:55||0|", "01 21:00|01 20:40|加班|150|" }));
}

void TstAutoreview::holidays()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    QVERIFY(db.shift("D", ShiftKind::Ordinary, { { "08:00-12:00" }, { "13:00-17:00" } }));
    QVERIFY(db.person(kP1, "D"));
    QVERIFY(db.roster(kFirst, 2));
    QVERIFY(attendance::rules::markHoliday(kFirst));
    // The 1 is the record number of the holiday just marked, the first in a fresh database.
    QVERIFY(attendance::rules::setHolidayWork(1, true));
    QVERIFY(swipes(db, kP1, { "01 07:55", "01 12:05", "01 12:55", "01 17:05" }));

    // Working on the holiday: judged like any day.
    QVERIFY(review().clean());
    QCOMPARE(db.punches(kP1).mid(0, 4),
        QStringList({ "01 08:00|01 07:55||0|", "01 12:00|01 12:05|正常|240|0", "01 13:00|01 12:55||0|",
            "01 17:00|01 17:05|正常|240|0" }));

    // Resting on it: the last row rests, the others lose the earlier verdicts.
    QVERIFY(attendance::rules::setHolidayWork(1, false));
    // The roster is not confirmed again, so this run meets the punches and verdicts written by the
    // one before. The swipes are still in the table, yet the punch times must go as well: a run
    // that merely skipped holidays would leave the working day's results standing.
    const ReviewResult r = review();
    QVERIFY2(r.clean(), qPrintable(failureMessage(r)));
    const QStringList rows = db.punches(kP1);
    QCOMPARE(
        rows.mid(0, 4), QStringList({ "01 08:00|||0|0", "01 12:00|||0|0", "01 13:00|||0|0", "01 17:00||休假|0|0" }));
    // The next day is a working day again.
    QCOMPARE(rows.value(7), QStringLiteral("02 17:00||曠職|240|"));
}

// Expected punches were built at the confirmation, while the shifts are looked up during the
// review. A day whose shift cannot be found still owns its rows in `paiban`, and the walk has to
// step over them; otherwise every later day would be written into the rows of an earlier one.
void TstAutoreview::missingShiftKeepsTheWalkInStep()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    QVERIFY(db.shift("A", ShiftKind::Ordinary, { { "08:00-17:00", 60 } }));
    QVERIFY(db.shift("B", ShiftKind::Ordinary, { { "09:00-18:00", 60 } }));
    QVERIFY(db.person(kP1, "A") && db.person(kP2, "B") && db.person(kP3, "A"));
    QVERIFY(db.roster(kFirst, 2));
    // After the confirmation a template gives 000001's first day a shift that does
    // not exist, and the shift of 000002 is removed.
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE \"yplanwork\" SET \"新班别\" = 'Z   ' WHERE \"用户编号\" = ? "
                                              "AND \"日期\" = ?"),
        { kP1, kFirst.toString(Qt::ISODate) }));
    // Shift codes are stored padded with blanks, as the 'Z   ' above shows, so the search needs
    // the padded form. The messages checked below show the code without the padding.
    const auto shift = attendance::rules::findShift(attendance::rules::paddedCode("B"));
    QVERIFY(shift && attendance::rules::deleteShift(shift->recno));
    for (const QString& p : { kP1, kP3 })
        QVERIFY(swipes(db, p, { "01 07:55", "01 17:05", "02 07:55", "02 17:05" }));

    const ReviewResult r = review();
    // One failure for the changed day of 000001 and one for each of the two days of 000002. The
    // review goes on after a failure and still stores the days it can judge.
    QCOMPARE(r.failures.size(), 3);
    const QString message = failureMessage(r);
    QVERIFY2(message.contains(QStringLiteral("用戶 000001 2026/12/01﹕班別「Z」不存在")), qPrintable(message));
    QVERIFY(message.contains(QStringLiteral("用戶 000002 2026/12/01﹕班別「B」不存在")));
    QVERIFY(message.contains(QStringLiteral("用戶 000002 2026/12/02﹕班別「B」不存在")));
    // The skipped day keeps its rows as built; every later day is judged on its own rows.
    QCOMPARE(db.punches(kP1),
        QStringList({ "01 08:00||||", "01 17:00||||", "02 08:00|02 07:55||0|", "02 17:00|02 17:05|正常|480|0" }));
    QCOMPARE(db.punches(kP3),
        QStringList({ "01 08:00|01 07:55||0|", "01 17:00|01 17:05|正常|480|0", "02 08:00|02 07:55||0|",
            "02 17:00|02 17:05|正常|480|0" }));
}

// Two shifts can lie so close that their windows overlap, and one swipe then has to serve both.
// Here 06:30 closes the night shift 90 minutes early, leaving 720 - 90 = 630, and opens the early
// shift 30 minutes late, leaving 480 - 30 = 450.
void TstAutoreview::closeShiftsSeeEverySwipe()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    QVERIFY(db.shift("N", ShiftKind::Ordinary, { { "20:00-08:00" } }));
    QVERIFY(db.shift("M", ShiftKind::Ordinary, { { "06:00-14:00" } }));
    QVERIFY(db.person(kP1, "N"));
    // The night shift on the first day, the early shift on the next, as the
    // roster screen sets it: a template of the person's days, then the confirmation.
    QVERIFY(attendance::rules::refillRoster(kFirst, kFirst.addDays(2)).ok);
    QVERIFY(attendance::rules::fillTemplate(kP1));
    const QList<attendance::rules::TemplateDay> days = attendance::rules::templateDays();
    QCOMPARE(days.size(), 2);
    // The entry at index 1 is the second day; the first keeps the person's own shift N. The
    // template has to be applied before confirmRoster(), because the expected punches are built
    // from the roster as it stands at the confirmation.
    QVERIFY(attendance::rules::setTemplateShift(days.at(1).recno, QStringLiteral("M")));
    QVERIFY(attendance::rules::applyTemplate({ kP1 }));
    QVERIFY(attendance::rules::confirmRoster().ok);
    // The second day's window starts at 07:00, halfway between 08:00 and 06:00,
    // after its scheduled start: the arrival at 06:30 lies in its middle window.
    QVERIFY(swipes(db, kP1, { "01 19:55", "02 06:30", "02 14:05" }));
    const ReviewResult r = review();
    QVERIFY2(r.clean(), qPrintable(failureMessage(r)));
    QCOMPARE(db.punches(kP1),
        QStringList({ "01 20:00|01 19:55|早退|90|", "02 08:00|02 06:30|正常|630|", "02 06:00|02 06:30|遲到|30|",
            "02 14:00|02 14:05|正常|450|" }));
}

// The numbers 2 and 3 stand for ordinary shifts of that many periods, 4 for a two-shift rotation
// and 5 for a three-shift one; the two lambdas in the test translate them. The pairs match in rows
// a day, four for 2 and 4, six for 3 and 5, so counting rows cannot reveal the change. The reason
// reported depends on the direction of the change.
void TstAutoreview::shiftKindChangedAfterConfirmation_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("reason");
    const QString rows = QStringLiteral("應到記錄與班別「D」不符﹐請重新確認排班");
    const QString times = QStringLiteral("班別「D」的排班時間不全﹐請重新確認排班");
    QTest::newRow("two periods to a two-shift rotation") << 2 << 4 << rows;
    QTest::newRow("three periods to a three-shift rotation") << 3 << 5 << rows;
    QTest::newRow("a two-shift rotation to two periods") << 4 << 2 << times;
    QTest::newRow("a three-shift rotation to three periods") << 5 << 3 << times;
}

void TstAutoreview::shiftKindChangedAfterConfirmation()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(QString, reason);
    const QList<PeriodSpec> periods { { "08:00-12:00" }, { "13:00-17:00" }, { "18:00-21:00" } };
    const auto kind = [](int k) {
        return k <= 3 ? ShiftKind::Ordinary : k == 4 ? ShiftKind::TwoShift : ShiftKind::ThreeShift;
    };
    // Picks the leading periods that the kind needs: 4 gives the first two, 5 all three, and 2 or
    // 3 are counts already.
    const auto used = [&](int k) { return periods.mid(0, k == 4 ? 2 : k == 5 ? 3 : k); };
    ReviewDatabase db;
    QVERIFY(db.opened);
    QVERIFY(db.shift("A", ShiftKind::Ordinary, { { "08:00-17:00", 60 } }));
    QVERIFY(db.shift("D", kind(before), used(before)));
    QVERIFY(db.person(kP1, "D") && db.person(kP2, "A"));
    QVERIFY(db.roster(kFirst, 2));
    // The shift is removed and stored again with the same code and number of
    // rows a day, but of the other kind.
    const auto shift = attendance::rules::findShift(attendance::rules::paddedCode("D"));
    QVERIFY(shift && attendance::rules::deleteShift(shift->recno));
    QVERIFY(db.shift("D", kind(after), used(after)));
    for (const QString& p : { kP1, kP2 })
        QVERIFY(swipes(db, p, { "01 07:55", "01 12:05", "01 12:55", "01 17:05", "02 07:55", "02 17:05" }));
    // Taken after the confirmation and before the review, so it holds the rows as built, with no
    // punch or verdict. It is what a refused day must still look like.
    const QStringList built = db.punches(kP1);

    const ReviewResult r = review();
    // One failure for each of the two days of 000001; the swipes of that person are there, so the
    // refusal comes from the shift and not from missing data.
    QCOMPARE(r.failureCount, 2);
    const QString message = failureMessage(r);
    QVERIFY2(message.contains(QStringLiteral("用戶 000001 2026/12/01﹕") + reason), qPrintable(message));
    QVERIFY(message.contains(QStringLiteral("用戶 000001 2026/12/02﹕") + reason));
    // Those days are not written; the walk stays in step for the next person.
    QCOMPARE(db.punches(kP1), built);
    QCOMPARE(db.punches(kP2),
        QStringList({ "01 08:00|01 07:55||0|", "01 17:00|01 17:05|正常|480|0", "02 08:00|02 07:55||0|",
            "02 17:00|02 17:05|正常|480|0" }));
}

// A rotation lays out the rows of all its shifts for the day, and the swipes decide which one was
// worked. The rows of a shift not worked carry zeros and no verdict. Each shift here lasts 720
// minutes, so arriving 10 minutes late on the day shift leaves 710.
void TstAutoreview::rotation_data()
{
    QTest::addColumn<bool>("exemptNight");
    QTest::addColumn<QStringList>("at");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("day shift worked") << false << QStringList { "01 07:55", "01 20:05" }
                                      << QStringList { "01 08:00|01 07:55||0|", "01 20:00|01 20:05|正常|720|0",
                                             "01 20:00|||0|0", "02 08:00|||0|0" };
    QTest::newRow("night shift worked") << false << QStringList { "01 19:55", "02 08:05" }
                                        << QStringList { "01 08:00|||0|0", "01 20:00|||0|0", "01 20:00|01 19:55||0|",
                                               "02 08:00|02 08:05|正常|720|0" };
    QTest::newRow("late on the day shift") << false << QStringList { "01 08:10", "01 20:05" }
                                           << QStringList { "01 08:00|01 08:10|遲到|10|", "01 20:00|01 20:05|正常|710|",
                                                  "01 20:00|||0|0", "02 08:00|||0|0" };
    // No shift has both punches, so the day is charged to the last one as 720 minutes of absence.
    // The swipe at 07:55 belongs to the day shift and appears in no row.
    QTest::newRow("one punch: the last shift, absent")
        << false << QStringList { "01 07:55" }
        << QStringList { "01 08:00|||0|0", "01 20:00|||0|0", "01 20:00|||0|", "02 08:00||曠職|720|" };
    // The night shift needs no off-duty punch here, so its on-duty punch at 19:55 is enough for a
    // full 720 minutes.
    QTest::newRow("the last shift judged on its own punches and exemption")
        << true << QStringList { "01 19:55" }
        << QStringList { "01 08:00|||0|0", "01 20:00|||0|0", "01 20:00|01 19:55||0|", "02 08:00||正常|720|0" };
}

void TstAutoreview::rotation()
{
    QFETCH(bool, exemptNight);
    QFETCH(QStringList, at);
    QFETCH(QStringList, rows);
    ReviewDatabase db;
    QVERIFY(db.opened);
    PeriodSpec night { "20:00-08:00" };
    night.noOffPunch = exemptNight;
    QVERIFY(db.shift("R", ShiftKind::TwoShift, { { "08:00-20:00" }, night }));
    QVERIFY(db.person(kP1, "R"));
    QVERIFY(db.roster(kFirst, 1));
    QVERIFY(swipes(db, kP1, at));
    const ReviewResult r = review();
    QVERIFY2(r.clean(), qPrintable(failureMessage(r)));
    QCOMPARE(db.punches(kP1), rows);
}

void TstAutoreview::threeShiftRotation()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    QVERIFY(db.shift("S", ShiftKind::ThreeShift, { { "06:00-14:00" }, { "14:00-22:00" }, { "22:00-06:00" } }));
    QVERIFY(db.person(kP1, "S"));
    QVERIFY(db.roster(kFirst, 2));
    // Night shift on both days: on the second day the first two shifts see a
    // late and an early pattern, but a shift with both punches comes first.
    QVERIFY(swipes(db, kP1, { "01 21:55", "02 06:05", "02 21:55", "03 06:05" }));
    const ReviewResult r = review();
    QVERIFY2(r.clean(), qPrintable(failureMessage(r)));
    // Three shifts give six rows a day, so mid(6) skips the first day. The swipes at 06:05 and
    // 21:55 of the second day also touch the first two shifts, whose rows must stay empty.
    QCOMPARE(db.punches(kP1).mid(6),
        QStringList({ "02 06:00|||0|0", "02 14:00|||0|0", "02 14:00|||0|0", "02 22:00|||0|0", "02 22:00|02 21:55||0|",
            "03 06:00|03 06:05|正常|480|0" }));
}

void TstAutoreview::leaveOfAWholeDay()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    QVERIFY(db.shift("A", ShiftKind::Ordinary, { { "08:00-17:00", 60 } }));
    QVERIFY(db.person(kP1, "A") && db.person(kP2, "A"));
    QVERIFY(db.roster(kFirst, 1));
    // The leave covers the whole shift, and 540 minutes of it count: the span from 08:00 to 17:00
    // with the rest included. That exceeds the 480 minutes of the day, so the absence on the
    // off-duty row comes to 0. The overtime registered for the same hours adds nothing to these
    // rows.
    QVERIFY(db.registration(kP1, QStringLiteral("病假"), "2026-12-01 00:00", "2026-12-01 23:00"));
    QVERIFY(db.registration(kP1, QStringLiteral("加班"), "2026-12-01 00:00", "2026-12-01 23:00"));
    QVERIFY(swipes(db, kP2, { "01 07:55", "01 17:05" }));
    QVERIFY(review().clean());
    QCOMPARE(db.punches(kP1), QStringList({ "01 08:00||病假|540|", "01 17:00||曠職|0|" }));
}

void TstAutoreview::nightShiftReadsTheDayAfterThePeriod()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    QVERIFY(db.shift("N", ShiftKind::Ordinary, { { "22:00-06:00" } }));
    QVERIFY(db.person(kP1, "N"));
    QVERIFY(db.roster(kFirst, 1)); // the period is 2026/12/01 only
    // The second swipe falls on 2 December, outside the period. If swipes were read for the days
    // of the period alone, the shift would lose its off-duty punch and become an absence.
    QVERIFY(swipes(db, kP1, { "01 21:50", "02 06:10" }));
    QVERIFY(review().clean());
    QCOMPARE(db.punches(kP1), QStringList({ "01 22:00|01 21:50||0|", "02 06:00|02 06:10|正常|480|0" }));
}

void TstAutoreview::emptyViewChangesNothing()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    QVERIFY(db.shift("A", ShiftKind::Ordinary, { { "08:00-17:00", 60 } }));
    QVERIFY(db.person(kP1, "A"));
    QVERIFY(db.roster(kFirst, 1));
    QVERIFY(db.roster(kFirst, 1)); // leaves marked rows in the roster
    // Two days after the one-day period, so it lies beyond the following day that is read for
    // night shifts.
    QVERIFY(swipes(db, kP1, { "03 07:55" })); // outside the period
    const QStringList before = db.allPunches();
    const qint64 positions = rt::Database::recordCount(QStringLiteral("yplanwork"));
    const ReviewResult r = review();
    QVERIFY(r.noSwipes);
    QVERIFY(!r.clean());
    QCOMPARE(db.allPunches(), before);
    // The marked roster rows are still counted: without swipes the review stops before its purge.
    QCOMPARE(rt::Database::recordCount(QStringLiteral("yplanwork")), positions);
}

void TstAutoreview::writeFailureTakesTheRunBack()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    layOutTwoRuns(db);
    // The checks inside layOutTwoRuns() end just that helper, so a failure there has to be looked
    // up here before going on with a half-made layout.
    if (QTest::currentTestFailed())
        return;
    const QStringList before = punchesOfAll();
    const qint64 positions = rt::Database::recordCount(QStringLiteral("yplanwork"));
    // The database may grow by a few pages only: the run fails wherever the
    // next page is wanted, the later the more room there is, until it has enough.
    const qint64 pages = rt::Database::scalar(QStringLiteral("PRAGMA main.page_count")).toLongLong();
    int failed = 0;
    // Each failed run must leave the database as it was, so `before` and `positions` stay valid
    // from one round to the next without a new layout. With 0 pages of room the limit equals the
    // present size; every round allows one page more, which moves the point of failure further
    // into the run.
    for (qint64 room = 0; room < 200; ++room) {
        QVERIFY(rt::Database::exec(QStringLiteral("PRAGMA main.max_page_count = %1").arg(pages + room)));
        const ReviewResult r = review();
        if (r.error.isEmpty()) {
            QVERIFY2(r.clean(), qPrintable(failureMessage(r)));
            QVERIFY(r.rowsStored > 0);
            break;
        }
        ++failed;
        checkTakenBack(r, before, positions, QStringLiteral("%1 pages more").arg(room));
        if (QTest::currentTestFailed())
            return;
    }
    // Together the two checks prove that the limit was really hit at least once and that a later
    // round got through. If 200 pages were not enough, the rows would still equal `before` and the
    // second check would fail.
    QVERIFY(failed > 0);
    QVERIFY(punchesOfAll() != before);
}

void TstAutoreview::fullDiskTakesTheRunBack()
{
    // A real full disk: run with TMPDIR on a small filesystem made for it, such as
    // a tmpfs of a few megabytes, which the test fills to each free space in turn.
    if (QStorageInfo(QDir::tempPath()).bytesTotal() > 64LL * 1024 * 1024)
        QSKIP("needs TMPDIR on a filesystem of at most 64 MB");
    int failed = 0;
    // Every size starts from a new database, because a round with enough room changes the rows.
    // The sizes reach from too little for the run up to possibly enough, and at least one of them
    // has to fail.
    for (const qint64 kb : { 16, 32, 64, 96, 128, 256, 384, 512, 1024 }) {
        ReviewDatabase db;
        QVERIFY(db.opened);
        layOutTwoRuns(db);
        if (QTest::currentTestFailed())
            return;
        const QStringList before = punchesOfAll();
        const qint64 positions = rt::Database::recordCount(QStringLiteral("yplanwork"));

        QFile filler(db.folder.file(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'x');
        // The flush is part of the condition because QFile buffers its writes, and a full disk may
        // not show until the data is passed on. The loop ends when the filesystem takes no more.
        while (filler.write(block) == block.size() && filler.flush()) { }
        filler.close();
        // Shortening the filler gives back about `kb` kilobytes. The max() keeps the new size from
        // going below 0 if the filler came out smaller than that.
        QVERIFY(filler.resize(std::max<qint64>(0, filler.size() - kb * 1024)));

        const ReviewResult r = review();
        if (r.error.isEmpty()) {
            // Room enough for this run.
            QVERIFY2(r.clean(), qPrintable(failureMessage(r)));
            QVERIFY(punchesOfAll() != before);
        } else {
            ++failed;
            checkTakenBack(r, before, positions, QStringLiteral("%1 KB free").arg(kb));
            if (QTest::currentTestFailed())
                return;
        }
        // Gives the space back before the next round lays out its own database on the same
        // filesystem.
        QVERIFY(filler.remove());
    }
    QVERIFY(failed > 0);
}

void TstAutoreview::secondRunGivesTheSameRows()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    QVERIFY(db.shift("D", ShiftKind::Ordinary, { { "08:00-12:00" }, { "13:00-17:00", 0, 15 } }));
    QVERIFY(db.person(kP1, "D") && db.person(kP2, "D"));
    QVERIFY(db.roster(kFirst, 3));
    QVERIFY(db.roster(kFirst, 3)); // marked rows for the purge
    QVERIFY(db.registration(kP2, QStringLiteral("事假"), "2026-12-02 10:00", "2026-12-02 11:00"));
    // The swipes are chosen to be uneven, with a late arrival, an early departure and a day with a
    // single punch, so that the second run has to reproduce more than plain normal days.
    QVERIFY(swipes(db, kP1, { "01 07:55", "01 12:05", "01 13:20", "01 17:05", "02 08:30", "02 16:00", "03 17:05" }));
    QVERIFY(swipes(db, kP2, { "02 07:59", "02 17:00" }));
    const ReviewResult first = review();
    QVERIFY2(first.clean(), qPrintable(failureMessage(first)));
    QVERIFY(first.rowsStored > 0);
    // Two persons for three days make 6 roster rows. The repeated roster had left the first 6
    // behind as marked rows, and the review has removed them.
    QCOMPARE(rt::Database::recordCount(QStringLiteral("yplanwork")), qint64(6));
    const QStringList after = db.allPunches();
    const ReviewResult second = review();
    QVERIFY(second.clean());
    // Only rows whose values differ are stored, so a repeated run over the same data writes none
    // at all.
    QCOMPARE(second.rowsStored, 0);
    QCOMPARE(db.allPunches(), after);
}

// The stored text names the last day of the period, while dEndDate is the day after it: 2005/03/31
// gives 1 April 2005. Where no period can be read, both dates are today, which is a range without
// days. One impossible date discards the whole text, even when the other date is valid.
void TstAutoreview::period_data()
{
    QTest::addColumn<QString>("stored"); // empty: no key
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    const QDate today(2027, 1, 5);
    QTest::newRow("a month") << QStringLiteral("2005/03/01─2005/03/31") << QDate(2005, 3, 1) << QDate(2005, 4, 1);
    QTest::newRow("無") << QStringLiteral("無") << today << today;
    QTest::newRow("missing") << QString() << today << today;
    QTest::newRow("impossible date") << QStringLiteral("2026/02/30─2026/03/31") << today << today;
    QTest::newRow("year reading 0") << QStringLiteral("0026/02/01─0026/02/28") << today << today;
}

void TstAutoreview::period()
{
    QFETCH(QString, stored);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    testsupport::TempProgramFolder folder;
    // A null string means that the key is not written at all, which differs from a key with an
    // empty value.
    if (!stored.isNull())
        QVERIFY(rt::iniWrite(QStringLiteral("checking-in"), QStringLiteral("KaoQinRiQi"), stored));
    const ReviewPeriod p = reviewPeriod();
    QCOMPARE(p.dStartDate, start);
    QCOMPARE(p.dEndDate, end);
}

void TstAutoreview::rulesWidths()
{
    testsupport::TempProgramFolder folder;
    const QString section = QStringLiteral("checking-in");
    QVERIFY(rt::iniWrite(section, "lcValue1", "1000"));
    QVERIFY(rt::iniWrite(section, "lcValue3", "abc"));
    QVERIFY(rt::iniWrite(section, "lcValue5", "3"));
    QVERIFY(rt::iniWrite(section, "lcValue7", "5"));
    ReviewRules r = readReviewRules();
    // The results fit values read at a fixed width: "1000" gives 100 from three characters, and
    // "600" below gives 60 from two. Text that is no number and a key that is not there, as for
    // nT2, both give 0.
    QCOMPARE(r.nT1, 100);
    QCOMPARE(r.nT2, 0);
    QCOMPARE(r.nT3, 0);
    QCOMPARE(r.nT5, 3);
    QCOMPARE(r.nT7, 5);
    QVERIFY(rt::iniWrite(section, "lcValue7", "600"));
    QCOMPARE(readReviewRules().nT7, 60);
}

QTEST_MAIN(TstAutoreview)
#include "tst_autoreview.moc"
