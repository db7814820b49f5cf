#include "attendance/review/punchrows.h"

#include "platform/runtime/database.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace attendance::review {

namespace {

const char* const kFields[4] = { "打卡时间", "审定项", "审定值", "中途加班" };

bool same(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.toString() == b.toString();
}

} // namespace

PaibanRows::PaibanRows(std::vector<Row> rows)
    : m_rows(std::move(rows))
{
    for (Row& r : m_rows) {
        for (int i = 0; i < 4; ++i)
            r.stored[i] = r.fields[i];
    }
    std::sort(m_rows.begin(), m_rows.end(), [](const Row& a, const Row& b) { return a.recno < b.recno; });
}

bool PaibanRows::load(QString* error)
{
    m_rows.clear();
    QSqlQuery query(rt::Database::db());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT rowid, \"用户编号\", \"考勤日期\", \"考勤时间\", \"打卡时间\", \"审定项\", "
                                   "\"审定值\", \"中途加班\" FROM %1 ORDER BY rowid")
                        .arg(rt::Database::qualified(QStringLiteral("paiban"))))) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    while (query.next()) {
        Row r;
        r.recno = query.value(0).toLongLong();
        r.person = query.value(1).toString();
        r.day = query.value(2).toString().left(10);
        r.scheduled = instantOf(query.value(3));
        for (int i = 0; i < 4; ++i)
            r.stored[i] = r.fields[i] = query.value(4 + i);
        m_rows.push_back(std::move(r));
    }
    return true;
}

PaibanRows::Row* PaibanRows::find(qint64 recno)
{
    const auto it
        = std::lower_bound(m_rows.begin(), m_rows.end(), recno, [](const Row& r, qint64 n) { return r.recno < n; });
    return it != m_rows.end() && it->recno == recno ? &*it : nullptr;
}

const PaibanRows::Row* PaibanRows::row(qint64 recno) const
{
    return const_cast<PaibanRows*>(this)->find(recno);
}

int PaibanRows::dayRun(qint64 recno, const QString& person, const QString& day) const
{
    int n = 0;
    for (const Row* r = row(recno); r && r->person == person && r->day == day; r = row(recno + n))
        ++n;
    return n;
}

std::optional<PunchRows::Key> PaibanRows::key(qint64 recno) const
{
    const Row* r = row(recno);
    if (!r)
        return std::nullopt;
    return Key { r->person, r->scheduled };
}

QVariant PaibanRows::minutesValue(qint64 secs)
{
    if (secs % 60 == 0)
        return QVariant(secs / 60);
    return QVariant(double(secs) / 60.0);
}

bool PaibanRows::write(qint64 recno, const RowWrite& w, QString* error)
{
    Row* r = find(recno);
    if (!r) {
        if (error)
            *error = QStringLiteral("第 %1 筆應到記錄不存在").arg(recno);
        return false;
    }
    QVariant values[4];
    bool named[4] = { bool(w.punch), bool(w.code), bool(w.valueSecs), bool(w.midSecs) };
    if (w.punch)
        values[0] = *w.punch == kNoTime ? QVariant() : QVariant(instantText(*w.punch));
    if (w.code)
        values[1] = w.code->isNull() ? QStringLiteral("") : *w.code; // the field is never NULL
    if (w.valueSecs)
        values[2] = minutesValue(*w.valueSecs);
    if (w.midSecs)
        values[3] = minutesValue(*w.midSecs);
    for (int i = 0; i < 4; ++i) {
        if (!named[i])
            continue;
        r->fields[i] = values[i];
        if (same(r->fields[i], r->stored[i]))
            r->changed &= ~(1u << i);
        else
            r->changed |= 1u << i;
    }
    return true;
}

namespace {

// Stores the rows in few statements, each updating many rows from a list of
// their values. False, with the table engine's reason, when any is refused.
bool storeAtOnce(const std::vector<PaibanRows::Row*>& rows, QString* error)
{
    QSqlDatabase db = rt::Database::db();
    QStringList sets;
    for (int f = 0; f < 4; ++f)
        sets << QStringLiteral("%1 = t.column%2").arg(rt::q(QString::fromUtf8(kFields[f]))).arg(f + 2);
    constexpr int kBatch = 200; // rows per statement, 5 values each
    QSqlQuery update(db);
    int prepared = 0;
    for (size_t from = 0; from < rows.size(); from += kBatch) {
        const int n = int(std::min<size_t>(kBatch, rows.size() - from));
        if (n != prepared) {
            const QStringList marks(n, QStringLiteral("(?, ?, ?, ?, ?)"));
            if (!update.prepare(
                    QStringLiteral("UPDATE %1 SET %2 FROM (VALUES %3) AS t WHERE \"paiban\".rowid = t.column1")
                        .arg(rt::Database::qualified(QStringLiteral("paiban")), sets.join(QStringLiteral(", ")),
                            marks.join(QLatin1Char(','))))) {
                *error = update.lastError().text();
                return false;
            }
            prepared = n;
        }
        int at = 0;
        for (int i = 0; i < n; ++i) {
            const PaibanRows::Row* r = rows[from + i];
            update.bindValue(at++, r->recno);
            for (int f = 0; f < 4; ++f)
                update.bindValue(at++, r->fields[f]);
        }
        if (!update.exec()) {
            *error = rt::mapSqlError(update.lastError()).text;
            return false;
        }
    }
    return true;
}

} // namespace

int PaibanRows::flush(QList<WriteFailure>* failures, QString* error)
{
    QSqlDatabase db = rt::Database::db();
    rt::Transaction tx(db);
    if (!tx.active()) {
        if (error)
            *error = db.lastError().text();
        return 0;
    }
    std::vector<Row*> changed;
    for (Row& r : m_rows) {
        if (r.changed)
            changed.push_back(&r);
    }
    std::vector<Row*> stored;
    QString why;
    rt::Transaction atOnce(db);
    if (storeAtOnce(changed, &why) && atOnce.commit()) {
        stored = changed;
    } else {
        // Something refused a row: store them one by one to name each row refused.
        atOnce.rollback();
        QHash<unsigned, QSqlQuery> updates;
        for (Row* r : changed) {
            auto it = updates.find(r->changed);
            if (it == updates.end()) {
                QStringList sets;
                for (int i = 0; i < 4; ++i) {
                    if (r->changed & (1u << i))
                        sets << rt::q(QString::fromUtf8(kFields[i])) + QStringLiteral(" = ?");
                }
                QSqlQuery query(db);
                if (!query.prepare(
                        QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                            .arg(rt::Database::qualified(QStringLiteral("paiban")), sets.join(QStringLiteral(", "))))) {
                    if (error)
                        *error = query.lastError().text();
                    return 0;
                }
                it = updates.insert(r->changed, query);
            }
            QSqlQuery& update = *it;
            int at = 0;
            for (int i = 0; i < 4; ++i) {
                if (r->changed & (1u << i))
                    update.bindValue(at++, r->fields[i]);
            }
            update.bindValue(at, r->recno);
            if (!update.exec()) {
                if (failures)
                    failures->append({ r->recno, r->person, r->day, rt::mapSqlError(update.lastError()).text });
                continue;
            }
            stored.push_back(r);
        }
    }
    if (!tx.commit()) {
        if (error)
            *error = db.lastError().text();
        return 0;
    }
    for (Row* r : stored) {
        for (int i = 0; i < 4; ++i)
            r->stored[i] = r->fields[i];
        r->changed = 0;
    }
    return int(stored.size());
}

} // namespace attendance::review
