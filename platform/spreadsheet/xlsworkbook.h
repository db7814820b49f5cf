#pragma once

// A workbook in the Excel 5.0/95 file format (BIFF5 records in a compound
// document), with text cells in the Big5 (or GBK) code page, date cells (shown as
// yyyy/mm/dd), numbers and column widths: what the program's spreadsheet exports write. A worksheet holds
// at most 16,384 rows, the format's limit; the rows beyond continue on further
// worksheets ("Sheet2", "Sheet3", ...), each beginning with the header rows.
//
//   spreadsheet::XlsWorkbook book;
//   book.setHeaderRows(1);
//   book.setText(0, 0, "日期");
//   book.setDate(1, 0, QDate(2024, 3, 1));
//   book.setColumnWidth(0, 20);
//   book.saveAs("/path/out.xls", &error);
//
// Cells are cheapest set in row order, each row from left to right; any other
// order works too.

#include "platform/runtime/codepage.h"

#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QStringEncoder;

namespace spreadsheet {

class XlsWorkbook {
public:
    static constexpr int kRowsPerSheet = 16384;
    static constexpr int kColumns = 256;

    XlsWorkbook();
    ~XlsWorkbook();
    XlsWorkbook(const XlsWorkbook& other);
    XlsWorkbook& operator=(const XlsWorkbook& other);

    // Cells are addressed from 0; a later value replaces an earlier one. A row or
    // column outside the format (a column from 256 on) makes saveAs fail.
    // At most 255 bytes of text are kept; a character the code page lacks is
    // written as '?' (rt::LostCharacters names them before a file is written).
    void setText(int row, int column, const QString& text);
    void setDate(int row, int column, const QDate& date);
    void setNumber(int row, int column, double value);
    // The width of a column in characters, on every worksheet.
    void setColumnWidth(int column, int characters);
    // Rows 0 to rows - 1 head every worksheet; the rows after them are the data
    // that continues from sheet to sheet. None at first.
    void setHeaderRows(int rows);
    // The name of the first worksheet; further ones count on from it.
    QString sheetName = QStringLiteral("Sheet1");
    // The code page of the text cells: Big5 (950), or GBK (936) for workbooks
    // with simplified characters. Text is encoded as it is set, so this is chosen
    // before the first text cell; a workbook whose cells were encoded in another
    // code page is not written.
    rt::CodePage codePage = rt::CodePage::Big5;

    // The worksheets the rows take (at least one).
    int sheetCount() const;
    // The name of worksheet `index` (from 0).
    QString sheetNameAt(int index) const;

    // The whole file, as saveAs writes it; empty when it cannot be written.
    QByteArray bytes() const;
    // Writes the file whole, replacing one of that name only once it is complete;
    // false with the reason when it could not (a file of that name is then left as it was).
    bool saveAs(const QString& path, QString* error = nullptr) const;

private:
    struct Cell { // its record follows the one of the cell before it in m_records
        int row;
        quint16 column;
        quint16 size;
    };
    void addCell(int row, int column);
    void endCell();
    // The text cell through the code page's table; false (nothing added) for
    // text beyond the Basic Multilingual Plane, which the conversion itself takes.
    bool setTableText(const QString& text, int column);
    QStringEncoder& encoder();
    template <class Sink>
    bool write(Sink& sink, QString* error) const;

    std::unique_ptr<QStringEncoder> m_encoder; // for what the table does not hold
    rt::CodePage m_encoderPage = rt::CodePage::Big5;
    bool m_encodedText = false; // a text cell was encoded in m_textPage
    rt::CodePage m_textPage = rt::CodePage::Big5;
    std::vector<Cell> m_cells; // in the order they were set
    QByteArray m_records; // each cell's record, its row written per worksheet
    qsizetype m_cellStart = 0; // of the record being added
    bool m_inOrder = true; // the cells were set by row and column, none twice
    QMap<int, int> m_widths;
    int m_headerRows = 0;
    QString m_error; // the first cell the format cannot hold
};

} // namespace spreadsheet
