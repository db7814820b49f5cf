/*
 * Exercises the monthly attendance summary against a real database: tests store persons, punches
 * and registrations, derive a period from the stored punches, pass it with the night snack setting
 * to runSummary, and read the resulting kqhzlb3 rows back. The tests share one database handle,
 * which is replaced around every test function and data row, so nothing carries over from one to
 * the next. Settings have to be written before readNightSnack is called, and punches stored before
 * derivedPeriodText, because both results are handed to the run as arguments. The later tests make
 * a run fail at different stages and check that the table keeps its former content.
 */
#include "payroll/summary.h"
#include "payrollfixture.h"
#include "platform/runtime/profile.h"

#include <QtTest>

using namespace payroll;
using payrolltest::Punch;

// Qt Test finds the tests through the private slots and runs them in the order declared. A slot
// ending in _data supplies the rows for the slot of the same name, which then runs once per row.
// Helpers have to stay outside the slots section, or they would be run as tests themselves.
class TestSummary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function, and again before each data row, so a row such
    // as "22:30" starts without the punches stored by the row before it.
    void init();
    void cleanup();

    void everyNumberOfAJudgedPeriod();
    void nightSnackTime_data();
    void nightSnackTime();
    void nightSnackOfRestDayOvertime();
    void nightSnackReadsEveryStoredSpelling_data();
    void nightSnackReadsEveryStoredSpelling();
    void everyPersonGetsARowWhateverTheFlags();
    void derivedPeriod_data();
    void derivedPeriod();
    void withoutPeriodNothingChanges();
    void aFailedWriteLeavesTheSummaryAsItWas();
    void aWriteTheSystemRefusesSaysWhy();
    void anUnreadableRegistrationStopsTheSummary();

private:
    // Stores the data whose totals are worked out in everyNumberOfAJudgedPeriod. The night snack
    // and failed write tests reuse it, so a changed punch here can shift the expected numbers in
    // several places.
    void addJudgedFixture();
    // Owns the database that the static rt::Database calls and the payrolltest helpers work on. It
    // is set from init until cleanup.
    std::unique_ptr<payrolltest::PayrollDatabase> m_db;
};

void TestSummary::init()
{
    // The database must exist before any helper stores a row. If it did not open, the check below
    // fails init, and Qt Test then skips the test function instead of running it without data.
    m_db = std::make_unique<payrolltest::PayrollDatabase>();
    QVERIFY2(m_db->opened, qPrintable(m_db->openError));
}

void TestSummary::cleanup()
{
    // Closes the old database before init builds the next. Without this, make_unique would
    // construct the new one while the old one was still alive, since the assignment destroys the
    // old object last.
    m_db.reset();
}

// Person 000001 over nine days with every verdict the review writes, and a
// registration of every kind; person 000002 (no card in use) ends the period.
void TestSummary::addJudgedFixture()
{
    QVERIFY(payrolltest::addPerson(QStringLiteral("000001"), QStringLiteral("張三"), QStringLiteral("生產部")));
    QVERIFY(payrolltest::addPerson(QStringLiteral("000002"), QStringLiteral("李四"), QStringLiteral("品管部"), false));
    // The fields are the day, the row number within the day, the punch time, the verdict, its
    // minutes and the mid-period overtime minutes. Row 1 is the on-duty row and row 2 the off-duty
    // row. The order of the list matters: 2024-03-01 row 5 has to come last, because it is meant
    // to meet that date again after other dates. The verdicts are in traditional characters while
    // the summary columns are in simplified ones, so neither spelling can be swapped for the
    // other.
    const QList<Punch> one {
        { "2024-03-01", 1, "2024-03-01 08:05:00", "遲到", 5, 0 },
        { "2024-03-01", 2, "2024-03-01 17:00:00", "正常", 475, 30 },
        { "2024-03-01", 3, "2024-03-01 18:00:00", "", 0, 0 },
        { "2024-03-01", 4, "2024-03-01 22:30:00", "加班", 240, 0 },
        { "2024-03-02", 1, "2024-03-02 08:00:00", "早退", 10, 0 },
        { "2024-03-02", 2, "2024-03-02 16:50:00", "正常", 0, 0 },
        { "2024-03-02", 3, "2024-03-02 18:00:00", "", 0, 0 },
        { "2024-03-02", 4, "2024-03-02 22:00:00", "休加", 120, 0 }, // exactly at the snack time
        { "2024-03-03", 1, "2024-03-03 08:20:00", "遲早", 15, 0 },
        { "2024-03-03", 2, "", "曠職", 0, 0 },
        { "2024-03-04", 1, "", "輪休", 0, 0 },
        { "2024-03-04", 2, "", "曠職", 480, 0 },
        // Straight overtime: the arrival on the on-duty row, the late punch on the off-duty row.
        { "2024-03-05", 1, "2024-03-05 07:55:00", "加班", 60, 0 },
        { "2024-03-05", 2, "2024-03-05 23:10:00", "正常", 480, 0 },
        { "2024-03-06", 1, "", "", 0, 0 },
        { "2024-03-06", 2, "", "休假", 0, 0 },
        { "2024-03-07", 1, "", "外出", 0, 0 },
        { "2024-03-07", 2, "2024-03-08 00:30:00", "法加", 90, 0 },
        { "2024-03-08", 1, "", "病假", 0, 0 },
        { "2024-03-08", 2, "2024-03-08 19:00:00", "未加", 30, 0 },
        { "2024-03-09", 1, "", "輪休", 0, 0 },
        { "2024-03-09", 2, "2024-03-09 12:00:00", "正常", 240, 0 },
        // A date met again after others counts as another attendance day.
        { "2024-03-01", 5, "2024-03-01 23:00:00", "正常", 10, 0 },
    };
    for (const Punch& p : one)
        QVERIFY(payrolltest::addPunch(QStringLiteral("000001"), p));
    // The highest person number supplies the end of the period. The row before the very last one
    // is this person's 2024-03-09 row 1, which gives an end of 2024/03/09. Without these rows the
    // end would come from person 000001 instead.
    QVERIFY(payrolltest::addPunch(QStringLiteral("000002"), { "2024-03-01", 1, "", "", 0, 0 }));
    QVERIFY(payrolltest::addPunch(QStringLiteral("000002"), { "2024-03-01", 2, "2024-03-01 17:00:00", "正常", 0, 15 }));
    QVERIFY(payrolltest::addPunch(QStringLiteral("000002"), { "2024-03-09", 1, "", "", 0, 0 }));
    QVERIFY(payrolltest::addPunch(QStringLiteral("000002"), { "2024-03-09", 2, "", "曠職", 480, 0 }));

    const QString id = QStringLiteral("000001");
    // The three numbers are days, hours and minutes, and a day counts as 24 hours: 0, 2, 0 becomes
    // 120 minutes, 0, 1, 30 becomes 90, and 1, 0, 0 becomes 1440. The registration 外出 ends up in
    // the column 公出分数.
    QVERIFY(payrolltest::addRegistration(id, "出差", "2024-03-02T09:00:00", 0, 2, 0));
    QVERIFY(payrolltest::addRegistration(id, "外出", "2024-03-03T09:00:00", 0, 1, 30));
    QVERIFY(payrolltest::addRegistration(id, "病假", "2024-03-04T08:00:00", 1, 0, 0));
    QVERIFY(payrolltest::addRegistration(id, "事假", "2024-03-05T08:00:00", 0, 0, 45));
    QVERIFY(payrolltest::addRegistration(id, "公傷", "2024-03-06T08:00:00", 0, 3, 0));
    QVERIFY(payrolltest::addRegistration(id, "婚假", "2024-03-07T08:00:00", 2, 0, 0));
    QVERIFY(payrolltest::addRegistration(id, "產假", "2024-03-08T08:00:00", 0, 0, 10));
    QVERIFY(payrolltest::addRegistration(id, "喪假", "2024-03-09T23:00:00", 0, 1, 0)); // the period's last day
    QVERIFY(payrolltest::addRegistration(id, "輪休", "2024-03-01T00:00:00", 0, 8, 0));
    QVERIFY(payrolltest::addRegistration(id, "加班", "2024-03-02T18:00:00", 0, 5, 0)); // never counted
    // This row and the next lie one day outside the period on either side. If they were let in,
    // 事假分数 would be 45 + 1440 = 1485 and 病假分数 1440 + 240 = 1680, so the exact totals expose a
    // wrong boundary.
    QVERIFY(payrolltest::addRegistration(id, "事假", "2024-02-29T08:00:00", 1, 0, 0)); // starts before
    QVERIFY(payrolltest::addRegistration(id, "病假", "2024-03-10T08:00:00", 0, 4, 0)); // starts after
}

void TestSummary::everyNumberOfAJudgedPeriod()
{
    addJudgedFixture();
    // Has to be written before readNightSnack below, which turns the stored text into the value
    // passed to the run.
    QVERIFY(rt::iniWrite(QStringLiteral("checking-in"), QStringLiteral("lcValue8"), QStringLiteral("2200")));
    const QString period = derivedPeriodText(kSummaryPeriod);
    QCOMPARE(period, QStringLiteral("2024/03/01—2024/03/09"));

    int total = -1;
    QList<int> steps;
    // The first callback receives the total and the second the number of persons done. The two
    // count differently: the total of 1 leaves out the person without a card in use, while the
    // steps run to 2, so the last step can exceed the total.
    attendance::rules::Progress progress { [&](int n) { total = n; }, [&](int d) { steps << d; } };
    const SummaryResult r = runSummary(period, readNightSnack(), progress);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.persons, 2);
    QCOMPARE(total, 1); // persons in use
    QCOMPARE(steps.last(), 2); // every person, in use or not

    // Minutes add up over the rows of one verdict: 正常分数 is 475 + 480 + 240 + 10 = 1205. The counts
    // leave out rows of 0 minutes, so the five 正常 rows count as 4 and the two 曠職 rows as 1.
    // Mid-period overtime adds minutes but no count, hence 330 minutes of 加班 in only 2 times. 遲早
    // has its own columns and adds nothing to late or early. The 3 night snacks come from the
    // punches at 22:30, 23:10 and 00:30 the next day.
    const QMap<QString, double> expected {
        { "正常分数", 1205 },
        { "迟到分数", 5 },
        { "早退分数", 10 },
        { "旷工分数", 480 },
        { "加班分数", 330 }, // 240 + 60 straight + 30 mid-period, each once
        { "休加分数", 120 },
        { "法加分数", 90 },
        { "出差分数", 120 },
        { "公出分数", 90 },
        { "病假分数", 1440 },
        { "事假分数", 45 },
        { "公伤分数", 180 },
        { "婚假分数", 2880 },
        { "产假分数", 10 },
        { "丧假分数", 60 },
        { "迟早分数", 15 },
        { "正常次数", 4 },
        { "迟到次数", 1 },
        { "早退次数", 1 },
        { "旷工次数", 1 },
        { "加班次数", 2 },
        { "休加次数", 1 },
        { "法加次数", 1 },
        { "迟早次数", 1 },
        { "休假天数", 1 },
        { "夜宵次数", 3 },
        { "未加次数", 1 },
        { "轮休分数", 480 },
        { "出勤天数", 7 },
    };
    // A field added to the summary without an expected value here makes the sizes differ, so it
    // cannot go unchecked.
    QCOMPARE(expected.size(), summaryNumberFields().size());
    const QMap<QString, double> got = payrolltest::summaryOf(QStringLiteral("000001"));
    // A field missing from the result reads as 0 through QMap::value. Since no expected number is
    // 0, that fails too, and the message names the field.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(got.value(it.key()) == it.value(),
            qPrintable(QStringLiteral("%1: %2, expected %3").arg(it.key()).arg(got.value(it.key())).arg(it.value())));

    // Mid-period overtime on a "正常" row of 0 minutes: minutes only; the day still counts.
    const QMap<QString, double> two = payrolltest::summaryOf(QStringLiteral("000002"));
    QCOMPARE(two.value("加班分数"), 15.0);
    QCOMPARE(two.value("加班次数"), 0.0);
    QCOMPARE(two.value("正常次数"), 0.0);
    QCOMPARE(two.value("出勤天数"), 1.0);
    QCOMPARE(two.value("旷工分数"), 480.0);
    // Ordering by rowid checks the order of writing as well as the content. The person without a
    // card in use still gets a row, with name, department and category filled in.
    QCOMPARE(
        testsupport::rowsOf(QStringLiteral("SELECT \"用户编号\", \"用户姓名\", \"部门名称\", \"人员类别\" FROM kqhzlb3 "
                                           "ORDER BY rowid")),
        QStringList({ "000001|張三|生產部|正式工", "000002|李四|品管部|正式工" }));
}

void TestSummary::nightSnackTime_data()
{
    // The counts follow from the four overtime punches of person 000001: 22:30, 22:00, 23:10 and
    // 00:30 the next day. The punch must be later than the set time, so "2200" drops the 22:00 one
    // and leaves 3, "2230" also drops 22:30 and leaves 2, and "0000" keeps all 4. Punches on 正常
    // and 未加 rows earn nothing even at "0000". A missing or empty setting turns the snack off and
    // is not the same as midnight.
    QTest::addColumn<QString>("lcValue8"); // "-" leaves the key out
    QTest::addColumn<int>("snacks");
    QTest::newRow("missing: none") << "-" << 0;
    QTest::newRow("empty: none") << "" << 0;
    QTest::newRow("22:00, the exact punch does not count") << "2200" << 3;
    QTest::newRow("22:30") << "2230" << 2;
    QTest::newRow("00:00: every punch of the day") << "0000" << 4;
}

void TestSummary::nightSnackTime()
{
    QFETCH(QString, lcValue8);
    QFETCH(int, snacks);
    addJudgedFixture();
    // Leaving the key unwritten tests a missing setting, which is a different case from a key
    // stored with empty text.
    if (lcValue8 != QLatin1String("-"))
        QVERIFY(rt::iniWrite(QStringLiteral("checking-in"), QStringLiteral("lcValue8"), lcValue8));
    QVERIFY(runSummary(derivedPeriodText(kSummaryPeriod), readNightSnack()).ok);
    QCOMPARE(payrolltest::summaryOf(QStringLiteral("000001")).value("夜宵次数"), double(snacks));
}

void TestSummary::nightSnackOfRestDayOvertime()
{
    // 休加 and 法加 on an on-duty row are judged by the row's own punch, never
    // by the next row's as straight overtime 加班 is.
    QVERIFY(payrolltest::addPerson(QStringLiteral("000001"), QStringLiteral("張三"), QStringLiteral("生產部")));
    // The times are chosen so that the wrong row gives another count. 23:00 and 22:30 are late
    // while the rows after them, 08:00 and 21:00, are not; for 加班 it is the reverse, with 20:00
    // followed by 23:30. Judging all by their own punch would give 2, and all by the next row's
    // would give 1, instead of 3.
    const QList<Punch> rows {
        { "2024-03-02", 1, "2024-03-02 23:00:00", "休加", 60, 0 },
        { "2024-03-02", 2, "2024-03-02 08:00:00", "", 0, 0 },
        { "2024-03-03", 1, "2024-03-03 22:30:00", "法加", 60, 0 },
        { "2024-03-03", 2, "2024-03-03 21:00:00", "", 0, 0 },
        { "2024-03-04", 1, "2024-03-04 20:00:00", "加班", 60, 0 },
        { "2024-03-04", 2, "2024-03-04 23:30:00", "", 0, 0 },
    };
    for (const Punch& p : rows)
        QVERIFY(payrolltest::addPunch(QStringLiteral("000001"), p));
    QVERIFY(rt::iniWrite(QStringLiteral("checking-in"), QStringLiteral("lcValue8"), QStringLiteral("2200")));
    QVERIFY(runSummary(derivedPeriodText(kSummaryPeriod), readNightSnack()).ok);
    QCOMPARE(payrolltest::summaryOf(QStringLiteral("000001")).value("夜宵次数"), 3.0);
}

void TestSummary::nightSnackReadsEveryStoredSpelling_data()
{
    // The snack time is 22:00 on the row's day, so the date in the punch matters: 00:30 on the
    // following day is later and counts. "9:00:00" guards against comparing text, where "9" sorts
    // after "22". A punch that cannot be read as a date and time earns nothing and does not fail
    // the run, while extra characters after a readable part are ignored.
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("punch");
    QTest::addColumn<int>("snacks");
    QTest::newRow("seconds") << "2024-03-02"
                             << "2024-03-02 23:00:00" << 1;
    QTest::newRow("to the minute") << "2024-03-02"
                                   << "2024-03-02 23:00" << 1;
    QTest::newRow("ISO with T") << "2024-03-02"
                                << "2024-03-02T22:01:00" << 1;
    QTest::newRow("slashes") << "2024/03/02"
                             << "2024/03/02 23:00:00" << 1;
    QTest::newRow("before the time") << "2024-03-02"
                                     << "2024-03-02 21:59:59" << 0;
    QTest::newRow("after midnight, the next day") << "2024-03-02"
                                                  << "2024-03-03 00:30:00" << 1;
    QTest::newRow("single-digit hour") << "2024-03-02"
                                       << "2024-03-02 9:00:00" << 0;
    QTest::newRow("impossible hour") << "2024-03-02"
                                     << "2024-03-02 25:00:00" << 0;
    QTest::newRow("impossible day") << "2024-03-02"
                                    << "2024-02-30 23:00:00" << 0;
    QTest::newRow("letters") << "2024-03-02"
                             << "2024-03-02 2x:00:00" << 0;
    // Text beyond ASCII is read as characters, never byte by byte.
    QTest::newRow("a word after the minute") << "2024-03-02"
                                             << "2024-03-02 23:00分" << 1;
    QTest::newRow("full-width digits") << "2024-03-02"
                                       << "２０２４-０３-０２ ２３:００:００" << 0;
    QTest::newRow("a word after the day") << "2024-03-02日"
                                          << "2024-03-02 23:00:00" << 1;
}

void TestSummary::nightSnackReadsEveryStoredSpelling()
{
    QFETCH(QString, day);
    QFETCH(QString, punch);
    QFETCH(int, snacks);
    QVERIFY(payrolltest::addPerson(QStringLiteral("000001"), QStringLiteral("張三"), QStringLiteral("生產部")));
    // A single row is enough, since 休加 is judged by its own punch. It also serves as both start
    // and end of the derived period, so the day's spelling has to be readable there as well.
    QVERIFY(payrolltest::addPunch(QStringLiteral("000001"), { day, 1, punch, QStringLiteral("休加"), 60, 0 }));
    QVERIFY(rt::iniWrite(QStringLiteral("checking-in"), QStringLiteral("lcValue8"), QStringLiteral("2200")));
    QVERIFY(runSummary(derivedPeriodText(kSummaryPeriod), readNightSnack()).ok);
    QCOMPARE(payrolltest::summaryOf(QStringLiteral("000001")).value("夜宵次数"), double(snacks));
}

void TestSummary::everyPersonGetsARowWhateverTheFlags()
{
    // 000003 is added before 000001, yet the rows are expected in order of person number, so the
    // order of adding must not show in the summary.
    QVERIFY(payrolltest::addPerson(QStringLiteral("000003"), QStringLiteral("王五"), QStringLiteral("生產部")));
    QVERIFY(payrolltest::addPerson(QStringLiteral("000001"), QStringLiteral("張三"), QStringLiteral("生產部"), false));
    QVERIFY(payrolltest::addPerson(QStringLiteral("000009"), QStringLiteral("趙六"), QStringLiteral("生產部")));
    // Removes the person but leaves the punches stored below without an owner. Those punches still
    // take part in deriving the period, which looks at punches and needs no matching person; they
    // only get no summary row.
    QVERIFY(rt::Database::exec(QStringLiteral("DELETE FROM customer WHERE \"用户编号\" = '000009'")));
    QVERIFY(payrolltest::addPunch(QStringLiteral("000001"), { "2024-03-01", 1, "", "", 0, 0 }));
    QVERIFY(payrolltest::addPunch(QStringLiteral("000001"), { "2024-03-01", 2, "", "正常", 480, 0 }));
    // Punches of a person who is not in `customer` (or was deleted) are left out.
    QVERIFY(payrolltest::addPunch(QStringLiteral("000009"), { "2024-03-02", 1, "", "", 0, 0 }));
    QVERIFY(payrolltest::addPunch(QStringLiteral("000009"), { "2024-03-02", 2, "", "正常", 480, 0 }));
    QVERIFY(runSummary(derivedPeriodText(kSummaryPeriod), readNightSnack()).ok);
    QCOMPARE(testsupport::rowsOf(
                 QStringLiteral("SELECT \"用户编号\", \"正常分数\", \"出勤天数\" FROM kqhzlb3 ORDER BY rowid")),
        QStringList({ "000001|480|1", "000003|0|0" }));
    // An empty field is copied as empty text, not as no value.
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE customer SET \"人员类别\" = '' WHERE \"用户编号\" = '000003'")));
    // The second run leaves two rows rather than four, so a run replaces the earlier result for
    // these persons and does not append to it.
    QVERIFY(runSummary(derivedPeriodText(kSummaryPeriod), readNightSnack()).ok);
    // Both columns are needed to tell the cases apart: in SQL, NULL = '' yields NULL, so only real
    // empty text gives 0 and then 1.
    QCOMPARE(testsupport::rowsOf(QStringLiteral(
                 "SELECT \"用户编号\", \"人员类别\" IS NULL, \"人员类别\" = '' FROM kqhzlb3 ORDER BY rowid")),
        QStringList({ "000001|0|0", "000003|0|1" }));
}

void TestSummary::derivedPeriod_data()
{
    // The start is the day of the first row in person order and the end is the day of the row
    // before the last, or of the only row if there is just one. With 000001 on the 1st, 2nd and
    // 3rd, the end is therefore the 2nd. The end may lie before the start, as in "by person", and
    // is not swapped. The two kinds of period differ only in the dash and in the character for
    // none.
    QTest::addColumn<QStringList>("rows"); // person:day, in stored order
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("report");
    QTest::newRow("empty") << QStringList() << "无"
                           << "無";
    QTest::newRow("one row") << QStringList { "000001:2024-03-05" } << "2024/03/05—2024/03/05"
                             << "2024/03/05--2024/03/05";
    // Person order decides, not the dates: the highest person's roster ends earlier.
    QTest::newRow("by person") << QStringList { "000005:2024-02-20", "000005:2024-02-20", "000005:2024-02-21",
        "000005:2024-02-21", "000002:2024-03-01", "000002:2024-03-01", "000002:2024-03-31", "000002:2024-03-31" }
                               << "2024/03/01—2024/02/21"
                               << "2024/03/01--2024/02/21";
    QTest::newRow("the row before the last")
        << QStringList { "000001:2024-03-01", "000001:2024-03-02", "000001:2024-03-03" } << "2024/03/01—2024/03/02"
        << "2024/03/01--2024/03/02";
}

void TestSummary::derivedPeriod()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, summary);
    QFETCH(QString, report);
    // Splits "000005:2024-02-20" at the colon into person and day. No persons are added, so the
    // period is shown to depend on the punches alone.
    for (const QString& r : rows)
        QVERIFY(payrolltest::addPunch(r.section(':', 0, 0), { r.section(':', 1), 1, "", "", 0, 0 }));
    QCOMPARE(derivedPeriodText(kSummaryPeriod), summary);
    QCOMPARE(derivedPeriodText(kReportPeriod), report);
    // The text for none must read back as an unset period. The two checks after it make sure that
    // both spellings of the dash parse to the same dates.
    QCOMPARE(periodOf(summary).isSet(), !rows.isEmpty());
    QCOMPARE(periodOf(report).start, periodOf(summary).start);
    QCOMPARE(periodOf(report).end, periodOf(summary).end);
}

void TestSummary::withoutPeriodNothingChanges()
{
    QVERIFY(payrolltest::addPerson(QStringLiteral("000001"), QStringLiteral("張三"), QStringLiteral("生產部")));
    QVERIFY(
        rt::Database::exec(QStringLiteral("INSERT INTO kqhzlb3 (\"用户编号\", \"正常分数\") VALUES ('000777', 5)")));
    // Three ways to have no period: the literal text, the text derived from an empty punch table,
    // and a start day that does not exist. In the last one the valid end does not rescue the
    // period.
    for (const QString& text :
        { QStringLiteral("无"), derivedPeriodText(kSummaryPeriod), QStringLiteral("2024/02/30—2024/03/31") }) {
        const SummaryResult r = runSummary(text, readNightSnack());
        // Not having run is reported apart from having failed: here ran is false, while the
        // failure tests below expect ran to be true and ok false.
        QVERIFY(!r.ran);
        QCOMPARE(testsupport::rowsOf(QStringLiteral("SELECT \"用户编号\", \"正常分数\" FROM kqhzlb3")),
            QStringList { "000777|5" });
    }
}

void TestSummary::aFailedWriteLeavesTheSummaryAsItWas()
{
    addJudgedFixture();
    QVERIFY(
        rt::Database::exec(QStringLiteral("INSERT INTO kqhzlb3 (\"用户编号\", \"正常分数\") VALUES ('000777', 5)")));
    // The trigger refuses only the second person, so the row of 000001 can already be written when
    // the failure comes. Both that row and the removal of 000777 have to be undone for the final
    // check to hold.
    QVERIFY(rt::Database::exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON kqhzlb3 WHEN NEW.\"用户编号\" = "
                                              "'000002' BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    const SummaryResult r = runSummary(derivedPeriodText(kSummaryPeriod), readNightSnack());
    QVERIFY(r.ran);
    QVERIFY(!r.ok);
    QVERIFY(r.error.contains(QStringLiteral("disk full")));
    QCOMPARE(testsupport::rowsOf(QStringLiteral("SELECT \"用户编号\", \"正常分数\" FROM kqhzlb3")),
        QStringList { "000777|5" });
}

// The rows reach the disk only when the run's transaction ends: a file that may
// not grow refuses them there, and the run says why.
void TestSummary::aWriteTheSystemRefusesSaysWhy()
{
    addJudgedFixture();
    // Adds 300 persons, numbered 000100 to 000399, so that the summary needs more room than the
    // file has to spare.
    for (int i = 100; i < 400; ++i)
        QVERIFY(payrolltest::addPerson(
            QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("員工"), QStringLiteral("生產部")));
    const QString file = testsupport::fileHolding(QStringLiteral("kqhzlb3"));
    SummaryResult r;
    {
        // The limit is the file's size at this moment, so it has to be taken after all persons are
        // stored. The inner block ends the limit before the checks and the second run, which need
        // to write normally again.
        testsupport::FileSizeLimit limit(rlim_t(QFileInfo(file).size()));
        r = runSummary(derivedPeriodText(kSummaryPeriod), readNightSnack());
    }
    QVERIFY(r.ran);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QStringLiteral("disk")), qPrintable(r.error));
    // None of the 302 rows may remain. The run after this one then succeeds, which shows that the
    // failed transaction was closed and did not block the next.
    QCOMPARE(rt::Database::liveCount(QStringLiteral("kqhzlb3")), qint64(0));
    QVERIFY(runSummary(derivedPeriodText(kSummaryPeriod), readNightSnack()).ok);
}

// The registrations cannot be read past their second row: the summary is not
// written from those read so far, and says the engine's reason.
void TestSummary::anUnreadableRegistrationStopsTheSummary()
{
    addJudgedFixture();
    QVERIFY(
        rt::Database::exec(QStringLiteral("INSERT INTO kqhzlb3 (\"用户编号\", \"正常分数\") VALUES ('000777', 5)")));
    // Reading that stops on an error can look just like reaching the last row. The run has to tell
    // the two apart, or it would write leave totals from the first registration alone. The
    // registrations must already be stored when this is set up.
    QVERIFY(testsupport::failReadsFrom(QStringLiteral("dengji"), QStringLiteral("天数"), 2));
    const SummaryResult r = runSummary(derivedPeriodText(kSummaryPeriod), readNightSnack());
    QVERIFY(r.ran);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QStringLiteral("overflow")), qPrintable(r.error));
    QCOMPARE(testsupport::rowsOf(QStringLiteral("SELECT \"用户编号\", \"正常分数\" FROM kqhzlb3")),
        QStringList { "000777|5" });
}

// The tests need no window, so this main runs without a GUI or display. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSummary)
#include "tst_summary.moc"
