#pragma once

#include "platform/runtime/database.h"
#include "shell/schema_people.h"
#include "tests/support/testsupport.h"

#include <QSqlQuery>
#include <QStringList>
#include <memory>

// A fresh program folder with the database holding the operator, personnel,
// department, lookup and numbering tables.
struct PeopleDatabase {
    PeopleDatabase()
    {
        rt::Schema::clear();
        shell::declarePeopleTables();
        // The order state, which the card subsystem declares.
        rt::TableDecl orders;
        orders.name = QStringLiteral("orders");
        orders.col(QStringLiteral("状态"), QStringLiteral("TEXT NOT NULL DEFAULT ''"));
        rt::Schema::declare(orders);
        QString error;
        opened = rt::Database::open(&error);
        openError = error;
    }
    ~PeopleDatabase()
    {
        rt::Database::close();
        rt::Schema::clear();
    }
    testsupport::TempProgramFolder folder;
    bool opened = false;
    QString openError;
};

inline QStringList column(const QString& sql, const QVariantList& binds = {})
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

inline bool exec(const QString& sql, const QVariantList& binds = {}, rt::EngineError* e = nullptr)
{
    return rt::Database::exec(sql, binds, e);
}
