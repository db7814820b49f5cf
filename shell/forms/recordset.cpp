/*
 * Walks a table one row at a time, holding the sorted list of its keys and the values of the
 * current row only. m_index is a position in that list, -1 when it is empty, and load() fetches
 * the values for it. While m_new is set, m_values holds the starting values of an unsaved row and
 * m_index still marks the row left behind. Storing and deleting write to the database first and
 * then rebuild the list through reload().
 */
#include "shell/forms/recordset.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace shell::forms {

RecordSet::RecordSet(const QString& table, const QString& keyField)
    : m_table(table)
    , m_keyField(keyField)
{
}

void RecordSet::reload()
{
    // The key is taken before the list is cleared, so the same row is found again even if its
    // position has changed.
    const QString current = key();
    m_keys.clear();
    QSqlQuery query(rt::Database::db());
    query.exec(
        QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(rt::q(m_keyField), rt::Database::qualified(m_table)));
    while (query.next())
        m_keys << query.value(0).toString();
    // A waiting new row keeps its values; only the key list is refreshed.
    if (m_new)
        return;
    // When the key is gone, the position is clamped: 4 in a list of 3 keys becomes 2, and an empty
    // list gives -1.
    const int i = m_keys.indexOf(current);
    m_index = i >= 0 ? i : (m_keys.isEmpty() ? -1 : qMin(qMax(m_index, 0), int(m_keys.size()) - 1));
    load();
}

// A refused index changes nothing, not even a waiting new row; an accepted one drops that row.
bool RecordSet::go(int index)
{
    if (index < 0 || index >= m_keys.size())
        return false;
    m_new = false;
    m_index = index;
    load();
    return true;
}

// An unknown key gives index -1, which go() refuses, so the position stays.
bool RecordSet::goKey(const QString& key)
{
    return go(m_keys.indexOf(key));
}

void RecordSet::load()
{
    // Clearing first means a row that has vanished leaves an empty map, not the previous row's
    // values.
    m_values.clear();
    if (m_index < 0 || m_index >= m_keys.size())
        return;
    QSqlQuery query(rt::Database::db());
    query.prepare(
        QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(rt::Database::qualified(m_table), rt::q(m_keyField)));
    query.addBindValue(m_keys.at(m_index));
    if (!query.exec() || !query.next())
        return;
    const QSqlRecord rec = query.record();
    for (int i = 0; i < rec.count(); ++i)
        m_values.insert(rec.fieldName(i), query.value(i));
}

void RecordSet::beginNew(const QVariantMap& values)
{
    m_new = true;
    m_values = values;
}

void RecordSet::cancelNew()
{
    if (!m_new)
        return;
    m_new = false;
    load();
}

bool RecordSet::store(const QVariantMap& values, rt::EngineError* error)
{
    QStringList names;
    QVariantList binds;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        // The key column is never written: an insert leaves it to the database, and an update uses
        // it only to find the row.
        if (it.key() == m_keyField)
            continue;
        names << rt::q(it.key());
        // Text fields are NOT NULL: a null string is stored as the empty text;
        // an invalid variant (no date) stays NULL.
        const QVariant& v = it.value();
        binds << ((v.typeId() == QMetaType::QString && v.toString().isNull()) ? QVariant(QStringLiteral("")) : v);
    }
    const QString T = rt::Database::qualified(m_table);
    QString newKey;
    if (m_new) {
        QStringList marks;
        for (int i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        if (!rt::Database::exec(QStringLiteral("INSERT INTO %1(%2) VALUES (%3)")
                                    .arg(T, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                binds, error))
            return false;
        // The new row is the last in stored order; the database gave it its key.
        newKey = rt::Database::scalar(
            QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid DESC LIMIT 1").arg(rt::q(m_keyField), T))
                     .toString();
    } else {
        QStringList sets;
        for (const QString& n : names)
            sets << n + QStringLiteral(" = ?");
        // The key is bound last because its mark follows those of the SET list: two fields need
        // three values, the third for WHERE.
        binds << key();
        if (!rt::Database::exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                    .arg(T, sets.join(QStringLiteral(", ")), rt::q(m_keyField)),
                binds, error))
            return false;
        newKey = key();
    }
    // m_new must be cleared before reload(), which would otherwise return without loading a row.
    // After an insert reload() still looks for the old key, so goKey() moves to the new one. A
    // failed statement returns earlier and leaves a new row waiting.
    m_new = false;
    reload();
    goKey(newKey);
    return true;
}

bool RecordSet::removeCurrent(rt::EngineError* error)
{
    if (m_new || m_index < 0)
        return false;
    if (!rt::Database::exec(
            QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(rt::Database::qualified(m_table), rt::q(m_keyField)),
            { key() }, error))
        return false;
    // The position is saved before reload() can change it. Deleting index 0 of 3 shows the row
    // that followed, deleting index 2 shows index 1, and after the last row go(-1) is refused with
    // the values already cleared.
    const int at = m_index;
    reload();
    go(qMin(at, int(m_keys.size()) - 1));
    return true;
}

} // namespace shell::forms
