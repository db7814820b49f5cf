/*
 * Keeps the register of rewards and penalties stored in `ygjc` and edits it through a copy in
 * memory. load() fills the row list from the table, the setters and row methods change only that
 * copy, and commit() writes the differences in one transaction and then loads again. A record
 * number of 0 marks a row to insert, the changed flag marks a stored row to update, and the
 * numbers of removed stored rows wait in a list of their own. The result-set functions at the end
 * bypass the copy and query the stored table, with its columns renamed to the headings.
 */
#include "shell/rewards.h"

#include <QSqlRecord>

namespace shell {

namespace {

const QString kTable = QStringLiteral("ygjc");

// An invalid date becomes a null value, so that it is stored as NULL; the date column is the only
// one declared without NOT NULL.
QVariant storedDate(const QDate& d)
{
    return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant(QMetaType::fromType<QString>());
}

// Accepts either separator and drops a time part: "2024/03/05 00:00:00" is read as "2024-03-05".
// Text that is not a full ISO date after this, such as "2024/3/5", gives an invalid date, which
// storedDate() would write as NULL.
QDate dateOf(const QVariant& v)
{
    QString t = v.toString().trimmed();
    t.replace(QLatin1Char('/'), QLatin1Char('-'));
    return QDate::fromString(t.left(10), Qt::ISODate);
}

} // namespace

const QStringList& rewardKinds()
{
    static const QStringList kinds{QStringLiteral("獎勵"), QStringLiteral("小功"), QStringLiteral("大功"),
                                   QStringLiteral("申誡"), QStringLiteral("警告"), QStringLiteral("小過"),
                                   QStringLiteral("大過")};
    return kinds;
}

void declareRewardsTable()
{
    const QString text = QStringLiteral("TEXT NOT NULL DEFAULT ''");
    rt::TableDecl t;
    t.name = kTable;
    t.col(QStringLiteral("用户编号"), text)
        .col(QStringLiteral("用户工号"), text)
        .col(QStringLiteral("用户姓名"), text)
        .col(QStringLiteral("赏罚日期"), QStringLiteral("TEXT"))
        .col(QStringLiteral("赏罚类型"), text)
        .col(QStringLiteral("赏罚原因"), text);
    t.indexes << rt::IndexDecl{QStringLiteral("ygjc_用户编号"), rt::q(QStringLiteral("用户编号")), false};
    rt::Schema::declare(t);
}

bool RewardRegister::load(rt::EngineError* error)
{
    // Both lists are emptied before the query runs, so a failed read leaves an empty register and
    // not the previous rows.
    m_rows.clear();
    m_deleted.clear();
    QSqlQuery q(rt::Database::db());
    if (!q.exec(QStringLiteral("SELECT rowid, \"用户编号\", \"用户工号\", \"用户姓名\", \"赏罚日期\", \"赏罚类型\", "
                               "\"赏罚原因\" FROM %1 ORDER BY rowid")
                    .arg(rt::Database::qualified(kTable)))) {
        if (error)
            *error = rt::mapSqlError(q.lastError());
        return false;
    }
    while (q.next()) {
        RewardRow r;
        r.recno = q.value(0).toLongLong();
        r.userId = q.value(1).toString();
        r.jobNumber = q.value(2).toString();
        r.name = q.value(3).toString();
        r.date = dateOf(q.value(4));
        r.kind = q.value(5).toString();
        r.reason = q.value(6).toString();
        m_rows << r;
    }
    return true;
}

// A new row counts as a change even while it is blank, because commit() inserts every row whose
// record number is 0.
bool RewardRegister::dirty() const
{
    if (!m_deleted.isEmpty())
        return true;
    for (const RewardRow& r : m_rows)
        if (r.changed || r.recno == 0)
            return true;
    return false;
}

int RewardRegister::addRow()
{
    m_rows << RewardRow();
    return int(m_rows.size()) - 1;
}

// An index out of range removes nothing and gives 0, or -1 for an empty list. Otherwise removing
// row 3 gives 2, and removing row 0 gives 0 as long as rows remain.
int RewardRegister::removeRow(int index)
{
    if (index < 0 || index >= m_rows.size())
        return m_rows.isEmpty() ? -1 : 0;
    // A row that was never stored has nothing to delete in the table, so it just leaves the list.
    if (m_rows.at(index).recno > 0)
        m_deleted << m_rows.at(index).recno;
    m_rows.removeAt(index);
    if (m_rows.isEmpty())
        return -1;
    return index > 0 ? index - 1 : 0;
}

void RewardRegister::setPerson(int index, const QString& userId)
{
    if (index < 0 || index >= m_rows.size())
        return;
    RewardRow& r = m_rows[index];
    // Blank text becomes an empty number; other text is kept untrimmed and has to equal the number
    // in `customer`. The two copies are cleared before the lookup, so an unknown number stays in
    // the row without the previous person's name.
    r.userId = userId.trimmed().isEmpty() ? QString() : userId;
    r.jobNumber.clear();
    r.name.clear();
    if (!r.userId.isEmpty()) {
        QSqlQuery q(rt::Database::db());
        q.prepare(QStringLiteral("SELECT \"用户工号\", \"用户姓名\" FROM %1 WHERE \"用户编号\" = ? LIMIT 1")
                      .arg(rt::Database::qualified(QStringLiteral("customer"))));
        q.addBindValue(r.userId);
        if (q.exec() && q.next()) {
            r.jobNumber = q.value(0).toString();
            r.name = q.value(1).toString();
        }
    }
    r.changed = true;
}

void RewardRegister::setDate(int index, const QDate& date)
{
    if (index < 0 || index >= m_rows.size())
        return;
    m_rows[index].date = date;
    m_rows[index].changed = true;
}

bool RewardRegister::setKind(int index, const QString& kind)
{
    // Empty text has to be let through separately, since the list of kinds has no empty entry.
    if (index < 0 || index >= m_rows.size() || (!kind.isEmpty() && !rewardKinds().contains(kind)))
        return false;
    m_rows[index].kind = kind;
    m_rows[index].changed = true;
    return true;
}

void RewardRegister::setReason(int index, const QString& reason)
{
    if (index < 0 || index >= m_rows.size())
        return;
    m_rows[index].reason = reason;
    m_rows[index].changed = true;
}

bool RewardRegister::commit(rt::EngineError* error)
{
    const QString T = rt::Database::qualified(kTable);
    rt::Transaction tx;
    rt::EngineError e;
    // The lists are not touched until the final load(), so a failure on the way leaves the
    // deletions and edits in place for another attempt.
    for (const qint64 recno : m_deleted) {
        if (!rt::Database::exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(T), {recno}, &e)) {
            if (error)
                *error = e;
            return false;
        }
    }
    for (const RewardRow& r : m_rows) {
        // The order matches the placeholders of both statements below; the update adds the record
        // number at the end for its WHERE.
        const QVariantList values{r.userId, r.jobNumber, r.name, storedDate(r.date), r.kind, r.reason};
        if (r.recno == 0) {
            QSqlQuery q(rt::Database::db());
            q.prepare(QStringLiteral("INSERT INTO %1(\"用户编号\", \"用户工号\", \"用户姓名\", \"赏罚日期\", \"赏罚类型\", "
                                     "\"赏罚原因\") VALUES (?, ?, ?, ?, ?, ?)")
                          .arg(T));
            for (const QVariant& v : values)
                q.addBindValue(v);
            if (!q.exec()) {
                if (error)
                    *error = rt::mapSqlError(q.lastError());
                return false;
            }
        } else if (r.changed) {
            QVariantList binds = values;
            binds << r.recno;
            if (!rt::Database::exec(QStringLiteral("UPDATE %1 SET \"用户编号\" = ?, \"用户工号\" = ?, \"用户姓名\" = ?, "
                                                   "\"赏罚日期\" = ?, \"赏罚类型\" = ?, \"赏罚原因\" = ? WHERE rowid = ?")
                                        .arg(T),
                                    binds, &e)) {
                if (error)
                    *error = e;
                return false;
            }
        }
    }
    QString why;
    if (!tx.commit(&why)) {
        if (error) {
            error->number = rt::ERR_OTHER;
            error->text = why;
        }
        return false;
    }
    // The stored rows now carry their record numbers.
    return load(error);
}

// The order must follow the outer SELECT of rewardResultSet(). The name comes before the job
// number here, unlike in the table itself.
const QStringList& rewardResultColumns()
{
    static const QStringList columns{QStringLiteral("用戶編號"), QStringLiteral("用戶姓名"), QStringLiteral("用戶工號"),
                                     QStringLiteral("賞罰日期"), QStringLiteral("賞罰類型"), QStringLiteral("賞罰原因")};
    return columns;
}

// The inner query applies the headings first, so `where` can name them. It also has to compare
// dates in their slash form: a stored 2024-03-05 is seen as 2024/03/05, and a NULL date as empty
// text.
bool rewardResultSet(QSqlQuery* query, const QString& where, const QVariantList& binds)
{
    const QString inner = QStringLiteral("SELECT rowid AS \"_recno\", \"用户编号\" AS \"用戶編號\", \"用户姓名\" AS \"用戶姓名\", "
                                         "\"用户工号\" AS \"用戶工號\", replace(coalesce(\"赏罚日期\", ''), '-', '/') AS "
                                         "\"賞罰日期\", \"赏罚类型\" AS \"賞罰類型\", \"赏罚原因\" AS \"賞罰原因\" FROM %1")
                              .arg(rt::Database::qualified(kTable));
    QString sql = QStringLiteral("SELECT \"用戶編號\", \"用戶姓名\", \"用戶工號\", \"賞罰日期\", \"賞罰類型\", \"賞罰原因\" "
                                 "FROM (%1)")
                      .arg(inner);
    // The condition is appended after the arg() calls, so a percent sign in it, as in a LIKE
    // pattern, is not taken for a placeholder.
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY \"_recno\"");
    *query = QSqlQuery(rt::Database::db());
    query->setForwardOnly(true);
    if (!query->prepare(sql))
        return false;
    for (const QVariant& b : binds)
        query->addBindValue(b);
    return query->exec();
}

bool rewardResultRows(QList<QVariantList>* rows, const QString& where, const QVariantList& binds)
{
    rows->clear();
    QSqlQuery query;
    if (!rewardResultSet(&query, where, binds))
        return false;
    const int columns = query.record().count();
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row << query.value(i);
        *rows << row;
    }
    return true;
}

} // namespace shell
