#include "attendance/rules/schema_roster.h"

#include "platform/runtime/database.h"

namespace attendance::rules {

namespace {

const QString kText = QStringLiteral("TEXT NOT NULL DEFAULT ''");
const QString kDate = QStringLiteral("TEXT");
const QString kLogical = QStringLiteral("INTEGER NOT NULL DEFAULT 0");

rt::IndexDecl tag(const QString& table, const QString& field)
{
    return rt::IndexDecl { table + QLatin1Char('_') + field, rt::q(field), false };
}

} // namespace

void declareRosterTables()
{
    rt::TableDecl roster;
    roster.name = QStringLiteral("yplanwork");
    roster.col(QStringLiteral("用户编号"), kText)
        .col(QStringLiteral("用户姓名"), kText)
        .col(QStringLiteral("用户工号"), kText)
        .col(QStringLiteral("部门编号"), kText)
        .col(QStringLiteral("日期"), kDate)
        .col(QStringLiteral("星期"), kText)
        .col(QStringLiteral("新班别"), kText)
        .col(QStringLiteral("节假上班"), kLogical);
    for (int i = 1; i <= 8; ++i)
        roster.col(QStringLiteral("time%1").arg(i), kDate);
    roster.indexes << tag(roster.name, QStringLiteral("用户编号"));
    rt::Schema::declare(roster);

    rt::TableDecl punches;
    punches.name = QStringLiteral("paiban");
    punches.col(QStringLiteral("用户编号"), kText)
        .col(QStringLiteral("用户姓名"), kText)
        .col(QStringLiteral("用户工号"), kText)
        .col(QStringLiteral("新班别"), kText)
        .col(QStringLiteral("部门编号"), kText)
        .col(QStringLiteral("考勤日期"), kDate)
        .col(QStringLiteral("考勤时间"), kDate)
        .col(QStringLiteral("星期"), kText)
        .col(QStringLiteral("次数"), kText)
        .col(QStringLiteral("颜色"), kText)
        .col(QStringLiteral("打卡时间"), kDate)
        .col(QStringLiteral("审定项"), kText)
        // Minutes written by the review; whole numbers with room for a day's worth and more.
        .col(QStringLiteral("审定值"), QStringLiteral("NUMERIC"))
        .col(QStringLiteral("中途加班"), QStringLiteral("NUMERIC"));
    punches.indexes << tag(punches.name, QStringLiteral("用户编号"));
    rt::Schema::declare(punches);

    rt::TableDecl tmpl;
    tmpl.name = QStringLiteral("unityplan");
    tmpl.col(QStringLiteral("日期"), kDate)
        .col(QStringLiteral("星期"), kText)
        .col(QStringLiteral("班别"), kText)
        .col(QStringLiteral("节假上班"), kLogical);
    rt::Schema::declare(tmpl);
}

} // namespace attendance::rules
