/*
 * Moves the department table between the database and an editable tree in memory.
 * DepartmentTree::load() takes the rows that readDepartments() returns, the edit methods change
 * nodes and hand out keys, and rows() turns the result back into what saveDepartments() writes.
 * Nothing reaches the table before that save, which replaces its whole content inside one
 * transaction. The node order carries meaning: load() and the add methods place a parent ahead of
 * its children, and remove() depends on it.
 */
#include "shell/departments.h"

#include "platform/runtime/codepage.h"
#include "platform/runtime/profile.h"

#include <QSqlQuery>

namespace shell {

namespace {

// Text for a NOT NULL field: a null string is bound as the empty text.
QVariant text(const QString& s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

} // namespace

QString keyAfter(const QString& key)
{
    return QString::number(rt::leadingNumber(key) + 1) + QLatin1Char('_');
}

QList<DepartmentRow> readDepartments(rt::EngineError* error)
{
    QList<DepartmentRow> rows;
    QSqlQuery query(rt::Database::db());
    if (!query.exec(QStringLiteral("SELECT \"部门编号\", \"上级编号\", \"部门名称\" FROM %1 ORDER BY rowid")
                        .arg(rt::Database::qualified(QStringLiteral("department"))))) {
        if (error)
            *error = rt::mapSqlError(query.lastError());
        return rows;
    }
    while (query.next())
        rows << DepartmentRow { query.value(0).toString().trimmed(), query.value(1).toString().trimmed(),
            query.value(2).toString().trimmed() };
    return rows;
}

QList<NamedCode> departmentChoices()
{
    QList<NamedCode> out;
    QSqlQuery query(rt::Database::db());
    query.exec(QStringLiteral("SELECT \"部门编号\", \"部门名称\" FROM %1 ORDER BY rowid")
                   .arg(rt::Database::qualified(QStringLiteral("department"))));
    while (query.next())
        out << NamedCode { query.value(1).toString(), query.value(0).toString() };
    return out;
}

bool saveDepartments(const QList<DepartmentRow>& rows, rt::EngineError* error)
{
    const QString table = QStringLiteral("department");
    // Opened before the DELETE, so that clearing the table and writing the new rows belong
    // together. The failure returns below leave it uncommitted.
    rt::Transaction tx;
    rt::EngineError e;
    // The old rows go for good: deleted and packed, so no marked row remains.
    if (!rt::Database::exec(QStringLiteral("DELETE FROM %1").arg(rt::Database::qualified(table)), {}, &e)
        || !rt::Database::pack(table, &e)) {
        if (error)
            *error = e;
        return false;
    }
    const QString insert = QStringLiteral("INSERT INTO %1(\"部门编号\", \"上级编号\", \"部门名称\") VALUES (?, ?, ?)")
                               .arg(rt::Database::qualified(table));
    for (const DepartmentRow& r : rows) {
        // An empty parent is written as "0_", the form load() reads as top level. The name is cut
        // by bytes of the code page, not by characters.
        if (!rt::Database::exec(insert,
                { text(r.key), r.parent.isEmpty() ? kTopParent : r.parent,
                    text(rt::cutBytes(r.name, kDepartmentNameBytes)) },
                &e)) {
            if (error)
                *error = e;
            return false;
        }
    }
    if (!tx.commit()) {
        if (error)
            *error = rt::lastEngineError();
        return false;
    }
    return true;
}

void DepartmentTree::load(const QList<DepartmentRow>& rows)
{
    m_nodes.clear();
    // An empty table therefore starts at "1_".
    m_nextKey = QStringLiteral("1_");
    for (const DepartmentRow& r : rows) {
        const QString key = r.key.trimmed();
        const QString parent = r.parent.trimmed();
        Node n { key, QString(), r.name.trimmed() };
        // Looks among the rows loaded so far: if "2_" names parent "5_" and "5_" is stored later,
        // "2_" goes to the top. This keeps parents ahead of children and also stops a row from
        // being its own parent.
        if (parent != kTopParent && indexOf(parent) >= 0)
            n.parent = parent;
        m_nodes << n;
        // The last row decides, not the highest number. Rows "5_", "2_" give "3_"; newKey() then
        // hands out "3_" and "4_", finds "5_" taken and moves on to "6_".
        m_nextKey = keyAfter(key);
    }
}

QString DepartmentTree::newKey()
{
    // A table not written by this screen may hold a key above the last row's.
    while (indexOf(m_nextKey) >= 0)
        m_nextKey = keyAfter(m_nextKey);
    const QString key = m_nextKey;
    m_nextKey = keyAfter(key);
    return key;
}

QString DepartmentTree::addTop(const QString& text)
{
    const QString key = newKey();
    m_nodes << Node { key, QString(), text };
    return key;
}

QString DepartmentTree::addChild(const QString& parentKey, const QString& text)
{
    // Tested before newKey(), so a refused child uses up no key.
    if (indexOf(parentKey) < 0)
        return QString();
    const QString key = newKey();
    m_nodes << Node { key, parentKey, text };
    return key;
}

bool DepartmentTree::rename(const QString& key, const QString& text)
{
    const int i = indexOf(key);
    if (i < 0)
        return false;
    m_nodes[i].text = text;
    return true;
}

void DepartmentTree::remove(const QString& key)
{
    if (indexOf(key) < 0)
        return;
    QStringList doomed { key };
    // Children always come after their parents, so one pass finds every descendant.
    for (const Node& n : m_nodes) {
        // With "2_" under "1_" and "3_" under "2_", removing "1_" dooms "2_" first, and that in
        // turn dooms "3_".
        if (!n.parent.isEmpty() && doomed.contains(n.parent))
            doomed << n.key;
    }
    // Removal waits until the list is complete, because the loop above is still walking m_nodes.
    // m_nextKey is not turned back, so a key handed out by newKey() is not given again before the
    // next load().
    m_nodes.removeIf([&](const Node& n) { return doomed.contains(n.key); });
}

int DepartmentTree::indexOf(const QString& key) const
{
    for (int i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes.at(i).key == key)
            return i;
    }
    return -1;
}

QStringList DepartmentTree::children(const QString& parentKey) const
{
    QStringList out;
    for (const Node& n : m_nodes) {
        // Top-level nodes hold a null QString, which compares equal to any empty key passed in.
        if (n.parent == parentKey)
            out << n.key;
    }
    return out;
}

QList<DepartmentRow> DepartmentTree::rows() const
{
    QList<DepartmentRow> out;
    for (const Node& n : m_nodes)
        out << DepartmentRow { n.key, n.parent.isEmpty() ? kTopParent : n.parent, n.text };
    return out;
}

} // namespace shell
