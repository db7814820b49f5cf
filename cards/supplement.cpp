#include "cards/supplement.h"

#include "cards/orders.h"
#include "cards/registration.h"
#include "devices/exchange.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/database.h"

#include <QSqlQuery>

namespace cards {

namespace {

QVariant nn(const QString& s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

QString twoDigits(const QString& group)
{
    return QStringLiteral("%1").arg(group.trimmed().toInt(), 2, 10, QLatin1Char('0'));
}

// Appends or rewrites the order's line of a ticked door; the line's flag and time zone stay.
bool writeLine(const QString& number, const TemplateRow& r)
{
    DoorLine line;
    line.door = r.door;
    line.controller = r.controller;
    line.group = r.group;
    line.port = r.port;
    line.type = r.type;
    line.mode = r.mode;
    line.ip = r.ip;
    const QString regString = storedString(line);
    const QVariant found
        = rt::Database::scalar(QStringLiteral("SELECT rowid FROM \"order_line_items\" WHERE \"分配编号\" = ? "
                                              "AND \"控制器编号\" = ? AND \"门编号\" = ?"),
            { number, nn(r.controller), nn(r.door) });
    if (found.isValid() && !found.isNull())
        return rt::Database::exec(QStringLiteral("UPDATE \"order_line_items\" SET \"应用群组\" = ?, \"注册串\" = ?, "
                                                 "\"通讯端口\" = ?, \"设备类型\" = ?, \"通讯方式\" = ?, \"ip地址\" = ? "
                                                 "WHERE rowid = ?"),
            { nn(r.group), regString, r.port, nn(r.type), nn(r.mode), nn(r.ip), found });
    return rt::Database::exec(
        QStringLiteral("INSERT INTO \"order_line_items\"(\"分配编号\", \"控制器编号\", \"门编号\", "
                       "\"应用群组\", \"时区名\", \"注册串\", \"通讯端口\", \"设备类型\", \"通讯方式\", "
                       "\"ip地址\", \"注册\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
        { number, nn(r.controller), nn(r.door), nn(r.group), kZoneAllDay, regString, r.port, nn(r.type), nn(r.mode),
            nn(r.ip) });
}

} // namespace

bool fillSupplementTemplate()
{
    QList<TemplateRow> rows;
    QSqlQuery q(rt::Database::db());
    q.exec(QStringLiteral(
        "SELECT \"门编号\", \"控制器编号\", \"通讯端口\", \"设备类型\", \"通讯方式\", \"ip地址\" FROM \"door\" "
        "WHERE \"使用标记\" ORDER BY \"门编号\""));
    while (q.next())
        rows << TemplateRow { q.value(0).toString(), q.value(1).toString(), QStringLiteral("00"), QString(), QString(),
            q.value(2).toInt(), q.value(3).toString(), q.value(4).toString(), q.value(5).toString(), false };
    return fillTemplate(rows);
}

QList<SupplementOrder> supplementOrders(const QString& sortField)
{
    static const QStringList allowed { QStringLiteral("用户编号"), QStringLiteral("用户工号"), QStringLiteral("职务"),
        QStringLiteral("部门名称") };
    const QString order = allowed.contains(sortField) ? sortField : allowed.first();
    QList<SupplementOrder> orders;
    QSqlQuery q(rt::Database::db());
    q.exec(QStringLiteral(
        "SELECT \"用户编号\", \"用户姓名\", \"用户工号\", \"职务\", \"部门名称\", \"卡编号\", \"有效期限\", "
        "\"分配编号\" FROM \"orders\" ORDER BY %1")
               .arg(rt::q(order)));
    while (q.next())
        orders << SupplementOrder { q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
            q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
            QDate::fromString(q.value(6).toString().left(10), Qt::ISODate), q.value(7).toString() };
    return orders;
}

QString supplementItem(const SupplementOrder& o)
{
    const QString validity = o.validity.isValid() ? o.validity.toString(QStringLiteral("yyyyMMdd")) : QString();
    return rt::padBytes(o.customer, 6) + QLatin1Char(' ') + rt::padBytes(o.name, 8) + QLatin1Char(' ')
        + rt::padBytes(o.staffNo, 11) + QLatin1Char(' ') + rt::padBytes(o.title, 18) + QLatin1Char(' ')
        + rt::padBytes(o.department, 18) + QLatin1Char(' ') + rt::padBytes(o.cardNo, 10) + QLatin1Char(' ')
        + rt::padBytes(validity, 8) + QLatin1Char(' ') + rt::padBytes(o.number, 8);
}

int runSupplement(const QList<SupplementOrder>& orders, int baudRate, const QString& pin,
    const std::function<void(int)>& orderStarted, const std::function<void(int)>& orderDone)
{
    if (orders.isEmpty())
        return 0;
    rt::Database::exec(QStringLiteral("DELETE FROM \"unitxafa\""));
    QList<TemplateRow> ticked;
    for (const TemplateRow& r : templateRows())
        if (r.sent)
            ticked << r;
    if (ticked.isEmpty())
        return -1;
    const QList<FoldRow> fold = foldTemplate(ticked);
    if (!storeFold(fold))
        return 0;
    int registered = 0;
    for (int i = 0; i < orders.size(); ++i) {
        if (orderStarted)
            orderStarted(i);
        const SupplementOrder& o = orders.at(i);
        for (const TemplateRow& r : ticked)
            writeLine(o.number, r);
        const CardEntry entry { o.cardNo.trimmed(), o.name.trimmed(), o.staffNo.trimmed(), pin, o.validity };
        bool accepted = false;
        for (const FoldRow& f : fold) {
            // The order's registered doors on this controller go out with it, so
            // adding a door does not take the others away.
            QString groups = f.groups;
            QSqlQuery q(rt::Database::db());
            q.prepare(QStringLiteral("SELECT \"门编号\", \"应用群组\" FROM \"order_line_items\" WHERE \"分配编号\" = ? "
                                     "AND \"控制器编号\" = ? AND \"注册\" ORDER BY \"门编号\""));
            q.addBindValue(o.number);
            q.addBindValue(f.controller);
            q.exec();
            while (q.next())
                groups
                    = withGroup(groups, q.value(0).toString().trimmed().toInt() % 4, q.value(1).toString().trimmed());
            devices::ControllerExchange exchange({ f.controller, f.mode.trimmed(), f.port, f.ip }, baudRate);
            if (!exchange.open())
                continue;
            const int result = sendCardEntry(exchange, entry, groups, f.type);
            exchange.close();
            if (result != 1)
                continue;
            accepted = true;
            const int base = f.controller.trimmed().toInt() * 4;
            for (int slot = 0; slot < 4; ++slot) {
                const QString piece = f.groups.mid(2 * slot, 2);
                if (piece == QStringLiteral("88"))
                    continue;
                rt::Database::exec(
                    QStringLiteral("UPDATE \"order_line_items\" SET \"注册\" = 1, \"应用群组\" = ? "
                                   "WHERE \"分配编号\" = ? AND \"控制器编号\" = ? AND CAST(\"门编号\" AS "
                                   "INTEGER) = ?"),
                    { twoDigits(piece), o.number, f.controller, base + slot });
            }
        }
        if (accepted) {
            const QString now = rt::clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            rt::Database::exec(QStringLiteral("UPDATE \"orders\" SET \"状态\" = ? WHERE \"分配编号\" = ?"),
                { kStateRegistered, o.number });
            rt::Database::exec(
                QStringLiteral("UPDATE \"customer\" SET \"使用标记\" = 1 WHERE \"用户编号\" = ?"), { o.customer });
            rt::Database::exec(
                QStringLiteral("UPDATE \"card\" SET \"使用标记\" = 1, \"注册时间\" = ? WHERE \"卡编号\" = ?"),
                { now, o.cardNo });
            ++registered;
        }
        if (orderDone)
            orderDone(i);
    }
    return registered;
}

} // namespace cards
