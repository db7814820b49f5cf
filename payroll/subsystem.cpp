#include "payroll/forms/kqhz.h"
#include "payroll/summary.h"
#include "platform/tormic/mjapplication.h"

namespace payroll {

// The tables and screens of the summary, the payroll and the reports.
void registerSubsystem()
{
    // The attendance summary.
    declareSummaryTable();
    tormic::registerForm(QStringLiteral("kqhz"), [](QWidget* parent) { return new forms::FrmKqhz(parent); });
}

} // namespace payroll
