/*
 * Reads and writes the rows of `dengji`, addressed by record number, for pages that each show a
 * fixed set of kinds. Persons come from `customer`; a new row copies the person's details and
 * takes the first kind of the page. The setters change one column each, so after a new start or
 * end the caller runs refreshRegistrationLength to bring the stored days, hours and minutes into
 * line. Writers report through their return value and the optional error pointer, while the list
 * readers give an empty list when their query fails.
 */
#include "attendance/rules/registrations.h"

#include "shell/personnel.h"

#include <QSqlQuery>

namespace attendance::rules {

namespace {

const QString kTable = QStringLiteral("dengji");

QString table()
{
    return rt::Database::qualified(kTable);
}

// The seconds are a literal 00 in the format, so times are cut to the minute: 08:30:45 is stored
// as 08:30:00. An invalid time becomes a null string, which readTime turns back into an invalid
// time.
QVariant storedTime(const QDateTime& when)
{
    if (!when.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:00"));
}

// Null, blank and unparsable text all come back as an invalid time, so callers test isValid()
// before calculating.
QDateTime readTime(const QVariant& v)
{
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return QDateTime();
    return QDateTime::fromString(v.toString(), Qt::ISODate);
}

// A placeholder cannot stand for a column name, so the field is quoted into the statement while
// the value and record number are bound, in that order.
bool setField(qint64 recno, const QString& field, const QVariant& value, rt::EngineError* error)
{
    return rt::Database::exec(
        QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(table(), rt::q(field)), { value, recno }, error);
}

} // namespace

RegistrationLength registrationLength(const QDateTime& start, const QDateTime& end)
{
    RegistrationLength len;
    // Wall-clock times: a change of summer time inside the period does not count.
    const qint64 d = QDateTime(start.date(), start.time(), Qt::UTC).secsTo(QDateTime(end.date(), end.time(), Qt::UTC));
    if (d <= 0)
        return len;
    // Each part is taken from what the larger one leaves, and odd seconds are dropped. From the
    // 1st 08:00 to the 3rd 10:30 is 181800 s: 2 days leave 9000 s, 2 hours leave 1800 s, which is
    // 30 minutes.
    len.days = int(d / 86400);
    len.hours = int((d % 86400) / 3600);
    len.minutes = int((d % 86400 % 3600) / 60);
    return len;
}

QStringList leaveKinds()
{
    return { QStringLiteral("病假"), QStringLiteral("事假"), QStringLiteral("輪休"), QStringLiteral("公傷"),
        QStringLiteral("婚假"), QStringLiteral("產假"), QStringLiteral("喪假") };
}

QStringList pageKinds(int page)
{
    switch (page) {
    case 1:
        return leaveKinds();
    case 2:
        return { QStringLiteral("加班") };
    case 3:
        return { QStringLiteral("出差") };
    case 4:
        return { QStringLiteral("外出") };
    default:
        return {};
    }
}

QString newRowKind(int page)
{
    // value(0) gives an empty string for a page without kinds, where indexing the empty list would
    // be out of range. On the leave page a new row starts as 病假.
    return pageKinds(page).value(0);
}

QList<ShiftPerson> personsWithShift(int order, const QString& where, const QVariantList& binds)
{
    // Null, empty and space-only shifts all drop out here.
    QString sql
        = QStringLiteral("SELECT \"用户编号\", \"用户姓名\", \"性别\", \"用户工号\", \"职务\", \"部门编号\", \"班别\" "
                         "FROM %1 WHERE trim(coalesce(\"班别\", '')) <> ''")
              .arg(rt::Database::qualified(QStringLiteral("customer")));
    // The brackets keep an OR inside the extra condition from bypassing the shift filter. The
    // condition enters the SQL as written, so varying values belong in `binds`, whose order must
    // match its question marks.
    if (!where.isEmpty())
        sql += QStringLiteral(" AND (%1)").arg(where);
    // Record order breaks ties, so persons with the same sort value keep a stable order.
    sql += QStringLiteral(" ORDER BY %1, rowid").arg(rt::q(shell::personSortField(order)));
    QSqlQuery query(rt::Database::db());
    query.prepare(sql);
    for (const QVariant& b : binds)
        query.addBindValue(b);
    QList<ShiftPerson> out;
    if (!query.exec())
        return out;
    while (query.next()) {
        ShiftPerson p;
        p.id = query.value(0).toString();
        p.name = query.value(1).toString();
        // A null or non-numeric value converts to 0 and therefore reads as 女.
        p.sex = query.value(2).toInt() != 0 ? QStringLiteral("男") : QStringLiteral("女");
        p.jobNumber = query.value(3).toString();
        p.title = query.value(4).toString();
        p.department = query.value(5).toString();
        p.shift = query.value(6).toString();
        out << p;
    }
    return out;
}

QStringList approverNames()
{
    QSqlQuery query(rt::Database::db());
    query.prepare(QStringLiteral("SELECT \"用户姓名\" FROM %1 ORDER BY \"用户编号\", rowid")
                      .arg(rt::Database::qualified(QStringLiteral("customer"))));
    QStringList out;
    if (query.exec()) {
        while (query.next())
            out << query.value(0).toString();
    }
    return out;
}

QList<Registration> registrationsOf(const QString& userId, int page)
{
    const QStringList kinds = pageKinds(page);
    QList<Registration> out;
    // Leaving here for an unknown page also avoids building a condition with an empty IN list.
    if (kinds.isEmpty())
        return out;
    // One placeholder is made per kind, and the person number goes first in `binds` because its
    // condition comes first in the statement. The leave page thus binds eight values: the person
    // and seven kinds.
    QStringList marks;
    QVariantList binds { userId };
    for (const QString& k : kinds) {
        marks << QStringLiteral("?");
        binds << k;
    }
    QSqlQuery query(rt::Database::db());
    query.prepare(
        QStringLiteral("SELECT rowid, \"用户编号\", \"用户姓名\", \"用户工号\", \"部门编号\", \"类型\", \"开始时间\", "
                       "\"结束时间\", \"天数\", \"时数\", \"分数\", \"审核人\", \"原因\" FROM %1 "
                       "WHERE \"用户编号\" = ? AND \"类型\" IN (%2) ORDER BY rowid")
            .arg(table(), marks.join(QStringLiteral(", "))));
    for (const QVariant& b : binds)
        query.addBindValue(b);
    if (!query.exec())
        return out;
    while (query.next()) {
        // The positions follow the column order of the SELECT above; a column inserted there
        // shifts every index after it.
        Registration r;
        r.recno = query.value(0).toLongLong();
        r.userId = query.value(1).toString();
        r.name = query.value(2).toString();
        r.jobNumber = query.value(3).toString();
        r.department = query.value(4).toString();
        r.kind = query.value(5).toString();
        r.start = readTime(query.value(6));
        r.end = readTime(query.value(7));
        r.length.days = query.value(8).toInt();
        r.length.hours = query.value(9).toInt();
        r.length.minutes = query.value(10).toInt();
        r.approver = query.value(11).toString();
        r.reason = query.value(12).toString();
        out << r;
    }
    return out;
}

// Returns 0 when the insert fails. Start, end, length, approver and reason are not named in the
// insert, so they take whatever the table gives an unset column.
qint64 addRegistration(const ShiftPerson& person, int page, rt::EngineError* error)
{
    if (!rt::Database::exec(
            QStringLiteral("INSERT INTO %1 (\"用户编号\", \"用户姓名\", \"用户工号\", \"部门编号\", \"类型\") "
                           "VALUES (?, ?, ?, ?, ?)")
                .arg(table()),
            { person.id, person.name, person.jobNumber, person.department, newRowKind(page) }, error))
        return 0;
    // The insert trigger moves a new row behind the marked ones: its number is the highest.
    return rt::Database::scalar(QStringLiteral("SELECT max(rowid) FROM %1").arg(table())).toLongLong();
}

bool setRegistrationTime(qint64 recno, bool end, const QDateTime& when, rt::EngineError* error)
{
    return setField(recno, end ? QStringLiteral("结束时间") : QStringLiteral("开始时间"), storedTime(when), error);
}

bool setRegistrationKind(qint64 recno, const QString& kind, rt::EngineError* error)
{
    return setField(recno, QStringLiteral("类型"), kind, error);
}

bool setRegistrationApprover(qint64 recno, const QString& name, rt::EngineError* error)
{
    return setField(recno, QStringLiteral("审核人"), name, error);
}

bool setRegistrationReason(qint64 recno, const QString& reason, rt::EngineError* error)
{
    return setField(recno, QStringLiteral("原因"), reason, error);
}

bool refreshRegistrationLength(qint64 recno, rt::EngineError* error)
{
    QSqlQuery query(rt::Database::db());
    query.prepare(QStringLiteral("SELECT \"开始时间\", \"结束时间\" FROM %1 WHERE rowid = ?").arg(table()));
    query.addBindValue(recno);
    // A record number without a row fails here just like a failed query.
    if (!query.exec() || !query.next())
        return false;
    const QDateTime start = readTime(query.value(0));
    const QDateTime end = readTime(query.value(1));
    // An open period counts as success, so a caller can run this after every time change, even
    // when only one of the two times has been entered.
    if (!start.isValid() || !end.isValid())
        return true;
    const RegistrationLength len = registrationLength(start, end);
    return rt::Database::exec(
        QStringLiteral("UPDATE %1 SET \"天数\" = ?, \"时数\" = ?, \"分数\" = ? WHERE rowid = ?").arg(table()),
        { len.days, len.hours, len.minutes, recno }, error);
}

bool deleteRegistration(qint64 recno, rt::EngineError* error)
{
    // The removal acts on the record the cursor stands on, so the cursor must reach it first; if
    // it cannot, the result is false and `error` is left untouched.
    rt::Cursor cursor(kTable);
    if (!cursor.gotoRecord(recno))
        return false;
    return cursor.remove(error);
}

} // namespace attendance::rules
