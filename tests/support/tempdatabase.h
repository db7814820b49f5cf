#pragma once

#include "platform/runtime/database.h"
#include "tests/support/testsupport.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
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

} // namespace testsupport
