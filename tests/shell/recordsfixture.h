#pragma once

#include "platform/runtime/database.h"
#include "shell/rewards.h"
#include "shell/schema_people.h"
#include "tests/support/testsupport.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

// A fresh program folder with the database holding the personnel tables and
// the rewards register.
struct RecordsDatabase {
    RecordsDatabase()
    {
        rt::Schema::clear();
        shell::declarePeopleTables();
        shell::declareRewardsTable();
        QString error;
        opened = rt::Database::open(&error);
        openError = error;
    }
    ~RecordsDatabase()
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

inline QStringList persons()
{
    return rowsOf(QStringLiteral("SELECT \"用户编号\", \"用户姓名\", \"用户工号\" FROM customer ORDER BY rowid"));
}
