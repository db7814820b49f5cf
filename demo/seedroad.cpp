// seedroad <state-folder>: leaves the demo site ready for a walk along the road
// of a swipe. Into the program's database (the program's folder is this
// program's own): four persons with cards registered at the demo controllers,
// a two-period shift, a roster of the five days before today with its expected
// punches, a holiday, a sick leave, the attendance rules and salary items
// whose formulas read the attendance summary. Into the running
// controller simulator (its control channel in <state-folder>): the persons'
// swipes of those days, for the operator to collect, import, review and sum up.
// A database that already holds persons is left as it is, and so are the
// controllers.
#include "attendance/rules/holidays.h"
#include "attendance/rules/punches.h"
#include "attendance/rules/registrations.h"
#include "attendance/rules/roster.h"
#include "attendance/rules/rules.h"
#include "attendance/rules/shifts.h"
#include "cards/intake.h"
#include "cards/registration.h"
#include "devices/exchange.h"
#include "payroll/salary.h"
#include "platform/ctlsim/control.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/database.h"
#include "platform/runtime/progfolder.h"
#include "shell/departments.h"
#include "shell/lookups.h"
#include "shell/zq.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

void registerSubsystems(); // generated: every subsystem in build order

namespace {

// The controllers the swipes are made at: the first door of a serial and of a network controller.
const QString kSerialDoor = QStringLiteral("0000");
const QString kNetDoor = QStringLiteral("0008");
const QString kCategory = QStringLiteral("正式工");
constexpr int kDays = 5;
constexpr int kHoliday = 2; // the third day

struct Person {
    const char* id;
    const char* name;
    const char* jobNumber;
    const char* department;
    const char* card;
    // The swipes of each day, "HH:mm" each; a day without any is a day absent.
    const char* days[kDays];
};

const Person kPersons[] = {
    { "000001", "張三", "G001", "生產部", "0000100001",
        { "07:55 12:01 12:58 17:02", "08:12 12:00 13:00 17:00", "", "07:58 12:02 12:59 16:30",
            "07:59 12:03 12:57 19:10" } },
    { "000002", "李四", "G002", "財務部", "0000100002",
        { "", "07:50 12:05 12:55 17:10", "", "12:55 17:05", "09:30 12:00 13:00 17:00" } },
    { "000003", "王五", "G003", "生產部", "0000100003",
        { "07:45 12:00 12:50 18:40", "07:52 12:04 12:56 17:01", "", "07:57 12:01 12:58 17:03",
            "07:56 11:30 12:59 17:05" } },
    { "000004", "趙六", "G004", "財務部", "0000100004",
        { "07:58 12:02 12:57 17:04", "07:59 12:01 12:58 17:00", "", "08:03 12:00 12:55 17:02",
            "07:54 12:06 12:52 17:30" } },
};

bool say(bool ok, const char* what)
{
    if (!ok)
        std::fprintf(stderr, "seedroad: %s failed\n", what);
    return ok;
}

// The key of the department of that name, added at the top of the tree when missing.
QString departmentKey(const QString& name)
{
    QList<shell::DepartmentRow> rows = shell::readDepartments();
    QString last = QStringLiteral("0_");
    for (const shell::DepartmentRow& row : rows) {
        if (row.name == name)
            return row.key;
        if (row.key.chopped(1).toInt() > last.chopped(1).toInt())
            last = row.key;
    }
    const QString key = shell::keyAfter(last);
    rows << shell::DepartmentRow { key, shell::kTopParent, name };
    return shell::saveDepartments(rows) ? key : QString();
}

// The personnel category every demo person has, in the list the personnel screen offers.
bool addCategory()
{
    const shell::LookupDef* def = shell::lookupDef(QStringLiteral("rylb"));
    return def && shell::LookupList(*def).commit(nullptr, kCategory) == shell::LookupList::Outcome::Stored;
}

bool addPersonAndCard(const Person& p)
{
    const QString department = QString::fromUtf8(p.department);
    const QString key = departmentKey(department);
    return !key.isEmpty()
        && rt::Database::exec(QStringLiteral("INSERT INTO \"customer\" (\"用户编号\", \"用户姓名\", \"用户工号\", "
                                             "\"部门编号\", \"部门名称\", \"人员类别\") VALUES (?, ?, ?, ?, ?, ?)"),
            { QString::fromUtf8(p.id), QString::fromUtf8(p.name), QString::fromUtf8(p.jobNumber), key, department,
                kCategory })
        && (cards::cardInStock(QString::fromLatin1(p.card)) || cards::appendCard(QString::fromLatin1(p.card)));
}

// Issues the person's card for both doors and registers it at their controllers.
bool registerCard(const Person& p, int baudRate, const QString& pin, const QDate& today)
{
    cards::OrderEditor order;
    order.startNew(QStringLiteral("管理員"), rt::clock().now());
    if (!order.chooseCustomer(QString::fromLatin1(p.id)) || !order.chooseCard(QString::fromLatin1(p.card)))
        return false;
    order.order().validity = QDate(today.year() + 1, 12, 31);
    for (const QString& door : { kSerialDoor, kNetDoor })
        order.addLine(cards::registrationStringOfDoor(door, QStringLiteral("01")));
    return cards::Registrar(order, baudRate, pin).registerAll();
}

bool addShift()
{
    attendance::rules::ShiftInput shift;
    shift.code = QStringLiteral("A1");
    shift.description = QStringLiteral("日班");
    shift.periods = 2;
    shift.period[0].start = QTime(8, 0);
    shift.period[0].end = QTime(12, 0);
    shift.period[1].start = QTime(13, 0);
    shift.period[1].end = QTime(17, 0);
    shift.period[1].straight = true; // staying on after 17:00 counts as overtime
    return attendance::rules::appendShift(attendance::rules::encodeShift(shift))
        && rt::Database::exec(
            QStringLiteral("UPDATE \"customer\" SET \"班别\" = ?"), { attendance::rules::shiftCode(shift.code) });
}

bool addLeave(const QDate& day)
{
    for (const attendance::rules::ShiftPerson& p : attendance::rules::personsWithShift(0)) {
        if (p.id != QLatin1String("000002"))
            continue;
        const qint64 recno = attendance::rules::addRegistration(p, 1);
        return recno != 0 && attendance::rules::setRegistrationKind(recno, QStringLiteral("病假"))
            && attendance::rules::setRegistrationTime(recno, false, QDateTime(day, QTime(8, 0)))
            && attendance::rules::setRegistrationTime(recno, true, QDateTime(day, QTime(12, 0)))
            && attendance::rules::refreshRegistrationLength(recno);
    }
    return false;
}

bool writeRules()
{
    attendance::rules::AttendanceRules rules;
    rules.lateGrace = 5;
    rules.earlyGrace = 5;
    rules.lateLimit = 60;
    rules.earlyLimit = 60;
    rules.roundUnit = 30;
    rules.snackHour = 19;
    return attendance::rules::writeRules(rules);
}

// Salary items whose formulas read the attendance summary, stored as the
// salary-item dialog stores them.
bool defineSalaryItems()
{
    struct Item {
        const char* name;
        const char* role;
        const char* formula;
    };
    const Item items[] = {
        { "基本工资", "增量", "3000" },
        { "加班费", "增量", "加班分数/60*30" },
        { "夜宵补贴", "增量", "夜宵次数*15" },
        { "全勤奖", "增量", "iif(旷工次数=0, 200, 0)" },
        { "迟早扣款", "减量", "迟到分数+早退分数" },
        { "旷工扣款", "减量", "旷工分数/60*20" },
        { "病假扣款", "减量", "病假分数/60*10" },
    };
    payroll::SalaryDraft draft;
    QList<int> rows;
    for (const Item& i : items) {
        const int row = draft.addItem();
        if (row < 0)
            return false;
        draft.setName(row, QString::fromUtf8(i.name));
        draft.setType(row, payroll::kNumberType);
        draft.setWidth(row, 9);
        draft.setDecimals(row, 2);
        draft.setRole(row, QString::fromUtf8(i.role));
        rows << row;
    }
    if (draft.prepareFormulaPage() >= 0)
        return false;
    for (int i = 0; i < rows.size(); ++i) {
        if (draft.keepFormula(rows.at(i), QString::fromUtf8(items[i].formula)).outcome
            != payroll::CheckOutcome::Accepted)
            return false;
    }
    return draft.confirm().outcome == payroll::ConfirmResult::Stored;
}

// Each swipe at the controller with its clock set to the swipe's minute: in the
// morning and after work at the serial controller's door, at midday at the
// network controller's. The clocks are put right again afterwards.
int injectSwipes(const QString& socketPath, const QDate& first)
{
    int stored = 0;
    for (const Person& p : kPersons) {
        for (int d = 0; d < kDays; ++d) {
            const QStringList times = QString::fromLatin1(p.days[d]).split(u' ', Qt::SkipEmptyParts);
            for (int i = 0; i < times.size(); ++i) {
                const QDateTime at(first.addDays(d), QTime::fromString(times.at(i), QStringLiteral("HH:mm")));
                const bool midday = at.time() > QTime(10, 0) && at.time() < QTime(15, 0);
                const int controller = midday ? 2 : 0;
                const int reader = i % 2; // in, out
                const QString clock = QStringLiteral("clock %1 %2").arg(controller).arg(at.toString(Qt::ISODate));
                const QString swipe = QStringLiteral("swipe %1 %2 %3")
                                          .arg(controller)
                                          .arg(QString::fromLatin1(p.card).toLongLong())
                                          .arg(reader);
                // Type 0: the controller knows the card and lets it through.
                if (ctlsim::controlCommand(socketPath, clock).startsWith(QLatin1String("ok"))
                    && ctlsim::controlCommand(socketPath, swipe).startsWith(QLatin1String("ok 0")))
                    ++stored;
            }
        }
    }
    const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
    for (int controller : { 0, 2 })
        ctlsim::controlCommand(socketPath, QStringLiteral("clock %1 %2").arg(controller).arg(now));
    return stored;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: seedroad <state-folder>\n");
        return 2;
    }
    const QString folder = rt::folderOfProgram(QCoreApplication::applicationFilePath());
    rt::setProgramFolder(folder);
    const QString socketPath = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("control.sock"));
    if (!ctlsim::controlCommand(socketPath, QStringLiteral("ping")).startsWith(QLatin1String("ok"))) {
        std::fprintf(stderr, "seedroad: the controller simulator does not answer at %s\n", qPrintable(socketPath));
        return 1;
    }
    registerSubsystems();
    QString error;
    if (!rt::Database::open(&error)) {
        std::fprintf(stderr, "seedroad: %s\n", qPrintable(error));
        return 1;
    }
    if (rt::Database::scalar(QStringLiteral("SELECT count(*) FROM \"customer\"")).toInt() > 0) {
        rt::Database::close();
        std::printf("seedroad: the database holds persons already; it is left as it is\n");
        return 0;
    }
    if (!shell::bindZq(folder + QStringLiteral("/libbrellix.so"))) {
        std::fprintf(stderr, "seedroad: the controllers' library cannot be loaded\n");
        return 1;
    }
    const QDate today = rt::clock().now().date();
    const QDate first = today.addDays(-kDays);
    devices::DeviceScreenValues values;
    values.open();
    const QString pin = cards::configuredCardPin();
    bool ok = say(addCategory(), "the personnel category");
    for (const Person& p : kPersons)
        ok = ok && say(addPersonAndCard(p), "adding a person")
            && say(registerCard(p, values.gnBaudRate, pin, today), p.card);
    ok = ok && say(addShift(), "the shift") && say(attendance::rules::refillRoster(first, today).ok, "the roster")
        && say(attendance::rules::confirmRoster().ok, "the roster's confirmation")
        && say(attendance::rules::markHoliday(first.addDays(kHoliday)), "the holiday")
        && say(addLeave(first.addDays(3)), "the leave") && say(writeRules(), "the rules")
        && say(defineSalaryItems(), "the salary items");
    int swipes = 0;
    if (ok)
        swipes = injectSwipes(socketPath, first);
    rt::Database::close();
    shell::releaseZq();
    if (!ok)
        return 1;
    std::printf("seedroad: %d persons with cards, a roster of %s to %s, %d swipes waiting in the controllers\n",
        int(std::size(kPersons)), qPrintable(first.toString(QStringLiteral("yyyy/MM/dd"))),
        qPrintable(today.addDays(-1).toString(QStringLiteral("yyyy/MM/dd"))), swipes);
    return 0;
}
