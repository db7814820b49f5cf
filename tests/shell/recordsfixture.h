#pragma once

#include "shell/rewards.h"
#include "shell/schema_people.h"
#include "tests/support/tempdatabase.h"

using testsupport::rowsOf;

// A fresh program folder with the database holding the personnel tables and
// the rewards register.
struct RecordsDatabase : testsupport::TempDatabase {
    RecordsDatabase()
        : TempDatabase({shell::declarePeopleTables, shell::declareRewardsTable})
    {
    }
};

inline QStringList persons()
{
    return rowsOf(QStringLiteral("SELECT \"用户编号\", \"用户姓名\", \"用户工号\" FROM customer ORDER BY rowid"));
}
