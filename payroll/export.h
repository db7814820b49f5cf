#pragma once

// The spreadsheet export of the summary, the payroll sheet and the report
// screen: the rows in view are copied into the work table `temptable1` (a file
// of its own in the program's folder, replaced by every export and left on
// disk), the operator narrows them (columns, or a range of rows), the .xls file
// is written (first row the column names) and opened in the desktop's
// spreadsheet program.
//
//   payroll::ExportSteps steps;
//   steps.chooseColumns = [this](const QStringList& columns) { return FrmOutput::choose(columns, this); };
//   payroll::exportRows(report::Data::fromModel(*model), payroll::reportFilePath("REPORTS\\kqhz.xls"), steps);

#include "platform/report/report.h"
#include "platform/runtime/codepage.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace payroll {

// The file of the work table `temptable1` in the program's folder.
QString temptable1Path();

// The spreadsheet file of a report name made of a folder, "\", a name, "." and
// an extension: the program's folder, the name, ".xls".
QString reportFilePath(const QString& cReportName);
// The spreadsheet file of a report: the program's folder, the name, ".xls".
QString spreadsheetPath(const QString& name);

// True when the file is open in another program and must not be replaced: a
// spreadsheet program's lock file (".~lock.NAME#") lies beside it, or it exists
// and cannot be opened for writing.
bool fileHeld(const QString& path);

// Replaces `temptable1` with the rows, numbered 1..n in their order; each
// column typed by its values (text, number, date, date and time, logical).
bool fillTemptable1(const report::Data& rows, QString* error = nullptr);
// The columns of `temptable1` in table order; empty when it cannot be read.
QStringList temptable1Columns();

// The columns of a chooser's answer: the names between ", ", blanks trimmed.
QStringList columnList(const QString& joined);
// A range dialog's answer "from-to": the number before the first "-" and the one after it.
struct RowRange {
    int from = 1;
    int to = 0;
};
RowRange rangeOf(const QString& text);

enum class ExportStatus {
    Written,   // the file holds the rows and was handed to the desktop
    Cancelled, // the operator chose nothing; no file was written
    Held,      // a file of that name is open; it was left as it was
    Failed,    // something could not be done; `error` says what
};

struct ExportResult {
    ExportStatus status = ExportStatus::Failed;
    int rows = 0; // data rows written
    QString error;
};

// Asked, before anything is written, when the file's code page cannot hold some
// characters (rows counted from 1, the row of column names first): true writes
// them as "?", false stops the export.
using KeepLost = std::function<bool(const rt::LostCharacters& lost)>;

// The code page of the spreadsheet files: GBK, which holds the simplified field
// names as well as traditional text.
inline constexpr rt::CodePage kExportCodePage = rt::CodePage::Gbk;

// Writes the named columns (each checked against `temptable1` and quoted; all
// columns when `columns` is empty) of the rows numbered from..to to `path` as a
// one-sheet Excel 5.0 workbook, through a temporary file renamed into place.
// Held when fileHeld(path); Failed naming the column that does not exist;
// Cancelled, with nothing written, when `keepLost` says no.
ExportResult writeTemptable1(
    const QString& path, const QStringList& columns, int from, int to, const KeepLost& keepLost = {});

// How the operator narrows an export; an unset step takes everything.
struct ExportSteps {
    // The chosen columns joined by ", "; empty text stops the export.
    std::function<QString(const QStringList& columns)> chooseColumns;
    // The rows to write as "from-to", offered the number of rows.
    std::function<QString(int rows)> chooseRange;
};

// The whole export: temptable1, the steps, the file, the desktop. Names the
// characters the file cannot hold and asks whether to go on; tells the
// operator when the file is open elsewhere ("同名报表文件已打开，请重命名或关闭！",
// title "错误", without a beep) or when anything else failed; a failure never
// leaves half a file or opens one.
ExportResult exportRows(const report::Data& rows, const QString& path, const ExportSteps& steps = {});

// The message of a file held open elsewhere.
inline const QString kFileHeldMessage = QStringLiteral("同名报表文件已打开，请重命名或关闭！");

} // namespace payroll
