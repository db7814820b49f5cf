#pragma once

// The attendance summary `kqhzlb3`: per person the verdicts of the expected
// punches (`paiban`) and the registrations (`dengji`) of the attendance period,
// added up into 29 numbers that the salary formulas read by name.
//
//   payroll::declareSummaryTable();                       // in registerSubsystem()
//   const QString period = payroll::derivedPeriodText(payroll::kSummaryPeriod);
//   payroll::SummaryResult r = payroll::runSummary(period, payroll::readNightSnack());

#include "attendance/rules/roster.h"

#include <QDate>
#include <QString>
#include <QStringList>

class QObject;
class QSqlTableModel;

namespace payroll {

// Declares `kqhzlb3`: the four person fields, then the 29 numbers.
void declareSummaryTable();

// The person fields of `kqhzlb3` in table order: 用户编号, 用户姓名, 部门名称, 人员类别.
const QStringList& summaryPersonFields();
// The 29 numeric fields of `kqhzlb3` in table order (minutes in those ending in
// 分数, counts in those ending in 次数 or 天数).
const QStringList& summaryNumberFields();
// Every field of `kqhzlb3` in table order: the grid's columns.
QStringList summaryFields();
// `kqhzlb3` as the summary screen's grid binds it, every row selected; edits
// are held until submitted.
QSqlTableModel* newSummaryModel(QObject* parent);

// How a screen writes the period it derives from `paiban`.
struct PeriodSpelling {
    QString separator; // between the two dates
    QString none;      // when `paiban` has no row
};
inline const PeriodSpelling kSummaryPeriod { QStringLiteral("—"), QStringLiteral("无") };
inline const PeriodSpelling kReportPeriod { QStringLiteral("--"), QStringLiteral("無") };

// The attendance period as the expected punches give it: the 考勤日期 of the
// first row and of the row before the last, rows in person-number order (a
// person's rows in stored order), as YYYY/MM/DD, the separator, YYYY/MM/DD;
// `none` when `paiban` is empty.
QString derivedPeriodText(const PeriodSpelling& spelling);

// A period read back from its text: the first ten characters and the last ten.
struct DatePeriod {
    QDate start;
    QDate end;
    bool isSet() const { return start.isValid() && end.isValid(); }
};
// Not set when either date does not read (as with "无" or "無").
DatePeriod periodOf(const QString& text);

// The night-snack time of MENJIN.INI [checking-in] lcValue8 (HHMM).
struct NightSnack {
    bool set = false; // false: the key is missing or empty, and no overtime earns a snack
    int hour = 0;     // yexiao1: characters 1-2, 0 when blank
    int minute = 0;   // yexiao2: characters 3-4, 0 when blank
};
NightSnack readNightSnack();

struct SummaryResult {
    bool ran = false;  // false: no period, nothing was changed
    bool ok = false;   // true: `kqhzlb3` holds the new rows
    int persons = 0;   // rows written
    QString error;     // why the run failed; `kqhzlb3` is then as it was
};

// Rebuilds `kqhzlb3` whole: one row per live person of `customer` in person-
// number order, with every one of the person's expected punches counted and the
// registrations whose start date lies in the period. Without a period nothing
// changes. All or nothing. Progress counts persons against the number in use.
SummaryResult runSummary(const QString& periodText, const NightSnack& snack,
                         const attendance::rules::Progress& progress = {});

} // namespace payroll
