/*
 * Reads the shift list and maintains simple lists of names kept in one field of a table each.
 * lookupDefs() describes those lists, lookupDef() finds one by its screen name, and a LookupList
 * built from it reads the rows and stores one edited value at a time. Rows are addressed by rowid,
 * with 0 standing for a row not stored yet. Duplicates are recognised by the database's key error,
 * not by a query beforehand.
 */
#include "shell/lookups.h"

#include <QSqlQuery>

namespace shell {

QList<NamedCode> shiftChoices()
{
    QList<NamedCode> out;
    QSqlQuery query(rt::Database::db());
    query.exec(QStringLiteral("SELECT \"班别\", \"班别说明\" FROM %1 ORDER BY rowid")
                   .arg(rt::Database::qualified(QStringLiteral("planwork"))));
    // The query gives the code first and the description second, and they are swapped here. A
    // failed query has no rows to step through, so the list is then empty.
    while (query.next())
        out << NamedCode { query.value(1).toString(), query.value(0).toString() };
    return out;
}

const QList<LookupDef>& lookupDefs()
{
    // Being static, the list lives until the program ends, so the pointers that lookupDef()
    // returns into it stay valid.
    static const QList<LookupDef> defs {
        { QStringLiteral("xueli"), QStringLiteral("frmXueli"), QStringLiteral("xueli"), QStringLiteral("学历"),
            QStringLiteral("學歷設置"), QStringLiteral("學歷﹕"), QStringLiteral("学历已经存在，请重新输入！") },
        { QStringLiteral("zhiwu"), QStringLiteral("frmZhiwu"), QStringLiteral("zhiwu"), QStringLiteral("职务"),
            QStringLiteral("職稱設置"), QStringLiteral("職稱﹕"), QStringLiteral("职务已经存在，请重新输入！") },
        { QStringLiteral("rylb"), QStringLiteral("frmRylb"), QStringLiteral("rylb"), QStringLiteral("人员类别"),
            QStringLiteral("人員類別設置"), QStringLiteral("人員類別﹕"),
            QStringLiteral("人员类别已经存在，请重新输入！") },
    };
    return defs;
}

// Upper and lower case do not matter, so "XueLi" finds "xueli". An unknown screen gives null,
// which callers must check for.
const LookupDef* lookupDef(const QString& screen)
{
    for (const LookupDef& s : lookupDefs()) {
        if (s.screen.compare(screen, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

LookupList::LookupList(const LookupDef& def)
    : m_def(def)
{
}

// An empty list can mean an empty table or a failed query; only `error` tells them apart, and it
// is written only on failure.
QList<LookupList::Entry> LookupList::entries(rt::EngineError* error) const
{
    QList<Entry> out;
    QSqlQuery query(rt::Database::db());
    if (!query.exec(QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                        .arg(rt::q(m_def.field), rt::Database::qualified(m_def.table)))) {
        if (error)
            *error = rt::mapSqlError(query.lastError());
        return out;
    }
    while (query.next())
        out << Entry { query.value(0).toLongLong(), query.value(1).toString() };
    return out;
}

// Stores the trimmed value in row *recno, or as a new row when `recno` is null or holds 0.
// Afterwards *recno names the stored row, or is 0 when the value was emptied or refused as a
// duplicate.
LookupList::Outcome LookupList::commit(qint64* recno, const QString& value, rt::EngineError* error)
{
    const QString table = rt::Database::qualified(m_def.table);
    const QString v = value.trimmed();
    const qint64 row = recno ? *recno : 0;
    rt::EngineError e;
    if (v.isEmpty()) {
        // Clearing the text of a stored row deletes it; a new row left blank touches nothing in
        // the database.
        if (row > 0 && !remove(row, &e)) {
            if (error)
                *error = e;
            return Outcome::Failed;
        }
        if (recno)
            *recno = 0;
        return Outcome::Emptied;
    }
    bool ok;
    if (row > 0) {
        ok = rt::Database::exec(
            QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(table, rt::q(m_def.field)), { v, row }, &e);
    } else {
        ok = rt::Database::exec(
            QStringLiteral("INSERT INTO %1(%2) VALUES (?)").arg(table, rt::q(m_def.field)), { v }, &e);
    }
    if (ok) {
        if (row == 0 && recno) {
            // The new row is the last in stored order.
            *recno = rt::Database::scalar(QStringLiteral("SELECT max(rowid) FROM %1").arg(table)).toLongLong();
        }
        return Outcome::Stored;
    }
    if (error)
        *error = e;
    // Other failures leave the row and *recno alone, so the edit can be tried again. A duplicate
    // goes on: changing row 3 to a value that row 1 already has deletes row 3 and sets *recno to
    // 0.
    if (e.number != rt::ERR_DUPLICATE_KEY)
        return Outcome::Failed;
    // The refused row is deleted; a new row was never stored.
    if (row > 0 && !remove(row, error))
        return Outcome::Failed;
    if (recno)
        *recno = 0;
    return Outcome::Duplicate;
}

bool LookupList::remove(qint64 recno, rt::EngineError* error)
{
    return rt::Database::exec(
        QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(rt::Database::qualified(m_def.table)), { recno }, error);
}

} // namespace shell
