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
    // Cells set one after another in one row: their records follow each other
    // in m_records, after those of the run before.
    struct Run {
        int row;
        quint16 cells;
        quint16 lastColumn; // the largest column among them
        quint32 bytes; // their records' size
    };
    // The cells' records in blocks that never move, so that growing copies
    // nothing; a record lies whole in one block, and offsets count records only.
    class Records {
    public:
        Records() = default;
        Records(const Records& other);
        Records& operator=(const Records& other);
        // Room for `size` bytes after the last record.
        char* room(qsizetype size)
        {
            if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < size) [[unlikely]]
                grow(size);
            return m_blocks.back().data.get() + m_blocks.back().used;
        }
        // The first `size` bytes of the room hold a record.
        void add(qsizetype size)
        {
            m_blocks.back().used += size;
            m_size += size;
        }
        qint64 size() const { return m_size; }
        // Hands bytes [from, from + size) to `piece(data, size)`, a block's share at a time.
        template <class Piece> void pieces(qint64 from, qint64 size, Piece&& piece) const;

    private:
        void grow(qsizetype size); // a block with room for `size` bytes
        struct Block {
            std::unique_ptr<char[]> data;
            qsizetype capacity = 0;
            qsizetype used = 0;
        };
        std::vector<Block> m_blocks;
        qint64 m_size = 0;
    };
    // Room for a cell's record of at most `room` bytes, its head written (type,
    // column, format, and the row it takes on its worksheet).
    char* addCell(int row, int column, int type, int xf, qsizetype room);
    // The record at `p` just added is `size` bytes long.
    void endCell(char* p, qsizetype size);
    // The text of the record at `p` from unit `from` on, the `bytes` before it
    // already there, through the code page's table; false for text beyond the
    // Basic Multilingual Plane, which the conversion itself takes.
    bool tableText(const QString& text, qsizetype from, int bytes, char* p);
    QStringEncoder& encoder();
    template <class Sink> bool write(Sink& sink, QString* error) const;

    std::unique_ptr<QStringEncoder> m_encoder; // for what the table does not hold
    rt::CodePage m_encoderPage = rt::CodePage::Big5;
    bool m_encodedText = false; // a text cell was encoded in m_textPage
    rt::CodePage m_textPage = rt::CodePage::Big5;
    std::vector<Run> m_runs; // in the order the cells were set
    Records m_records; // each cell's record as a worksheet holds it
    bool m_inOrder = true; // the cells were set by row and column, none twice
    // The header rows the records' rows were written for: while every record was
    // written for the header rows the workbook has, cells set in order are
    // written out as they stand.
    int m_rowsFor = 0;
    bool m_rowsMixed = false;
    QMap<int, int> m_widths;
    int m_headerRows = 0;
    QString m_error; // the first cell the format cannot hold
};

} // namespace spreadsheet
