#pragma once

// The eleven reports of the report screen: the report list `repolist`, the
// builders that leave each report's rows in the work table `temptable` (its
// columns named by the report's captions, its rows in the report's order), and
// the work tables of the three attendance statistics.
//
//   payroll::ReportResult result;
//   if (payroll::buildReport("custlist", period, {}, &result, &error) == payroll::BuildOutcome::Built)
//       report::Data rows = payroll::reportRows(result);   // or narrowed by a search condition

#include "attendance/rules/roster.h"
#include "platform/report/report.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace payroll {

// Declares `repolist` (a free table of its own file, filled with the eleven
// reports when created) and the work tables `kqhzlb`, `kqhzlb1`, `paiban1`.
void declareReportTables();

// The names (`操作名`) of the eleven reports, in the list's order.
const QStringList& reportNames();

struct ReportListEntry {
    QString text; // `填充名`
    QString name; // `操作名`, trimmed
};
// The rows of `repolist` in stored order.
QList<ReportListEntry> reportList();

// The company title of MENJIN.INI [TongYong] KaoQinJiTitle1: at most 40 bytes, trimmed.
QString companyTitle();

// How a column's stored values are given to the layouts and the spreadsheet.
enum class ColumnKind { Stored, Text, Date, DateTime, Logical };

struct ReportResult {
    QString name;
    QStringList captions;
    QList<ColumnKind> kinds;
    int rows = 0;
};

enum class BuildOutcome {
    Built,   // `temptable` holds the report's rows
    Ended,   // nothing built and nothing to say (a statistics report without a period, an unknown name)
    Failed,  // something could not be read or written; `error` says what
};

// Builds the report `name` into `temptable`: the eight list reports straight
// from their tables, the statistics and the punch list after rebuilding their
// work table (all or nothing). The statistics need the period text
// (YYYY/MM/DD--YYYY/MM/DD) and end without one. Progress counts `paiban` rows.
BuildOutcome buildReport(const QString& name, const QString& kaoqingriqi, const attendance::rules::Progress& progress,
                         ReportResult* result, QString* error = nullptr);

// The rows of `temptable` in the report's order, narrowed by a condition over
// the captions (SQL of the search dialog, with ? for `binds`), typed by column.
report::Data reportRows(const ReportResult& result, const QString& where = QString(), const QVariantList& binds = {});

} // namespace payroll
