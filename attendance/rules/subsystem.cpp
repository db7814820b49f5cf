#include "attendance/rules/schema_rules.h"

namespace attendance::rules {

// The tables, views and screens of shifts, rosters, holidays, rules and registrations.
void registerSubsystem()
{
    declareRulesTables();
}

} // namespace attendance::rules
