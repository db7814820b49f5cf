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
