/*
 * Builds a TableDecl for each table, with its columns, indexes and triggers, and hands it to
 * rt::Schema::declare. The lasting records are card, orders and order_line_items; unityord,
 * unitxafa and tempitem are working tables and turn markDeleted off. A column list here can be
 * partial: declareIntakeTables declares card and order_line_items again with the fields its own
 * screens use.
 */
#include "cards/schema_cards.h"

#include "platform/runtime/database.h"

namespace cards {

namespace {

using rt::kDateColumn;
using rt::kLogicalColumn;
using rt::kTextColumn;
using rt::refusalStatement;
using rt::TableDecl;
using rt::tagIndex;

} // namespace

void declareCardTables()
{
    // The intake declaration of card repeats these columns except 挂失标记 and writes some of the
    // types out, so a change to a shared column has to be weighed in both places.
    TableDecl card;
    card.name = QStringLiteral("card");
    card.col(QStringLiteral("序号"), kTextColumn)
        .col(QStringLiteral("卡编号"), kTextColumn)
        .col(QStringLiteral("卡描述"), kTextColumn)
        .col(QStringLiteral("使用标记"), kLogicalColumn)
        .col(QStringLiteral("挂失标记"), kLogicalColumn)
        .col(QStringLiteral("注册时间"), kDateColumn)
        .col(QStringLiteral("注销时间"), kDateColumn);
    card.indexes << tagIndex(card.name, QStringLiteral("卡编号"), { QStringLiteral("卡编号") });
    rt::Schema::declare(card);

    // The trigger refuses an insert whose person number, person name or card number is NULL, empty
    // or only blanks, as coalesce and trim turn all three into ''. It reads 用户编号 and 用户姓名, which
    // have to come from another declaration of the table. Only %1 is filled in here; {S} stays in
    // the text for the schema layer.
    TableDecl orders;
    orders.name = QStringLiteral("orders");
    orders.col(QStringLiteral("卡编号"), kTextColumn)
        .col(QStringLiteral("序号"), kTextColumn)
        .col(QStringLiteral("有效期限"), kDateColumn)
        .col(QStringLiteral("制卡时间"), kDateColumn)
        .col(QStringLiteral("状态"), kTextColumn);
    orders.indexes << tagIndex(orders.name, QStringLiteral("卡编号"), { QStringLiteral("卡编号") });
    // An order names its person and its card.
    orders.triggers << QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS {S}\"orders_insert_check\" BEFORE INSERT ON \"orders\" WHEN "
        "trim(coalesce(NEW.\"用户编号\", '')) = '' OR trim(coalesce(NEW.\"用户姓名\", '')) = '' OR "
        "trim(coalesce(NEW.\"卡编号\", '')) = '' BEGIN %1 END")
                           .arg(refusalStatement(QStringLiteral("orders: person and card are required")));
    rt::Schema::declare(orders);

    // 控制器编号 and 门编号 are indexed here but not among these columns, so another declaration of the
    // table must bring them.
    TableDecl lines;
    lines.name = QStringLiteral("order_line_items");
    lines.col(QStringLiteral("分配编号"), kTextColumn)
        .col(QStringLiteral("应用群组"), kTextColumn)
        .col(QStringLiteral("注册"), kLogicalColumn)
        .col(QStringLiteral("注册串"), kTextColumn)
        .col(QStringLiteral("时区名"), kTextColumn);
    lines.indexes << tagIndex(lines.name, QStringLiteral("分配编号"), { QStringLiteral("分配编号") })
                  << tagIndex(lines.name, QStringLiteral("SETDOOR"),
                         { QStringLiteral("控制器编号"), QStringLiteral("门编号") })
                  << tagIndex(lines.name, QStringLiteral("门编号"), { QStringLiteral("门编号") })
                  << tagIndex(lines.name, QStringLiteral("时区名"), { QStringLiteral("时区名") });
    rt::Schema::declare(lines);

    // The door template and the controller fold of the batch dialogs.
    TableDecl unity;
    unity.name = QStringLiteral("unityord");
    unity.col(QStringLiteral("门编号"), kTextColumn)
        .col(QStringLiteral("控制器编号"), kTextColumn)
        .col(QStringLiteral("应用群组"), kTextColumn)
        .col(QStringLiteral("时区名"), kTextColumn)
        .col(QStringLiteral("注册串"), kTextColumn)
        .col(QStringLiteral("通讯端口"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"))
        .col(QStringLiteral("设备类型"), kTextColumn)
        .col(QStringLiteral("通讯方式"), kTextColumn)
        .col(QStringLiteral("ip地址"), kTextColumn)
        .col(QStringLiteral("下发标记"), kLogicalColumn);
    // The tag SETDOOR also exists on order_line_items; tagIndex gets the table name along with the
    // tag.
    unity.indexes << tagIndex(
        unity.name, QStringLiteral("SETDOOR"), { QStringLiteral("控制器编号"), QStringLiteral("门编号") });
    unity.markDeleted = false;
    rt::Schema::declare(unity);

    // Rows here describe a controller, so unlike unityord the table has no door column.
    TableDecl fold;
    fold.name = QStringLiteral("unitxafa");
    fold.col(QStringLiteral("控制器编号"), kTextColumn)
        .col(QStringLiteral("应用群组"), kTextColumn)
        .col(QStringLiteral("通讯端口"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"))
        .col(QStringLiteral("设备类型"), kTextColumn)
        .col(QStringLiteral("通讯方式"), kTextColumn)
        .col(QStringLiteral("ip地址"), kTextColumn);
    fold.markDeleted = false;
    rt::Schema::declare(fold);

    TableDecl clip;
    clip.name = QStringLiteral("tempitem");
    clip.col(QStringLiteral("条款"), kTextColumn);
    clip.markDeleted = false;
    rt::Schema::declare(clip);
}

} // namespace cards
