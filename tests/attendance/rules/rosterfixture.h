#pragma once

#include "attendance/rules/schema_roster.h"
#include "attendance/rules/schema_rules.h"
#include "platform/runtime/database.h"
#include "shell/schema_people.h"
#include "tests/support/tempdatabase.h"

#include <QSqlQuery>
#include <QStringList>

// A fresh program folder with the personnel tables and the roster tables.
struct RosterDatabase : testsupport::TempDatabase {
    RosterDatabase()
        : TempDatabase({ shell::declarePeopleTables, attendance::rules::declareRulesTables,
            attendance::rules::declareRosterTables })
    {
    }
    // A shift row of `planwork`.
    bool shift(const QString& code, const QString& type, const QString& p1, const QString& p2 = QString(),
        const QString& p3 = QString())
    {
        return rt::Database::exec(
            QStringLiteral("INSERT INTO \"planwork\"(\"班别\", \"类型\", \"时间段一\", \"时间段二\", "
                           "\"时间段三\") VALUES (?, ?, ?, coalesce(?, ''), coalesce(?, ''))"),
            { code, type, p1, p2, p3 });
    }
    // A person of `customer`; the shift must exist when it is not empty.
    bool person(const QString& id, const QString& shiftCode, const QString& name = QStringLiteral("某人"))
    {
        return rt::Database::exec(
            QStringLiteral("INSERT INTO \"customer\"(\"用户编号\", \"用户姓名\", \"用户工号\", \"班别\") "
                           "VALUES (?, ?, ?, coalesce(?, ''))"),
            { id, name, QString(QStringLiteral("G") + id), shiftCode });
    }
    QStringList column(const QString& sql, const QVariantList& binds = {}) const
    {
        return testsupport::columnOf(sql, binds);
    }
};
