/*
 * Builds each payroll report from a small database, compares its captions, rows and computed
 * values with fixed expectations, then prints the layouts to PDF and reads the text back. Each run
 * of a test function has its own database, which init creates and cleanup drops. A test inserts
 * its rows first and builds afterwards, because the report period is derived from the punches
 * already stored. build turns a report name into report::Data and column reads one caption of it;
 * an unsuccessful build gives empty data, which the comparison that follows then shows.
 */
#include "payroll/reports.h"
#include "payroll/summary.h"
#include "payrollfixture.h"
#include "platform/report/layout.h"
#include "platform/runtime/profile.h"

#include <QProcess>
#include <QtTest>

using namespace payroll;
using payrolltest::Punch;

// Qt Test runs the private slots as test functions. A slot ending in _data fills a table for the
// slot of the same name, which then runs once per row, with init and cleanup around each row.
class TestReports : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void theListHoldsTheElevenReports();
    void captionsInOrder_data();
    void captionsInOrder();
    void computedColumnsAndTheDoorsInUse();
    void joinsDropRowsWithoutAPerson();
    void operatorsWithoutTheirPasswords();
    void statisticsOfAJudgedPeriod();
    void statisticsEndWithoutPeriod();
    void punchTimesPerDay();
    void everyLayoutPrintsItsChineseText_data();
    void everyLayoutPrintsItsChineseText();

private:
    void addFixture();
    static QStringList column(const report::Data& d, const QString& caption);
    report::Data build(const QString& name, const QString& period = QString());
    // Set by init and null again after cleanup. Queries go through the static rt::Database calls,
    // so this pointer serves to keep the database alive during the test and to give the folder the
    // PDFs are written to.
    std::unique_ptr<payrolltest::ReportsDatabase> m_db;
};

// A failed check here makes Qt Test skip the test function and report the open error, so the tests
// themselves need not ask whether the database is there.
void TestReports::init()
{
    m_db = std::make_unique<payrolltest::ReportsDatabase>();
    QVERIFY2(m_db->opened, qPrintable(m_db->openError));
}

void TestReports::cleanup()
{
    // Drops the old database before the next init. Without this the assignment there would
    // construct the new fixture while the previous one was still alive, since make_unique runs
    // before the old pointer is released.
    m_db.reset();
}

// Collects one caption over all rows, in row order, as text. A boolean therefore reads as "true"
// or "false" and a null as an empty string; tests that care about the type read value()
// themselves.
QStringList TestReports::column(const report::Data& d, const QString& caption)
{
    QStringList out;
    for (int r = 0; r < d.rowCount(); ++r)
        out << d.value(r, caption).toString();
    return out;
}

// An empty period means the one derived from the punches stored at the time of the call, so rows
// must be inserted before build is called.
report::Data TestReports::build(const QString& name, const QString& period)
{
    ReportResult result;
    QString error;
    const QString text = period.isEmpty() ? derivedPeriodText(kReportPeriod) : period;
    // Any outcome but Built, Ended included, gives a warning and empty data instead of failing on
    // the spot. Tests that need to tell the outcomes apart call buildReport directly.
    if (buildReport(name, text, {}, &result, &error) != BuildOutcome::Built) {
        qWarning("%s: %s", qPrintable(name), qPrintable(error));
        return report::Data();
    }
    return reportRows(result);
}

// Two departments, a person of each and one who left `customer`; a row of
// every source table.
void TestReports::addFixture()
{
    // A failed QVERIFY in a helper returns from the helper only: the test is marked as failed, but
    // the caller goes on with whatever rows were stored up to then.
    QVERIFY(payrolltest::addPerson(QStringLiteral("000002"), QStringLiteral("李四"), QStringLiteral("乙部")));
    QVERIFY(payrolltest::addPerson(QStringLiteral("000001"), QStringLiteral("張三"), QStringLiteral("甲部")));
    // Gives the two persons different values to show: 0 must come out as 女 for 000002, while
    // 000001 keeps what addPerson stored and comes out as 男.
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE customer SET \"性别\" = 0, \"入职日期\" = '2020-05-06' "
                                              "WHERE \"用户编号\" = '000002'")));
    // The table columns have simplified names and the report captions traditional ones, so a
    // report has to map each column; 职员编号, for one, is shown as 操作員編號.
    QVERIFY(rt::Database::exec(
        QStringLiteral("INSERT INTO employee (\"职员编号\", \"职员姓名\", \"性别\", \"出生日期\", \"身份证号\", \"联络电话\", "
                       "\"现居职位\", \"操作权限\") VALUES ('0001', '管理員', 1, '1980-01-02', 'A123', '555', '主管', '3')")));
    QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO card (\"序号\", \"卡编号\", \"使用标记\", \"卡描述\", \"注册时间\") "
                                              "VALUES ('000001', '0001234567', 1, '白卡', '2024-03-01 09:10:00')")));
    QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO orders (\"用户编号\", \"用户工号\", \"用户姓名\", \"序号\", \"卡编号\", "
                                              "\"有效期限\", \"职务\", \"部门名称\", \"状态\", \"职员姓名\") VALUES ('000001', "
                                              "'G000001', '張三', '000001', '0001234567', '2025-12-31', '工程師', '甲部', "
                                              "'註冊', '管理員')")));
    QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO comeinfo (\"用户编号\", \"用户姓名\", \"卡编号\", \"日期\", \"时间\", "
                                              "\"日期时间\", \"门编号\", \"进出标记\", \"事件类型\") VALUES ('000001', '張三', "
                                              "'0001234567', '2024-03-01', '08:01', '2024-03-01 08:01:00', '0001', '進門', "
                                              "'正常開門')")));
    // The fields are the date, the number of the punch within the day, the time punched, the
    // judged item, its minutes and the mid-period overtime. This punch was expected at 08:00, so
    // 08:05 is 5 minutes late.
    QVERIFY(payrolltest::addPunch(QStringLiteral("000001"), { "2024-03-01", 1, "2024-03-01 08:05:00", "遲到", 5, 0 }));
    QVERIFY(payrolltest::addPunch(QStringLiteral("000001"), { "2024-03-01", 2, "2024-03-01 17:00:00", "正常", 475, 0 }));
    // An empty time is an expected punch that was not made. It still gives a row in the punch list
    // and still puts the person in the statistics.
    QVERIFY(payrolltest::addPunch(QStringLiteral("000002"), { "2024-03-01", 1, "", "", 0, 0 }));
    QVERIFY(payrolltest::addPunch(QStringLiteral("000002"), { "2024-03-01", 2, "", "曠職", 480, 0 }));
    // The last three numbers are days, hours and minutes, so this is four hours of sick leave.
    QVERIFY(payrolltest::addRegistration(QStringLiteral("000002"), "病假", "2024-03-01T08:00:00", 0, 4, 0));
}

void TestReports::theListHoldsTheElevenReports()
{
    QStringList names;
    for (const ReportListEntry& e : reportList()) {
        QVERIFY(!e.text.isEmpty());
        names << e.name;
    }
    // Compares names and order at once, so an entry that is missing, extra or out of place fails.
    QCOMPARE(names, reportNames());
    // Emptying the table shows that the list is read from repolist on each call and not taken from
    // the names in the code.
    QVERIFY(rt::Database::exec(QStringLiteral("DELETE FROM repolist")));
    QVERIFY(reportList().isEmpty());
}

// The row counts follow from addFixture, so a row added there has to be counted here as well.
void TestReports::captionsInOrder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<int>("rows");
    QTest::newRow("custlist") << "custlist"
                              << QStringList { "用戶編號", "用戶姓名", "性別", "用戶工號", "職稱", "學歷", "人員類別",
                                     "入職日期", "離職日期", "班別", "使用標記", "部門名稱", "部門編號" }
                              << 2;
    QTest::newRow("empllist") << "empllist"
                              << QStringList { "操作員編號", "操作員姓名", "性別", "出生日期", "身份證號", "聯絡電話",
                                     "現居職位" }
                              << 1;
    QTest::newRow("cardlist") << "cardlist"
                              << QStringList { "序號", "卡號", "使用標記", "卡描述", "註冊時間", "註銷時間" } << 1;
    // No door is in use after addFixture, so this row checks the captions alone;
    // computedColumnsAndTheDoorsInUse covers the contents.
    QTest::newRow("doorlist") << "doorlist"
                              << QStringList { "門號", "門名稱", "控制器編號", "控制器名稱", "設備類型", "通訊端口",
                                     "通訊方式", "IP地址", "使用標記", "參與考勤" }
                              << 0;
    QTest::newRow("logincar") << "logincar"
                              << QStringList { "用戶編號", "用戶工號", "用戶姓名", "IC卡序號", "IC卡號", "有效期限", "職稱",
                                     "部門", "狀態", "制卡人" }
                              << 1;
    QTest::newRow("intoinfo") << "intoinfo"
                              << QStringList { "用戶編號", "用戶工號", "用戶姓名", "IC卡序號", "IC卡號", "日期", "時間",
                                     "日期時間", "控制器編號", "門號", "讀頭號", "狀態", "事件" }
                              << 1;
    // Two persons with two expected punches each on one day give 4 rows.
    QTest::newRow("kqmxlist") << "kqmxlist"
                              << QStringList { "用戶編號", "用戶工號", "用戶姓名", "考勤日期", "考勤時間", "星期", "次數",
                                     "打卡時間", "審定項", "審定值", "中途加班", "班別", "部門編號", "部門名稱" }
                              << 4;
    QTest::newRow("dengjilt") << "dengjilt"
                              << QStringList { "用戶編號", "用戶姓名", "用戶工號", "開始時間", "結束時間", "天數", "時數",
                                     "分數", "類型", "審核人", "原因", "部門編號", "部門名稱" }
                              << 1;
    // Each person gets a row for each of the 17 statistics items, whether or not there is anything
    // to show: 2 x 17 = 34.
    QTest::newRow("kqhzlb") << "kqhzlb"
                            << QStringList { "用戶編號", "用戶工號", "用戶姓名", "類型", "天數", "時數", "分數", "次數",
                                   "部門編號", "部門名稱" }
                            << 34;
    // The same 17 items turned into columns, one row per person. Their order differs from the rows
    // of kqhzlb: 遲早 stands after 早退 here but after 法加 there.
    QTest::newRow("kqhzlb1") << "kqhzlb1"
                             << QStringList { "用戶編號", "用戶工號", "用戶姓名", "正常", "遲到", "早退", "遲早", "曠職",
                                    "加班", "休加", "法加", "病假", "事假", "出差", "外出", "公傷", "婚假", "產假", "喪假",
                                    "輪休", "部門編號", "部門名稱" }
                             << 2;
    // One row per person and day, with the punches of the day spread over six columns; two persons
    // on one day give 2.
    QTest::newRow("kqmxlit1") << "kqmxlit1"
                              << QStringList { "用戶編號", "用戶工號", "用戶姓名", "考勤日期", "第一次", "第二次", "第三次",
                                     "第四次", "第五次", "第六次", "班別", "部門編號", "部門名稱" }
                              << 2;
}

void TestReports::captionsInOrder()
{
    QFETCH(QString, name);
    QFETCH(QStringList, captions);
    QFETCH(int, rows);
    addFixture();
    const report::Data d = build(name);
    // Captions are compared before the rows, and in order, so a build that failed is seen here
    // even for doorlist, which expects no rows anyway.
    QCOMPARE(d.columns(), captions);
    QCOMPARE(d.rowCount(), rows);
}

void TestReports::computedColumnsAndTheDoorsInUse()
{
    addFixture();
    // Ordered by department name (by character code): 乙部 before 甲部.
    const report::Data people = build(QStringLiteral("custlist"));
    // 乙 is U+4E59 and 甲 is U+7532, so 000002 comes first in spite of its higher number.
    QCOMPARE(column(people, "用戶編號"), QStringList({ "000002", "000001" }));
    QCOMPARE(column(people, "性別"), QStringList({ "女", "男" }));
    QCOMPARE(people.value(0, "入職日期").toDate(), QDate(2020, 5, 6));
    // SQLite has no boolean column type, so the report has to convert the stored 0 or 1 itself; a
    // plain integer would fail here.
    QCOMPARE(people.value(0, "使用標記").typeId(), QMetaType::Bool);

    // Doors 2, 0 and 5 in use, door 1 not; empty and unknown types and ways (which
    // the door table's own rules keep out, but an older database may hold).
    QVERIFY(rt::Database::exec(QStringLiteral("PRAGMA ignore_check_constraints = ON")));
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE door SET \"使用标记\" = 1, \"设备类型\" = 'F', \"通讯方式\" = '0' "
                                              "WHERE \"门编号\" = '0002'")));
    // Empty codes must fall back to 四門單向 and TCP/IP, and the unknown codes X and 7 of door 0005
    // must do the same.
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE door SET \"使用标记\" = 1, \"设备类型\" = '', \"通讯方式\" = '' "
                                              "WHERE \"门编号\" = '0000'")));
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE door SET \"使用标记\" = 1, \"设备类型\" = 'X', \"通讯方式\" = '7' "
                                              "WHERE \"门编号\" = '0005'")));
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE door SET \"使用标记\" = 0, \"设备类型\" = 'F' WHERE \"门编号\" = '0001'")));
    const report::Data doors = build(QStringLiteral("doorlist"));
    // The doors were updated in the order 2, 0, 5 but are listed by number, and 0001 is left out
    // because its use mark is 0.
    QCOMPARE(column(doors, "門號"), QStringList({ "0000", "0002", "0005" }));
    QCOMPARE(column(doors, "設備類型"), QStringList({ "四門單向", "兩門雙向", "四門單向" }));
    QCOMPARE(column(doors, "通訊方式"), QStringList({ "TCP/IP", "RS-485", "TCP/IP" }));
    QCOMPARE(column(doors, "使用標記"), QStringList({ "true", "true", "true" }));
}

void TestReports::joinsDropRowsWithoutAPerson()
{
    addFixture();
    // A person who is no longer in `customer` (deleted), with punches and a registration.
    QVERIFY(payrolltest::addPerson(QStringLiteral("000003"), QStringLiteral("王五"), QStringLiteral("甲部")));
    // The punch and the registration are stored while the person still exists, and the DELETE
    // below names only customer. Their absence from the reports then comes from the join.
    QVERIFY(payrolltest::addPunch(QStringLiteral("000003"), { "2024-03-01", 1, "", "", 0, 0 }));
    QVERIFY(payrolltest::addRegistration(QStringLiteral("000003"), "事假", "2024-03-01T08:00:00", 0, 1, 0));
    QVERIFY(rt::Database::exec(QStringLiteral("DELETE FROM customer WHERE \"用户编号\" = '000003'")));
    // A department changed after the punches were laid out: only the name follows the person.
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE customer SET \"部门名称\" = '丁部' WHERE \"用户编号\" = '000002'")));

    const report::Data punches = build(QStringLiteral("kqmxlist"));
    // 000003 has a punch but no row here. The renamed 丁部 still sorts before 甲部, so the order of
    // the two others does not change.
    QCOMPARE(column(punches, "用戶編號"), QStringList({ "000002", "000002", "000001", "000001" }));
    QCOMPARE(column(punches, "部門名稱"), QStringList({ "丁部", "丁部", "甲部", "甲部" }));
    QCOMPARE(column(punches, "部門編號"), QStringList({ "1_", "1_", "1_", "1_" }));
    // Row 2 is the first punch of 000001, after the two rows of 000002. The column holds the
    // expected time, 08:00, and not the 08:05 that was punched.
    QCOMPARE(punches.value(2, "考勤時間").toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    const report::Data leave = build(QStringLiteral("dengjilt"));
    QCOMPARE(column(leave, "用戶編號"), QStringList { "000002" });
    QCOMPARE(leave.value(0, "開始時間").toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    // The statistics leave out the deleted person too: two rows although three persons have
    // punches.
    QCOMPARE(build(QStringLiteral("kqhzlb1")).rowCount(), 2);
}

void TestReports::operatorsWithoutTheirPasswords()
{
    addFixture();
    // Asks the schema for the password columns instead of naming them, so the test follows the
    // table as it is.
    const QStringList passwords = testsupport::rowsOf(QStringLiteral("SELECT name FROM pragma_table_info('employee') "
                                                                     "WHERE name LIKE '%密码%'"));
    // Without a match the test would prove nothing, and first() below must not be called on an
    // empty list.
    QVERIFY(!passwords.isEmpty());
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE employee SET %1 = 'SECRET12'").arg(rt::q(passwords.first()))));
    const report::Data d = build(QStringLiteral("empllist"));
    QCOMPARE(d.rowCount(), 1);
    // Looks through each cell of the row and not through the captions, so the marker would be
    // found under whatever heading it appeared.
    for (const QVariant& v : d.rows().first())
        QVERIFY(!v.toString().contains(QStringLiteral("SECRET")));
    QCOMPARE(column(d, "性別"), QStringList { "男" });
}

void TestReports::statisticsOfAJudgedPeriod()
{
    QVERIFY(payrolltest::addPerson(QStringLiteral("000001"), QStringLiteral("張三"), QStringLiteral("甲部")));
    QVERIFY(payrolltest::addPerson(QStringLiteral("000002"), QStringLiteral("李四"), QStringLiteral("乙部")));
    const QList<Punch> one {
        { "2024-03-01", 1, "", "遲到", 5, 0 },
        { "2024-03-01", 2, "", "正常", 475, 30 }, // mid-period overtime: minutes and a count
        { "2024-03-02", 1, "", "早退", 10, 0 },
        { "2024-03-02", 2, "", "正常", 0, 0 }, // no count
        { "2024-03-03", 1, "", "遲早", 15, 0 },
        { "2024-03-03", 2, "", "曠職", 0, 0 }, // nothing
        { "2024-03-04", 1, "", "", 0, 0 },
        { "2024-03-04", 2, "", "曠職", 480, 0 },
        { "2024-03-05", 1, "", "加班", 60, 0 },
        { "2024-03-05", 2, "", "休加", 120, 0 },
        { "2024-03-06", 1, "", "休假", 0, 0 }, // not an item
        { "2024-03-06", 2, "", "法加", 90, 0 },
        { "2024-03-07", 1, "", "未加", 30, 0 }, // not an item
        { "2024-03-07", 2, "", "正常", 480, 0 },
    };
    for (const Punch& p : one)
        QVERIFY(payrolltest::addPunch(QStringLiteral("000001"), p));
    // Expected punches without any judged item: the person still gets a full set of 17 rows, which
    // take up rows 0 to 16 of the list.
    QVERIFY(payrolltest::addPunch(QStringLiteral("000002"), { "2024-03-07", 1, "", "", 0, 0 }));
    QVERIFY(payrolltest::addPunch(QStringLiteral("000002"), { "2024-03-07", 2, "", "", 0, 0 }));
    // 1,500 minutes of sick leave in two registrations; trips outside the period.
    QVERIFY(payrolltest::addRegistration(QStringLiteral("000001"), "病假", "2024-03-02T08:00:00", 1, 0, 50));
    // Starts on the last day of the period and still counts. With the registration above: 1 day
    // (1,440) + 50 + 10 = 1,500 minutes.
    QVERIFY(payrolltest::addRegistration(QStringLiteral("000001"), "病假", "2024-03-07T08:00:00", 0, 0, 10));
    // One day before the period and, in the next line, one day after it. Neither may count, nor
    // may they widen the derived period.
    QVERIFY(payrolltest::addRegistration(QStringLiteral("000001"), "出差", "2024-02-29T08:00:00", 1, 0, 0));
    QVERIFY(payrolltest::addRegistration(QStringLiteral("000001"), "出差", "2024-03-08T08:00:00", 1, 0, 0));
    QVERIFY(payrolltest::addRegistration(QStringLiteral("000001"), "輪休", "2024-03-03T00:00:00", 0, 8, 0));
    // Overtime is counted from the punches alone: these 3 hours must not show up in the 90 minutes
    // expected for 加班.
    QVERIFY(payrolltest::addRegistration(QStringLiteral("000001"), "加班", "2024-03-03T18:00:00", 0, 3, 0));
    // Registrations but no expected punches: not in the statistics.
    QVERIFY(payrolltest::addPerson(QStringLiteral("000009"), QStringLiteral("趙六"), QStringLiteral("甲部")));
    QVERIFY(payrolltest::addRegistration(QStringLiteral("000009"), "事假", "2024-03-02T08:00:00", 1, 0, 0));
    const QString period = derivedPeriodText(kReportPeriod);
    // Runs from the first to the last day with expected punches; the registrations of 02-29 and
    // 03-08 lie outside it.
    QCOMPARE(period, QStringLiteral("2024/03/01--2024/03/07"));

    const report::Data items = build(QStringLiteral("kqhzlb"), period);
    QCOMPARE(items.rowCount(), 34);
    // Ordered by department, then person, then the item's place.
    QCOMPARE(items.value(0, "用戶編號").toString(), QStringLiteral("000002"));
    QStringList rows;
    // Rows 17 to 33 are the second block of 17, that of 000001.
    for (int r = 17; r < 34; ++r) {
        QStringList cells;
        for (const char* c : { "類型", "天數", "時數", "分數", "次數" })
            cells << items.value(r, QString::fromUtf8(c)).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    // Items judged from punches fill minutes and count; items from registrations fill days, hours
    // and minutes. The other cells stay empty, not 0. 正常 is 475 + 480 = 955 in 2 punches, as the
    // one with 0 minutes is not counted. 加班 is 60 + 30 of mid-period overtime, counted twice. Sick
    // leave of 1,500 minutes becomes 1 day and 1 hour, a day being 24 hours.
    QCOMPARE(rows, QStringList({ "正常|||955|2", "遲到|||5|1", "早退|||10|1", "曠職|||480|1",
                                 "加班|||90|2", "休加|||120|1", "法加|||90|1", "遲早|||15|1",
                                 "出差|0|0|0|", "外出|0|0|0|", "病假|1|1|0|", "事假|0|0|0|", "公傷|0|0|0|",
                                 "婚假|0|0|0|", "產假|0|0|0|", "喪假|0|0|0|", "輪休|0|8|0|" }));
    QCOMPARE(items.value(17, "部門名稱").toString(), QStringLiteral("甲部"));

    const report::Data persons = build(QStringLiteral("kqhzlb1"), period);
    QCOMPARE(column(persons, "用戶編號"), QStringList({ "000002", "000001" }));
    // This report gives hours in one figure, not split into days: 1,500 / 60 = 25. 曠職 is likewise
    // 480 / 60 = 8 and 加班 90 / 60 = 1.5.
    QCOMPARE(persons.value(1, "病假").toDouble(), 25.0);
    QCOMPARE(persons.value(1, "遲到").toDouble(), 5.0); // minutes
    QCOMPARE(persons.value(1, "正常").toDouble(), 955.0 / 60);
    QCOMPARE(persons.value(1, "曠職").toDouble(), 8.0);
    QCOMPARE(persons.value(1, "加班").toDouble(), 1.5);
    QCOMPARE(persons.value(1, "輪休").toDouble(), 8.0);
    QCOMPARE(persons.value(1, "出差").toDouble(), 0.0);
}

void TestReports::statisticsEndWithoutPeriod()
{
    QVERIFY(payrolltest::addPerson(QStringLiteral("000001"), QStringLiteral("張三"), QStringLiteral("甲部")));
    // A leftover row in the statistics table, for a person who does not exist, to show whether a
    // run touched the table.
    QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO kqhzlb (\"用户编号\") VALUES ('000777')")));
    ReportResult result;
    const QString none = derivedPeriodText(kReportPeriod);
    QCOMPARE(none, QStringLiteral("無"));
    // Compared as int so that a failure prints the outcome values.
    for (const char* name : { "kqhzlb", "kqhzlb1" })
        QCOMPARE(int(buildReport(QString::fromLatin1(name), none, {}, &result)), int(BuildOutcome::Ended));
    // The leftover row is still there, so both runs ended before clearing or refilling the table.
    QCOMPARE(testsupport::rowsOf(QStringLiteral("SELECT \"用户编号\" FROM kqhzlb")), QStringList { "000777" });
    // The punch list needs no period; the list reports run all the same.
    QCOMPARE(int(buildReport(QStringLiteral("kqmxlit1"), none, {}, &result)), int(BuildOutcome::Built));
    // Built with no rows is a different thing from Ended: the report can be shown, it is merely
    // empty.
    QCOMPARE(result.rows, 0);
    QCOMPARE(int(buildReport(QStringLiteral("custlist"), none, {}, &result)), int(BuildOutcome::Built));
    QCOMPARE(result.rows, 1);
    // An unknown report name ends the same way as a missing period.
    QCOMPARE(int(buildReport(QStringLiteral("nosuchreport"), none, {}, &result)), int(BuildOutcome::Ended));
}

void TestReports::punchTimesPerDay()
{
    QVERIFY(payrolltest::addPerson(QStringLiteral("000001"), QStringLiteral("張三"), QStringLiteral("甲部")));
    const QList<Punch> day {
        { "2024-03-01", 1, "2024-03-01 07:58:00", "", 0, 0 },
        { "2024-03-01", 2, "", "", 0, 0 }, // no second punch
        { "2024-03-01", 3, "2024-03-01 13:01:00", "", 0, 0 },
        { "2024-03-01", 4, "2024-03-02 00:20:00", "", 0, 0 }, // after midnight: the time only
        { "2024-03-02", 1, "", "", 0, 0 },
        { "2024-03-02", 2, "2024-03-02 17:30:00", "", 0, 0 },
    };
    for (const Punch& p : day)
        QVERIFY(payrolltest::addPunch(QStringLiteral("000001"), p));
    const report::Data d = build(QStringLiteral("kqmxlit1"));
    // Six punches on two dates become two rows.
    QCOMPARE(d.rowCount(), 2);
    QStringList rows;
    for (int r = 0; r < d.rowCount(); ++r) {
        QStringList cells { d.value(r, "考勤日期").toDate().toString(Qt::ISODate) };
        for (const char* c : { "第一次", "第二次", "第三次", "第四次", "第五次", "第六次", "班別" })
            cells << d.value(r, QString::fromUtf8(c)).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    // An expected punch without a time and a place with no punch at all look the same. On 03-01
    // the second cell is empty for the first reason, the fifth and sixth for the other.
    QCOMPARE(rows, QStringList({ "2024-03-01|07:58||13:01|00:20|||A001", "2024-03-02||17:30|||||A001" }));
}

void TestReports::everyLayoutPrintsItsChineseText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value"); // a value of the fixture the report shows
    QTest::newRow("custlist") << "custlist" << "李四";
    QTest::newRow("empllist") << "empllist" << "管理員";
    QTest::newRow("cardlist") << "cardlist" << "白卡";
    // Shown only because the test puts door 0002 in use with type F, which addFixture does not do.
    QTest::newRow("doorlist") << "doorlist" << "兩門雙向";
    QTest::newRow("logincar") << "logincar" << "工程師";
    QTest::newRow("intoinfo") << "intoinfo" << "正常開門";
    QTest::newRow("kqmxlist") << "kqmxlist" << "曠職";
    QTest::newRow("dengjilt") << "dengjilt" << "病假";
    // Nobody has this kind of leave; the word is there because each person gets a row for every
    // item.
    QTest::newRow("kqhzlb") << "kqhzlb" << "喪假";
    QTest::newRow("kqhzlb1") << "kqhzlb1" << "乙部";
    QTest::newRow("kqmxlit1") << "kqmxlit1" << "08:05";
}

void TestReports::everyLayoutPrintsItsChineseText()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    addFixture();
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE door SET \"使用标记\" = 1, \"设备类型\" = 'F' WHERE \"门编号\" = '0002'")));
    // The environment variable has to name the source tree, as the layouts are read from its
    // reports folder. If it is unset the path starts at /reports and the open below fails, showing
    // that path.
    const QString source = qEnvironmentVariable("VARNEL_SOURCE_DIR");
    QFile file(source + QStringLiteral("/reports/") + name + QStringLiteral(".rpt"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    report::Layout layout;
    QString error;
    QVERIFY2(report::parseLayout(file.readAll(), &layout, &error), qPrintable(error));
    // The name inside the layout must agree with the file name, since the same name selects the
    // report's data.
    QCOMPARE(layout.name, name);
    QCOMPARE(layout.pageSize, QPageSize::A4);

    const QString period = derivedPeriodText(kReportPeriod);
    report::Report r(layout, build(name, period));
    // Checks the layout against the data before anything is printed, so a mismatch gives its own
    // message instead of a poor PDF.
    QVERIFY2(r.check(&error), qPrintable(error));
    r.setParameter(QStringLiteral("gongsititle"), QStringLiteral("永和電子廠"));
    r.setParameter(QStringLiteral("kaoqingriqi"), period);
    const QString pdf = m_db->folder.file(name + QStringLiteral(".pdf"));
    QVERIFY2(r.writePdf(pdf, &error), qPrintable(error));

    QProcess p;
    // Needs pdftotext on the path. The final dash sends the text to standard output, and -layout
    // keeps the columns side by side.
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
    // Also false when the program could not be started, so a missing tool fails here and not in
    // the text checks.
    QVERIFY(p.waitForFinished(30000));
    // The CJK fonts share glyphs with the Kangxi radicals, which the text
    // extraction may report instead: compatibility normalisation folds them back.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // Only the extracted text is normalised. An expected string holding compatibility characters,
    // such as full-width brackets, would not be found even if it were printed correctly.
    QVERIFY2(text.contains(layout.title), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("永和電子廠")), qPrintable(text));
    QVERIFY2(text.contains(layout.columns.first().caption), qPrintable(text));
    QVERIFY2(text.contains(value), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("第 1 頁")), qPrintable(text));
}

// A GUI application is needed because fonts are used for printing. The class is declared in a
// source file, so its moc output is included below.
QTEST_MAIN(TestReports)
#include "tst_reports.moc"
