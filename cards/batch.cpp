/*
 * Registers cards in bulk: a door template is folded into one row per controller, and each person
 * is paired with a card, stored as an order and sent to the controllers of that order's lines. The
 * template and the fold live in the tables `unityord` and `unitxafa`, which are replaced as a
 * whole. In a run, the database work of a pair stays in an open transaction while the controllers
 * are called, because their answers decide which flags are written. If the database then refuses,
 * the cards already accepted are taken off the controllers again. Folding relies on rows grouped
 * by controller, which both the template query and the conversion of stored lines provide.
 */
#include "cards/batch.h"

#include "cards/orders.h"
#include "cards/registration.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/protect.h"
#include "platform/runtime/prompter.h"
#include "shell/numbering.h"
#include "shell/zq.h"

#include <QSqlQuery>

#include <algorithm>

namespace cards {

namespace {

// A null QString would be bound as SQL NULL; this stores an empty text instead, so a field that
// was never filled and one that was emptied look the same in the table.
QVariant nn(const QString& s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

// The column order matters: availablePersons() reads the result by position, 0 to 4. A person with
// any order is left out even when the in-use flag is not set.
const QString kPersonQuery = QStringLiteral(
    "SELECT \"用户编号\", \"用户姓名\", \"用户工号\", \"职务\", \"部门名称\" FROM \"customer\" c "
    "WHERE NOT c.\"使用标记\" AND NOT EXISTS (SELECT 1 FROM \"orders\" o WHERE o.\"用户编号\" = c.\"用户编号\")");

// Appends the pair's order and its lines from the template; the new order's
// number, or empty with the door whose line was refused (empty: the order itself).
QString storeBatchOrder(const BatchPerson& p, const BatchCard& c, const QDate& validity,
                        const QList<TemplateRow>& rows, QString* refusedDoor, rt::EngineError* error)
{
    // Opens no transaction of its own. After an empty return the order, and the lines before the
    // refused one, may already be written, so the caller has to roll back.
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
    if (!order.save(error))
        return QString();
    const QString number = order.order().number;
    for (const TemplateRow& r : rows) {
        // The only place that names a door, which is how the caller tells a refused line from a
        // refused order.
        if (!insertDoorLine(number, r, error)) {
            *refusedDoor = r.door;
            return QString();
        }
    }
    return number;
}

// A null controller selects every row, while an empty but non-null one matches only rows whose
// controller is empty. The default argument is null.
QStringList doorsOf(const QList<TemplateRow>& rows, const QString& controller = QString())
{
    QStringList doors;
    for (const TemplateRow& r : rows)
        if (controller.isNull() || r.controller == controller)
            doors << r.door.trimmed();
    return doors;
}

} // namespace

bool fillTemplate(const QList<TemplateRow>& rows)
{
    // Deleting and refilling form one change: the commit is reached only after every row was
    // accepted, so a refused row does not leave a half-filled template committed.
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

bool setTemplateSent(const QString& door, bool sent, rt::EngineError* error)
{
    return rt::Database::exec(
        QStringLiteral("UPDATE \"unityord\" SET \"下发标记\" = ? WHERE \"门编号\" = ?"), { sent ? 1 : 0, door }, error);
}

bool setTemplateGroup(const QString& door, const QString& group, rt::EngineError* error)
{
    return rt::Database::exec(
        QStringLiteral("UPDATE \"unityord\" SET \"应用群组\" = ? WHERE \"门编号\" = ?"), { group, door }, error);
}

// The sort order is part of the contract, as foldTemplate() needs the rows of a controller next to
// each other. A query that fails gives an empty list, which runBatch() treats like an empty
// template.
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
        // Only the last fold row is compared, so the input must be grouped: controllers A, A, B
        // give two rows, but A, B, A would give three, with A's doors split over two of them.
        if (fold.isEmpty() || fold.last().controller != r.controller)
            fold << FoldRow { r.controller, kNoAccess, 0, {}, {}, {} };
        FoldRow& f = fold.last();
        // The door's slot in the group string is its number modulo 4: doors 5, 6 and 7 take slots
        // 1, 2 and 3, and door 8 takes slot 0. A door text that is not a number converts to 0 and
        // so also lands in slot 0.
        f.groups = withGroup(f.groups, r.door.trimmed().toInt() % 4, r.group.trimmed());
        f.port = r.port;
        f.type = r.type;
        f.mode = r.mode;
        f.ip = r.ip;
    }
    return fold;
}

bool storeFold(const QList<FoldRow>& fold, rt::EngineError* error)
{
    // Same pattern as fillTemplate(): the old fold goes and the new one comes in a single
    // transaction.
    rt::Transaction transaction;
    if (!rt::Database::exec(QStringLiteral("DELETE FROM \"unitxafa\""), {}, error))
        return false;
    for (const FoldRow& f : fold)
        if (!rt::Database::exec(QStringLiteral("INSERT INTO \"unitxafa\"(\"控制器编号\", \"应用群组\", \"通讯端口\", "
                                               "\"设备类型\", \"通讯方式\", \"ip地址\") VALUES (?, ?, ?, ?, ?, ?)"),
                                { nn(f.controller), nn(f.groups), f.port, nn(f.type), nn(f.mode), nn(f.ip) }, error))
            return false;
    return transaction.commit();
}

QList<TemplateRow> asTemplate(QList<DoorLine> lines)
{
    // The comparison is by text, so controller "10" comes before "2". That is enough for folding,
    // which needs equal controllers side by side and not numeric order. The list is taken by
    // value, so the caller's order is untouched.
    std::stable_sort(lines.begin(), lines.end(), [](const DoorLine& a, const DoorLine& b) {
        return a.controller != b.controller ? a.controller < b.controller : a.door < b.door;
    });
    QList<TemplateRow> rows;
    // The initialiser ends at the address, so `sent` keeps its default of false for rows made from
    // stored lines.
    for (const DoorLine& l : std::as_const(lines))
        rows << TemplateRow { l.door, l.controller, l.group, l.zoneName, l.regString, l.port, l.type, l.mode, l.ip };
    return rows;
}

QString batchCardPin()
{
    // Kept protected like the other PINs; a plain value of digits is still read.
    const QString pin = rt::iniProtected(QStringLiteral("Defaults"), QStringLiteral("BatchPin"), 6).trimmed();
    return pin.isEmpty() ? QStringLiteral("417305") : pin;
}

// These are the columns of kPersonQuery. A search condition is applied outside that query, so it
// can see no other field of the person.
QStringList availablePersonFields()
{
    return { QStringLiteral("用户编号"), QStringLiteral("用户姓名"), QStringLiteral("用户工号"), QStringLiteral("职务"),
             QStringLiteral("部门名称") };
}

QList<BatchPerson> availablePersons(const QString& sortField)
{
    return availablePersons(sortField, QString(), {});
}

QList<BatchPerson> availablePersons(const QString& sortField, const QString& where, const QVariantList& binds)
{
    static const QStringList sortable { QStringLiteral("用户编号"), QStringLiteral("用户工号"), QStringLiteral("职务"),
                                        QStringLiteral("部门名称") };
    // A column name cannot be bound as a value, so it is checked against the fixed list before it
    // enters the SQL text. Anything else, the name field included, falls back to the person
    // number.
    const QString order = sortable.contains(sortField) ? sortField : sortable.first();
    QList<BatchPerson> persons;
    QSqlQuery q(rt::Database::db());
    // The person query is wrapped as a subquery because it has a WHERE of its own; the extra
    // condition then narrows its result. The arguments are replaced in one pass, so a percent sign
    // with a digit inside the condition is not taken for a placeholder.
    q.prepare(QStringLiteral("SELECT * FROM (%1) %2 ORDER BY %3")
                  .arg(kPersonQuery, where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where, rt::q(order)));
    // Positional binding: the values must come in the order of the question marks in the
    // condition.
    for (const QVariant& b : binds)
        q.addBindValue(b);
    q.exec();
    while (q.next())
        persons << BatchPerson { q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                 q.value(3).toString(), q.value(4).toString() };
    return persons;
}

// A card must pass both tests, its flags and the absence of an order, since an order may exist
// whose card was never marked in use. The sort order decides who gets which card, as runBatch()
// pairs the lists by position.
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

// The groups are passed apart from the fold row, so a caller can send other access rights than the
// row holds. Each call opens and closes its own connection. Callers must compare the result with
// 1, because 0 stands for a failed opening.
int sendToController(const FoldRow& fold, const QString& groups, const CardEntry& entry, int baudRate)
{
    devices::ControllerExchange exchange({ fold.controller, fold.mode.trimmed(), fold.port, fold.ip }, baudRate);
    if (!exchange.open())
        return 0;
    const int result = sendCardEntry(exchange, entry, groups, fold.type);
    exchange.close();
    return result;
}

int removeFromController(const FoldRow& fold, const QString& cardNo, int baudRate)
{
    devices::ControllerExchange exchange({ fold.controller, fold.mode.trimmed(), fold.port, fold.ip }, baudRate);
    if (!exchange.open())
        return 0;
    const int result = ZqDelList(exchange.devNo(), cardSerial(cardNo));
    exchange.close();
    // A card the controller does not list is already in the wanted state, so this result counts as
    // success.
    return result == -11 ? 1 : result;
}

// The line starts with its registered flag at 0; runBatch() raises it once the line's controller
// has accepted the card. The template's `sent` flag is not stored.
bool insertDoorLine(const QString& number, const TemplateRow& r, rt::EngineError* error)
{
    return rt::Database::exec(QStringLiteral("INSERT INTO \"order_line_items\"(\"分配编号\", \"控制器编号\", \"门编号\", "
                                             "\"应用群组\", \"时区名\", \"注册串\", \"通讯端口\", \"设备类型\", \"通讯方式\", "
                                             "\"ip地址\", \"注册\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                              { number, nn(r.controller), nn(r.door), nn(r.group), nn(r.zoneName), nn(r.regString),
                                r.port, nn(r.type), nn(r.mode), nn(r.ip) },
                              error);
}

void controllerFailure(const QString& controller)
{
    rt::alert(QStringLiteral("與[") + controller + QStringLiteral("]號控制器通訊失敗﹗"), rt::MB_OK | rt::MB_ICONEXCLAMATION,
              QStringLiteral("通信錯誤"));
}

// The chain stops at the first refusal, so `error` still describes that statement. Updates before
// it may have gone through, so this belongs inside the caller's transaction.
bool markRegistered(const QString& number, const QString& customer, const QString& cardNo, rt::EngineError* error)
{
    const QString now = rt::clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return rt::Database::exec(QStringLiteral("UPDATE \"orders\" SET \"状态\" = ? WHERE \"分配编号\" = ?"),
                              { kStateRegistered, number }, error)
        && rt::Database::exec(QStringLiteral("UPDATE \"customer\" SET \"使用标记\" = 1 WHERE \"用户编号\" = ?"),
                              { customer }, error)
        && rt::Database::exec(QStringLiteral("UPDATE \"card\" SET \"使用标记\" = 1, \"注册时间\" = ? WHERE \"卡编号\" = ?"),
                              { now, cardNo }, error);
}

// Builds one sentence from parts: person, then the doors if there are any, then the ending chosen
// by `withdrawn`. The engine's own message follows on a second line when there is one.
void reportStoreFailure(const QString& customer, const QString& name, const QStringList& doors,
                        const rt::EngineError& error, bool withdrawn)
{
    QString text = QStringLiteral("用戶[") + customer.trimmed() + QLatin1Char(' ') + name.trimmed() + QStringLiteral("]");
    if (!doors.isEmpty())
        text += QStringLiteral("的門[") + doors.join(QStringLiteral("､")) + QStringLiteral("]");
    text += withdrawn ? QStringLiteral("的註冊無法保存﹐已從控制器撤回﹗") : QStringLiteral("無法保存﹐沒有註冊﹗");
    if (!error.text.isEmpty())
        text += QLatin1Char('\n') + error.text;
    rt::alert(text, rt::MB_OK | rt::MB_ICONEXCLAMATION, QStringLiteral("信息"));
}

RunOutcome runBatch(const QList<BatchPerson>& persons, const QList<BatchCard>& cards, const QDate& validity,
                    int baudRate, const QString& pin, const std::function<void(int)>& pairStarted,
                    const std::function<void(int)>& pairDone)
{
    RunOutcome outcome;
    // With 5 persons and 3 cards there are 3 pairs; the last 2 persons are not touched.
    const int pairs = int(qMin(persons.size(), cards.size()));
    const QList<TemplateRow> rows = templateRows();
    // Leaves before storeFold(), so a run with nothing to do keeps the previous content of
    // `unitxafa`.
    if (pairs == 0 || rows.isEmpty())
        return outcome;
    rt::EngineError error;
    // Stored once for the whole run from the template. The pairs below do not read it back; each
    // folds the lines of its own order.
    if (!storeFold(foldTemplate(rows), &error)) {
        reportStoreFailure(QString(), QString(), {}, error, false);
        outcome.storeFailed = true;
        return outcome;
    }
    for (int i = 0; i < pairs; ++i) {
        if (pairStarted)
            pairStarted(i);
        const BatchPerson& p = persons.at(i);
        const BatchCard& c = cards.at(i);
        // The order, its lines and the flags the controllers' answers set are
        // one change: nothing of the pair stays that the controllers do not hold.
        rt::Transaction transaction;
        // Cleared for each pair, so that a report cannot show the engine text of an earlier one.
        error = rt::EngineError();
        QString refusedDoor;
        const QString number = storeBatchOrder(p, c, validity, rows, &refusedDoor, &error);
        OrderEditor stored;
        // The order is read back within the same transaction. When it was stored but cannot be
        // loaded, no door is named and the report speaks of the person alone.
        if (number.isEmpty() || !stored.load(number)) {
            transaction.rollback();
            reportStoreFailure(p.customer, p.name, refusedDoor.isEmpty() ? QStringList() : QStringList { refusedDoor },
                               error, false);
            outcome.storeFailed = true;
            // Called for a failed pair too, so each started pair is also ended for the caller.
            if (pairDone)
                pairDone(i);
            continue;
        }
        // The controllers get what was stored, not what the template says.
        const QList<TemplateRow> lines = asTemplate(stored.lines());
        const CardEntry entry { c.cardNo, p.name, p.staffNo, pin, validity };
        QList<FoldRow> accepted;
        for (const FoldRow& f : foldTemplate(lines)) {
            // One failing controller does not stop the others. If controller 1 accepts and
            // controller 2 does not, the order counts as registered, but only the lines of
            // controller 1 get their flag.
            if (sendToController(f, f.groups, entry, baudRate) == 1)
                accepted << f;
            else
                controllerFailure(f.controller);
        }
        bool ok = true;
        // Once `ok` is false the remaining updates are skipped, which keeps the first error for
        // the report.
        for (const FoldRow& f : std::as_const(accepted))
            ok = ok
                && rt::Database::exec(QStringLiteral("UPDATE \"order_line_items\" SET \"注册\" = 1 WHERE \"分配编号\" = ? "
                                                     "AND \"控制器编号\" = ?"),
                                      { number, f.controller }, &error);
        // When no controller accepted, `ok` is still true: the order is committed unregistered and
        // is not counted. Person and card stay unmarked, yet both leave the offered lists because
        // an order now names them.
        if (!accepted.isEmpty())
            ok = ok && markRegistered(number, p.customer, c.cardNo, &error);
        ok = ok && transaction.commit();
        if (!ok) {
            // The database is reset first, then the controllers. Only those in `accepted` are
            // asked to drop the card, and a failure at one is shown without keeping the rest from
            // being tried.
            transaction.rollback();
            QStringList doors;
            for (const FoldRow& f : std::as_const(accepted)) {
                doors << doorsOf(lines, f.controller);
                if (removeFromController(f, c.cardNo, baudRate) != 1)
                    controllerFailure(f.controller);
            }
            // Names the doors of the controllers that had accepted, or all doors of the order when
            // none had.
            reportStoreFailure(p.customer, p.name, doors.isEmpty() ? doorsOf(lines) : doors, error, !accepted.isEmpty());
            outcome.storeFailed = true;
        } else if (!accepted.isEmpty()) {
            // Counts orders and not controllers: a card accepted by three controllers adds 1.
            ++outcome.registered;
        }
        if (pairDone)
            pairDone(i);
    }
    return outcome;
}

} // namespace cards
