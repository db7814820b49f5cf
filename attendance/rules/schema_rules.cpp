#include "attendance/rules/schema_rules.h"

#include "platform/runtime/database.h"

namespace attendance::rules {

namespace {

using rt::kTextColumn;
using rt::TableDecl;
using rt::tagIndex;

const QString kNumber = QStringLiteral("INTEGER NOT NULL DEFAULT 0");

} // namespace

void declareRulesTables()
{
    // Every field of a shift is text; rows are only appended and marked deleted,
    // and they keep the order in which they were added.
    TableDecl planwork;
    planwork.name = QStringLiteral("planwork");
    for (const char* field : { "班别", "班别说明", "时间段一", "时间段二", "时间段三", "类型", "中途休息", "中途加班",
             "加班标记", "下班免打卡", "直落加班" })
        planwork.col(QString::fromUtf8(field), kTextColumn);
    rt::Schema::declare(planwork);

    // One live row per holiday date; a cleared date keeps its marked row until pack.
    TableDecl holiday;
    holiday.name = QStringLiteral("holiday");
    holiday.col(QStringLiteral("日期"), QStringLiteral("TEXT")).col(QStringLiteral("类型"), kTextColumn);
    holiday.indexes << tagIndex(holiday.name, QStringLiteral("日期"));
    rt::Schema::declare(holiday);

    // One period of leave, overtime, trip or outing of one person; start and end
    // are stored as ISO date-times, the length as days, hours and minutes.
    TableDecl dengji;
    dengji.name = QStringLiteral("dengji");
    dengji.col(QStringLiteral("用户编号"), kTextColumn)
        .col(QStringLiteral("用户姓名"), kTextColumn)
        .col(QStringLiteral("用户工号"), kTextColumn)
        .col(QStringLiteral("部门编号"), kTextColumn)
        .col(QStringLiteral("类型"), kTextColumn)
        .col(QStringLiteral("开始时间"), QStringLiteral("TEXT"))
        .col(QStringLiteral("结束时间"), QStringLiteral("TEXT"))
        .col(QStringLiteral("天数"), kNumber)
        .col(QStringLiteral("时数"), kNumber)
        .col(QStringLiteral("分数"), kNumber)
        .col(QStringLiteral("审核人"), kTextColumn)
        .col(QStringLiteral("原因"), kTextColumn);
    dengji.indexes << tagIndex(dengji.name, QStringLiteral("用户编号"));
    rt::Schema::declare(dengji);
}

} // namespace attendance::rules
