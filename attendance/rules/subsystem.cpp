#include "attendance/rules/forms/yplanwork.h"
#include "attendance/rules/schema_roster.h"
#include "attendance/rules/schema_rules.h"
#include "platform/tormic/mjapplication.h"

namespace attendance::rules {

// The tables, views and screens of shifts, rosters, holidays, rules and registrations.
void registerSubsystem()
{
    declareRulesTables();
    declareRosterTables();
    // The roster screen opens only when it can hold the expected punches exclusively.
    tormic::registerForm(QStringLiteral("yplanwork"), [](QWidget* parent) -> QWidget* {
        auto* form = new forms::FrmYplanwork(parent);
        if (!form->Init()) {
            delete form;
            return nullptr;
        }
        return form;
    });
}

} // namespace attendance::rules
