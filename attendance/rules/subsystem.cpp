#include "attendance/rules/forms/cdzt.h"
#include "attendance/rules/forms/dengji.h"
#include "attendance/rules/forms/holiday.h"
#include "attendance/rules/forms/planwork.h"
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
    tormic::registerForm(QStringLiteral("planwork"), [](QWidget* parent) { return new forms::FrmPlanwork(parent); });
    tormic::registerForm(QStringLiteral("holiday"), [](QWidget* parent) { return new forms::FrmHoliday(parent); });
    tormic::registerForm(QStringLiteral("cdzt"), [](QWidget* parent) { return new forms::FrmCdzt(parent); });
    tormic::registerForm(QStringLiteral("dengji"), [](QWidget* parent) { return new forms::FrmDengji(parent); });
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
