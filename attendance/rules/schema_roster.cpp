/*
 * Describes three roster tables to rt::Schema: each block fills a TableDecl with its name, columns
 * and indexes and then declares it. The column names must match the SQL that uses them, such as
 * the copy between `yplanwork` and `unityplan`, where the shift code is `新班别` in the first and
 * `班别` in the second.
 */
#include "attendance/rules/schema_roster.h"

#include "platform/runtime/database.h"

namespace attendance::rules {

namespace {

} // namespace

void declareRosterTables()
{
    rt::TableDecl roster;
    roster.name = QStringLiteral("yplanwork");
    roster.col(QStringLiteral("用户编号"), rt::kTextColumn)
        .col(QStringLiteral("用户姓名"), rt::kTextColumn)
        .col(QStringLiteral("用户工号"), rt::kTextColumn)
        .col(QStringLiteral("部门编号"), rt::kTextColumn)
        .col(QStringLiteral("日期"), rt::kDateColumn)
        .col(QStringLiteral("星期"), rt::kTextColumn)
        .col(QStringLiteral("新班别"), rt::kTextColumn)
        .col(QStringLiteral("节假上班"), rt::kLogicalColumn);
    // Adds the columns time1 to time8.
    for (int i = 1; i <= 8; ++i)
        roster.col(QStringLiteral("time%1").arg(i), rt::kDateColumn);
    // The name has to be set before this, since tagIndex takes it. The index serves lookups by
    // person, as when a template is filled or applied.
    roster.indexes << rt::tagIndex(roster.name, QStringLiteral("用户编号"));
    rt::Schema::declare(roster);

    rt::TableDecl punches;
    punches.name = QStringLiteral("paiban");
    punches.col(QStringLiteral("用户编号"), rt::kTextColumn)
        .col(QStringLiteral("用户姓名"), rt::kTextColumn)
        .col(QStringLiteral("用户工号"), rt::kTextColumn)
        .col(QStringLiteral("新班别"), rt::kTextColumn)
        .col(QStringLiteral("部门编号"), rt::kTextColumn)
        .col(QStringLiteral("考勤日期"), rt::kDateColumn)
        .col(QStringLiteral("考勤时间"), rt::kDateColumn)
        .col(QStringLiteral("星期"), rt::kTextColumn)
        .col(QStringLiteral("次数"), rt::kTextColumn)
        .col(QStringLiteral("颜色"), rt::kTextColumn)
        .col(QStringLiteral("打卡时间"), rt::kDateColumn)
        .col(QStringLiteral("审定项"), rt::kTextColumn)
        // Minutes written by the review; whole numbers with room for a day's worth and more.
        .col(QStringLiteral("审定值"), QStringLiteral("NUMERIC"))
        .col(QStringLiteral("中途加班"), QStringLiteral("NUMERIC"));
    punches.indexes << rt::tagIndex(punches.name, QStringLiteral("用户编号"));
    rt::Schema::declare(punches);

    // Has no person column, as it holds the days of a single template, and no index is declared:
    // its rows are addressed by rowid.
    rt::TableDecl tmpl;
    tmpl.name = QStringLiteral("unityplan");
    tmpl.col(QStringLiteral("日期"), rt::kDateColumn)
        .col(QStringLiteral("星期"), rt::kTextColumn)
        .col(QStringLiteral("班别"), rt::kTextColumn)
        .col(QStringLiteral("节假上班"), rt::kLogicalColumn);
    rt::Schema::declare(tmpl);
}

} // namespace attendance::rules
