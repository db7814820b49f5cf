#pragma once

#include "platform/runtime/database.h"
#include "shell/schema_people.h"
#include "tests/support/tempdatabase.h"

#include <QSqlQuery>
#include <QStringList>
#include <memory>

// A fresh program folder with the database holding the operator, personnel,
// department, lookup and numbering tables.
struct PeopleDatabase : testsupport::TempDatabase {
    PeopleDatabase()
        : TempDatabase({ shell::declarePeopleTables, declareOrderState })
    {
    }

    // The order state, which the card subsystem declares.
    static void declareOrderState()
    {
        rt::TableDecl orders;
        orders.name = QStringLiteral("orders");
        orders.col(QStringLiteral("状态"), QStringLiteral("TEXT NOT NULL DEFAULT ''"));
        rt::Schema::declare(orders);
    }
};

inline QStringList column(const QString& sql, const QVariantList& binds = {})
{
    return testsupport::columnOf(sql, binds);
}

inline bool exec(const QString& sql, const QVariantList& binds = {}, rt::EngineError* e = nullptr)
{
    return rt::Database::exec(sql, binds, e);
}
