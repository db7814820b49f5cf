/*
 * Checks how a shift goes from typed input to a stored row, and from a row to clock times on a
 * date. ordinary() builds a ShiftInput from period texts; shiftTimeFailures judges it, typeCode
 * sums it up in two digits and encodeShift makes the ShiftRow. shiftPeriodsOn then takes a row's
 * type and period texts and gives dated starts and ends. Judging and encoding are separate steps,
 * so a caller has to ask for the failures before it stores a row. Only the test of live rows opens
 * a database.
 */
#include "attendance/rules/shifts.h"
#include "rulesfixture.h"

#include <QTest>

using namespace attendance::rules;

namespace {

QTime t(const char* hhmm)
{
    return QTime::fromString(QString::fromLatin1(hhmm), QStringLiteral("HH:mm"));
}

// An ordinary shift of as many periods as "HH:MM-HH:MM" texts are given.
ShiftInput ordinary(const QStringList& periods)
{
    ShiftInput s;
    s.code = QStringLiteral("A");
    s.kind = ShiftKind::Ordinary;
    s.periods = int(periods.size());
    for (int p = 0; p < periods.size(); ++p) {
        // Each text must be a valid period, because the pair is used right after the assertion.
        const auto times = parsePeriodText(periods.at(p));
        Q_ASSERT(times);
        s.period[p].start = times->first;
        s.period[p].end = times->second;
    }
    return s;
}

// Turns the messages into a short word, one letter each in the order returned, so that a data row
// can say AB. An unknown message becomes a question mark, which no data row expects, so it fails
// the test.
QString letters(const QStringList& failures)
{
    QString out;
    for (const QString& f : failures) {
        if (f == messageA())
            out += QLatin1Char('A');
        else if (f == messageB())
            out += QLatin1Char('B');
        else if (f == messageC())
            out += QLatin1Char('C');
        else if (f == messageD())
            out += QLatin1Char('D');
        else if (f == messageE())
            out += QLatin1Char('E');
        else
            out += QLatin1Char('?');
    }
    return out;
}

} // namespace

// The slots periodText and periodMinutes have the names of functions in attendance::rules. Inside
// the class the slot hides the function, so those calls need the full namespace.
class TstShifts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void periodText_data();
    void periodText();
    void periodMinutes_data();
    void periodMinutes();
    void ordinaryChecks_data();
    void ordinaryChecks();
    void minutesCheck_data();
    void minutesCheck();
    void rotationsAreNotChecked();
    void encoding();
    void hiddenPeriodsAreNotStored();
    void paddedCodes();
    void codesOfLiveRowsOnly();
    void periodsOnADay_data();
    void periodsOnADay();
};

// Hours go up to 23 and minutes up to 59, both written with two digits, and the times are joined
// by a hyphen.
void TstShifts::periodText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("day") << "08:00-12:00" << true;
    QTest::newRow("midnight") << "23:59-00:00" << true;
    QTest::newRow("hour 24") << "24:00-08:00" << false;
    QTest::newRow("minute 60") << "08:60-09:00" << false;
    QTest::newRow("short") << "8:00-12:00" << false;
    QTest::newRow("blank") << "" << false;
    QTest::newRow("letters") << "0a:00-12:00" << false;
    QTest::newRow("separator") << "08:00~12:00" << false;
}

void TstShifts::periodText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto times = parsePeriodText(text);
    QCOMPARE(times.has_value(), valid);
    if (valid)
        QCOMPARE(attendance::rules::periodText(times->first, times->second), text);
    // Seconds are dropped, not rounded: 07:05:59 gives 07:05.
    QCOMPARE(attendance::rules::periodText(QTime(7, 5, 59), QTime(0, 0)), QStringLiteral("07:05-00:00"));
}

// An end at or before the start belongs to the next day: 22:00-06:00 is 480 minutes. Equal times
// are therefore 1440 minutes, not 0.
void TstShifts::periodMinutes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minutes");
    QTest::newRow("day") << "08:00-12:00" << 240;
    QTest::newRow("night") << "22:00-06:00" << 480;
    QTest::newRow("equal is a whole day") << "08:00-08:00" << 1440;
    QTest::newRow("one minute") << "23:59-00:00" << 1;
}

void TstShifts::periodMinutes()
{
    QFETCH(QString, text);
    QFETCH(int, minutes);
    const auto times = parsePeriodText(text);
    QCOMPARE(attendance::rules::periodMinutes(times->first, times->second), minutes);
}

// The type is the number of periods, then 1 if the last period ends at or before its own start,
// otherwise 0. With two periods, B means a wrong order or too short a gap, and C a last period
// that runs into the first start of the next day. D and E mean the same for three periods.
void TstShifts::ordinaryChecks_data()
{
    QTest::addColumn<QStringList>("periods");
    QTest::addColumn<QString>("failures");
    QTest::addColumn<QString>("type");
    QTest::newRow("one period day") << QStringList { "08:00-17:00" } << ""
                                    << "10";
    QTest::newRow("one period night") << QStringList { "22:00-06:00" } << ""
                                      << "11";
    QTest::newRow("one period 24h") << QStringList { "08:00-08:00" } << ""
                                    << "11";
    // Thirty minutes from the first end to the second start is the least allowed.
    QTest::newRow("30 minutes apart") << QStringList { "08:00-12:00", "12:30-17:00" } << ""
                                      << "20";
    QTest::newRow("29 minutes apart") << QStringList { "08:00-12:00", "12:29-17:00" } << "B"
                                      << "20";
    // The latest possible start, 23:59, is 29 minutes after 23:30, so a first period ending after
    // 23:29 leaves no room for a second one.
    QTest::newRow("first ends after 23:29") << QStringList { "08:00-23:30", "23:59-23:59" } << "B"
                                            << "21";
    // Meeting the first start at 08:00 is already a failure; ending at 07:59 is not.
    QTest::newRow("second ends at first start") << QStringList { "08:00-12:00", "20:00-08:00" } << "C"
                                                << "21";
    QTest::newRow("second ends before first start") << QStringList { "08:00-12:00", "20:00-07:59" } << ""
                                                    << "21";
    // Times are compared on the clock of one day: 00:30 counts as before 20:00, not as four and a
    // half hours after it.
    QTest::newRow("second starts after midnight") << QStringList { "18:00-20:00", "00:30-04:00" } << "B"
                                                  << "20";
    // Equal times are not taken as running backwards, and the gap is counted from that same clock
    // time: 08:00 to 09:00 is 60 minutes. The type looks at the last period alone, so its second
    // digit stays 0.
    QTest::newRow("first start equals end") << QStringList { "08:00-08:00", "09:00-10:00" } << ""
                                            << "20";
    QTest::newRow("first start equals end, early") << QStringList { "00:00-00:00", "00:30-10:00" } << ""
                                                   << "20";
    // Equal times set the second digit of the type but do not raise C, although 13:00 is later
    // than the first start at 08:00. C needs an end before its own start.
    QTest::newRow("last start equals end") << QStringList { "08:00-12:00", "13:00-13:00" } << ""
                                           << "21";
    // The gap from 08:00 to 13:00 is long enough; B comes from the first period ending before it
    // starts.
    QTest::newRow("first runs backwards") << QStringList { "12:00-08:00", "13:00-17:00" } << "B"
                                          << "20";
    QTest::newRow("three sound") << QStringList { "08:00-12:00", "13:00-17:00", "18:00-22:00" } << ""
                                 << "30";
    QTest::newRow("three, 20 minutes gap") << QStringList { "08:00-12:00", "13:00-17:00", "17:20-22:00" } << "D"
                                           << "30";
    // The middle period may not cross midnight; only the last one may.
    QTest::newRow("three, second backwards") << QStringList { "08:00-12:00", "17:00-13:00", "18:00-22:00" } << "D"
                                             << "30";
    QTest::newRow("three, last past first start") << QStringList { "08:00-12:00", "13:00-17:00", "18:00-09:00" } << "E"
                                                  << "31";
    QTest::newRow("three, last before first start") << QStringList { "08:00-12:00", "13:00-17:00", "18:00-07:00" } << ""
                                                    << "31";
    QTest::newRow("three, last 24h") << QStringList { "08:00-12:00", "13:00-17:00", "18:00-18:00" } << ""
                                     << "31";
}

void TstShifts::ordinaryChecks()
{
    QFETCH(QStringList, periods);
    QFETCH(QString, failures);
    QFETCH(QString, type);
    const ShiftInput s = ordinary(periods);
    QCOMPARE(letters(shiftTimeFailures(s)), failures);
    QCOMPARE(typeCode(s), type);
}

// Rest and midOvertime together may fill a period but not exceed it. 08:00-16:00 has 480 minutes,
// so 400 + 80 passes and 401 + 80 gives A. With overtime on, midOvertime is not counted, but the
// rest still is.
void TstShifts::minutesCheck_data()
{
    QTest::addColumn<QStringList>("periods");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("rest");
    QTest::addColumn<int>("mid");
    QTest::addColumn<bool>("overtime");
    QTest::addColumn<QString>("failures");
    const QStringList one { "08:00-16:00" };
    QTest::newRow("fits exactly") << one << 0 << 400 << 80 << false << "";
    QTest::newRow("one minute more") << one << 0 << 401 << 80 << false << "A";
    QTest::newRow("overtime ignores hidden minutes") << one << 0 << 480 << 60 << true << "";
    QTest::newRow("rest alone too long") << one << 0 << 481 << 0 << true << "A";
    QTest::newRow("24h period") << QStringList { "08:00-08:00" } << 0 << 1440 << 0 << false << "";
    // Each period is measured on its own: 30 + 31 does not fit the 60 minutes of the second one.
    QTest::newRow("second period") << QStringList { "08:00-12:00", "13:00-14:00" } << 1 << 30 << 31 << false << "A";
    // A failure does not end the checks. 930 minutes do not fit into 480, and the second period
    // also starts before the first one ends, so both messages come back, A first.
    QTest::newRow("A then B") << QStringList { "12:00-20:00", "08:00-10:00" } << 0 << 30 << 900 << false << "AB";
    QTest::newRow("A then D") << QStringList { "12:00-20:00", "08:00-10:00", "11:00-12:00" } << 0 << 30 << 900 << false
                              << "AD";
}

void TstShifts::minutesCheck()
{
    QFETCH(QStringList, periods);
    QFETCH(int, period);
    QFETCH(int, rest);
    QFETCH(int, mid);
    QFETCH(bool, overtime);
    QFETCH(QString, failures);
    ShiftInput s = ordinary(periods);
    s.period[period].rest = rest;
    s.period[period].midOvertime = mid;
    s.period[period].overtime = overtime;
    QCOMPARE(letters(shiftTimeFailures(s)), failures);
}

// For the rotating kinds the kind decides how many periods are used, and a rest of 2000 minutes
// passes although it is longer than a day. The first digit of the type is 4 for TwoShift and 5 for
// ThreeShift.
void TstShifts::rotationsAreNotChecked()
{
    ShiftInput s = ordinary({ "20:00-08:00", "08:00-20:00" });
    s.kind = ShiftKind::TwoShift;
    s.periods = 1; // the rotation sets the periods itself
    s.period[0].rest = 2000;
    QVERIFY(shiftTimeFailures(s).isEmpty());
    QCOMPARE(usedPeriods(s), 2);
    // The first period crosses midnight, but 08:00-20:00 comes last, so the second digit is 0.
    // With 23:00-07:00 as the third period it becomes 1.
    QCOMPARE(typeCode(s), QStringLiteral("40"));
    s.kind = ShiftKind::ThreeShift;
    s.period[2].start = QTime(23, 0);
    s.period[2].end = QTime(7, 0);
    QCOMPARE(typeCode(s), QStringLiteral("51"));
}

// Values kept for each period are stored as one text of three parts joined by hyphens, in period
// order. An unused period still has its part, 0 or N, so the positions never shift.
void TstShifts::encoding()
{
    ShiftInput s = ordinary({ "08:00-12:00", "13:30-17:30" });
    s.code = QStringLiteral("ab");
    s.description = QStringLiteral("普通班");
    s.period[1].rest = 15;
    s.period[1].straight = true;
    s.period[0].overtime = true;
    s.period[0].overtimeKind = 1;
    s.period[0].midOvertime = 60; // hidden while overtime: stored as 0
    s.period[0].straight = true; // hidden while overtime: stored as N
    s.period[1].noOffPunch = true;
    const ShiftRow r = encodeShift(s);
    QCOMPARE(r.code, QStringLiteral("ab  "));
    QCOMPARE(r.period1, QStringLiteral("08:00-12:00"));
    QCOMPARE(r.period2, QStringLiteral("13:30-17:30"));
    QCOMPARE(r.period3, QString());
    QCOMPARE(r.type, QStringLiteral("20"));
    QCOMPARE(r.rest, QStringLiteral("0-15-0"));
    QCOMPARE(r.midOvertime, QStringLiteral("0-0-0"));
    QCOMPARE(r.overtimeKind, QStringLiteral("1-0-0"));
    QCOMPARE(r.noOffPunch, QStringLiteral("N-Y-N"));
    QCOMPARE(r.straight, QStringLiteral("N-Y-N"));

    ShiftInput full = ordinary({ "00:00-00:00" });
    full.period[0].rest = 1440;
    full.period[0].midOvertime = 1440;
    // A four-digit value is kept whole. This input would fail the minutes check, 2880 against
    // 1440, and is encoded all the same.
    QCOMPARE(encodeShift(full).midOvertime, QStringLiteral("1440-0-0"));
}

// The number of periods decides what is stored. Values left in the second and third periods do not
// reach the row, so they need not be cleared when the number is lowered.
void TstShifts::hiddenPeriodsAreNotStored()
{
    ShiftInput s = ordinary({ "08:00-12:00", "13:00-17:00", "18:00-20:00" });
    for (PeriodInput& p : s.period) {
        p.rest = 10;
        p.noOffPunch = true;
        p.overtime = true;
        p.overtimeKind = 3;
    }
    s.periods = 1;
    const ShiftRow r = encodeShift(s);
    QCOMPARE(r.period2, QString());
    QCOMPARE(r.period3, QString());
    QCOMPARE(r.type, QStringLiteral("10"));
    QCOMPARE(r.rest, QStringLiteral("10-0-0"));
    QCOMPARE(r.overtimeKind, QStringLiteral("3-0-0"));
    QCOMPARE(r.noOffPunch, QStringLiteral("Y-N-N"));
    QCOMPARE(r.straight, QStringLiteral("N-N-N"));
}

// A code is four bytes wide in the code page, not four characters: 早班 fills it and 早 gets two
// spaces. A leading space is kept, and a longer code is cut at the end.
void TstShifts::paddedCodes()
{
    QCOMPARE(paddedCode(QStringLiteral("A")), QStringLiteral("A   "));
    QCOMPARE(paddedCode(QStringLiteral(" A")), QStringLiteral(" A  "));
    QCOMPARE(paddedCode(QStringLiteral("早班")), QStringLiteral("早班"));
    QCOMPARE(paddedCode(QStringLiteral("早")), QStringLiteral("早  "));
    QCOMPARE(paddedCode(QStringLiteral("ABCDE")), QStringLiteral("ABCD"));
}

// Deleting a shift frees its code but keeps its record. The same code added again gets a higher
// row number, so there are two records and one live row.
void TstShifts::codesOfLiveRowsOnly()
{
    RulesDatabase db;
    QVERIFY2(db.opened, qPrintable(db.openError));
    ShiftRow row = encodeShift(ordinary({ "08:00-17:00" }));
    row.code = paddedCode(QStringLiteral("a"));
    qint64 first = 0;
    QVERIFY(appendShift(row, &first));
    QVERIFY(shiftCodeInUse(QStringLiteral("a   ")));
    // Another letter case or a leading space makes a different code.
    QVERIFY(!shiftCodeInUse(QStringLiteral("A   ")));
    QVERIFY(!shiftCodeInUse(QStringLiteral(" a  ")));

    QVERIFY(deleteShift(first));
    QVERIFY(!shiftCodeInUse(QStringLiteral("a   ")));
    // A row that is already deleted cannot be deleted again; the call returns false.
    QVERIFY(!deleteShift(first));
    qint64 second = 0;
    QVERIFY(appendShift(row, &second));
    QVERIFY(second > first);
    QCOMPARE(liveShifts().size(), 1);
    QCOMPARE(liveShifts().first().recno, second);
    QCOMPARE(rt::Database::recordCount(QStringLiteral("planwork")), 2);
    QCOMPARE(findShift(QStringLiteral("a   "))->rest, QStringLiteral("0-0-0"));
}

// The second digit of the type, not a comparison of the times, decides whether the last period
// ends on the next day.
void TstShifts::periodsOnADay_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("expected");
    const QString d = QStringLiteral("2026-12-01 ");
    const QString n = QStringLiteral("2026-12-02 ");
    QTest::newRow("day") << "10" << QStringList { "08:00-17:00", "", "" } << QStringList { d + "08:00-" + d + "17:00" };
    QTest::newRow("night") << "11" << QStringList { "22:00-06:00", "", "" }
                           << QStringList { d + "22:00-" + n + "06:00" };
    // The digit 0 speaks for the last period, and the earlier one stays on the given date as well:
    // it starts at 20:00 and ends at 08:00 of the same day. A caller cannot count on an end being
    // later than its start.
    QTest::newRow("rotation, only the last runs over")
        << "40" << QStringList { "20:00-08:00", "08:00-20:00", "" }
        << QStringList { d + "20:00-" + d + "08:00", d + "08:00-" + d + "20:00" };
    QTest::newRow("three, last over") << "31" << QStringList { "08:00-12:00", "13:00-17:00", "18:00-02:00" }
                                      << QStringList { d + "08:00-" + d + "12:00", d + "13:00-" + d + "17:00",
                                             d + "18:00-" + n + "02:00" };
    // Without a type there are no periods, even if a period text is present.
    QTest::newRow("unknown type") << "" << QStringList { "08:00-17:00", "", "" } << QStringList {};
}

void TstShifts::periodsOnADay()
{
    QFETCH(QString, type);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, expected);
    ShiftRow r;
    r.type = type;
    r.period1 = texts.at(0);
    r.period2 = texts.at(1);
    r.period3 = texts.at(2);
    QStringList got;
    // The empty period texts add nothing, so the list has one pair for each period in use.
    for (const auto& p : shiftPeriodsOn(r, QDate(2026, 12, 1)))
        got << p.first.toString(QStringLiteral("yyyy-MM-dd HH:mm-"))
                + p.second.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    QCOMPARE(got, expected);
}

QTEST_GUILESS_MAIN(TstShifts)
#include "tst_shifts.moc"
