#include "payroll/forms/gzbd.h"
#include "payroll/forms/gzxmsz.h"
#include "payroll/forms/kqhz.h"
#include "payroll/forms/reports.h"
#include "payroll/forms/xiangdao.h"
#include "payroll/reports.h"
#include "payroll/salary.h"
#include "payroll/summary.h"
#include "platform/tormic/mjapplication.h"

namespace payroll {

// The tables and screens of the summary, the payroll and the reports.
void registerSubsystem()
{
    // The attendance summary.
    declareSummaryTable();
    tormic::registerForm(QStringLiteral("kqhz"), [](QWidget* parent) { return new forms::FrmKqhz(parent); });

    // The report screen and its eleven reports.
    declareReportTables();
    tormic::registerForm(QStringLiteral("reports"), [](QWidget* parent) { return new forms::FrmReports(parent); });

    // Salary formulas, items and the payroll sheet.
    declareSalaryTables();
    tormic::registerForm(QStringLiteral("xiangdao"), [](QWidget* parent) { return new forms::FrmXiangdao(parent); });
    tormic::registerForm(QStringLiteral("gzxmsz"), [](QWidget* parent) { return new forms::FrmGzxmsz(parent); });
    tormic::registerForm(QStringLiteral("gzbd"), [](QWidget* parent) { return forms::FrmGzbd::open(parent); });
}

} // namespace payroll
