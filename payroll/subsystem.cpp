#include "payroll/forms/kqhz.h"
#include "payroll/forms/xiangdao.h"
#include "payroll/summary.h"
#include "platform/tormic/mjapplication.h"

namespace payroll {

// The tables and screens of the summary, the payroll and the reports.
void registerSubsystem()
{
    // The attendance summary.
    declareSummaryTable();
    tormic::registerForm(QStringLiteral("kqhz"), [](QWidget* parent) { return new forms::FrmKqhz(parent); });

    // Salary formulas, items and the payroll sheet.
    tormic::registerForm(QStringLiteral("xiangdao"), [](QWidget* parent) { return new forms::FrmXiangdao(parent); });
}

} // namespace payroll
