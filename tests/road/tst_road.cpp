// One swipe's road through the whole program, on a fresh program folder with
// every table the program declares and the controller simulator at the edge:
// doors on a serial and a network controller, two persons with cards, a shift,
// a roster, a holiday and a leave; swipes of five days at the controllers;
// collection, import, review, summary, salary items with formulas over the
// summary, the payroll sheet of the month computed and saved, and the
// statistics report. Each step is a
// test function of its own, run in order; after a failed step the later ones
// are skipped and name the step that failed.
//
// The week of 1 to 5 March 2027 (Monday to Friday), Wednesday a holiday. The
// shift "A1": 08:00-12:00 and 13:00-17:00, overtime straight after the second
// period counts. Rules: late and early grace 5 minutes, absent beyond 60,
// overtime in units of 30 minutes, night snack after 19:00.
//
//   000001 張三 (card 0000100001; before it, card 0000200002, then cancelled)
//     Mon 07:55 12:01 12:58 17:02   normal
//     Tue 08:12 12:00 13:00 17:00   12 minutes late
//     Thu 07:58 12:02 12:59 16:30   30 minutes early
//     Fri 07:59 12:03 12:57 19:10   130 minutes after 17:00: 120 of overtime
//   000002 李四 (card 0000200002, issued again after 000001's cancellation)
//     Mon                           absent all day
//     Tue 07:50 12:05 12:55 17:10   normal
//     Thu       12:55 17:05         sick leave 08:00-12:00
//     Fri 09:30 12:00 13:00 17:00   90 minutes late: the morning is absent
#include "attendance/review/autoreview.h"
#include "attendance/rules/holidays.h"
#include "attendance/rules/punches.h"
#include "attendance/rules/registrations.h"
#include "attendance/rules/roster.h"
#include "attendance/rules/rules.h"
#include "attendance/rules/shifts.h"
#include "cards/intake.h"
#include "cards/registration.h"
#include "devices/exchange.h"
#include "devices/registry.h"
#include "monitor/collection.h"
#include "monitor/journalimport.h"
#include "payroll/payrollsheet.h"
#include "payroll/reports.h"
#include "payroll/salarycompute.h"
#include "payroll/snapshots.h"
#include "payroll/summary.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "shell/departments.h"
#include "tests/attendance/review/reviewfixture.h"
#include "tests/payroll/salaryfixture.h"
#include "tests/support/programsite.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QJsonArray>
#include <QtTest>

void registerSubsystems(); // generated: every subsystem in build order

using testsupport::ProgramSite;
using testsupport::SimulatedSite;

namespace {

const QString kP1 = QStringLiteral("000001");
const QString kP2 = QStringLiteral("000002");
const QString kCard1 = QStringLiteral("0000100001");
const QString kCard2 = QStringLiteral("0000200002");
const QString kSerialController = QStringLiteral("0000"); // on the bus COM1, doors 0000-0003
const QString kNetController = QStringLiteral("0002"); // on the network, doors 0008-0011
const QDate kMonday(2027, 3, 1);

// One swipe: the person's card at a door's reader, at "d HH:mm" of the week.
struct Swipe {
    QString card;
    QString controller;
    int reader; // 0 entry, 1 exit of the controller's first door
    int day; // 1 to 5
    QString time;
};

// Monday and Tuesday, collected on Tuesday evening.
const QList<Swipe> kFirstSwipes {
    { kCard1, kSerialController, 0, 1, "07:55" },
    { kCard1, kSerialController, 1, 1, "12:01" },
    { kCard1, kNetController, 0, 1, "12:58" },
    { kCard1, kNetController, 1, 1, "17:02" },
    { kCard1, kSerialController, 0, 2, "08:12" },
    { kCard1, kSerialController, 1, 2, "12:00" },
    { kCard1, kSerialController, 0, 2, "13:00" },
    { kCard1, kSerialController, 1, 2, "17:00" },
    { kCard2, kNetController, 0, 2, "07:50" },
    { kCard2, kNetController, 1, 2, "12:05" },
    { kCard2, kNetController, 0, 2, "12:55" },
    { kCard2, kNetController, 1, 2, "17:10" },
};

// Thursday and Friday, collected on Friday evening.
const QList<Swipe> kLaterSwipes {
    { kCard1, kSerialController, 0, 4, "07:58" },
    { kCard1, kSerialController, 1, 4, "12:02" },
    { kCard1, kSerialController, 0, 4, "12:59" },
    { kCard1, kSerialController, 1, 4, "16:30" },
    { kCard2, kNetController, 0, 4, "12:55" },
    { kCard2, kNetController, 1, 4, "17:05" },
    { kCard1, kSerialController, 0, 5, "07:59" },
    { kCard1, kSerialController, 1, 5, "12:03" },
    { kCard1, kNetController, 0, 5, "12:57" },
    { kCard1, kNetController, 1, 5, "19:10" },
    { kCard2, kSerialController, 0, 5, "09:30" },
    { kCard2, kNetController, 1, 5, "12:00" },
    { kCard2, kNetController, 0, 5, "13:00" },
    { kCard2, kNetController, 1, 5, "17:00" },
};

} // namespace

class TestRoad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void doorsOnASerialAndANetworkController();
    void personsWithCardsRegisteredAtTheControllers();
    void aShiftARosterAndItsConfirmation();
    void aHolidayALeaveAndTheRules();
    void swipesCollectedInBatches();
    void journalImported();
    void automaticReview();
    void summary();
    void salaryItemsAndThePayroll();
    void statisticsReport();

private:
    bool swipe(const Swipe& s);
    QString controllerState(const QString& number, const QString& card);

    QString m_failedStep;
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
    std::unique_ptr<ProgramSite> m_site;
    std::unique_ptr<testsupport::TestClock> m_clock;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
};

void TestRoad::initTestCase()
{
    m_site = std::make_unique<ProgramSite>(QList<SimulatedSite::Controller> {
        SimulatedSite::serial(kSerialController, 1),
        SimulatedSite::net(kNetController),
    });
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
    // A fresh program folder whose database holds every table of the program.
    m_folder = std::make_unique<testsupport::TempProgramFolder>();
    rt::Schema::clear();
    registerSubsystems();
    QString error;
    QVERIFY2(rt::Database::open(&error), qPrintable(error));
    m_clock = std::make_unique<testsupport::TestClock>(QDateTime(kMonday.addDays(-3), QTime(9, 0)));
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
}

void TestRoad::cleanupTestCase()
{
    rt::Database::close();
    rt::Schema::clear();
    m_prompter.reset();
    m_clock.reset();
    m_folder.reset();
    m_site.reset();
}

void TestRoad::init()
{
    if (!m_failedStep.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the road stopped at the step %1").arg(m_failedStep)));
    m_prompter->clear();
}

void TestRoad::cleanup()
{
    if (QTest::currentTestFailed() && m_failedStep.isEmpty())
        m_failedStep = QString::fromLatin1(QTest::currentTestFunction());
}

bool TestRoad::swipe(const Swipe& s)
{
    // The controller's clock at the minute of the swipe: the record carries it.
    const QDateTime at(kMonday.addDays(s.day - 1), QTime::fromString(s.time, QStringLiteral("HH:mm")));
    const int n = s.controller.toInt();
    if (!m_site->ok(QStringLiteral("clock %1 %2").arg(n).arg(at.toString(Qt::ISODate))))
        return false;
    const QString answer
        = m_site->command(QStringLiteral("swipe %1 %2 %3").arg(n).arg(s.card.toLongLong()).arg(s.reader));
    // Type 0: the controller knows the card and lets it through.
    return answer.startsWith(QStringLiteral("ok 0%1%2").arg(s.reader).arg(s.card));
}

QString TestRoad::controllerState(const QString& number, const QString& card)
{
    for (const QJsonValue& c : m_site->state(number).value(QStringLiteral("cards")).toArray()) {
        const QJsonObject entry = c.toObject();
        if (entry.value(QStringLiteral("serial")).toInteger() == card.toLongLong()) {
            QStringList groups;
            for (const QJsonValue& g : entry.value(QStringLiteral("groups")).toArray())
                groups << QString::number(g.toInt());
            return groups.join(QLatin1Char(','));
        }
    }
    return QString();
}

void TestRoad::doorsOnASerialAndANetworkController()
{
    devices::Registry registry;
    QString error;
    QVERIFY2(registry.load(&error), qPrintable(error));
    QVERIFY(registry.setControllerType(0, QStringLiteral("A")));
    QVERIFY(registry.setControllerMode(0, QStringLiteral("0")));
    QCOMPARE(registry.setControllerPort(0, 1), 1);
    QVERIFY(registry.setControllerType(2, QStringLiteral("A")));
    QVERIFY(registry.setControllerMode(2, QStringLiteral("1")));
    QVERIFY(registry.setControllerIp(2, m_site->ip(kNetController)));
    registry.setControllerName(0, QStringLiteral("大門"));
    registry.setControllerName(2, QStringLiteral("車間"));
    QVERIFY(registry.setDoorInUse(0, true));
    QVERIFY(registry.setDoorInUse(8, true));
    rt::EngineError e;
    QVERIFY2(registry.store(&e), qPrintable(e.text));
    // The serial bus's speed, as the main menu's speed choice stores it.
    QVERIFY(rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("BaudRate"), QStringLiteral("9600")));
    // What the collection screen offers: the two controllers with their links.
    const QStringList items = devices::controllerItemsInUse();
    QCOMPARE(items.size(), 2);
    QCOMPARE(devices::fieldsFromControllerItem(items.at(0)).mode.trimmed(), QStringLiteral("0"));
    QCOMPARE(devices::fieldsFromControllerItem(items.at(1)).ip.trimmed(), m_site->ip(kNetController));
}

void TestRoad::personsWithCardsRegisteredAtTheControllers()
{
    QVERIFY(shell::saveDepartments({ { QStringLiteral("1_"), shell::kTopParent, QStringLiteral("生產部") },
        { QStringLiteral("2_"), shell::kTopParent, QStringLiteral("財務部") } }));
    // The personnel screen's rows: number, name, work number, department, category.
    for (const QStringList& p :
        { QStringList { kP1, "張三", "G001", "1_", "生產部" }, QStringList { kP2, "李四", "G002", "2_", "財務部" } }) {
        rt::EngineError e;
        QVERIFY2(
            rt::Database::exec(QStringLiteral("INSERT INTO \"customer\" (\"用户编号\", \"用户姓名\", \"用户工号\", "
                                              "\"部门编号\", \"部门名称\", \"人员类别\") VALUES (?, ?, ?, ?, ?, ?)"),
                { p.at(0), p.at(1), p.at(2), p.at(3), p.at(4), QStringLiteral("正式工") }, &e),
            qPrintable(e.text));
    }
    for (const QString& card : { kCard2, kCard1 }) {
        QVERIFY(!cards::cardInStock(card));
        QVERIFY(cards::appendCard(card));
    }
    const int baud = devices::configuredBaudRate();
    const QString pin = cards::configuredCardPin();
    const auto issue = [&](const QString& person, const QString& card) {
        cards::OrderEditor order;
        order.startNew(QStringLiteral("管理員"), m_clock->now());
        if (!order.chooseCustomer(person) || !order.chooseCard(card))
            return order;
        order.order().validity = QDate(2027, 12, 31);
        for (const QString& door : { QStringLiteral("0000"), QStringLiteral("0008") })
            order.addLine(cards::registrationStringOfDoor(door, QStringLiteral("01")));
        return order;
    };

    // 000001's first card reaches both controllers, and is then cancelled.
    cards::OrderEditor first = issue(kP1, kCard2);
    QCOMPARE(first.lines().size(), 2);
    QVERIFY(cards::Registrar(first, baud, pin).registerAll());
    QVERIFY2(m_prompter->shown.isEmpty(), qPrintable(m_prompter->messages().join(QLatin1Char('\n'))));
    QCOMPARE(controllerState(kSerialController, kCard2), QStringLiteral("1,88,88,88"));
    QCOMPARE(controllerState(kNetController, kCard2), QStringLiteral("1,88,88,88"));
    QVERIFY(!cards::Registrar(first, baud, pin).cancelAll()); // false: no failure
    QVERIFY(controllerState(kSerialController, kCard2).isEmpty());
    QVERIFY(controllerState(kNetController, kCard2).isEmpty());
    m_clock->advanceMinute(10);

    // A new card for 000001, and the cancelled card issued again, to 000002.
    cards::OrderEditor one = issue(kP1, kCard1);
    QVERIFY(cards::Registrar(one, baud, pin).registerAll());
    cards::OrderEditor two = issue(kP2, kCard2);
    QVERIFY(cards::Registrar(two, baud, pin).registerAll());
    QVERIFY2(m_prompter->shown.isEmpty(), qPrintable(m_prompter->messages().join(QLatin1Char('\n'))));
    for (const QString& controller : { kSerialController, kNetController }) {
        QCOMPARE(controllerState(controller, kCard1), QStringLiteral("1,88,88,88"));
        QCOMPARE(controllerState(controller, kCard2), QStringLiteral("1,88,88,88"));
    }
    QCOMPARE(
        testsupport::rowsOf(QStringLiteral("SELECT \"卡编号\", \"用户编号\", \"状态\" FROM \"orders\" ORDER BY rowid")),
        QStringList({ "0000200002|000001|註銷", "0000100001|000001|註冊", "0000200002|000002|註冊" }));
    QCOMPARE(testsupport::rowsOf(QStringLiteral("SELECT \"使用标记\" FROM \"customer\" ORDER BY \"用户编号\"")),
        QStringList({ "1", "1" }));
}

void TestRoad::aShiftARosterAndItsConfirmation()
{
    attendance::rules::ShiftInput shift;
    shift.code = QStringLiteral("A1");
    shift.description = QStringLiteral("日班");
    shift.kind = attendance::rules::ShiftKind::Ordinary;
    shift.periods = 2;
    shift.period[0].start = QTime(8, 0);
    shift.period[0].end = QTime(12, 0);
    shift.period[1].start = QTime(13, 0);
    shift.period[1].end = QTime(17, 0);
    shift.period[1].straight = true;
    QCOMPARE(attendance::rules::shiftTimeFailures(shift), QStringList());
    const attendance::rules::ShiftRow row = attendance::rules::encodeShift(shift);
    QCOMPARE(row.type, QStringLiteral("20"));
    QCOMPARE(row.straight, QStringLiteral("N-Y-N"));
    QVERIFY(attendance::rules::appendShift(row));
    QVERIFY(rt::Database::exec(
        QStringLiteral("UPDATE \"customer\" SET \"班别\" = ?"), { attendance::rules::shiftCode(shift.code) }));

    const attendance::rules::RefillResult roster = attendance::rules::refillRoster(kMonday, kMonday.addDays(5));
    QVERIFY2(roster.ok, qPrintable(roster.error));
    QCOMPARE(roster.persons, 2);
    QCOMPARE(roster.rowsAdded, 10);
    QCOMPARE(rt::iniText80(QStringLiteral("checking-in"), QStringLiteral("KaoQinRiQi")).trimmed(),
        QStringLiteral("2027/03/01─2027/03/05"));
    const attendance::rules::ConfirmResult confirmed = attendance::rules::confirmRoster();
    QVERIFY2(confirmed.ok, qPrintable(confirmed.error));
    QCOMPARE(confirmed.rosterRows, 10);
    QCOMPARE(confirmed.punchRows, 40); // four checks a day
}

void TestRoad::aHolidayALeaveAndTheRules()
{
    QVERIFY(attendance::rules::markHoliday(kMonday.addDays(2)));
    const QList<attendance::rules::ShiftPerson> persons = attendance::rules::personsWithShift(0);
    QCOMPARE(persons.size(), 2);
    QCOMPARE(persons.at(1).id, kP2);
    const qint64 leave = attendance::rules::addRegistration(persons.at(1), 1);
    QVERIFY(leave != 0);
    QVERIFY(attendance::rules::setRegistrationKind(leave, QStringLiteral("病假")));
    QVERIFY(attendance::rules::setRegistrationTime(leave, false, QDateTime(kMonday.addDays(3), QTime(8, 0))));
    QVERIFY(attendance::rules::setRegistrationTime(leave, true, QDateTime(kMonday.addDays(3), QTime(12, 0))));
    QVERIFY(attendance::rules::refreshRegistrationLength(leave));
    const QList<attendance::rules::Registration> of = attendance::rules::registrationsOf(kP2, 1);
    QCOMPARE(of.size(), 1);
    QCOMPARE(of.at(0).length, (attendance::rules::RegistrationLength { 0, 4, 0 }));

    attendance::rules::AttendanceRules rules;
    rules.lateGrace = 5;
    rules.earlyGrace = 5;
    rules.lateLimit = 60;
    rules.earlyLimit = 60;
    rules.roundUnit = 30;
    rules.snackHour = 19;
    QCOMPARE(attendance::rules::rulesRefusal(rules), QString());
    QVERIFY(attendance::rules::writeRules(rules));
}

void TestRoad::swipesCollectedInBatches()
{
    const auto collect = [&](const QList<Swipe>& swipes, int day) {
        for (const Swipe& s : swipes)
            QVERIFY2(swipe(s), qPrintable(QStringLiteral("%1 on day %2 at %3").arg(s.card).arg(s.day).arg(s.time)));
        m_clock->setNow(QDateTime(kMonday.addDays(day - 1), QTime(20, 0)));
        devices::DeviceScreenValues values;
        values.open();
        monitor::CollectionRun run;
        run.baudRate = values.gnBaudRate;
        const monitor::CollectionResult result = monitor::collectRecords(devices::controllerItemsInUse(), run);
        QCOMPARE(result.records, int(swipes.size()));
        QVERIFY(!result.writeFailed && !result.transferFailed);
        QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("讀取機內信息完成﹗") });
        m_prompter->clear();
    };
    collect(kFirstSwipes, 2);
    if (QTest::currentTestFailed())
        return;
    collect(kLaterSwipes, 5);
    if (QTest::currentTestFailed())
        return;

    // Taken over: the controllers hold nothing more.
    for (const QString& controller : { kSerialController, kNetController })
        QCOMPARE(m_site->state(controller).value(QStringLiteral("records")).toArray().size(), 0);
    // Each evening's journal: a controller line, then its records in the order swiped.
    const QList<QByteArray> tuesday = m_folder->read(QStringLiteral("raw/20270302.txt")).split('\n');
    QCOMPARE(tuesday.size(), 1 + 6 + 1 + 6 + 1); // the last line feed leaves an empty piece
    QCOMPARE(tuesday.at(0), QByteArray("0000\r"));
    QCOMPARE(tuesday.at(1), QByteArray("0000001000012703010755\r"));
    QCOMPARE(tuesday.at(7), QByteArray("0002\r"));
    QCOMPARE(tuesday.at(8), QByteArray("0000001000012703011258\r"));
    QVERIFY(m_folder->read(QStringLiteral("raw/20270305.txt")).startsWith("0000\r\n"));
}

void TestRoad::journalImported()
{
    rt::TableUse comeinfo(QStringLiteral("comeinfo"), true);
    monitor::ImportOptions options;
    options.from = kMonday;
    options.to = kMonday.addDays(4);
    const monitor::ImportResult result = monitor::importJournal(options);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.rows, int(kFirstSwipes.size() + kLaterSwipes.size()));
    QCOMPARE(result.invalid, 0);
    // The cancelled card's swipes belong to the person it was issued to again.
    QCOMPARE(
        testsupport::rowsOf(QStringLiteral("SELECT \"卡编号\", \"用户编号\", \"用户姓名\", count(*) FROM \"comeinfo\" "
                                           "GROUP BY 1, 2, 3 ORDER BY 1")),
        QStringList({ "0000100001|000001|張三|16", "0000200002|000002|李四|10" }));
    QCOMPARE(testsupport::rowsOf(
                 QStringLiteral("SELECT \"门编号\", \"控制器编号\", \"进出标记\", \"日期时间\", \"事件类型\" "
                                "FROM \"comeinfo\" WHERE \"卡编号\" = ? ORDER BY \"日期时间\" LIMIT 2"),
                 { kCard2 }),
        QStringList({ "0008|0002|進門|2027-03-02 07:50:00|正常打卡", "0008|0002|出門|2027-03-02 12:05:00|正常打卡" }));
}

void TestRoad::automaticReview()
{
    rt::TableUse roster(QStringLiteral("yplanwork"), true);
    const attendance::review::ReviewResult r = attendance::review::runAutomaticReview();
    QVERIFY2(r.clean(), qPrintable(attendance::review::failureMessage(r)));
    QCOMPARE(r.rosterRows, 10);
    // "考勤时间|打卡时间|审定项|审定值|中途加班" of each check, worked out by hand.
    QCOMPARE(punchesOf(kP1),
        QStringList({
            // Monday: attended; the second period's straight overtime is 2 minutes, 0 in units of 30.
            "01 08:00|01 07:55||0|",
            "01 12:00|01 12:01|正常|240|0",
            "01 13:00|01 12:58|加班|0|",
            "01 17:00|01 17:02|正常|240|0",
            // Tuesday: 08:12 lies in the first period, a late arrival of 12 minutes
            // (beyond the grace of 5): 228 minutes worked.
            "02 08:00|02 08:12|遲到|12|",
            "02 12:00|02 12:00|正常|228|",
            "02 13:00|02 13:00|加班|0|",
            "02 17:00|02 17:00|正常|240|0",
            // Wednesday, a holiday: the day's last check says so, the others stay as built.
            "03 08:00|||0|0",
            "03 12:00|||0|0",
            "03 13:00|||0|0",
            "03 17:00||休假|0|0",
            // Thursday: 16:30 lies in the second period, 30 minutes early: 210 worked.
            "04 08:00|04 07:58||0|",
            "04 12:00|04 12:02|正常|240|0",
            "04 13:00|04 12:59|早退|30|",
            "04 17:00|04 16:30|正常|210|",
            // Friday: out at 19:10, 130 minutes after the end: 120 in units of 30.
            "05 08:00|05 07:59||0|",
            "05 12:00|05 12:03|正常|240|0",
            "05 13:00|05 12:57|加班|120|",
            "05 17:00|05 19:10|正常|240|0",
        }));
    QCOMPARE(punchesOf(kP2),
        QStringList({
            // Monday: no swipe at all; both periods absent.
            "01 08:00|||0|",
            "01 12:00||曠職|240|",
            "01 13:00|||0|",
            "01 17:00||曠職|240|",
            // Tuesday: attended, 10 minutes after 17:00 make no unit of overtime.
            "02 08:00|02 07:50||0|",
            "02 12:00|02 12:05|正常|240|0",
            "02 13:00|02 12:55|加班|0|",
            "02 17:00|02 17:10|正常|240|0",
            "03 08:00|||0|0",
            "03 12:00|||0|0",
            "03 13:00|||0|0",
            "03 17:00||休假|0|0",
            // Thursday: the sick leave covers the morning (240 minutes, nothing left absent);
            // 12:55 lies after the middle of the break, so it opens the afternoon.
            "04 08:00||病假|240|",
            "04 12:00||曠職|0|",
            "04 13:00|04 12:55|加班|0|",
            "04 17:00|04 17:05|正常|240|0",
            // Friday: 09:30 is 90 minutes late, beyond the limit of 60: the whole morning is absent.
            "05 08:00|05 09:30||0|",
            "05 12:00|05 12:00|曠職|240|",
            "05 13:00|05 13:00|加班|0|",
            "05 17:00|05 17:00|正常|240|0",
        }));
}

void TestRoad::summary()
{
    const QString period = payroll::derivedPeriodText(payroll::kSummaryPeriod);
    QCOMPARE(period, QStringLiteral("2027/03/01—2027/03/05"));
    const payroll::SummaryResult r = payroll::runSummary(period, payroll::readNightSnack());
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.persons, 2);
    const QMap<QString, QList<double>> expected {
        // field: 000001, 000002
        { "正常分数", { 480 + 468 + 450 + 480, 480 + 240 + 240 } },
        { "迟到分数", { 12, 0 } },
        { "早退分数", { 30, 0 } },
        { "旷工分数", { 0, 480 + 0 + 240 } },
        { "加班分数", { 120, 0 } },
        { "休加分数", { 0, 0 } },
        { "法加分数", { 0, 0 } },
        { "出差分数", { 0, 0 } },
        { "公出分数", { 0, 0 } },
        { "病假分数", { 0, 240 } },
        { "事假分数", { 0, 0 } },
        { "公伤分数", { 0, 0 } },
        { "婚假分数", { 0, 0 } },
        { "产假分数", { 0, 0 } },
        { "丧假分数", { 0, 0 } },
        { "迟早分数", { 0, 0 } },
        { "正常次数", { 8, 4 } },
        { "迟到次数", { 1, 0 } },
        { "早退次数", { 1, 0 } },
        { "旷工次数", { 0, 3 } }, // Thursday's absence of 0 minutes is no absence
        { "加班次数", { 3, 3 } }, // every attended afternoon carries its straight overtime, 0 or more
        { "休加次数", { 0, 0 } },
        { "法加次数", { 0, 0 } },
        { "迟早次数", { 0, 0 } },
        { "休假天数", { 1, 1 } },
        { "夜宵次数", { 1, 0 } }, // straight overtime goes by the off-duty punch: Friday's 19:10
        { "未加次数", { 0, 0 } },
        { "轮休分数", { 0, 0 } },
        { "出勤天数", { 4, 3 } },
    };
    QCOMPARE(expected.size(), payroll::summaryNumberFields().size());
    for (const QString& person : { kP1, kP2 }) {
        QSqlQuery query(rt::Database::db());
        query.prepare(QStringLiteral("SELECT * FROM \"kqhzlb3\" WHERE \"用户编号\" = ?"));
        query.addBindValue(person);
        QVERIFY(query.exec() && query.next());
        QCOMPARE(query.value(QStringLiteral("用户姓名")).toString(),
            person == kP1 ? QStringLiteral("張三") : QStringLiteral("李四"));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const double got = query.value(it.key()).toDouble();
            const double want = it.value().at(person == kP1 ? 0 : 1);
            QVERIFY2(got == want,
                qPrintable(QStringLiteral("%1 %2: %3, by hand %4").arg(person, it.key()).arg(got).arg(want)));
        }
    }
}

void TestRoad::salaryItemsAndThePayroll()
{
    // Items whose formulas read the summary: overtime at 30 an hour, a night
    // snack at 15, a unit for each minute late or early, absence at 20 an hour,
    // sick leave at 10 an hour, and a bonus for a period without absence.
    QVERIFY(salarytest::defineMonthItems());
    // The sheet of March 2027, freshly loaded: a row per salaried person, the
    // staff columns copied from the personnel records.
    const QString month = payroll::monthOf(kMonday);
    QCOMPARE(month, QStringLiteral("202703"));
    QVERIFY(!payroll::monthSaved(month));
    const payroll::LoadResult loaded = payroll::loadPersons();
    QVERIFY2(loaded.ok, qPrintable(loaded.error));
    QCOMPARE(loaded.rows, 2);
    const payroll::SheetView sheet = payroll::readSheet();
    QCOMPARE(sheet.recnos.size(), 2);
    const qint64 one = sheet.recnos.at(0);
    const qint64 two = sheet.recnos.at(1);
    QCOMPARE(salarytest::cell(one, QStringLiteral("用户编号")), kP1);
    QCOMPARE(salarytest::cell(two, QStringLiteral("部门名称")), QStringLiteral("財務部"));
    const payroll::ComputeResult r = payroll::PayrollComputation().computeAll();
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.rows, 2);
    QVERIFY2(r.failures.isEmpty(), qPrintable(payroll::failureMessage(r)));
    // "item: 000001, 000002", worked out by hand from the summary.
    const QList<QStringList> expected {
        { "基本工资", "3000", "3000" },
        { "加班费", "60", "0" }, // 120 minutes
        { "夜宵补贴", "15", "0" },
        { "全勤奖", "200", "0" },
        { "迟早扣款", "42", "0" }, // 12 + 30
        { "旷工扣款", "0", "240" }, // 720 minutes
        { "病假扣款", "0", "40" }, // 240 minutes
        { "应发合计", "3275", "3000" },
        { "扣款合计", "42", "280" },
        { "实发合计", "3233", "2720" },
    };
    for (const QStringList& e : expected) {
        for (int p = 0; p < 2; ++p) {
            const QString got = salarytest::cell(p == 0 ? one : two, e.at(0));
            QVERIFY2(got == e.at(p + 1),
                qPrintable(QStringLiteral("%1 %2: %3, by hand %4").arg(p == 0 ? kP1 : kP2, e.at(0), got, e.at(p + 1))));
        }
    }

    // The month saved, and found again as saved after a change to the live sheet.
    const payroll::SnapshotResult saved = payroll::saveMonth(month);
    QVERIFY2(saved.ok, qPrintable(saved.error));
    QVERIFY(payroll::monthSaved(month));
    QVERIFY(QFile::exists(payroll::snapshotFile(QStringLiteral("gz202703"))));
    QString error;
    QVERIFY2(payroll::setSheetCell(one, QStringLiteral("基本工资"), QStringLiteral("1"), &error), qPrintable(error));
    const payroll::SnapshotResult restored = payroll::restoreMonth(month);
    QVERIFY2(restored.ok, qPrintable(restored.error));
    const payroll::SheetView again = payroll::readSheet();
    QCOMPARE(again.rows.size(), 2);
    QCOMPARE(salarytest::cell(again.recnos.at(0), QStringLiteral("基本工资")), QStringLiteral("3000"));
    QCOMPARE(salarytest::cell(again.recnos.at(0), payroll::kNet), QStringLiteral("3233"));
    QCOMPARE(salarytest::cell(again.recnos.at(1), payroll::kNet), QStringLiteral("2720"));
}

void TestRoad::statisticsReport()
{
    payroll::ReportResult result;
    QString error;
    QCOMPARE(payroll::buildReport(
                 QStringLiteral("kqhzlb1"), payroll::derivedPeriodText(payroll::kReportPeriod), {}, &result, &error),
        payroll::BuildOutcome::Built);
    const report::Data rows = payroll::reportRows(result);
    QCOMPARE(rows.rowCount(), 2);
    // By department name: 生產部 (000001) before 財務部 (000002). Hours, but minutes of lateness.
    QStringList got;
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList cells;
        for (const char* c : { "用戶編號", "正常", "遲到", "早退", "曠職", "加班", "病假", "部門名稱" })
            cells << rows.value(r, QString::fromUtf8(c)).toString();
        got << cells.join(QLatin1Char('|'));
    }
    QCOMPARE(got, QStringList({ "000001|31.3|12|30|0|2|0|生產部", "000002|16|0|0|12|0|4|財務部" }));
}

QTEST_MAIN(TestRoad)
#include "tst_road.moc"
