/*
 * Walks a table in rowid order without keeping a query open: each move selects a single row
 * through load(), which holds its fields in m_row and its rowid in m_recno. The next move starts
 * from that number, and replace() and remove() address the row by it.
 */
#include "platform/runtime/enginesql.h"

#include <QSqlRecord>

namespace rt {

using namespace engine;

Cursor::Cursor(const QString& table, const QString& filter, const QVariantList& binds)
    : m_table(table)
    , m_filter(filter)
    , m_binds(binds)
{
}

bool Cursor::load(const QString& where, const QVariantList& binds, const QString& order)
{
    // The parentheses keep an OR inside the filter from escaping the condition added after it. The
    // rowid comes first, so the fields start at column 1.
    QString sql = QStringLiteral("SELECT rowid AS \"_recno\", * FROM %1 WHERE (%2)")
                      .arg(Database::qualified(m_table), m_filter.isEmpty() ? QStringLiteral("1") : m_filter);
    if (!where.isEmpty())
        sql += QStringLiteral(" AND ") + where;
    sql += QStringLiteral(" ORDER BY rowid ") + order + QStringLiteral(" LIMIT 1");
    QSqlQuery query(Database::db());
    // The filter's values go first, as its placeholders do in the statement.
    QVariantList all = m_binds;
    all << binds;
    if (!run(query, sql, all, nullptr) || !query.next()) {
        // A failed statement ends here like an empty result; m_recno keeps its old number.
        m_row.clear();
        return false;
    }
    const QSqlRecord rec = query.record();
    m_row.clear();
    for (int i = 1; i < rec.count(); ++i)
        m_row.insert(rec.fieldName(i), query.value(i));
    m_recno = query.value(0).toLongLong();
    return true;
}

bool Cursor::first()
{
    const bool ok = load(QString(), {}, QStringLiteral("ASC"));
    m_eof = m_bof = !ok;
    return ok;
}

bool Cursor::last()
{
    const bool ok = load(QString(), {}, QStringLiteral("DESC"));
    m_eof = m_bof = !ok;
    return ok;
}

bool Cursor::next()
{
    const bool ok = load(QStringLiteral("rowid > ?"), { m_recno }, QStringLiteral("ASC"));
    m_bof = false;
    m_eof = !ok;
    if (!ok)
        m_recno = Database::recordCount(m_table) + 1;
    return ok;
}

bool Cursor::prior()
{
    const bool ok = load(QStringLiteral("rowid < ?"), { m_recno }, QStringLiteral("DESC"));
    m_eof = false;
    m_bof = !ok;
    if (!ok)
        first();
    // first() has cleared the flag if it found a row, so it is set again: the cursor stands on the
    // first row and still reports the beginning.
    m_bof = !ok;
    return ok;
}

bool Cursor::gotoRecord(qint64 recno)
{
    const bool ok = load(QStringLiteral("rowid = ?"), { recno }, QStringLiteral("ASC"));
    m_eof = m_bof = false;
    // The number is kept even on a miss. With rows 1, 2 and 5, going to 3 sets m_eof, yet next()
    // then finds 5 and prior() finds 2.
    m_recno = recno;
    if (!ok)
        m_eof = true;
    return ok;
}

QVariant Cursor::value(const QString& field) const
{
    return m_row.value(field);
}

bool Cursor::replace(const QString& field, const QVariant& value, EngineError* error)
{
    return replace(QVariantMap { { field, value } }, error);
}

bool Cursor::replace(const QVariantMap& values, EngineError* error)
{
    // Without a current row this returns false and leaves `error` untouched.
    if (m_eof || m_row.isEmpty())
        return false;
    QStringList sets;
    QVariantList binds;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        sets << q(it.key()) + QStringLiteral(" = ?");
        binds << it.value();
    }
    binds << m_recno;
    QSqlQuery query(Database::db());
    if (!run(query,
            QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                .arg(Database::qualified(m_table), sets.join(QStringLiteral(", "))),
            binds, error))
        return false;
    // The held row follows only after the update succeeded, and takes the values as given, without
    // reading them back.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        m_row.insert(it.key(), it.value());
    return true;
}

// The deleted row's fields and number stay in the cursor, so next() carries on with the row after
// it.
bool Cursor::remove(EngineError* error)
{
    if (m_eof || m_row.isEmpty())
        return false;
    QSqlQuery query(Database::db());
    return run(
        query, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(Database::qualified(m_table)), { m_recno }, error);
}

} // namespace rt
