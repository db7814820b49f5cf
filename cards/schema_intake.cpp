/*
 * Declares timezone and cardinfo in full and adds the columns of card and order_line_items that
 * intake works with. Door lines refer to a zone by its name, so the database itself guards the
 * deletion of a zone through a trigger, and deleteTimeZone relies on that refusal.
 */
#include "cards/schema_intake.h"

#include "platform/runtime/database.h"

namespace cards {

namespace {

using rt::kTextColumn;
using rt::refusalStatement;
using rt::TableDecl;
using rt::tagIndex;

} // namespace

void declareIntakeTables()
{
    // The trigger trims both names, the same comparison timeZoneInUse makes, so a line holding "A
    // " still protects zone "A".
    TableDecl zone;
    zone.name = QStringLiteral("timezone");
    zone.col(QStringLiteral("时区名"), kTextColumn).col(QStringLiteral("时区"), kTextColumn);
    zone.indexes << tagIndex(zone.name, QStringLiteral("时区名"), true);
    // A zone that a door line names stays: the lines carry the name, not the mask.
    zone.triggers << QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS {S}\"timezone_delete_check\" BEFORE DELETE ON \"timezone\" "
        "WHEN EXISTS (SELECT 1 FROM \"order_line_items\" WHERE trim(\"时区名\") = trim(OLD.\"时区名\")) BEGIN %1 END")
                         .arg(refusalStatement(QStringLiteral("timezone: the zone is in use")));
    rt::Schema::declare(zone);

    // Only 时区名 is needed here: the delete trigger above and timeZoneInUse read it.
    TableDecl lines;
    lines.name = QStringLiteral("order_line_items");
    lines.col(QStringLiteral("时区名"), kTextColumn);
    rt::Schema::declare(lines);

    TableDecl card;
    card.name = QStringLiteral("card");
    card.col(QStringLiteral("序号"), kTextColumn)
        .col(QStringLiteral("卡编号"), kTextColumn)
        .col(QStringLiteral("卡描述"), kTextColumn)
        .col(QStringLiteral("使用标记"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"))
        .col(QStringLiteral("注册时间"), QStringLiteral("TEXT"))
        .col(QStringLiteral("注销时间"), QStringLiteral("TEXT"));
    card.indexes << tagIndex(card.name, QStringLiteral("卡编号"));
    rt::Schema::declare(card);

    // 有效期 is a text column here, while 有效期限 in orders is a date column. The groups stand side by
    // side in one row instead of one line per door as in order_line_items.
    TableDecl info;
    info.name = QStringLiteral("cardinfo");
    info.col(QStringLiteral("用户编号"), kTextColumn)
        .col(QStringLiteral("用户姓名"), kTextColumn)
        .col(QStringLiteral("用户工号"), kTextColumn)
        .col(QStringLiteral("卡编号"), kTextColumn)
        .col(QStringLiteral("有效期"), kTextColumn)
        .col(QStringLiteral("门编号"), kTextColumn)
        .col(QStringLiteral("一门群组"), kTextColumn)
        .col(QStringLiteral("二门群组"), kTextColumn)
        .col(QStringLiteral("三门群组"), kTextColumn)
        .col(QStringLiteral("四门群组"), kTextColumn)
        .col(QStringLiteral("五门群组"), kTextColumn);
    info.indexes << tagIndex(info.name, QStringLiteral("用户编号"));
    rt::Schema::declare(info);
}

} // namespace cards
