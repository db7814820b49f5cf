/*
 * Adds ticked doors to existing orders and registers them on the controllers. The dialog's doors
 * go through the template table; runSupplement reads the ticked ones back, folds them by
 * controller and handles the orders one after another. For each order it writes the lines, sends
 * the card, sets the flags and commits, all in one transaction. Controllers cannot be rolled back
 * with the tables, so the order's earlier state is loaded beforehand and sent again when a write
 * is refused.
 */
#include "cards/supplement.h"

#include "cards/orders.h"
#include "cards/registration.h"
#include "devices/exchange.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/database.h"

#include "shell/zq.h"

#include <QSqlQuery>

#include <algorithm>

namespace cards {

namespace {

// Qt binds a null QString as SQL NULL, and a comparison with NULL matches no row; the empty string
// keeps the lookups in writeLine working.
QVariant nn(const QString& s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

// " 5" gives "05"; text that is not a number gives "00".
QString twoDigits(const QString& group)
{
    return QStringLiteral("%1").arg(group.trimmed().toInt(), 2, 10, QLatin1Char('0'));
}

// Appends or rewrites the order's line of a ticked door; the line's flag and time zone stay.
bool writeLine(const QString& number, const TemplateRow& r, rt::EngineError* error)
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
    // Order, controller and door together identify a line, compared exactly as stored. The rowid
    // found here then addresses the update.
    const QVariant found
        = rt::Database::scalar(QStringLiteral("SELECT rowid FROM \"order_line_items\" WHERE \"分配编号\" = ? "
                                              "AND \"控制器编号\" = ? AND \"门编号\" = ?"),
            { number, nn(r.controller), nn(r.door) });
    if (found.isValid() && !found.isNull())
        return rt::Database::exec(QStringLiteral("UPDATE \"order_line_items\" SET \"应用群组\" = ?, \"注册串\" = ?, "
                                                 "\"通讯端口\" = ?, \"设备类型\" = ?, \"通讯方式\" = ?, \"ip地址\" = ? "
                                                 "WHERE rowid = ?"),
            { nn(r.group), regString, r.port, nn(r.type), nn(r.mode), nn(r.ip), found }, error);
    // A new line starts with the all-day zone; an existing line kept its own zone in the update
    // above.
    TemplateRow added = r;
    added.zoneName = kZoneAllDay;
    added.regString = regString;
    return insertDoorLine(number, added, error);
}

// The access-group string of the order's lines on a controller: those of the
// ticked slots and those registered, each with the group stored in its line.
QString groupsOnController(const QList<DoorLine>& lines, const QString& controller, const QString& tickedSlots)
{
    // Starts with all four slots closed, two characters per slot. With ticked slots "88058888", a
    // registered line of group 01 in slot 0 and a ticked line of group 05 in slot 1 give
    // "01058888"; a line neither ticked nor registered leaves its slot at 88.
    QString groups = kNoAccess;
    QList<DoorLine> sorted = lines;
    std::stable_sort(sorted.begin(), sorted.end(), [](const DoorLine& a, const DoorLine& b) { return a.door < b.door; });
    for (const DoorLine& l : std::as_const(sorted)) {
        if (l.controller != controller)
            continue;
        // Passing kNoAccess as tickedSlots makes this false for every slot, so only registered
        // lines count. The restore in runSupplement uses that.
        const bool ticked = tickedSlots.mid(2 * l.slot(), 2) != QLatin1String("88");
        if (ticked || l.registered)
            groups = withGroup(groups, l.slot(), l.group.trimmed());
    }
    return groups;
}

} // namespace

// The row is filled by position, so the SELECT columns and the TemplateRow members must stay in
// step. Zone name and registration string stay null; writeLine sets them when it appends a line.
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

// supplementOrders reads its result by position in this list: index 6 must remain the validity
// date and index 7 the order number.
QStringList supplementOrderFields()
{
    return { QStringLiteral("用户编号"), QStringLiteral("用户姓名"), QStringLiteral("用户工号"), QStringLiteral("职务"),
        QStringLiteral("部门名称"), QStringLiteral("卡编号"), QStringLiteral("有效期限"), QStringLiteral("分配编号") };
}

QList<SupplementOrder> supplementOrders(const QString& sortField)
{
    return supplementOrders(sortField, QString(), {});
}

// A column name cannot be bound as a value, so sortField enters the SQL only if it is in the fixed
// list. The text of `where` is inserted as it stands, with its values in `binds` in the order of
// the question marks.
QList<SupplementOrder> supplementOrders(const QString& sortField, const QString& where, const QVariantList& binds)
{
    static const QStringList sortable { QStringLiteral("用户编号"), QStringLiteral("用户工号"), QStringLiteral("职务"),
        QStringLiteral("部门名称") };
    const QString order = sortable.contains(sortField) ? sortField : sortable.first();
    QList<SupplementOrder> orders;
    QSqlQuery q(rt::Database::db());
    QStringList fields;
    for (const QString& f : supplementOrderFields())
        fields << rt::q(f);
    // All three texts go into one arg call, so a "%1" inside the condition is not taken for a
    // placeholder.
    q.prepare(QStringLiteral("SELECT %1 FROM \"orders\" %2 ORDER BY %3")
                  .arg(fields.join(QStringLiteral(", ")), where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where,
                      rt::q(order)));
    for (const QVariant& b : binds)
        q.addBindValue(b);
    q.exec();
    // The first ten characters are the ISO date, so a time part is dropped; an empty value gives
    // an invalid date.
    while (q.next())
        orders << SupplementOrder { q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
            q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
            QDate::fromString(q.value(6).toString().left(10), Qt::ISODate), q.value(7).toString() };
    return orders;
}

// By the widths given, the fields take 87 bytes and the separators 7, 94 in all, and the card
// number starts at offset 66. An invalid date becomes empty text padded to 8, which keeps the
// order number in its place.
QString supplementItem(const SupplementOrder& o)
{
    const QString validity = o.validity.isValid() ? o.validity.toString(QStringLiteral("yyyyMMdd")) : QString();
    return rt::padBytes(o.customer, 6) + QLatin1Char(' ') + rt::padBytes(o.name, 8) + QLatin1Char(' ')
        + rt::padBytes(o.staffNo, 11) + QLatin1Char(' ') + rt::padBytes(o.title, 18) + QLatin1Char(' ')
        + rt::padBytes(o.department, 18) + QLatin1Char(' ') + rt::padBytes(o.cardNo, 10) + QLatin1Char(' ')
        + rt::padBytes(validity, 8) + QLatin1Char(' ') + rt::padBytes(o.number, 8);
}

// Both callbacks are optional and get the zero-based index of the order. orderDone follows on the
// failure path too, but neither is called when the run ends before its first order.
RunOutcome runSupplement(const QList<SupplementOrder>& orders, int baudRate, const QString& pin,
    const std::function<void(int)>& orderStarted, const std::function<void(int)>& orderDone)
{
    RunOutcome outcome;
    if (orders.isEmpty())
        return outcome;
    rt::EngineError error;
    QList<TemplateRow> ticked;
    for (const TemplateRow& r : templateRows())
        if (r.sent)
            ticked << r;
    // The fold is stored before the test for ticked doors, so an empty one reaches the table as
    // well.
    const QList<FoldRow> fold = foldTemplate(ticked);
    if (!storeFold(fold, &error)) {
        reportStoreFailure(QString(), QString(), {}, error, false);
        outcome.storeFailed = true;
        return outcome;
    }
    if (ticked.isEmpty()) {
        outcome.nothingTicked = true;
        return outcome;
    }
    for (int i = 0; i < orders.size(); ++i) {
        if (orderStarted)
            orderStarted(i);
        const SupplementOrder& o = orders.at(i);
        // Cleared for each order, so a report does not carry the error of the one before.
        error = rt::EngineError();
        // What the controllers hold of this order before the run, to set them
        // back should the run's writes be refused after they took the card.
        OrderEditor before;
        // Must be loaded before the lines are written, or it would show the new groups. An order
        // that cannot be loaded gets no writes and is reported without a door.
        const bool known = before.load(o.number);
        // The lines written and the flags the controllers' answers set are one change.
        rt::Transaction transaction;
        QString refusedDoor;
        bool ok = known;
        for (const TemplateRow& r : std::as_const(ticked)) {
            if (ok && !writeLine(o.number, r, &error)) {
                refusedDoor = r.door.trimmed();
                ok = false;
            }
        }
        // Loaded inside the transaction so that it contains the lines just written;
        // groupsOnController needs them.
        OrderEditor stored;
        if (!ok || !stored.load(o.number)) {
            transaction.rollback();
            // The last argument is false because no controller has been asked yet. The run goes on
            // with the next order.
            reportStoreFailure(o.customer, o.name, refusedDoor.isEmpty() ? QStringList() : QStringList { refusedDoor },
                error, false);
            outcome.storeFailed = true;
            if (orderDone)
                orderDone(i);
            continue;
        }
        const CardEntry entry { o.cardNo.trimmed(), o.name.trimmed(), o.staffNo.trimmed(), pin, o.validity };
        QList<FoldRow> accepted;
        for (const FoldRow& f : fold) {
            // The order's registered doors on this controller go out with it, so
            // adding a door does not take the others away. Failures pass unreported.
            if (sendToController(f, groupsOnController(stored.lines(), f.controller, f.groups), entry, baudRate) == 1)
                accepted << f;
        }
        for (const FoldRow& f : std::as_const(accepted)) {
            // Door number = controller * 4 + slot. For controller 3 with groups "88058888" only
            // slot 1 is ticked, so door 13 gets the flag and group "05". The CAST lets a door
            // stored as "013" match.
            const int base = f.controller.trimmed().toInt() * 4;
            for (int slot = 0; slot < 4 && ok; ++slot) {
                const QString piece = f.groups.mid(2 * slot, 2);
                if (piece == QStringLiteral("88"))
                    continue;
                ok = rt::Database::exec(
                    QStringLiteral("UPDATE \"order_line_items\" SET \"注册\" = 1, \"应用群组\" = ? "
                                   "WHERE \"分配编号\" = ? AND \"控制器编号\" = ? AND CAST(\"门编号\" AS "
                                   "INTEGER) = ?"),
                    { twoDigits(piece), o.number, f.controller, base + slot }, &error);
            }
        }
        if (!accepted.isEmpty())
            ok = ok && markRegistered(o.number, o.customer, o.cardNo, &error);
        // Commits even when no controller accepted: the new lines then stay in the order with
        // their flags unchanged.
        ok = ok && transaction.commit();
        if (!ok) {
            transaction.rollback();
            QStringList doors;
            for (const FoldRow& f : std::as_const(accepted)) {
                for (const TemplateRow& r : std::as_const(ticked))
                    if (r.controller == f.controller)
                        doors << r.door.trimmed();
                // Back to the doors the tables show registered there, or off the controller.
                const QString previous = groupsOnController(before.lines(), f.controller, kNoAccess);
                // No door registered there before means the card is removed; otherwise the earlier
                // groups are sent again. Only controllers that accepted the card are touched.
                const int result = previous == kNoAccess ? removeFromController(f, o.cardNo, baudRate)
                                                         : sendToController(f, previous, entry, baudRate);
                if (result != 1)
                    controllerFailure(f.controller);
            }
            // Empty when no controller accepted and the commit failed; the report then names all
            // ticked doors.
            if (doors.isEmpty())
                for (const TemplateRow& r : std::as_const(ticked))
                    doors << r.door.trimmed();
            reportStoreFailure(o.customer, o.name, doors, error, !accepted.isEmpty());
            outcome.storeFailed = true;
        } else if (!accepted.isEmpty()) {
            // Counts orders, not controllers: one acceptance is enough.
            ++outcome.registered;
        }
        if (orderDone)
            orderDone(i);
    }
    return outcome;
}

} // namespace cards
