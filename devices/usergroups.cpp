/*
 * Finds, reads and changes the time zones assigned to a door's user groups, and supplies the list
 * of cards authorised at the doors. For a group, groupRecord turns door and group number into a
 * record, which groupZones and storeGroupZone then take. ZoneSummaries loads a door's zones and
 * segments once and turns a zone number into readable hours. The authorised list rests on the view
 * declared here: authorisedRows selects it with the columns of authorisedFields, so the view must
 * have been declared and must carry those names.
 */
#include "devices/usergroups.h"

#include "devices/paramtables.h"

#include <QDate>
#include <QSqlQuery>

using rt::q;

namespace devices {

namespace {

QStringList fromUtf8(std::initializer_list<const char*> names)
{
    QStringList out;
    for (const char* n : names)
        out << QString::fromUtf8(n);
    return out;
}

// Keeps the order of `fields`, so column i of a SELECT built from it is field i of the list.
QString quotedList(const QStringList& fields)
{
    QStringList out;
    for (const QString& f : fields)
        out << q(f);
    return out.join(QStringLiteral(", "));
}

} // namespace

// The position in this list is the `field` index of storeGroupZone: 0 is Sunday, 6 Saturday, and 7
// to 14 the eight types. Reordering it changes which column an index writes to.
const QStringList& groupZoneFields()
{
    static const QStringList f = fromUtf8({ "星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六",
        "类型一", "类型二", "类型三", "类型四", "类型五", "类型六", "类型七", "类型八" });
    return f;
}

const QStringList& zoneNumbers()
{
    static const QStringList z = [] {
        QStringList out;
        // Padded to two digits because zones are looked up by exact text: "03" and "3" are
        // different keys in ZoneSummaries.
        for (int i = 0; i < kZonesPerDoor; ++i)
            out << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        return out;
    }();
    return z;
}

// The door serves twice: as a number it selects the block, and as text it must equal the row's
// door field exactly, so leading zeros matter.
qint64 groupRecord(const QString& door, int group)
{
    const qint64 first = usegroupFirstRecord(door.toInt());
    QSqlQuery query(rt::Database::db());
    query.prepare(
        QStringLiteral("SELECT rowid, \"编号\" FROM \"usegroup\" WHERE rowid BETWEEN ? AND ? AND \"门编号\" = ? "
                       "ORDER BY rowid"));
    query.addBindValue(first);
    query.addBindValue(first + kGroupsPerDoor - 1);
    query.addBindValue(door);
    if (!query.exec())
        return 0;
    while (query.next()) {
        bool ok = false;
        const int number = query.value(1).toString().trimmed().toInt(&ok);
        // Group numbers are compared as numbers, so "3", "03" and " 3" all match group 3. Without
        // `ok`, a row with a blank number would convert to 0 and be taken for group 0.
        if (ok && number == group)
            return query.value(0).toLongLong();
    }
    return 0;
}

// The result has either fifteen entries or none, the latter also when the query fails, so check
// for empty before indexing. The 0 that groupRecord returns for a missing group can be passed
// straight in.
QStringList groupZones(qint64 record)
{
    QStringList out;
    if (record <= 0)
        return out;
    QSqlQuery query(rt::Database::db());
    query.prepare(QStringLiteral("SELECT %1 FROM \"usegroup\" WHERE rowid = ?").arg(quotedList(groupZoneFields())));
    query.addBindValue(record);
    if (query.exec() && query.next()) {
        for (int i = 0; i < groupZoneFields().size(); ++i)
            out << query.value(i).toString();
    }
    return out;
}

bool storeGroupZone(qint64 record, int field, const QString& zone, rt::EngineError* error)
{
    if (field < 0 || field >= groupZoneFields().size() || record <= 0) {
        if (error)
            error->number = rt::ERR_OTHER;
        return false;
    }
    QSqlQuery query(rt::Database::db());
    // A placeholder cannot stand for a column name, so the name is inserted into the text. It
    // comes from the fixed list through the index checked above, while the values are bound.
    query.prepare(QStringLiteral("UPDATE \"usegroup\" SET %1 = ? WHERE rowid = ?").arg(q(groupZoneFields().at(field))));
    query.addBindValue(zone);
    query.addBindValue(record);
    if (!query.exec()) {
        if (error) {
            *error = rt::mapSqlError(query.lastError());
            // The statement has failed even if the mapping yields no error number, so one is set
            // to keep `error` from reading as success.
            if (error->ok())
                error->number = rt::ERR_OTHER;
        }
        return false;
    }
    // An UPDATE that matches no row still executes successfully; the count is what reveals that
    // the record is gone.
    if (query.numRowsAffected() != 1) {
        if (error)
            error->number = rt::ERR_OTHER;
        return false;
    }
    return true;
}

// The object is a snapshot: zones or segments stored later do not show until a new one is built.
// If a query fails, its table stays empty and summary() reports missing zones or placeholder hours
// instead.
ZoneSummaries::ZoneSummaries(const QString& door)
{
    const int n = door.toInt();
    QSqlQuery zones(rt::Database::db());
    zones.prepare(QStringLiteral("SELECT \"编号\", \"第一组\", \"第二组\", \"第三组\", \"第四组\" FROM \"timequ\" "
                                 "WHERE rowid BETWEEN ? AND ? AND \"门编号\" = ? ORDER BY rowid"));
    zones.addBindValue(timequFirstRecord(n));
    zones.addBindValue(timequFirstRecord(n) + kZonesPerDoor - 1);
    zones.addBindValue(door);
    if (zones.exec()) {
        while (zones.next()) {
            const QString number = zones.value(0).toString();
            if (!m_zones.contains(number)) // the first row of a number is the one a search meets
                m_zones.insert(number,
                    { zones.value(1).toString(), zones.value(2).toString(), zones.value(3).toString(),
                        zones.value(4).toString() });
        }
    }
    QSqlQuery segments(rt::Database::db());
    segments.prepare(QStringLiteral("SELECT \"编号\", \"开始时间\", \"结束时间\" FROM \"timeduan\" "
                                    "WHERE rowid BETWEEN ? AND ? AND \"门编号\" = ? ORDER BY rowid"));
    segments.addBindValue(timeduanFirstRecord(n));
    segments.addBindValue(timeduanFirstRecord(n) + kSegmentsPerDoor - 1);
    segments.addBindValue(door);
    if (segments.exec()) {
        while (segments.next()) {
            const QString number = segments.value(0).toString();
            // QHash::insert replaces an existing value, so without this test the last duplicate
            // would win instead of the first, in disagreement with segmentSpan.
            if (!m_segments.contains(number))
                m_segments.insert(
                    number, segments.value(1).toString() + QLatin1Char('-') + segments.value(2).toString());
        }
    }
}

QString ZoneSummaries::summary(const QString& zone, bool* found) const
{
    const auto it = m_zones.constFind(zone);
    if (found)
        *found = it != m_zones.constEnd();
    if (it == m_zones.constEnd())
        return QString();
    QStringList parts;
    for (const QString& segment : *it)
        parts << m_segments.value(segment, QStringLiteral("?\?:?\?-?\?:?\?"));
    return parts.join(QStringLiteral("  "));
}

void declareAuthorisedView()
{
    // Columns of this type read as empty text when nothing was stored. The expiry column is plain
    // TEXT and may be NULL, which listDate shows as blank.
    const QString text = QStringLiteral("TEXT NOT NULL DEFAULT ''");
    rt::TableDecl orders;
    orders.name = QStringLiteral("orders");
    orders.col(QStringLiteral("分配编号"), text)
        .col(QStringLiteral("用户编号"), text)
        .col(QStringLiteral("用户姓名"), text)
        .col(QStringLiteral("用户工号"), text)
        .col(QStringLiteral("部门名称"), text)
        .col(QStringLiteral("职务"), text)
        .col(QStringLiteral("卡编号"), text)
        .col(QStringLiteral("序号"), text)
        .col(QStringLiteral("有效期限"), QStringLiteral("TEXT"))
        .col(QStringLiteral("状态"), text);
    rt::Schema::declare(orders);

    rt::TableDecl lines;
    lines.name = QStringLiteral("order_line_items");
    lines.col(QStringLiteral("分配编号"), text)
        .col(QStringLiteral("门编号"), text)
        .col(QStringLiteral("应用群组"), text)
        .col(QStringLiteral("注册"), QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
    rt::Schema::declare(lines);

    // A card holds a right at a door while its line there is registered: the
    // controller holds the card with that door's group.
    rt::ViewDecl view;
    view.name = QStringLiteral("shouquan");
    // An order with registered lines at two doors yields two rows, and one without registered
    // lines yields none. authorisedRows adds no ORDER BY, so the order of its list comes from
    // here.
    view.select = QStringLiteral(
        "SELECT l.\"门编号\" AS \"门编号\", o.\"用户编号\" AS \"用户编号\", o.\"用户工号\" AS \"用户工号\", "
        "o.\"用户姓名\" AS \"用户姓名\", o.\"卡编号\" AS \"卡编号\", o.\"序号\" AS \"序号\", "
        "o.\"有效期限\" AS \"有效期限\", l.\"应用群组\" AS \"应用群组\", o.\"职务\" AS \"职务\", "
        "o.\"部门名称\" AS \"部门名称\" "
        "FROM \"order_line_items\" l JOIN \"orders\" o ON o.\"分配编号\" = l.\"分配编号\" "
        "WHERE l.\"注册\" = 1 ORDER BY o.\"分配编号\", l.rowid");
    rt::Schema::declareView(view);
}

const QStringList& authorisedFields()
{
    static const QStringList f = fromUtf8(
        { "用户编号", "用户工号", "用户姓名", "卡编号", "序号", "有效期限", "应用群组", "职务", "部门名称" });
    return f;
}

// Matches authorisedFields position by position; a column added or moved in one list needs the
// same change in the other.
const QStringList& authorisedHeaders()
{
    static const QStringList h = fromUtf8(
        { "用戶編號", "用戶工號", "用戶姓名", "IC卡編號", "IC卡序號", "有效期限", "應用群組", "職稱", "部門" });
    return h;
}

QString listDate(const QVariant& value)
{
    if (value.isNull())
        return QString();
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return QString();
    // The first ten characters are the date part of an ISO date and time: "2024-03-05 08:30:00"
    // becomes "2024/03/05". Text that yields no date is shown as it stands, so a malformed entry
    // remains visible.
    QDate d = QDate::fromString(text.left(10), Qt::ISODate);
    if (!d.isValid())
        d = value.toDate();
    return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : text;
}

QList<AuthorisedRow> authorisedRows()
{
    const QStringList& fields = authorisedFields();
    // Located by name, so the date formatting follows the expiry column if the fields are
    // reordered.
    const int dateColumn = int(fields.indexOf(QStringLiteral("有效期限")));
    QStringList quoted;
    for (const QString& f : fields)
        quoted << rt::q(f);
    QList<AuthorisedRow> rows;
    QSqlQuery query(rt::Database::db());
    if (!query.exec(QStringLiteral("SELECT \"门编号\", %1 FROM \"shouquan\"").arg(quoted.join(QStringLiteral(", ")))))
        return rows;
    while (query.next()) {
        AuthorisedRow row;
        // The door is selected ahead of the listed fields, which is why field i is read from
        // column i + 1 below.
        row.door = query.value(0).toString();
        for (int i = 0; i < fields.size(); ++i)
            row.cells << (i == dateColumn ? listDate(query.value(i + 1)) : query.value(i + 1).toString());
        rows << row;
    }
    return rows;
}

} // namespace devices
