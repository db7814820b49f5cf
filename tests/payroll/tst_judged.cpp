// The summary and the attendance statistics of a period judged by the
// automatic review: shifts, persons and a roster through the rules code,
// swipes in the swipe table, then the review, then what subsystem 8 adds up.
#include "payroll/reports.h"
#include "payroll/summary.h"
#include "payrollfixture.h"
#include "platform/runtime/profile.h"
#include "tests/attendance/review/reviewfixture.h"

#include <QtTest>

using namespace payroll;
using attendance::rules::ShiftKind;

namespace {

const QDate kFirst(2026, 12, 1);
const QString kP1 = QStringLiteral("000001");
const QString kP2 = QStringLiteral("000002");

// Each entry is "dd hh:mm" and is completed with the year and month of kFirst. It stops at the
// first swipe that fails and leaves those before it in the table.
bool swipes(ReviewDatabase& db, const QString& person, const QStringList& at)
{
    for (const QString& s : at) {
        if (!db.swipe(person, QStringLiteral("2026-12-") + s))
            return false;
    }
    return true;
}

// A failed build is only logged here, since QVERIFY cannot return from a function that has a
// result. The caller then fails on its row count, with the reason in the test log.
report::Data build(const QString& name)
{
    ReportResult result;
    QString error;
    if (buildReport(name, derivedPeriodText(kReportPeriod), {}, &result, &error) != BuildOutcome::Built)
        qWarning("%s: %s", qPrintable(name), qPrintable(error));
    return reportRows(result);
}

} // namespace

// The data is set up and reviewed once in initTestCase(), and all the tests read that one
// database. A change to a swipe or registration there shifts the expected values in several tests
// at once.
class TestJudged : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void theReviewJudgedThePeriod();
    void summaryOfTheJudgedPeriod();
    void statisticsOfTheJudgedPeriod();
    void punchTimesOfTheJudgedPeriod();

private:
    std::unique_ptr<testsupport::TestClock> m_clock;
    std::unique_ptr<ReviewDatabase> m_db;
};

// Three days of December 2026. 000001 works a three-period shift with mid-period
// overtime and an evening of weekday overtime; 000002 an eight-hour day. The
// third day is a holiday; 000001 is on sick leave the second morning.
void TestJudged::initTestCase()
{
    // The clock stands after the period, so the outcome does not depend on the day the tests are
    // run.
    m_clock = std::make_unique<testsupport::TestClock>(QDateTime(QDate(2027, 1, 5), QTime(9, 0)));
    m_db = std::make_unique<ReviewDatabase>();
    QVERIFY2(m_db->opened, qPrintable(m_db->openError));
    // The summary's and the reports' tables join the review's.
    rt::Database::close();
    declareSummaryTable();
    declareReportTables();
    QVERIFY(rt::Database::open());

    QVERIFY(m_db->rules(5, 0, 30, 0, 30));
    // The 20:30 limit behind 夜宵次数, stored before summaryOfTheJudgedPeriod() calls
    // readNightSnack().
    QVERIFY(rt::iniWrite(QStringLiteral("checking-in"), QStringLiteral("lcValue8"), QStringLiteral("2030")));
    // The evening is built apart from the others because it alone sets overtimeKind; its minutes
    // are judged 加班 and not 正常.
    PeriodSpec evening { "18:00-21:00" };
    evening.overtimeKind = 1;
    // The 30 in the afternoon period is its mid-period overtime: of 240 minutes 210 are normal and
    // up to 30 are credited as overtime.
    QVERIFY(m_db->shift("T", ShiftKind::Ordinary, { { "08:00-12:00" }, { "13:00-17:00", 0, 30 }, evening }));
    // Nine hours less the 60 minute break give the 480 minutes of a full day.
    QVERIFY(m_db->shift("A", ShiftKind::Ordinary, { { "08:00-17:00", 60 } }));
    QVERIFY(m_db->person(kP1, "T") && m_db->person(kP2, "A"));
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE customer SET \"部门名称\" = '生產部', \"使用标记\" = 1")));
    QVERIFY(m_db->roster(kFirst, 3));
    QVERIFY(attendance::rules::markHoliday(kFirst.addDays(2)));
    QVERIFY(swipes(*m_db, kP1, { "01 07:58", "01 12:01", "01 13:10", "01 17:02", "01 17:55", "01 20:40" }));
    QVERIFY(swipes(*m_db, kP1, { "02 12:58", "02 17:01", "02 17:58", "02 19:10" }));
    // 000002 has no leaving swipe on the second day, which makes the whole day an absence.
    QVERIFY(swipes(*m_db, kP2, { "01 07:55", "01 17:05", "02 08:12" }));
    QVERIFY(m_db->registration(kP1, QStringLiteral("病假"), "2026-12-02 08:00", "2026-12-02 12:00"));
    QVERIFY(m_db->registration(kP1, QStringLiteral("出差"), "2026-12-03 09:00", "2026-12-03 10:30"));
    QVERIFY(m_db->registration(kP1, QStringLiteral("加班"), "2026-12-01 18:00", "2026-12-01 21:00"));
    QVERIFY(m_db->registration(kP2, QStringLiteral("事假"), "2026-12-04 08:00", "2026-12-04 12:00")); // after the period
    // The registration screen keeps each length in days, hours and minutes.
    for (const QString& recno : testsupport::rowsOf(QStringLiteral("SELECT rowid FROM dengji")))
        QVERIFY(attendance::rules::refreshRegistrationLength(recno.toLongLong()));
    // The review comes last, as it judges the shifts, roster, holiday, swipes and registrations
    // stored above.
    const attendance::review::ReviewResult r = attendance::review::runAutomaticReview();
    QVERIFY2(r.clean(), qPrintable(attendance::review::failureMessage(r)));
}

void TestJudged::cleanupTestCase()
{
    // The database goes before the clock, so the clock stays fixed for as long as the database is
    // in use.
    m_db.reset();
    m_clock.reset();
}

void TestJudged::theReviewJudgedThePeriod()
{
    // What the summary adds up ("考勤时间|打卡时间|审定项|审定值|中途加班").
    QCOMPARE(m_db->punches(kP1),
        QStringList({ "01 08:00|01 07:58||0|", "01 12:00|01 12:01|正常|240|0", "01 13:00|01 13:10|遲到|10|",
            "01 17:00|01 17:02|正常|210|20", "01 18:00|01 17:55||0|", "01 21:00|01 20:40|加班|150|",
            "02 08:00||病假|240|", "02 12:00||曠職|0|", "02 13:00|02 12:58||0|", "02 17:00|02 17:01|正常|210|30",
            "02 18:00|02 17:58||0|", "02 21:00|02 19:10|加班|60|",
            "03 08:00|||0|0", "03 12:00|||0|0", "03 13:00|||0|0", "03 17:00|||0|0", "03 18:00|||0|0",
            "03 21:00||休假|0|0" }));
    // The arrival at 08:12 on the second day is not judged late; the missing leaving swipe turns
    // all 480 minutes into 曠職.
    QCOMPARE(m_db->punches(kP2),
        QStringList({ "01 08:00|01 07:55||0|", "01 17:00|01 17:05|正常|480|0", "02 08:00|02 08:12||0|",
            "02 17:00||曠職|480|", "03 08:00|||0|0", "03 17:00||休假|0|0" }));
}

void TestJudged::summaryOfTheJudgedPeriod()
{
    const QString period = derivedPeriodText(kSummaryPeriod);
    QCOMPARE(period, QStringLiteral("2026/12/01—2026/12/03"));
    const SummaryResult r = runSummary(period, readNightSnack());
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.persons, 2);

    // 正常分数 of 000001 is 240 + 210 + 210. The 90 minutes of 出差 fall on the holiday, where the
    // punches carry no value, so they come from the registration. The 曠職 of 0 minutes on the sick
    // morning does not count in 旷工次数, and 加班次数 counts the two evenings only.
    const QMap<QString, QList<double>> expected {
        // field: 000001, 000002
        { "正常分数", { 660, 480 } }, { "迟到分数", { 10, 0 } }, { "早退分数", { 0, 0 } }, { "旷工分数", { 0, 480 } },
        { "加班分数", { 260, 0 } }, // 150 and 60 of the evenings and the credited 20 + 30
        { "休加分数", { 0, 0 } }, { "法加分数", { 0, 0 } }, { "出差分数", { 90, 0 } }, { "公出分数", { 0, 0 } },
        { "病假分数", { 240, 0 } }, { "事假分数", { 0, 0 } }, { "公伤分数", { 0, 0 } }, { "婚假分数", { 0, 0 } },
        { "产假分数", { 0, 0 } }, { "丧假分数", { 0, 0 } }, { "迟早分数", { 0, 0 } }, { "正常次数", { 3, 1 } },
        { "迟到次数", { 1, 0 } }, { "早退次数", { 0, 0 } }, { "旷工次数", { 0, 1 } }, { "加班次数", { 2, 0 } },
        { "休加次数", { 0, 0 } }, { "法加次数", { 0, 0 } }, { "迟早次数", { 0, 0 } }, { "休假天数", { 1, 1 } },
        { "夜宵次数", { 1, 0 } }, // 20:40 is past 20:30, 19:10 is not
        { "未加次数", { 0, 0 } }, { "轮休分数", { 0, 0 } }, { "出勤天数", { 2, 1 } },
    };
    // Keeps the table complete: a number field added to the summary fails here until it has an
    // expected value.
    QCOMPARE(expected.size(), summaryNumberFields().size());
    const QMap<QString, double> one = payrolltest::summaryOf(kP1);
    const QMap<QString, double> two = payrolltest::summaryOf(kP2);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Comparing doubles with == is sound here, as whole numbers of this size are held exactly.
        QVERIFY2(one.value(it.key()) == it.value().at(0),
                 qPrintable(QStringLiteral("000001 %1: %2").arg(it.key()).arg(one.value(it.key()))));
        QVERIFY2(two.value(it.key()) == it.value().at(1),
                 qPrintable(QStringLiteral("000002 %1: %2").arg(it.key()).arg(two.value(it.key()))));
    }
}

void TestJudged::statisticsOfTheJudgedPeriod()
{
    const report::Data items = build(QStringLiteral("kqhzlb"));
    // Seventeen types for each of the two persons, with the rows of 000001 first.
    QCOMPARE(items.rowCount(), 34);
    QStringList one;
    for (int r = 0; r < 17; ++r) {
        QCOMPARE(items.value(r, "用戶編號").toString(), kP1);
        QStringList cells;
        for (const char* c : { "類型", "天數", "時數", "分數", "次數" })
            cells << items.value(r, QString::fromUtf8(c)).toString();
        one << cells.join(QLatin1Char('|'));
    }
    // Mid-period overtime counts as overtime rows here; "休假" is no item.
    QCOMPARE(one, QStringList({ "正常|||660|3", "遲到|||10|1", "早退|||0|0", "曠職|||0|0", "加班|||260|4",
                                "休加|||0|0", "法加|||0|0", "遲早|||0|0", "出差|0|1|30|", "外出|0|0|0|",
                                "病假|0|4|0|", "事假|0|0|0|", "公傷|0|0|0|", "婚假|0|0|0|", "產假|0|0|0|",
                                "喪假|0|0|0|", "輪休|0|0|0|" }));
    // Row 20 is 17 + 3, the fourth type of the second person.
    QCOMPARE(items.value(20, "分數").toDouble(), 480.0); // 000002: 曠職
    QCOMPARE(items.value(20, "類型").toString(), QStringLiteral("曠職"));

    const report::Data persons = build(QStringLiteral("kqhzlb1"));
    QCOMPARE(persons.rowCount(), 2);
    // This report gives hours, 660 / 60 = 11, except for 遲到, which stays in minutes.
    QCOMPARE(persons.value(0, "正常").toDouble(), 11.0);
    QCOMPARE(persons.value(0, "遲到").toDouble(), 10.0);
    QCOMPARE(persons.value(0, "加班").toDouble(), 260.0 / 60);
    QCOMPARE(persons.value(0, "出差").toDouble(), 1.5);
    QCOMPARE(persons.value(0, "病假").toDouble(), 4.0);
    QCOMPARE(persons.value(1, "曠職").toDouble(), 8.0);
    QCOMPARE(persons.value(1, "事假").toDouble(), 0.0);
}

void TestJudged::punchTimesOfTheJudgedPeriod()
{
    const report::Data d = build(QStringLiteral("kqmxlit1"));
    QStringList rows;
    for (int r = 0; r < d.rowCount(); ++r) {
        QStringList cells { d.value(r, "用戶編號").toString(), d.value(r, "考勤日期").toDate().toString("dd") };
        for (const char* c : { "第一次", "第二次", "第三次", "第四次", "第五次", "第六次" })
            cells << d.value(r, QString::fromUtf8(c)).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    // A time stands in the column of the scheduled time it was matched to, not in order of
    // arrival: on the second day 12:58 is the first swipe of 000001 but fills 第三次. Days without
    // swipes still get a row.
    QCOMPARE(rows, QStringList({ "000001|01|07:58|12:01|13:10|17:02|17:55|20:40", "000001|02|||12:58|17:01|17:58|19:10",
                                 "000001|03||||||", "000002|01|07:55|17:05||||", "000002|02|08:12|||||",
                                 "000002|03||||||" }));
}

QTEST_MAIN(TestJudged)
#include "tst_judged.moc"
