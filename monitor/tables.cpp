#include "monitor/tables.h"

#include "platform/runtime/database.h"

namespace monitor {

namespace {

const QString kText = QStringLiteral("TEXT NOT NULL DEFAULT ''");

} // namespace

void declareMonitorTables()
{
    rt::TableDecl t;
    t.name = QStringLiteral("comeinfo");
    t.file = QStringLiteral("comeinfo");
    // Dates as ISO text: 日期 "2024-03-15", 日期时间 and 日期时 "2024-03-15 08:05:00".
    t.col(QStringLiteral("序号"), kText)
        .col(QStringLiteral("卡编号"), kText)
        .col(QStringLiteral("用户编号"), kText)
        .col(QStringLiteral("用户姓名"), kText)
        .col(QStringLiteral("用户工号"), kText)
        .col(QStringLiteral("门编号"), kText)
        .col(QStringLiteral("控制器编号"), kText)
        .col(QStringLiteral("进出标记"), kText)
        .col(QStringLiteral("日期"), QStringLiteral("TEXT"))
        .col(QStringLiteral("时间"), kText)
        .col(QStringLiteral("日期时间"), QStringLiteral("TEXT"))
        .col(QStringLiteral("日期时"), QStringLiteral("TEXT"))
        .col(QStringLiteral("打卡进出"), kText)
        .col(QStringLiteral("事件类型"), kText);
    t.indexes << rt::IndexDecl { QStringLiteral("用户编号"), rt::q(QStringLiteral("用户编号")), false }
              << rt::IndexDecl { QStringLiteral("YHBHRQSJ"),
                     rt::q(QStringLiteral("用户编号")) + QStringLiteral(", ") + rt::q(QStringLiteral("日期时间")),
                     false };
    rt::Schema::declare(t);

    // The live monitor's own list: one row per record decoded since the screen
    // was last opened, in arrival order. 时间 as ISO text "2024-03-15 08:05:00".
    rt::TableDecl online;
    online.name = QStringLiteral("online");
    online.col(QStringLiteral("姓名"), kText)
        .col(QStringLiteral("卡号"), kText)
        .col(QStringLiteral("部门"), kText)
        .col(QStringLiteral("职务"), kText)
        .col(QStringLiteral("时间"), QStringLiteral("TEXT"))
        .col(QStringLiteral("位置"), kText)
        .col(QStringLiteral("状态"), kText)
        .col(QStringLiteral("事件"), kText)
        .col(QStringLiteral("照片"), kText);
    rt::Schema::declare(online);

    // The card subsystem owns these fields; declare only those it has not, so
    // that its definitions stand.
    rt::TableDecl orders;
    orders.name = QStringLiteral("orders");
    const rt::TableDecl* have = rt::Schema::find(orders.name);
    for (const char* name : { "卡编号", "序号", "用户编号", "用户姓名", "用户工号", "部门名称", "职务", "备注", "状态" }) {
        const QString field = QString::fromUtf8(name);
        bool declared = false;
        if (have) {
            for (const rt::ColumnDecl& c : have->columns)
                declared = declared || c.name == field;
        }
        if (!declared)
            orders.col(field, kText);
    }
    if (!orders.columns.isEmpty())
        rt::Schema::declare(orders);
}

} // namespace monitor
