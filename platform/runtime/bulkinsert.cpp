#include "platform/runtime/enginesql.h"

#include <QSet>
#include <QSqlError>

#include <sqlite3.h>

#include <cstdio>

#include <limits>
#include <memory>

namespace rt {

using namespace engine;

namespace {

// The page cache a bulk job holds while the table's indexes take its rows one
// by one, in KiB: the index pages it writes all over stay in memory instead of
// being written out and read back. Rows that are only appended need no more
// than the default cache, so memory stays as it is then.
constexpr int kBulkCacheKib = 16384;

// The number SQLite's CAST(text AS INTEGER) gives a key: its leading integer, else 0.
qint64 keyNumber(QStringView key)
{
    qsizetype i = 0;
    while (i < key.size() && key.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < key.size() && (key.at(i) == QLatin1Char('-') || key.at(i) == QLatin1Char('+')))
        negative = key.at(i++) == QLatin1Char('-');
    qint64 n = 0;
    for (; i < key.size() && key.at(i) >= QLatin1Char('0') && key.at(i) <= QLatin1Char('9'); ++i)
        n = n * 10 + (key.at(i).unicode() - '0');
    return negative ? -n : n;
}

} // namespace

struct BulkInsert::Private {
    TableDecl decl;
    QString schema;
    std::unique_ptr<Transaction> tx;
    std::unique_ptr<Statement> insert; // parameter 0 the position, then the columns, then the key
    int columns = 0;
    QString cacheSchema; // the schema whose cache was raised, and the size it had
    qint64 cacheSize = 0;
    QList<IndexDecl> deferred; // indexes built once the rows are in
    bool insertTrigger = false; // the engine's insert trigger stands aside for the batch
    bool closed = false;

    // The automatic key: its parameter and, when the caller gives it, its column.
    int keyParam = -1;
    int keyColumn = -1;
    QString keyText; // the key the caller gave for the next row
    // The numbers in use (rows and marked rows), as the insert trigger counts them.
    bool keysLoaded = false;
    QSet<qint64> used;
    qint64 count = 0;
    qint64 greatest = 0;
    qint64 lowest = 1; // the lowest of 1 and every number + 1 that is not in use

    bool loadKeys(EngineError* error);
    qint64 nextKey() const
    {
        if (count == 0)
            return 1;
        return greatest == count ? greatest + 1 : lowest;
    }
    void useKey(qint64 n)
    {
        used.insert(n);
        greatest = count++ == 0 ? n : qMax(greatest, n);
        if (n + 1 < lowest && !used.contains(n + 1))
            lowest = n + 1;
        while (used.contains(lowest))
            ++lowest;
    }
    // The indexes built and the engine's trigger back, over the rows added so far.
    bool restoreStructure(QString* why)
    {
        bool done = true;
        for (const IndexDecl& ix : std::as_const(deferred)) {
            done = done
                && runPlain(QStringLiteral("CREATE INDEX IF NOT EXISTS %1.%2 ON %3(%4)")
                                .arg(q(schema), q(ix.name), q(decl.name), ix.columns),
                    why);
        }
        deferred.clear();
        if (done && insertTrigger)
            done = createInsertTrigger(decl, why);
        insertTrigger = false;
        return done;
    }
    void close(bool keep)
    {
        insert.reset();
        if (!keep) {
            if (tx)
                tx->rollback(); // the rows, the indexes and the trigger as they were
            else
                restoreStructure(nullptr); // the rows go with the caller's transaction
        }
        if (!cacheSchema.isEmpty())
            runPlain(QStringLiteral("PRAGMA %1.cache_size = %2").arg(q(cacheSchema)).arg(cacheSize));
        cacheSchema.clear();
        closed = true;
    }
};

bool BulkInsert::Private::loadKeys(EngineError* error)
{
    const QString K = q(decl.autoKeyField);
    QString sql = QStringLiteral("SELECT CAST(%1 AS INTEGER) FROM %2.%3 WHERE coalesce(%1, '') <> ''")
                      .arg(K, q(schema), q(decl.name));
    if (decl.markDeleted && tableExists(schema, shadowName(decl.name)))
        sql += QStringLiteral(" UNION ALL SELECT CAST(%1 AS INTEGER) FROM %2.%3 WHERE coalesce(%1, '') <> ''")
                   .arg(K, q(schema), q(shadowName(decl.name)));
    QSqlQuery query(Database::db());
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        if (error)
            *error = mapSqlError(query.lastError());
        return false;
    }
    while (query.next()) {
        const qint64 n = query.value(0).toLongLong();
        used.insert(n);
        greatest = count++ == 0 ? n : qMax(greatest, n);
    }
    lowest = 1;
    if (used.contains(1)) {
        lowest = std::numeric_limits<qint64>::max();
        for (const qint64 n : std::as_const(used)) {
            if (n + 1 < lowest && !used.contains(n + 1))
                lowest = n + 1;
        }
    }
    keysLoaded = true;
    return true;
}

BulkInsert::BulkInsert(const QString& table, const QStringList& columns)
    : d(new Private)
{
    const TableDecl* decl = Schema::find(table);
    if (!decl || !Database::isOpen()) {
        m_error = otherError(
            table, decl ? QStringLiteral("the database is not open") : QStringLiteral("no table %1").arg(table));
        return;
    }
    d->decl = *decl;
    d->schema = Database::schemaOf(table);
    d->columns = int(columns.size());
    // A batch of its own is a transaction of its own; inside the caller's
    // transaction it adds no savepoint, which would copy every page the job
    // changes aside once more.
    sqlite3* handle = sqliteHandle();
    if (!handle || sqlite3_get_autocommit(handle)) {
        d->tx = std::make_unique<Transaction>();
        if (!d->tx->active()) {
            m_error = otherError(d->decl.name, Database::db().lastError().text());
            return;
        }
    }

    // The trigger's work is done here for the whole batch.
    QString why;
    if (!insertTriggerSql(d->decl).isEmpty()) {
        if (!dropInsertTrigger(d->decl, &why)) {
            m_error = otherError(d->decl.name, why);
            return;
        }
        d->insertTrigger = true;
    }
    const QString T = Database::qualified(d->decl.name);
    const bool marks = d->decl.markDeleted && tableExists(d->schema, shadowName(d->decl.name));
    const qint64 lastRow
        = Database::scalar(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM %1").arg(T)).toLongLong();
    const qint64 lastMark = marks ? Database::scalar(QStringLiteral("SELECT coalesce(max(\"_recno\"), 0) FROM %1.%2")
                                                         .arg(q(d->schema), q(shadowName(d->decl.name))))
                                        .toLongLong()
                                  : 0;
    m_next = qMax(lastRow, lastMark) + 1;

    // Into an empty table without checks of its own, the plain indexes are
    // built once after the rows instead of row by row. An index that cannot
    // be dropped now (a reader of the table is still open) is simply kept.
    const bool empty = !Database::scalar(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(T)).isValid();
    if (d->decl.triggers.isEmpty() && empty) {
        for (const IndexDecl& ix : std::as_const(d->decl.indexes)) {
            if (ix.unique)
                continue;
            if (!runPlain(QStringLiteral("DROP INDEX IF EXISTS %1.%2").arg(q(d->schema), q(ix.name))))
                break;
            d->deferred << ix;
        }
    }
    if (d->deferred.size() < d->decl.indexes.size()) {
        const qint64 size = Database::scalar(QStringLiteral("PRAGMA %1.cache_size").arg(q(d->schema))).toLongLong();
        // A negative size counts KiB, a positive one pages.
        if (size >= 0 || -size < kBulkCacheKib) {
            d->cacheSchema = d->schema;
            d->cacheSize = size;
            runPlain(QStringLiteral("PRAGMA %1.cache_size = %2").arg(q(d->schema)).arg(-kBulkCacheKib));
        }
    }

    QStringList names { QStringLiteral("rowid") };
    for (const QString& c : columns)
        names << q(c);
    if (!d->decl.autoKeyField.isEmpty()) {
        d->keyColumn = int(columns.indexOf(d->decl.autoKeyField));
        d->keyParam = d->keyColumn < 0 ? int(names.size()) : d->keyColumn + 1;
        if (d->keyColumn < 0)
            names << q(d->decl.autoKeyField);
    }
    QStringList values;
    for (int i = 0; i < names.size(); ++i)
        values << QStringLiteral("?");
    d->insert
        = std::make_unique<Statement>(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(T, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
    if (!d->insert->ok())
        m_error = d->insert->error();
}

BulkInsert::~BulkInsert()
{
    if (!d->closed)
        d->close(false);
    delete d;
}

void BulkInsert::bind(int column, QStringView text)
{
    if (d->closed || !d->insert || column < 0 || column >= d->columns)
        return;
    d->insert->bind(column + 1, text);
    if (column == d->keyColumn)
        d->keyText = text.toString();
}

void BulkInsert::bind(int column, QLatin1StringView text)
{
    if (d->closed || !d->insert || column < 0 || column >= d->columns)
        return;
    d->insert->bind(column + 1, text);
    if (column == d->keyColumn)
        d->keyText = QString(text);
}

void BulkInsert::bind(int column, qint64 number)
{
    if (d->closed || !d->insert || column < 0 || column >= d->columns)
        return;
    d->insert->bind(column + 1, number);
    if (column == d->keyColumn)
        d->keyText = QString::number(number);
}

void BulkInsert::bindNull(int column)
{
    if (d->closed || !d->insert || column < 0 || column >= d->columns)
        return;
    d->insert->bindNull(column + 1);
    if (column == d->keyColumn)
        d->keyText.clear();
}

bool BulkInsert::insert(EngineError* error)
{
    if (!ok() || d->closed) {
        if (error)
            *error = ok() ? otherError(d->decl.name, QStringLiteral("the batch is closed")) : m_error;
        return false;
    }
    d->insert->bind(0, m_next);
    qint64 key = 0;
    char keyBytes[32] = {};
    const bool numbered = d->keyParam >= 0 && d->keyText.isEmpty();
    if (numbered) {
        if (!d->keysLoaded && !d->loadKeys(error))
            return false;
        key = d->nextKey();
        std::snprintf(keyBytes, sizeof keyBytes, "%0*lld", d->decl.autoKeyWidth, static_cast<long long>(key));
        d->insert->bind(d->keyParam, QLatin1StringView(keyBytes));
    } else if (d->keyParam >= 0) {
        key = keyNumber(d->keyText);
    }
    const bool added = d->insert->exec(error);
    // An empty key the caller gave stands again for the next row.
    if (numbered && d->keyColumn >= 0)
        d->insert->bind(d->keyParam, QLatin1StringView(""));
    if (!added)
        return false;
    if (d->keyParam >= 0) {
        // Until the numbers in use are loaded, the table itself holds the keys given so far.
        if (d->keysLoaded)
            d->useKey(key);
        m_lastKey = numbered ? QString::fromLatin1(keyBytes) : d->keyText;
    }
    ++m_next;
    ++m_rows;
    return true;
}

bool BulkInsert::commit(EngineError* error)
{
    if (!ok() || d->closed) {
        if (error)
            *error = ok() ? otherError(d->decl.name, QStringLiteral("the batch is closed")) : m_error;
        if (!d->closed)
            d->close(false);
        return false;
    }
    d->insert.reset();
    QString why;
    bool done = d->restoreStructure(&why);
    if (done && d->tx && !d->tx->commit()) {
        done = false;
        why = Database::db().lastError().text();
    }
    if (!done && error)
        *error = otherError(d->decl.name, why);
    d->close(done);
    return done;
}

} // namespace rt
