#pragma once

// The payroll sheet `rygztemp` as its screen works on it: the month, the
// rows loaded from the personnel records, the refresh, the rows in view and a
// cell typed by the operator. The computation is in salarycompute.h, the
// monthly snapshots in snapshots.h.

#include "attendance/rules/roster.h"
#include "payroll/salarycompute.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace payroll {

// The month of a picked date: four digits of the year, two of the month.
QString monthOf(const QDate& date);
// The sheet's caption for a month "YYYYMM": 人员工资变动（YYYY年MM月）.
QString sheetCaption(const QString& month);

struct LoadResult {
    bool ok = false;
    int rows = 0; // rows added (loads) or changed (refresh)
    QString error;
};

// The fresh load: every row of the sheet is marked deleted, then each person
// of `customer` (rows not marked) whose 停发工资 is not set gets a row with the
// six staff columns, in the personnel table's record order; the item columns
// start empty. All or nothing. Progress counts these persons.
LoadResult loadPersons(const attendance::rules::Progress& progress = {});

// 人员刷新: each person's row takes the staff columns of the personnel record
// again (values kept); the row of a person whose 停发工资 is now set is marked
// deleted; a salaried person without a row gets one. Rows of persons no longer
// in `customer` stay. All or nothing.
LoadResult refreshPersons();

// The rows the grid shows: the condition (our SQL, ? for `binds`) applied,
// in record order.
struct SheetView {
    QStringList columns; // the sheet's columns in table order
    QList<qint64> recnos;
    QList<SheetRow> rows;
};
SheetView readSheet(const QString& where = QString(), const QVariantList& binds = {});

// Columns 1 to 9 (staff and totals) are not typed into.
inline constexpr int kFirstItemColumn = 9; // zero-based
bool isEditableColumn(int column);

// A value the operator typed into a cell of an item column: a number within
// the item's width (rounded to its decimals) or a text within its width; an
// empty text empties the cell. False with `error` for anything else, and the
// cell stays as it was.
bool setSheetCell(qint64 recno, const QString& column, const QString& text, QString* error);

} // namespace payroll
