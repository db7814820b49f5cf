#pragma once

#include "platform/runtime/database.h"
#include "tests/support/testsupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTest>
#include <functional>
#include <initializer_list>

namespace testsupport {

// A fresh program folder whose database holds the tables that `declarations`
// declare (each a subsystem's declare function), opened at construction.
struct TempDatabase {
    explicit TempDatabase(std::initializer_list<std::function<void()>> declarations)
    {
        rt::Schema::clear();
        for (const auto& declare : declarations)
            declare();
        QString error;
        opened = rt::Database::open(&error);
        openError = error;
    }
    ~TempDatabase()
    {
        rt::Database::close();
        rt::Schema::clear();
    }
    TempProgramFolder folder;
    bool opened = false;
    QString openError;
};

// Runs one statement; a failure fails the test function with the statement and
// the engine's message.
inline void execOrFail(const QString& sql, const QVariantList& binds = {})
{
    rt::EngineError error;
    if (!rt::Database::exec(sql, binds, &error))
        QFAIL(qPrintable(sql + QStringLiteral(": ") + error.text));
}

// The rows of a query, each as its fields joined by "|"; a query that fails
// gives the engine's message as its one row, so that it never passes for empty.
inline QStringList rowsOf(const QString& sql, const QVariantList& binds = {})
{
    QStringList out;
    QSqlQuery query(rt::Database::db());
    query.prepare(sql);
    for (const QVariant& b : binds)
        query.addBindValue(b);
    if (!query.exec())
        return { query.lastError().text() };
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < query.record().count(); ++i)
            fields << query.value(i).toString();
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

// The file that holds a table's rows: the container, or the table's own file.
inline QString fileHolding(const QString& table)
{
    const QString schema = rt::Database::schemaOf(table);
    return schema == QLatin1String("main") ? rt::Database::containerPath() : rt::Database::tableFilePath(schema);
}

// Puts a view in a table's place (the table kept as "<table>_kept") whose
// `column` the engine cannot read from the record numbered `fromRecord` on, as
// a failing disk's read would stop part way: abs() of the least integer is an
// error the engine meets while stepping. False when the engine refused.
inline bool failReadsFrom(const QString& table, const QString& column, int fromRecord)
{
    const QString qualified = rt::Database::qualified(table);
    const QString schema = qualified.left(qualified.lastIndexOf(QLatin1Char('.')) + 1);
    QStringList fields { QStringLiteral("rowid AS rowid") };
    QSqlQuery info(rt::Database::db());
    info.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?, ?) ORDER BY cid"));
    info.addBindValue(table);
    info.addBindValue(rt::Database::schemaOf(table));
    if (!info.exec())
        return false;
    while (info.next()) {
        const QString name = rt::q(info.value(0).toString());
        fields << (info.value(0).toString() == column
                ? QStringLiteral("CASE WHEN rowid >= %1 THEN abs(-9223372036854775807 - 1) ELSE %2 END AS %2")
                      .arg(fromRecord)
                      .arg(name)
                : name);
    }
    const QString kept = rt::q(table + QStringLiteral("_kept"));
    return fields.size() > 1 && rt::Database::exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(qualified, kept))
        && rt::Database::exec(QStringLiteral("CREATE VIEW %1%2 AS SELECT %3 FROM %4")
                                  .arg(schema, rt::q(table), fields.join(QStringLiteral(", ")), kept));
}

// The first field of each row of a query.
inline QStringList columnOf(const QString& sql, const QVariantList& binds = {})
{
    QStringList out;
    QSqlQuery query(rt::Database::db());
    query.prepare(sql);
    for (const QVariant& b : binds)
        query.addBindValue(b);
    query.exec();
    while (query.next())
        out << query.value(0).toString();
    return out;
}

} // namespace testsupport
