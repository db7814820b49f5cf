#include "cards/batch.h"

#include "cards/orders.h"
#include "cards/registration.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/prompter.h"
#include "shell/numbering.h"
#include "shell/zq.h"

#include <QSqlQuery>

namespace cards {

namespace {

QVariant nn(const QString& s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

void controllerMessage(const QString& controller)
{
    rt::prompter().beep();
    rt::prompter().messageBox(QStringLiteral("與[") + controller + QStringLiteral("]號控制器通訊失敗﹗"),
                              rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral("通信錯誤"));
}

} // namespace

bool fillTemplate(const QList<TemplateRow>& rows)
{
    rt::Transaction transaction;
    if (!rt::Database::exec(QStringLiteral("DELETE FROM \"unityord\"")))
        return false;
    for (const TemplateRow& r : rows)
        if (!rt::Database::exec(QStringLiteral("INSERT INTO \"unityord\"(\"门编号\", \"控制器编号\", \"应用群组\", \"时区名\", "
                                               "\"注册串\", \"通讯端口\", \"设备类型\", \"通讯方式\", \"ip地址\", \"下发标记\") "
                                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                { nn(r.door), nn(r.controller), nn(r.group), nn(r.zoneName), nn(r.regString), r.port,
                                  nn(r.type), nn(r.mode), nn(r.ip), r.sent ? 1 : 0 }))
            return false;
    return transaction.commit();
}

QList<TemplateRow> templateRows()
{
    QList<TemplateRow> rows;
    QSqlQuery q(rt::Database::db());
    q.exec(QStringLiteral("SELECT * FROM \"unityord\" ORDER BY \"控制器编号\", \"门编号\""));
    while (q.next()) {
        TemplateRow r;
        r.door = q.value(QStringLiteral("门编号")).toString();
        r.controller = q.value(QStringLiteral("控制器编号")).toString();
        r.group = q.value(QStringLiteral("应用群组")).toString();
        r.zoneName = q.value(QStringLiteral("时区名")).toString();
        r.regString = q.value(QStringLiteral("注册串")).toString();
        r.port = q.value(QStringLiteral("通讯端口")).toInt();
        r.type = q.value(QStringLiteral("设备类型")).toString();
        r.mode = q.value(QStringLiteral("通讯方式")).toString();
        r.ip = q.value(QStringLiteral("ip地址")).toString();
        r.sent = q.value(QStringLiteral("下发标记")).toBool();
        rows << r;
    }
    return rows;
}

QList<FoldRow> foldTemplate(const QList<TemplateRow>& rows)
{
    QList<FoldRow> fold;
    for (const TemplateRow& r : rows) {
        if (fold.isEmpty() || fold.last().controller != r.controller)
            fold << FoldRow { r.controller, kNoAccess, 0, {}, {}, {} };
        FoldRow& f = fold.last();
        f.groups = withGroup(f.groups, r.door.trimmed().toInt() % 4, r.group.trimmed());
        f.port = r.port;
        f.type = r.type;
        f.mode = r.mode;
        f.ip = r.ip;
    }
    return fold;
}

bool storeFold(const QList<FoldRow>& fold)
{
    rt::Transaction transaction;
    if (!rt::Database::exec(QStringLiteral("DELETE FROM \"unitxafa\"")))
        return false;
    for (const FoldRow& f : fold)
        if (!rt::Database::exec(QStringLiteral("INSERT INTO \"unitxafa\"(\"控制器编号\", \"应用群组\", \"通讯端口\", "
                                               "\"设备类型\", \"通讯方式\", \"ip地址\") VALUES (?, ?, ?, ?, ?, ?)"),
                                { nn(f.controller), nn(f.groups), f.port, nn(f.type), nn(f.mode), nn(f.ip) }))
            return false;
    return transaction.commit();
}

QString batchCardPin()
{
    const QString pin = rt::iniText(QStringLiteral("Defaults"), QStringLiteral("BatchPin"), 6).trimmed();
    return pin.isEmpty() ? QStringLiteral("417305") : pin;
}

QList<BatchPerson> availablePersons(const QString& sortField)
{
    static const QStringList allowed { QStringLiteral("用户编号"), QStringLiteral("用户工号"), QStringLiteral("职务"),
                                       QStringLiteral("部门名称") };
    const QString order = allowed.contains(sortField) ? sortField : allowed.first();
    QList<BatchPerson> persons;
    QSqlQuery q(rt::Database::db());
    q.exec(QStringLiteral("SELECT \"用户编号\", \"用户姓名\", \"用户工号\", \"职务\", \"部门名称\" FROM \"customer\" c "
                          "WHERE NOT c.\"使用标记\" AND NOT EXISTS (SELECT 1 FROM \"orders\" o WHERE o.\"用户编号\" = "
                          "c.\"用户编号\") ORDER BY %1")
               .arg(rt::q(order)));
    while (q.next())
        persons << BatchPerson { q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                 q.value(3).toString(), q.value(4).toString() };
    return persons;
}

QList<BatchCard> availableCards()
{
    QList<BatchCard> cards;
    QSqlQuery q(rt::Database::db());
    q.exec(QStringLiteral("SELECT \"序号\", \"卡编号\" FROM \"card\" k WHERE NOT k.\"使用标记\" AND NOT k.\"挂失标记\" "
                          "AND NOT EXISTS (SELECT 1 FROM \"orders\" o WHERE o.\"卡编号\" = k.\"卡编号\") ORDER BY \"序号\""));
    while (q.next())
        cards << BatchCard { q.value(0).toString(), q.value(1).toString() };
    return cards;
}

int runBatch(const QList<BatchPerson>& persons, const QList<BatchCard>& cards, const QDate& validity, int baudRate,
             const QString& pin, const std::function<void(int)>& pairStarted, const std::function<void(int)>& pairDone)
{
    const int pairs = int(qMin(persons.size(), cards.size()));
    const QList<TemplateRow> rows = templateRows();
    if (pairs == 0 || rows.isEmpty())
        return 0;
    const QList<FoldRow> fold = foldTemplate(rows);
    if (!storeFold(fold))
        return 0;
    int registered = 0;
    for (int i = 0; i < pairs; ++i) {
        if (pairStarted)
            pairStarted(i);
        const BatchPerson& p = persons.at(i);
        const BatchCard& c = cards.at(i);
        OrderEditor order;
        order.startNew(QString(), rt::clock().now());
        Order& o = order.order();
        o.customer = p.customer;
        o.name = p.name;
        o.staffNo = p.staffNo;
        o.title = p.title;
        o.department = p.department;
        o.cardSeq = c.seq;
        o.cardNo = c.cardNo;
        o.validity = validity;
        o.memo = rt::Database::scalar(QStringLiteral("SELECT \"照片目录\" FROM \"customer\" WHERE \"用户编号\" = ?"),
                                      { p.customer })
                     .toString();
        rt::EngineError error;
        if (!order.save(&error)) {
            rt::alert(QStringLiteral("保存失敗﹗\n") + error.text, rt::MB_OK | rt::MB_ICONEXCLAMATION,
                      QStringLiteral("信息"));
            if (pairDone)
                pairDone(i);
            continue;
        }
        const QString number = order.order().number;
        for (const TemplateRow& r : rows)
            rt::Database::exec(QStringLiteral("INSERT INTO \"order_line_items\"(\"分配编号\", \"控制器编号\", \"门编号\", "
                                              "\"应用群组\", \"时区名\", \"注册串\", \"通讯端口\", \"设备类型\", \"通讯方式\", "
                                              "\"ip地址\", \"注册\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                               { number, nn(r.controller), nn(r.door), nn(r.group), nn(r.zoneName), nn(r.regString),
                                 r.port, nn(r.type), nn(r.mode), nn(r.ip) });
        const CardEntry entry { c.cardNo, p.name, p.staffNo, pin, validity };
        bool accepted = false;
        for (const FoldRow& f : fold) {
            devices::ControllerExchange exchange({ f.controller, f.mode.trimmed(), f.port, f.ip }, baudRate);
            if (!exchange.open()) {
                controllerMessage(f.controller);
                continue;
            }
            if (sendCardEntry(exchange, entry, f.groups, f.type) == 1) {
                accepted = true;
                rt::Database::exec(QStringLiteral("UPDATE \"order_line_items\" SET \"注册\" = 1 WHERE \"分配编号\" = ? "
                                                  "AND \"控制器编号\" = ?"),
                                   { number, f.controller });
            } else {
                controllerMessage(f.controller);
            }
            exchange.close();
        }
        if (accepted) {
            const QString now = rt::clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            rt::Database::exec(QStringLiteral("UPDATE \"orders\" SET \"状态\" = ? WHERE \"分配编号\" = ?"),
                               { kStateRegistered, number });
            rt::Database::exec(QStringLiteral("UPDATE \"customer\" SET \"使用标记\" = 1 WHERE \"用户编号\" = ?"),
                               { p.customer });
            rt::Database::exec(QStringLiteral("UPDATE \"card\" SET \"使用标记\" = 1, \"注册时间\" = ? WHERE \"卡编号\" = ?"),
                               { now, c.cardNo });
            ++registered;
        }
        if (pairDone)
            pairDone(i);
    }
    return registered;
}

} // namespace cards
