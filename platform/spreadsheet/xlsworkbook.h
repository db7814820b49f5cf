#pragma once

// A one-sheet workbook in the Excel 5.0/95 file format (BIFF5 records in a
// compound document), with text cells in the Big5 (or GBK) code page, date cells and
// column widths: what the program's spreadsheet exports write.
//
//   spreadsheet::XlsWorkbook book;
//   book.setText(0, 0, "日期");
//   book.setDate(1, 0, QDate(2024, 3, 1));
//   book.setColumnWidth(0, 20);
//   book.saveAs("/path/out.xls", &error);

#include "platform/runtime/codepage.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QVariant>

namespace spreadsheet {

class XlsWorkbook {
public:
    // Cells are addressed from 0; a later value replaces an earlier one.
    void setText(int row, int column, const QString& text); // at most 255 bytes are kept
    void setDate(int row, int column, const QDate& date);
    void setNumber(int row, int column, double value);
    // The width of a column in characters.
    void setColumnWidth(int column, int characters);
    QString sheetName = QStringLiteral("Sheet1");
    // The code page of the text cells: Big5 (950), or GBK (936) for workbooks
    // with simplified characters.
    rt::CodePage codePage = rt::CodePage::Big5;

    // The whole file, as saveAs writes it.
    QByteArray bytes() const;
    // Writes the file at once (replacing one of that name); false with the reason when it could not.
    bool saveAs(const QString& path, QString* error = nullptr) const;

private:
    QMap<QPair<int, int>, QVariant> m_cells; // (row, column) -> text, date or number
    QMap<int, int> m_widths;
};

} // namespace spreadsheet
