#pragma once

#include "attendance/rules/schema_rules.h"
#include "platform/runtime/database.h"
#include "shell/schema_people.h"
#include "tests/support/testsupport.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

// A fresh program folder whose database holds the personnel tables and the
// shift, holiday and registration tables.
struct RulesDatabase {
    RulesDatabase()
    {
        rt::Schema::clear();
        shell::declarePeopleTables();
        attendance::rules::declareRulesTables();
        QString error;
        opened = rt::Database::open(&error);
        openError = error;
    }
    ~RulesDatabase()
    {
        rt::Database::close();
        rt::Schema::clear();
    }
    testsupport::TempProgramFolder folder;
    bool opened = false;
    QString openError;
};

// The rows of a query, each as its fields joined by "|".
inline QStringList rowsOf(const QString& sql, const QVariantList& binds = {})
{
    QStringList out;
    QSqlQuery query(rt::Database::db());
    query.prepare(sql);
    for (const QVariant& b : binds)
        query.addBindValue(b);
    query.exec();
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < query.record().count(); ++i)
            fields << query.value(i).toString();
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}
