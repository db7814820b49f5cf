#pragma once

#include "attendance/rules/schema_rules.h"
#include "shell/schema_people.h"
#include "tests/support/tempdatabase.h"

using testsupport::rowsOf;

// A fresh program folder whose database holds the personnel tables and the
// shift, holiday and registration tables.
struct RulesDatabase : testsupport::TempDatabase {
    RulesDatabase()
        : TempDatabase({shell::declarePeopleTables, attendance::rules::declareRulesTables})
    {
    }
};
