/*
 * Keeps one card order and its door lines in memory while they are edited, then writes them to the
 * database together. load() or startNew() fills the editor; choosing, adding, removing and pasting
 * change only its members; save() turns them into SQL and reloads. A rowid of 0 marks what is not
 * stored yet, while m_removed and m_purgeBlank remember what must still be deleted. Door lines
 * also travel as strings with fixed positions, so the functions that build and parse them must
 * agree on the offsets.
 */
#include "cards/orders.h"

#include "shell/numbering.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace cards {

namespace {

QString text(const QSqlQuery& query, const char* field)
{
    return query.value(QString::fromUtf8(field)).toString();
}

// Only the first ten characters count, so "2024-05-01 08:30:00" gives 2024-05-01. NULL or
// malformed text gives an invalid date, which storedDate() writes back as NULL.
QDate dateOf(const QVariant& v)
{
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// Reverses storedDateTime(): "2024-05-01 08:30:00" becomes "2024-05-01T08:30:00" before the ISO
// parse. NULL gives an invalid time.
QDateTime dateTimeOf(const QVariant& v)
{
    QString s = v.toString().trimmed();
    s.replace(QLatin1Char(' '), QLatin1Char('T'));
    return QDateTime::fromString(s, Qt::ISODate);
}

QVariant storedDate(const QDate& d)
{
    return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant(QMetaType(QMetaType::QString));
}

QVariant storedDateTime(const QDateTime& t)
{
    return t.isValid() ? QVariant(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                       : QVariant(QMetaType(QMetaType::QString));
}

// Reads the columns by name, so the query must select rowid explicitly; in SQLite a plain * does
// not return it.
DoorLine lineFrom(const QSqlQuery& query)
{
    DoorLine l;
    l.rowid = query.value(QStringLiteral("rowid")).toLongLong();
    l.order = text(query, "分配编号");
    l.door = text(query, "门编号");
    l.controller = text(query, "控制器编号");
    l.group = text(query, "应用群组");
    l.port = query.value(QStringLiteral("通讯端口")).toInt();
    l.type = text(query, "设备类型");
    l.mode = text(query, "通讯方式");
    l.ip = text(query, "ip地址");
    l.registered = query.value(QStringLiteral("注册")).toBool();
    l.regString = text(query, "注册串");
    l.zoneName = text(query, "时区名");
    return l;
}

// The eleven names stand in the same order as the values of lineValues(), and save() has eleven
// placeholders for them. A new column must be added in all three places.
const QString kLineFields = QStringLiteral(
    "\"分配编号\", \"门编号\", \"控制器编号\", \"应用群组\", \"通讯端口\", \"设备类型\", \"通讯方式\", \"ip地址\", "
    "\"注册\", \"注册串\", \"时区名\"");

// Text fields are never NULL: an unset text is stored as empty text.
QVariant t(const QString& s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

// The order number is a separate argument because a line added to a new order carries an empty
// one; the real number is known only after the order row is inserted.
QVariantList lineValues(const DoorLine& l, const QString& orderNo)
{
    return { t(orderNo), t(l.door), t(l.controller), t(l.group), l.port, t(l.type), t(l.mode), t(l.ip),
             l.registered ? 1 : 0, t(l.regString), t(l.zoneName) };
}

// The error is optional and is left untouched on success.
bool run(QSqlQuery& query, rt::EngineError* error)
{
    if (query.exec())
        return true;
    if (error)
        *error = rt::mapSqlError(query.lastError());
    return false;
}

} // namespace

DoorLine parseRegistrationString(const QString& text, const QString& orderNo)
{
    DoorLine l;
    l.order = orderNo;
    l.door = text.mid(0, 4);
    l.controller = text.mid(4, 4);
    l.group = text.mid(8, 2);
    l.port = text.mid(10, 3).trimmed().toInt();
    l.type = text.mid(13, 1);
    l.mode = text.mid(14, 1);
    l.ip = text.mid(15, kIpWidth).trimmed();
    l.regString = text;
    l.zoneName = kZoneAllDay;
    return l;
}

// left() cuts but does not pad, so door and controller must bring four characters, the group two,
// and type and mode one each. The port is padded to three digits, 3 becoming "003", and must not
// exceed 999. Otherwise the later parts shift away from the offsets that parseRegistrationString()
// reads.
QString pickerString(const QString& door, const QString& controller, const QString& group, int port,
                     const QString& type, const QString& mode, const QString& ip)
{
    return door.left(4) + controller.left(4) + group.left(2) + QStringLiteral("%1").arg(port, 3, 10, QLatin1Char('0'))
        + type.trimmed() + mode.trimmed() + ip.trimmed().left(kIpWidth);
}

QString storedString(const DoorLine& line)
{
    return line.door.left(4) + line.controller.left(4) + line.group.left(2)
        + QStringLiteral("%1").arg(line.port, 3, 10, QLatin1Char('0')) + line.type.left(1) + line.mode.left(1)
        + line.ip.left(kIpWidth).leftJustified(kIpWidth, QLatin1Char(' '));
}

QStringList OrderEditor::orderNumbers()
{
    QStringList numbers;
    QSqlQuery query(rt::Database::db());
    query.exec(QStringLiteral("SELECT \"分配编号\" FROM \"orders\" ORDER BY \"分配编号\""));
    while (query.next())
        numbers << query.value(0).toString();
    return numbers;
}

// The state is trimmed before the comparison, so padded values match too. registerAll() takes an
// empty result to mean that the card is not registered.
QString OrderEditor::registeredOrderOfCard(const QString& cardNo)
{
    return rt::Database::scalar(QStringLiteral("SELECT \"分配编号\" FROM \"orders\" WHERE \"卡编号\" = ? AND "
                                               "trim(\"状态\") = ? ORDER BY \"分配编号\" LIMIT 1"),
                                { cardNo, kStateRegistered })
        .toString();
}

// The lines go before their order, and each step runs only if the one before it succeeded. An
// editor that has this order loaded is not told.
bool OrderEditor::removeOrder(const QString& number, rt::EngineError* error)
{
    rt::Transaction transaction;
    const bool ok
        = rt::Database::exec(QStringLiteral("DELETE FROM \"order_line_items\" WHERE \"分配编号\" = ?"), { number }, error)
        && rt::Database::exec(QStringLiteral("DELETE FROM \"orders\" WHERE \"分配编号\" = ?"), { number }, error)
        && transaction.commit();
    if (!ok)
        transaction.rollback();
    return ok;
}

// Both queries fill local variables first, and the members are replaced only after both have
// succeeded. A failed load therefore leaves the current order and its pending edits as they were.
bool OrderEditor::load(const QString& number)
{
    QSqlQuery query(rt::Database::db());
    query.prepare(QStringLiteral("SELECT rowid, * FROM \"orders\" WHERE \"分配编号\" = ?"));
    query.addBindValue(number);
    if (!query.exec() || !query.next())
        return false;
    Order o;
    o.rowid = query.value(QStringLiteral("rowid")).toLongLong();
    o.number = text(query, "分配编号");
    o.customer = text(query, "用户编号");
    o.name = text(query, "用户姓名");
    o.staffNo = text(query, "用户工号");
    o.title = text(query, "职务");
    o.department = text(query, "部门名称");
    o.memo = text(query, "备注");
    o.cardNo = text(query, "卡编号");
    o.cardSeq = text(query, "序号");
    o.validity = dateOf(query.value(QStringLiteral("有效期限")));
    o.issued = dateTimeOf(query.value(QStringLiteral("制卡时间")));
    o.issuer = text(query, "职员姓名");
    o.state = text(query, "状态");

    QList<DoorLine> lines;
    QSqlQuery lq(rt::Database::db());
    lq.prepare(QStringLiteral("SELECT rowid, * FROM \"order_line_items\" WHERE \"分配编号\" = ? ORDER BY rowid"));
    lq.addBindValue(number);
    if (!lq.exec())
        return false;
    while (lq.next())
        lines << lineFrom(lq);

    // From here the editor mirrors the tables, so earlier notes about rows to delete no longer
    // apply.
    m_hasOrder = true;
    m_order = o;
    m_lines = lines;
    m_removed.clear();
    m_purgeBlank = false;
    return true;
}

// The order's number stays empty until save() reads it back from the inserted row. Lines added
// before that carry the empty number as well.
void OrderEditor::startNew(const QString& issuer, const QDateTime& issued)
{
    shell::zidongbianhao(QStringLiteral("orders"));
    m_hasOrder = true;
    m_order = Order();
    m_order.issuer = issuer;
    m_order.issued = issued;
    m_lines.clear();
    m_removed.clear();
    m_purgeBlank = false;
}

void OrderEditor::clear()
{
    m_hasOrder = false;
    m_order = Order();
    m_lines.clear();
    m_removed.clear();
    m_purgeBlank = false;
}

// The comparison is exact, without trimming or number conversion: "5" does not find "0005".
int OrderEditor::lineOfDoor(const QString& door) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines.at(i).door == door)
            return i;
    return -1;
}

// The order gets its own copies of the person's fields, so later changes to the customer row do
// not reach it. When the person is not found, the order keeps its previous values.
bool OrderEditor::chooseCustomer(const QString& customer)
{
    QSqlQuery query(rt::Database::db());
    query.prepare(QStringLiteral("SELECT * FROM \"customer\" WHERE \"用户编号\" = ?"));
    query.addBindValue(customer);
    if (!query.exec() || !query.next())
        return false;
    m_order.customer = text(query, "用户编号");
    m_order.name = text(query, "用户姓名");
    m_order.staffNo = text(query, "用户工号");
    m_order.title = text(query, "职务");
    m_order.department = text(query, "部门名称");
    m_order.memo = text(query, "照片目录");
    return true;
}

bool OrderEditor::chooseCard(const QString& cardNo)
{
    QSqlQuery query(rt::Database::db());
    query.prepare(QStringLiteral("SELECT \"卡编号\", \"序号\" FROM \"card\" WHERE \"卡编号\" = ?"));
    query.addBindValue(cardNo);
    if (!query.exec() || !query.next())
        return false;
    m_order.cardNo = query.value(0).toString();
    m_order.cardSeq = query.value(1).toString();
    return true;
}

// Writes the order row first, since new lines need its number, then the deletions, then the
// remaining lines. Without a current order there is nothing to store and the result is true.
bool OrderEditor::save(rt::EngineError* error)
{
    if (!m_hasOrder)
        return true;
    QSqlDatabase db = rt::Database::db();
    rt::Transaction transaction(db);
    const Order& o = m_order;
    // The twelve values follow the order of the column list below and serve both the insert and
    // the update.
    const QVariantList values { t(o.customer), t(o.name), t(o.staffNo), t(o.title), t(o.department), t(o.memo),
                                t(o.cardNo), t(o.cardSeq), storedDate(o.validity), storedDateTime(o.issued),
                                t(o.issuer), t(o.state) };
    const QString fields = QStringLiteral("\"用户编号\", \"用户姓名\", \"用户工号\", \"职务\", \"部门名称\", \"备注\", "
                                          "\"卡编号\", \"序号\", \"有效期限\", \"制卡时间\", \"职员姓名\", \"状态\"");
    QSqlQuery query(db);
    QString number = o.number;
    if (o.rowid == 0) {
        query.prepare(QStringLiteral("INSERT INTO \"orders\"(%1, \"分配编号\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                     "?, ?, '')")
                          .arg(fields));
        for (const QVariant& v : values)
            query.addBindValue(v);
        if (!run(query, error))
            return false;
        // The insert puts the row last; the key default has numbered it.
        QSqlQuery last(db);
        // Must run before another row is inserted into the table, because it takes the highest
        // rowid as the new order.
        last.exec(QStringLiteral("SELECT rowid, \"分配编号\" FROM \"orders\" ORDER BY rowid DESC LIMIT 1"));
        if (!last.next())
            return false;
        number = last.value(1).toString();
    } else {
        // The row-value form lets the update share the column list with the insert. The order
        // number is not among the columns, so a stored order keeps it.
        query.prepare(QStringLiteral("UPDATE \"orders\" SET (%1) = (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) WHERE rowid = ?")
                          .arg(fields));
        for (const QVariant& v : values)
            query.addBindValue(v);
        query.addBindValue(o.rowid);
        if (!run(query, error))
            return false;
    }
    for (qint64 rowid : m_removed) {
        QSqlQuery del(db);
        del.prepare(QStringLiteral("DELETE FROM \"order_line_items\" WHERE rowid = ?"));
        del.addBindValue(rowid);
        if (!run(del, error))
            return false;
    }
    // This delete is not limited to the current order: it takes the rows with a blank door number
    // from the whole table.
    if (m_purgeBlank) {
        QSqlQuery del(db);
        del.prepare(QStringLiteral("DELETE FROM \"order_line_items\" WHERE trim(\"门编号\") = ''"));
        if (!run(del, error))
            return false;
    }
    // New lines are inserted in list order, which load() later reproduces by sorting on rowid.
    for (const DoorLine& l : std::as_const(m_lines)) {
        QSqlQuery lq(db);
        if (l.rowid == 0) {
            lq.prepare(QStringLiteral("INSERT INTO \"order_line_items\"(%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                           .arg(kLineFields));
        } else {
            lq.prepare(QStringLiteral("UPDATE \"order_line_items\" SET (%1) = (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                      "WHERE rowid = ?")
                           .arg(kLineFields));
        }
        for (const QVariant& v : lineValues(l, number))
            lq.addBindValue(v);
        // The update has one placeholder more than the insert, for the rowid in its WHERE clause.
        if (l.rowid != 0)
            lq.addBindValue(l.rowid);
        if (!run(lq, error))
            return false;
    }
    // The pending deletions are cleared only by the reload after the commit, so a failure up to
    // this point leaves them noted for another attempt.
    if (!transaction.commit()) {
        if (error)
            *error = rt::mapSqlError(db.lastError());
        return false;
    }
    // Reload, so that new rows carry their numbers and record numbers.
    return load(number);
}

// A new order has no row to return to, so it is cleared. A stored one is read again, and is
// cleared too if that read fails.
void OrderEditor::restore()
{
    if (isNew() || !m_hasOrder)
        clear();
    else if (!load(m_order.number))
        clear();
}

// Walks backwards so that removing a line does not shift the indices still to be visited. Stored
// lines leave their rowid in m_removed; unstored ones simply vanish. The purge flag is set even
// when no blank line was found.
void OrderEditor::dropBlankDoors()
{
    for (int i = m_lines.size() - 1; i >= 0; --i) {
        if (m_lines.at(i).door.trimmed().isEmpty()) {
            if (m_lines.at(i).rowid != 0)
                m_removed << m_lines.at(i).rowid;
            m_lines.removeAt(i);
        }
    }
    m_purgeBlank = true;
}

// The first four characters of the string are the door: "0005..." is refused when a line already
// has door "0005". Blank lines are dropped even if the new one then proves a duplicate.
OrderEditor::AddResult OrderEditor::addLine(const QString& regString)
{
    if (regString.isEmpty() || !m_hasOrder)
        return AddResult::Nothing;
    dropBlankDoors();
    if (lineOfDoor(regString.left(4)) >= 0)
        return AddResult::Duplicate;
    m_lines << parseRegistrationString(regString, m_order.number);
    return AddResult::Added;
}

// A registered line must be cancelled first, which clears its flag; removing it here would lose
// the record that a controller holds the card.
bool OrderEditor::removeLine(int index)
{
    if (index < 0 || index >= m_lines.size() || m_lines.at(index).registered)
        return false;
    if (m_lines.at(index).rowid != 0)
        m_removed << m_lines.at(index).rowid;
    m_lines.removeAt(index);
    return true;
}

// Copies the lines as they stand in the editor, unsaved ones included. Emptying and refilling the
// table share one transaction. An order without lines leaves the clipboard empty.
bool OrderEditor::copyLines(rt::EngineError* error)
{
    dropBlankDoors();
    QSqlDatabase db = rt::Database::db();
    rt::Transaction transaction(db);
    QSqlQuery del(db);
    del.prepare(QStringLiteral("DELETE FROM \"tempitem\""));
    if (!run(del, error))
        return false;
    for (const DoorLine& l : std::as_const(m_lines)) {
        QSqlQuery ins(db);
        ins.prepare(QStringLiteral("INSERT INTO \"tempitem\"(\"条款\") VALUES (?)"));
        ins.addBindValue(storedString(l));
        if (!run(ins, error))
            return false;
    }
    if (!transaction.commit()) {
        if (error)
            *error = rt::mapSqlError(db.lastError());
        return false;
    }
    return true;
}

// Pasted lines start unregistered and unstored, whatever they were in the order they came from.
// The door check also sees lines pasted earlier in this loop, so a door that occurs twice in the
// clipboard is added once.
int OrderEditor::pasteLines()
{
    dropBlankDoors();
    if (!m_hasOrder)
        return 0;
    QSqlQuery query(rt::Database::db());
    query.exec(QStringLiteral("SELECT \"条款\" FROM \"tempitem\" ORDER BY rowid"));
    int added = 0;
    while (query.next()) {
        const QString s = query.value(0).toString().trimmed();
        if (s.isEmpty() || lineOfDoor(s.left(4)) >= 0)
            continue;
        m_lines << parseRegistrationString(s, m_order.number);
        ++added;
    }
    return added;
}

} // namespace cards

namespace cards {

// Rows whose mark is 0 or NULL are left out. A failed query gives an empty list.
QList<DoorChoice> doorsInUse()
{
    QList<DoorChoice> doors;
    QSqlQuery query(rt::Database::db());
    query.exec(QStringLiteral("SELECT \"门编号\", \"门名\", \"控制器编号\", \"控制器名称\" FROM \"door\" "
                              "WHERE \"使用标记\" ORDER BY rowid"));
    while (query.next())
        doors << DoorChoice { query.value(0).toString(), query.value(1).toString().trimmed(),
                              query.value(2).toString(), query.value(3).toString().trimmed() };
    return doors;
}

QList<CardChoice> cardChoices()
{
    QList<CardChoice> cards;
    QSqlQuery query(rt::Database::db());
    query.exec(QStringLiteral("SELECT \"卡编号\", \"序号\" FROM \"card\" ORDER BY \"序号\""));
    while (query.next())
        cards << CardChoice { query.value(0).toString(), query.value(1).toString() };
    return cards;
}

// Records count from 1 and doors from 0, so door "0005" is read from record 6. The door text must
// be numeric. The group comes from the caller, while the connection data comes from the row.
QString registrationStringOfDoor(const QString& door, const QString& group)
{
    rt::Cursor row(QStringLiteral("door"));
    if (!row.gotoRecord(door.trimmed().toLongLong() + 1))
        return QString();
    return pickerString(door, row.value(QStringLiteral("控制器编号")).toString(), group,
                        row.value(QStringLiteral("通讯端口")).toInt(), row.value(QStringLiteral("设备类型")).toString(),
                        row.value(QStringLiteral("通讯方式")).toString(), row.value(QStringLiteral("ip地址")).toString());
}

} // namespace cards
