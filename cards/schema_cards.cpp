#include "cards/schema_cards.h"

#include "platform/runtime/database.h"

namespace cards {

namespace {

using rt::IndexDecl;
using rt::TableDecl;

const QString kText = QStringLiteral("TEXT NOT NULL DEFAULT ''");
const QString kDate = QStringLiteral("TEXT");
const QString kLogical = QStringLiteral("INTEGER NOT NULL DEFAULT 0");

IndexDecl tag(const QString& table, const QString& name, const QStringList& fields, bool unique = false)
{
    QStringList quoted;
    for (const QString& f : fields)
        quoted << rt::q(f);
    return IndexDecl { table + QLatin1Char('_') + name, quoted.join(QStringLiteral(", ")), unique };
}

QString refuse(const QString& why)
{
    QString text = rt::refusal(why);
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("SELECT RAISE(ABORT, '%1');").arg(text);
}

} // namespace

void declareCardTables()
{
    TableDecl card;
    card.name = QStringLiteral("card");
    card.col(QStringLiteral("序号"), kText)
        .col(QStringLiteral("卡编号"), kText)
        .col(QStringLiteral("卡描述"), kText)
        .col(QStringLiteral("使用标记"), kLogical)
        .col(QStringLiteral("挂失标记"), kLogical)
        .col(QStringLiteral("注册时间"), kDate)
        .col(QStringLiteral("注销时间"), kDate);
    card.indexes << tag(card.name, QStringLiteral("卡编号"), { QStringLiteral("卡编号") });
    rt::Schema::declare(card);

    TableDecl orders;
    orders.name = QStringLiteral("orders");
    orders.col(QStringLiteral("卡编号"), kText)
        .col(QStringLiteral("序号"), kText)
        .col(QStringLiteral("有效期限"), kDate)
        .col(QStringLiteral("制卡时间"), kDate)
        .col(QStringLiteral("状态"), kText);
    orders.indexes << tag(orders.name, QStringLiteral("卡编号"), { QStringLiteral("卡编号") });
    // An order names its person and its card.
    orders.triggers << QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS {S}\"orders_insert_check\" BEFORE INSERT ON \"orders\" WHEN "
        "trim(coalesce(NEW.\"用户编号\", '')) = '' OR trim(coalesce(NEW.\"用户姓名\", '')) = '' OR "
        "trim(coalesce(NEW.\"卡编号\", '')) = '' BEGIN %1 END")
                           .arg(refuse(QStringLiteral("orders: person and card are required")));
    rt::Schema::declare(orders);

    TableDecl lines;
    lines.name = QStringLiteral("order_line_items");
    lines.col(QStringLiteral("分配编号"), kText)
        .col(QStringLiteral("应用群组"), kText)
        .col(QStringLiteral("注册"), kLogical)
        .col(QStringLiteral("注册串"), kText)
        .col(QStringLiteral("时区名"), kText);
    lines.indexes << tag(lines.name, QStringLiteral("分配编号"), { QStringLiteral("分配编号") })
                  << tag(lines.name, QStringLiteral("SETDOOR"), { QStringLiteral("控制器编号"), QStringLiteral("门编号") })
                  << tag(lines.name, QStringLiteral("门编号"), { QStringLiteral("门编号") })
                  << tag(lines.name, QStringLiteral("时区名"), { QStringLiteral("时区名") });
    rt::Schema::declare(lines);

    // The door template and the controller fold of the batch dialogs.
    TableDecl unity;
    unity.name = QStringLiteral("unityord");
    unity.col(QStringLiteral("门编号"), kText)
        .col(QStringLiteral("控制器编号"), kText)
        .col(QStringLiteral("应用群组"), kText)
        .col(QStringLiteral("时区名"), kText)
        .col(QStringLiteral("注册串"), kText)
        .col(QStringLiteral("通讯端口"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"))
        .col(QStringLiteral("设备类型"), kText)
        .col(QStringLiteral("通讯方式"), kText)
        .col(QStringLiteral("ip地址"), kText)
        .col(QStringLiteral("下发标记"), kLogical);
    unity.indexes << tag(unity.name, QStringLiteral("SETDOOR"), { QStringLiteral("控制器编号"), QStringLiteral("门编号") });
    unity.markDeleted = false;
    rt::Schema::declare(unity);

    TableDecl fold;
    fold.name = QStringLiteral("unitxafa");
    fold.col(QStringLiteral("控制器编号"), kText)
        .col(QStringLiteral("应用群组"), kText)
        .col(QStringLiteral("通讯端口"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"))
        .col(QStringLiteral("设备类型"), kText)
        .col(QStringLiteral("通讯方式"), kText)
        .col(QStringLiteral("ip地址"), kText);
    fold.markDeleted = false;
    rt::Schema::declare(fold);

    TableDecl clip;
    clip.name = QStringLiteral("tempitem");
    clip.col(QStringLiteral("条款"), kText);
    clip.markDeleted = false;
    rt::Schema::declare(clip);
}

} // namespace cards
