#pragma once

// A database with the personnel, the rules, the roster and the summary tables,
// and small writers of persons, judged expected punches and registrations.

#include "attendance/rules/schema_roster.h"
#include "attendance/rules/schema_rules.h"
#include "cards/schema_cards.h"
#include "devices/paramtables.h"
#include "monitor/tables.h"
#include "payroll/reports.h"
#include "payroll/summary.h"
#include "platform/runtime/database.h"
#include "shell/schema_people.h"
#include "tests/support/tempdatabase.h"

#include <QDateTime>
#include <QVariant>

namespace payrolltest {

inline void declareTables()
{
    shell::declarePeopleTables();
    attendance::rules::declareRulesTables();
    attendance::rules::declareRosterTables();
    payroll::declareSummaryTable();
}

struct PayrollDatabase : testsupport::TempDatabase {
    PayrollDatabase()
        : testsupport::TempDatabase({ declareTables })
    {
    }
};

// Every table the eleven reports read, with the report list.
inline void declareReportSources()
{
    declareTables();
    cards::declareCardTables();
    devices::declareParameterTables();
    monitor::declareMonitorTables();
    payroll::declareReportTables();
}

struct ReportsDatabase : testsupport::TempDatabase {
    ReportsDatabase()
        : testsupport::TempDatabase({ declareReportSources })
    {
    }
};

inline bool addPerson(const QString& id, const QString& name, const QString& department, bool inUse = true,
                      const QString& category = QStringLiteral("正式工"))
{
    return rt::Database::exec(QStringLiteral("INSERT INTO customer (\"用户编号\", \"用户姓名\", \"用户工号\", \"部门名称\", "
                                             "\"部门编号\", \"人员类别\", \"使用标记\") VALUES (?, ?, ?, ?, ?, ?, ?)"),
                              { id, name, QString(QStringLiteral("G") + id), department, QStringLiteral(""), category,
                                inUse ? 1 : 0 });
}

// One judged expected punch: the day, the check ordinal, the punch (empty for
// none), the verdict with its minutes and the credited mid-period overtime.
struct Punch {
    QString day;     // "2024-03-01"
    int ordinal = 1; // 次数
    QString punch;   // "2024-03-01 08:00:00", or empty
    QString verdict;
    double minutes = 0;
    double midOvertime = 0;
};

inline bool addPunch(const QString& id, const Punch& p)
{
    const QVariant punch = p.punch.isEmpty() ? QVariant() : QVariant(p.punch);
    return rt::Database::exec(
        QStringLiteral("INSERT INTO paiban (\"用户编号\", \"用户姓名\", \"用户工号\", \"部门编号\", \"新班别\", \"考勤日期\", "
                       "\"考勤时间\", \"星期\", \"次数\", \"颜色\", \"打卡时间\", \"审定项\", \"审定值\", \"中途加班\") "
                       "VALUES (?, ?, ?, ?, 'A001', ?, ?, '一', ?, '0', ?, ?, ?, ?)"),
        { id, QString(QStringLiteral("姓名") + id), QString(QStringLiteral("G") + id), QStringLiteral("1_"), p.day,
          QString(p.day + QStringLiteral(" 08:00:00")), QString::number(p.ordinal), punch, p.verdict, p.minutes,
          p.midOvertime });
}

// A registration of the kind starting at `start` ("2024-03-02T09:00:00") with its length.
inline bool addRegistration(const QString& id, const QString& kind, const QString& start, int days, int hours,
                            int minutes)
{
    return rt::Database::exec(
        QStringLiteral("INSERT INTO dengji (\"用户编号\", \"用户姓名\", \"用户工号\", \"部门编号\", \"类型\", \"开始时间\", "
                       "\"结束时间\", \"天数\", \"时数\", \"分数\") VALUES (?, ?, ?, '1_', ?, ?, ?, ?, ?, ?)"),
        { id, QString(QStringLiteral("姓名") + id), QString(QStringLiteral("G") + id), kind, start, start, days, hours, minutes });
}

// A summary row as "field=value" for the 29 numbers that are not 0.
inline QMap<QString, double> summaryOf(const QString& id)
{
    QMap<QString, double> out;
    QSqlQuery q(rt::Database::db());
    q.prepare(QStringLiteral("SELECT * FROM kqhzlb3 WHERE \"用户编号\" = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return out;
    for (const QString& f : payroll::summaryNumberFields())
        out.insert(f, q.value(f).toDouble());
    return out;
}

} // namespace payrolltest
