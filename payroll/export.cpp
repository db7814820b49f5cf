/*
 * Exports rows in two stages that meet only in a SQLite file. fillTemptable1() replaces the work
 * table with the rows and records a type for each column; writeTemptable1() reads chosen columns
 * and a range of row numbers back and writes the .xls file, using the recorded types to format the
 * cells. exportRows() runs the two in that order, asks the operator's choices in between and turns
 * the resulting status into a message. Each stage opens its own connection, so the write sees
 * whatever the last committed fill left.
 */
#include "payroll/export.h"

#include "platform/runtime/codepage.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "platform/spreadsheet/opener.h"
#include "platform/spreadsheet/xlsworkbook.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <limits>

namespace payroll {

namespace {

const QString kTemp = QStringLiteral("temptable1");

// Declared types of the work table's columns, which say how a cell is written.
const QString kText = QStringLiteral("TEXT");
// SQLite gives TEXT columns text affinity, so a number such as "0012" keeps its zeros there. The
// other names get numeric affinity, under which ISO dates stay text because they are not
// well-formed numbers.
const QString kNumber = QStringLiteral("NUMERIC");
const QString kDate = QStringLiteral("DATE");
const QString kDateTime = QStringLiteral("DATETIME");
const QString kLogical = QStringLiteral("LOGICAL");

// A connection of its own to the work table's file, for one step.
class TempConnection {
public:
    // The random suffix keeps two connections alive at the same time from replacing each other in
    // Qt's list of names.
    TempConnection()
        : m_name(QStringLiteral("temptable1-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(temptable1Path());
        m_ok = db.open();
        if (!m_ok)
            m_error = db.lastError().text();
    }
    ~TempConnection()
    {
        {
            // The inner block ends the life of this handle before removeDatabase(), which must not
            // run while a handle or query still uses the connection. For the same reason callers
            // declare theirs after the TempConnection, so that they are destroyed before it. The
            // false keeps a connection that failed to open from being opened again here.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    bool m_ok = false;
    QString m_error;
};

// The first value that is not null decides for the whole column: null, null, 3 gives NUMERIC even
// if a text follows. A column without values is TEXT.
QString typeOf(const report::Data& rows, int column)
{
    for (const QVariantList& row : rows.rows()) {
        const QVariant& v = row.value(column);
        if (v.isNull())
            continue;
        switch (v.metaType().id()) {
        case QMetaType::QDate:
            return kDate;
        case QMetaType::QDateTime:
            return kDateTime;
        case QMetaType::Bool:
            return kLogical;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return kNumber;
        default:
            return kText;
        }
    }
    return kText;
}

// Converts by the column's type, not the value's own, into the form writeCell() parses back. A
// text that is no date becomes null in a DATE column.
QVariant stored(const QVariant& v, const QString& type)
{
    if (v.isNull())
        return v;
    // An empty date or time is no value, not an empty text.
    if (type == kDate)
        return v.toDate().isValid() ? QVariant(v.toDate().toString(Qt::ISODate)) : QVariant();
    if (type == kDateTime)
        return v.toDateTime().isValid() ? QVariant(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                        : QVariant();
    // Kept as 1 or 0, which writeCell() turns into words.
    if (type == kLogical)
        return v.toBool() ? 1 : 0;
    return v;
}

// The columns of the work table with their declared types, in table order.
QList<QPair<QString, QString>> columnsOf(QSqlDatabase db)
{
    QList<QPair<QString, QString>> cols;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(rt::q(kTemp)))) {
        // In a table_info row, field 1 is the name and field 2 the declared type. The types are
        // compared with the constants above exactly, hence the upper case. A missing table gives
        // no rows and so an empty list.
        while (q.next())
            cols.append({ q.value(1).toString(), q.value(2).toString().toUpper() });
    }
    return cols;
}

// A value that does not fit its column's type falls through to the text branch at the end, so it
// is written as it stands instead of being dropped. A null leaves the cell blank.
void writeCell(spreadsheet::XlsWorkbook& book, int row, int column, const QVariant& v, const QString& type,
    rt::LostCharacters& lost)
{
    if (v.isNull())
        return;
    if (type == kNumber && v.canConvert<double>()) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        // canConvert() speaks only for the kind of value; "abc" in a NUMERIC column passes it,
        // fails here and is written as text.
        if (ok) {
            book.setNumber(row, column, d);
            return;
        }
    }
    if (type == kDate) {
        const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
        if (d.isValid()) {
            book.setDate(row, column, d);
            return;
        }
    }
    if (type == kDateTime) {
        const QDateTime t = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (t.isValid()) {
            // Written as text, not as a date cell: "2024-03-15 08:05:00" becomes "2024/03/15
            // 08:05", without the seconds.
            book.setText(row, column, t.toString(QStringLiteral("yyyy/MM/dd HH:mm")));
            return;
        }
    }
    if (type == kLogical) {
        book.setText(row, column, v.toInt() != 0 ? QStringLiteral("是") : QStringLiteral("否"));
        return;
    }
    const QString text = v.toString();
    // Sheet rows count from 0 and the operator's from 1, so the first data row, 1 here, is
    // reported as row 2.
    lost.check(text, row + 1);
    book.setText(row, column, text);
}

void showHeld()
{
    // The runtime shows this one without its beep.
    rt::prompter().messageBox(kFileHeldMessage, rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("错误"));
}

// The characters the file cannot hold, named with their rows: the operator goes on or stops.
bool askKeepLost(const rt::LostCharacters& lost)
{
    const QString text = QStringLiteral("下列字符无法存入电子表格文件的代码页，将写成“?”：\n")
        + lost.listed(5, QStringLiteral("“%1”（第 %2 行）"), QStringLiteral("、"), QStringLiteral("，另有 %1 个字符"))
        + QStringLiteral("。\n是否仍然导出？");
    // No is the default button, so confirming without reading stops the export.
    return rt::prompter().messageBox(
               text, rt::MB_YESNO + rt::MB_ICONQUESTION + rt::MB_DEFBUTTON2, QStringLiteral("提示"))
        == rt::ID_YES;
}

void showFailure(const QString& why)
{
    rt::alert(QStringLiteral("报表文件未能输出：") + why, rt::MB_OK + rt::MB_ICONSTOP, QStringLiteral("错误"));
}

} // namespace

QString temptable1Path()
{
    return rt::progPath(QStringLiteral("temptable1.db"));
}

// "REPORTS\kqhz.xls" gives "kqhz", then kqhz.xls in the program's folder. The folder is cut off
// before the extension, so that a dot in the folder's name does no harm. Only the first "\"
// separates: "A\B\c.x" leaves "B\c", which spreadsheetPath() turns into "B_c".
QString reportFilePath(const QString& cReportName)
{
    QString name = cReportName;
    const int slash = int(name.indexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    const int dot = int(name.indexOf(QLatin1Char('.')));
    if (dot >= 0)
        name = name.left(dot);
    return spreadsheetPath(name);
}

QString spreadsheetPath(const QString& name)
{
    // A report name never reaches outside the program's folder.
    QString n = name.trimmed();
    // With separators replaced, "../kqhz" becomes the plain file name ".._kqhz.xls". A name that
    // is blank or just ".." becomes report.xls.
    n.replace(QLatin1Char('/'), QLatin1Char('_'));
    n.replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (n.isEmpty() || n == QLatin1String(".."))
        n = QStringLiteral("report");
    return rt::progPath(n + QStringLiteral(".xls"));
}

bool fileHeld(const QString& path)
{
    const QFileInfo fi(path);
    // Tested before the file's existence, so a lock file counts even when the file it names is not
    // there.
    if (QFileInfo::exists(fi.dir().filePath(QStringLiteral(".~lock.") + fi.fileName() + QLatin1Char('#'))))
        return true;
    if (!fi.exists())
        return false;
    QFile f(path);
    // ReadWrite tests for write access without emptying the file, as WriteOnly would. It would
    // create a missing file, which is why existence is settled first. A read-only file also counts
    // as held.
    if (!f.open(QIODevice::ReadWrite))
        return true;
    f.close();
    return false;
}

bool fillTemptable1(const report::Data& rows, QString* error)
{
    TempConnection c;
    if (!c.ok()) {
        if (error)
            *error = c.error();
        return false;
    }
    QSqlDatabase db = c.db();
    // The three lists run parallel to the report's columns: the definition, the placeholder and
    // the type that stored() applies at the same index.
    QStringList defs, marks, types;
    for (int i = 0; i < rows.columns().size(); ++i) {
        types << typeOf(rows, i);
        defs << rt::q(rows.columns().at(i)) + QLatin1Char(' ') + types.last();
        marks << QStringLiteral("?");
    }
    QSqlQuery q(db);
    auto fail = [&](const QSqlError& e) {
        if (error)
            *error = e.text();
        db.rollback();
        return false;
    };
    // Drop, create and inserts form one transaction, so a failure at any step leaves the previous
    // table in place.
    if (!db.transaction())
        return fail(db.lastError());
    // A newly created table numbers its rows from 1 in insertion order. The row range in
    // writeTemptable1() relies on that.
    if (!q.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(rt::q(kTemp))))
        return fail(q.lastError());
    if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(rt::q(kTemp), defs.join(QStringLiteral(", ")))))
        return fail(q.lastError());
    if (!rows.columns().isEmpty()) {
        if (!q.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(rt::q(kTemp), marks.join(QStringLiteral(", ")))))
            return fail(q.lastError());
        for (const QVariantList& row : rows.rows()) {
            for (int i = 0; i < types.size(); ++i)
                q.bindValue(i, stored(row.value(i), types.at(i)));
            if (!q.exec())
                return fail(q.lastError());
        }
    }
    // Resets the insert statement, so that it is no longer active when the transaction commits.
    q.finish();
    if (!db.commit())
        return fail(db.lastError());
    return true;
}

QStringList temptable1Columns()
{
    TempConnection c;
    QStringList names;
    if (c.ok()) {
        for (const auto& col : columnsOf(c.db()))
            names << col.first;
    }
    return names;
}

QStringList columnList(const QString& joined)
{
    QStringList names;
    // Splitting an empty text would give one empty name, which writeTemptable1() would look for
    // and not find.
    if (joined.trimmed().isEmpty())
        return names;
    for (const QString& part : joined.split(QLatin1Char(',')))
        names << part.trimmed();
    return names;
}

// "5-20" gives 5 and 20. Nothing here puts the two in order; a range whose start lies after its
// end selects no rows.
RowRange rangeOf(const QString& text)
{
    RowRange r;
    const int dash = int(text.indexOf(QLatin1Char('-')));
    const QString from = dash < 0 ? text : text.left(dash);
    const QString to = dash < 0 ? QString() : text.mid(dash + 1);
    r.from = int(rt::leadingNumber(from));
    r.to = int(rt::leadingNumber(to));
    return r;
}

ExportResult writeTemptable1(
    const QString& path, const QStringList& columns, int from, int to, const KeepLost& keepLost)
{
    // The status starts as Failed, so the early returns below need to set only the error text.
    ExportResult result;
    if (fileHeld(path)) {
        result.status = ExportStatus::Held;
        return result;
    }
    TempConnection c;
    if (!c.ok()) {
        result.error = c.error();
        return result;
    }
    const QList<QPair<QString, QString>> have = columnsOf(c.db());
    QList<QPair<QString, QString>> chosen;
    if (columns.isEmpty())
        chosen = have;
    // The caller's order becomes the order in the sheet, and a name given twice is written twice.
    // The match is exact, including case, and only names found in the table reach the SQL text.
    for (const QString& name : columns) {
        auto it = std::find_if(have.cbegin(), have.cend(), [&](const auto& col) { return col.first == name; });
        if (it == have.cend()) {
            result.error = QStringLiteral("没有名为“%1”的项目").arg(name);
            return result;
        }
        chosen << *it;
    }
    // Reached when all columns were asked for and the table is missing or could not be read.
    if (chosen.isEmpty()) {
        result.error = QStringLiteral("没有可以输出的项目");
        return result;
    }

    spreadsheet::XlsWorkbook book;
    book.codePage = kExportCodePage;
    // Must be the same code page as the workbook's, or the question to the operator would name the
    // wrong characters.
    rt::LostCharacters lost(kExportCodePage);
    // Rows beyond one sheet go on the next, under the same column names.
    book.setHeaderRows(1);
    QStringList quoted;
    for (int i = 0; i < chosen.size(); ++i) {
        quoted << rt::q(chosen.at(i).first);
        lost.check(chosen.at(i).first, 1);
        book.setText(0, i, chosen.at(i).first);
        // A name with a byteWidth of 14 gets a width of 16; one of 4 gets the minimum of 10.
        book.setColumnWidth(i, std::max(10, rt::byteWidth(chosen.at(i).first) + 2));
    }
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    // Both ends are included: 5 to 20 reads 16 rows. When no row falls in the range, the file
    // holds just the column names.
    if (!q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid BETWEEN ? AND ? ORDER BY rowid")
                       .arg(quoted.join(QStringLiteral(", ")), rt::q(kTemp)))) {
        result.error = q.lastError().text();
        return result;
    }
    q.addBindValue(from);
    q.addBindValue(to);
    if (!q.exec()) {
        result.error = q.lastError().text();
        return result;
    }
    // Counts sheet rows, not row numbers of the table: for the range 5 to 20, table row 5 lands in
    // sheet row 1, right below the names.
    int row = 0;
    while (q.next()) {
        ++row;
        for (int i = 0; i < chosen.size(); ++i)
            writeCell(book, row, i, q.value(i), chosen.at(i).second, lost);
    }
    // A read stopped part way would write a file that lacks the rows after it.
    if (q.lastError().isValid()) {
        result.error = q.lastError().text();
        return result;
    }
    q.finish();
    // Asked after all cells are set but before saving, since only then is the list complete and
    // nothing yet on disk. Without a callback the export goes on unasked.
    if (!lost.isEmpty() && keepLost && !keepLost(lost)) {
        result.status = ExportStatus::Cancelled;
        return result;
    }
    QString why;
    if (!book.saveAs(path, &why)) {
        result.error = why;
        return result;
    }
    // Set only after the save, so every other outcome reports 0 rows.
    result.rows = row;
    result.status = ExportStatus::Written;
    return result;
}

ExportResult exportRows(const report::Data& rows, const QString& path, const ExportSteps& steps)
{
    ExportResult result;
    if (!fillTemptable1(rows, &result.error)) {
        showFailure(result.error);
        return result;
    }
    QStringList columns;
    if (steps.chooseColumns) {
        const QString chosen = steps.chooseColumns(rows.columns());
        // An empty answer has to be caught here, because an empty column list tells
        // writeTemptable1() to take all columns.
        if (chosen.isEmpty()) {
            result.status = ExportStatus::Cancelled;
            return result;
        }
        columns = columnList(chosen);
    }
    // The widest range of row numbers, which stands when no range step is set.
    RowRange range { 1, std::numeric_limits<int>::max() };
    if (steps.chooseRange)
        range = rangeOf(steps.chooseRange(rows.rowCount()));
    result = writeTemptable1(path, columns, range.from, range.to, askKeepLost);
    switch (result.status) {
    case ExportStatus::Held:
        showHeld();
        return result;
    case ExportStatus::Failed:
        showFailure(result.error);
        return result;
    case ExportStatus::Cancelled:
        return result;
    case ExportStatus::Written:
        break;
    }
    // The file exists by now, so failing to open it brings only a notice and the status stays
    // Written.
    if (!spreadsheet::openInSpreadsheet(path))
        rt::alert(QStringLiteral("报表文件已写入 %1，但无法打开电子表格程序。").arg(QDir::toNativeSeparators(path)),
                  rt::MB_OK + rt::MB_ICONEXCLAMATION, QStringLiteral("信息"));
    return result;
}

} // namespace payroll
