#pragma once

// The swipe-record export: the operator's choice of columns (kept in
// MENJIN.INI [TongYong] LanWeiString / LanWeiCount), the rows of a date range
// joined with each person's department, and their writing to a delimited text
// file or an HTML page.

#include "platform/runtime/codepage.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace monitor {

// The captions of the eight column boxes Check1..Check8.
QStringList exportCaptions();

// The chosen columns in the order they were ticked, and their count. The
// count is kept as saved and moved by each tick, not counted from the list.
struct ColumnChoice {
    QString list; // captions joined by single commas
    int count = 0;
    // Appends the caption (a comma before it unless the list was empty).
    void tick(const QString& caption);
    // Takes the caption out together with one comma.
    void untick(const QString& caption);
    // The list split at its commas (empty for an empty list).
    QStringList columns() const;
};

// The choice saved by the last load (read through buffers of 80 and 2 characters).
ColumnChoice savedColumnChoice();
// Saves both keys together, an empty choice as "" and 0.
void saveColumnChoice(const ColumnChoice& choice);

// The rows of one load: every swipe record of the date range whose 用户编号
// is a person of `customer`, ordered by 用户编号, with the eight columns.
struct ExportRows {
    bool loaded = false;
    QList<QStringList> rows; // columns in the order of exportColumnOrder()
    // The value of a column as written: text at its stored width, the date as yyyy/MM/dd.
    // With `inBig5`, for a file in that code page, a character it lacks stands as the one
    // '?' it is written as, so that the width counts the bytes written.
    QString value(int row, const QString& caption, bool inBig5 = false) const;
    int count() const { return int(rows.size()); }
};
// The cursor's fixed column order.
QStringList exportColumnOrder();
ExportRows loadSwipeRows(const QDate& from, const QDate& to);

// The field separator of a separator box text: "固定" a comma, "{Tab}" a TAB,
// "{空格}" a blank, any other text its first byte, nothing for an empty box.
QByteArray separatorOf(const QString& choice);

struct ExportWrite {
    QStringList columns; // the output columns in order
    bool header = false;
    QByteArray separator; // text only
    QString qualifier; // text only, at most one character
    // After each row: the number of the next output line.
    std::function<void(int line)> progress;
};

// What the text and spreadsheet files would lose to their code page (Big5): the
// characters it cannot hold, which they write as "?", each with the line or row
// (from 1, the header first when there is one) it first stands in. The HTML page
// is UTF-8 and loses nothing.
rt::LostCharacters lostCharacters(const ExportRows& rows, const ExportWrite& how);

// The three writers below write the file whole: a file of that name is replaced
// only once every byte is written, and a failed or short write leaves it as it
// was and gives false with the reason.
// Writes the rows as text lines (CR LF, Big5 bytes, no byte-order mark).
bool writeTextExport(const QString& path, const ExportRows& rows, const ExportWrite& how, QString* error = nullptr);
// Writes the rows as an Excel 5.0/95 workbook: a header row when asked, text
// as stored, the date as a date value, every column 20 characters wide; rows
// beyond a worksheet's 16,384 continue on further worksheets under the header row.
bool writeSpreadsheetExport(
    const QString& path, const ExportRows& rows, const ExportWrite& how, QString* error = nullptr);
// Writes the rows as one HTML table (UTF-8), a header row when asked.
bool writeHtmlExport(const QString& path, const ExportRows& rows, const ExportWrite& how, QString* error = nullptr);

} // namespace monitor
