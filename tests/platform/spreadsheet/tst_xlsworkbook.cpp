/*
 * Checks that the files XlsWorkbook makes are read with the same content by other programs,
 * libfreexl and, where installed, LibreOffice. A test fills a book by row and column, saves it
 * into a temporary folder and reads it again, mostly through readBack, which turns the worksheets
 * into lists of text. Rows are numbered in one run over the whole book; the book itself splits
 * them into worksheets of 16384 rows and repeats the header rows on top of each. What cannot be
 * written has to show up as a failed save with an error text.
 */
#include "platform/spreadsheet/xlsworkbook.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <freexl.h>

using spreadsheet::XlsWorkbook;

class TestXlsWorkbook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsBackTextDatesAndNumbers_data();
    void readsBackTextDatesAndNumbers();
    void aFileThatCannotBeWrittenSaysWhy();
    void rowsContinueOnFurtherWorksheets_data();
    void rowsContinueOnFurtherWorksheets();
    void cellsMayBeSetInAnyOrder();
    void theOrderOfSettingLeavesTheBytesAlone();
    void simplifiedTextInGbk();
    void whatTheFormatCannotHoldIsNotWritten();
    void aLargeWorkbookOpensInLibreOffice();
};

namespace {

// One sheet of a workbook as libfreexl reads it: every cell as text, row by row.
struct ReadBack {
    // Runs in step with sheets: names.at(k) belongs to sheets.at(k).
    QStringList names;
    // Indexed by worksheet, then row, then column, counted from 0 within the worksheet.
    QList<QList<QStringList>> sheets;
};

// Dates arrive from libfreexl already as text such as 2024-03-02, so they share the text branch.
// Other cell types, empty cells among them, give a null string. QString::number keeps six
// significant digits of a double, so large numbers should not be compared through this function.
QString cellText(const FreeXL_CellValue& cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return QString::number(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return QString::number(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
        return QString::fromUtf8(cell.value.text_value);
    default:
        return QString();
    }
}

// Appends to out, so the caller passes a fresh ReadBack. It stops at the first libfreexl call that
// fails and returns false; out may then hold the sheets read up to that point.
bool readBack(const QString& path, ReadBack* out)
{
    const void* handle = nullptr;
    if (freexl_open(path.toLocal8Bit().constData(), &handle) != FREEXL_OK)
        return false;
    unsigned int count = 0;
    bool ok = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) == FREEXL_OK;
    for (unsigned int k = 0; ok && k < count; ++k) {
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short columns = 0;
        // The worksheet has to be selected before its dimensions are asked for, since those calls
        // and the cell reads below refer to the active one.
        ok = freexl_get_worksheet_name(handle, k, &name) == FREEXL_OK
            && freexl_select_active_worksheet(handle, k) == FREEXL_OK
            && freexl_worksheet_dimensions(handle, &rows, &columns) == FREEXL_OK;
        // Leaves before anything is appended, so names and sheets stay equally long, and still
        // passes through the close below.
        if (!ok)
            break;
        out->names << QString::fromUtf8(name);
        QList<QStringList> sheet;
        for (unsigned int r = 0; ok && r < rows; ++r) {
            QStringList row;
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                ok = ok && freexl_get_cell_value(handle, r, c, &cell) == FREEXL_OK;
                row << cellText(cell);
            }
            sheet << row;
        }
        out->sheets << sheet;
    }
    // The loops end with a flag instead of returning, so the handle is closed after a failure too.
    // The names and texts were copied into QStrings by then, as the library's pointers end with
    // the handle.
    freexl_close(handle);
    return ok;
}

// A workbook of `rows` data rows of `columns` text cells ("r<row>c<col>" padded
// to `width` bytes), under one header row when asked.
XlsWorkbook dataBook(int rows, int columns, int width, bool header)
{
    XlsWorkbook book;
    // Counts rows of the book, header included, whereas r below counts data rows. The labels
    // therefore start at r0 in either case: under a header, r0 stands in row 1.
    int row = 0;
    if (header) {
        book.setHeaderRows(1);
        for (int c = 0; c < columns; ++c)
            book.setText(row, c, QStringLiteral("欄%1").arg(c));
        ++row;
    }
    // The leading character takes two bytes in Big5, so padding to width - 1 characters gives
    // width bytes. A label that is already longer is not cut.
    for (int r = 0; r < rows; ++r, ++row)
        for (int c = 0; c < columns; ++c)
            book.setText(row, c, QStringLiteral("張r%1c%2").arg(r).arg(c).leftJustified(width - 1, QLatin1Char(' ')));
    return book;
}

} // namespace

void TestXlsWorkbook::readsBackTextDatesAndNumbers_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("a few rows") << 3;
    // Beyond the 4096 bytes below which a stream would go to the mini stream,
    // and beyond one sector of the allocation table.
    QTest::newRow("many rows") << 3000;
}

void TestXlsWorkbook::readsBackTextDatesAndNumbers()
{
    QFETCH(int, rows);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    XlsWorkbook book;
    book.setText(0, 0, QStringLiteral("用戶姓名"));
    book.setText(0, 1, QStringLiteral("日期"));
    book.setText(0, 2, QStringLiteral("卡號"));
    for (int r = 1; r <= rows; ++r) {
        // The trailing blanks are part of the test: they have to come back and not be trimmed.
        book.setText(r, 0, QStringLiteral("張三    "));
        // The remainder keeps the dates within March 2024 for any number of rows; row 1 gets 2
        // March, which is checked below.
        book.setDate(r, 1, QDate(2024, 3, 1).addDays(r % 30));
        book.setNumber(r, 2, r);
    }
    book.setColumnWidth(0, 20);
    book.setColumnWidth(1, 20);
    QString error;
    QVERIFY2(book.saveAs(path, &error), qPrintable(error));

    // Uses libfreexl directly, because readBack does not keep the cell types, the format version
    // or the code page.
    const void* handle = nullptr;
    QCOMPARE(freexl_open(path.toLocal8Bit().constData(), &handle), FREEXL_OK);
    unsigned int info = 0;
    QCOMPARE(freexl_get_info(handle, FREEXL_BIFF_VERSION, &info), FREEXL_OK);
    QCOMPARE(info, unsigned(FREEXL_BIFF_VER_5));
    QCOMPARE(freexl_get_info(handle, FREEXL_BIFF_CODEPAGE, &info), FREEXL_OK);
    // A new book is marked as code page 950, that is Big5, unless codePage is set to something
    // else.
    QCOMPARE(info, unsigned(FREEXL_BIFF_CP950));
    QCOMPARE(freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &info), FREEXL_OK);
    QCOMPARE(info, 1u);
    const char* name = nullptr;
    QCOMPARE(freexl_get_worksheet_name(handle, 0, &name), FREEXL_OK);
    QCOMPARE(QString::fromUtf8(name), QStringLiteral("Sheet1"));
    QCOMPARE(freexl_select_active_worksheet(handle, 0), FREEXL_OK);
    unsigned int sheetRows = 0;
    unsigned short sheetCols = 0;
    QCOMPARE(freexl_worksheet_dimensions(handle, &sheetRows, &sheetCols), FREEXL_OK);
    // The titles in row 0 count as an ordinary row here, as no header rows were declared.
    QCOMPARE(int(sheetRows), rows + 1);
    QCOMPARE(int(sheetCols), 3);

    FreeXL_CellValue cell;
    QCOMPARE(freexl_get_cell_value(handle, 0, 0, &cell), FREEXL_OK);
    QCOMPARE(int(cell.type), FREEXL_CELL_TEXT);
    QCOMPARE(QString::fromUtf8(cell.value.text_value), QStringLiteral("用戶姓名"));
    QCOMPARE(freexl_get_cell_value(handle, unsigned(rows), 0, &cell), FREEXL_OK);
    QCOMPARE(QString::fromUtf8(cell.value.text_value), QStringLiteral("張三    "));
    QCOMPARE(freexl_get_cell_value(handle, 1, 1, &cell), FREEXL_OK);
    QCOMPARE(int(cell.type), FREEXL_CELL_DATE);
    QCOMPARE(QString::fromUtf8(cell.value.text_value), QStringLiteral("2024-03-02"));
    QCOMPARE(freexl_get_cell_value(handle, unsigned(rows), 2, &cell), FREEXL_OK);
    // A whole number may be stored as an integer or as a double; both are accepted and compared as
    // double.
    QVERIFY(cell.type == FREEXL_CELL_INT || cell.type == FREEXL_CELL_DOUBLE);
    const double n = cell.type == FREEXL_CELL_INT ? double(cell.value.int_value) : cell.value.double_value;
    QCOMPARE(n, double(rows));
    freexl_close(handle);
}

void TestXlsWorkbook::aFileThatCannotBeWrittenSaysWhy()
{
    QTemporaryDir dir;
    XlsWorkbook book;
    book.setText(0, 0, QStringLiteral("x"));
    QString error;
    // The temporary folder exists but the folders below it do not, so the save has to fail and not
    // create them.
    QVERIFY(!book.saveAs(dir.filePath(QStringLiteral("no/such/folder/book.xls")), &error));
    QVERIFY(!error.isEmpty());
}

void TestXlsWorkbook::rowsContinueOnFurtherWorksheets_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("header");
    QTest::addColumn<QList<int>>("sheetRows"); // rows each worksheet holds, header included
    // A worksheet takes 16384 rows, so 16383 data rows and the header fill it exactly.
    QTest::newRow("a full worksheet") << 16383 << 2 << 8 << true << QList<int> { 16384 };
    // The one row left over opens a second worksheet, which starts with its own copy of the header
    // and so holds 2 rows.
    QTest::newRow("one row more") << 16384 << 2 << 8 << true << QList<int> { 16384, 2 };
    QTest::newRow("no header row") << 16385 << 1 << 8 << false << QList<int> { 16384, 1 };
    // About 14 MB: far beyond the 109 allocation sectors the header can list.
    QTest::newRow("over 8 MB") << 40000 << 8 << 40 << true << QList<int> { 16384, 16384, 7235 };
}

void TestXlsWorkbook::rowsContinueOnFurtherWorksheets()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, width);
    QFETCH(bool, header);
    QFETCH(QList<int>, sheetRows);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    const XlsWorkbook book = dataBook(rows, columns, width, header);
    // The split is known from the rows set, before anything is saved.
    QCOMPARE(book.sheetCount(), int(sheetRows.size()));
    QString error;
    QVERIFY2(book.saveAs(path, &error), qPrintable(error));
    // Makes sure the large case really is large. With 512-byte sectors, 109 allocation sectors
    // cover 109 x 128 x 512 = 7143424 bytes, and the file has to be beyond that for the case to
    // mean anything.
    if (rows == 40000)
        QVERIFY(QFileInfo(path).size() > 8 * 1024 * 1024);

    ReadBack back;
    QVERIFY(readBack(path, &back));
    QCOMPARE(back.sheets.size(), sheetRows.size());
    // Runs on across the worksheets while r starts again on each, so a row lost or doubled at a
    // boundary puts every later label out of step.
    int next = 0; // the next data row expected
    for (int k = 0; k < back.sheets.size(); ++k) {
        QCOMPARE(back.names.at(k), QStringLiteral("Sheet%1").arg(k + 1));
        const QList<QStringList>& sheet = back.sheets.at(k);
        QCOMPARE(int(sheet.size()), sheetRows.at(k));
        int r = 0;
        if (header) {
            QCOMPARE(sheet.at(0).value(columns - 1), QStringLiteral("欄%1").arg(columns - 1));
            ++r;
        }
        for (; r < sheet.size(); ++r, ++next) {
            // Only the first and last columns are compared; with a single column both are column
            // 0.
            for (int c : { 0, columns - 1 }) {
                const QString expected
                    = QStringLiteral("張r%1c%2").arg(next).arg(c).leftJustified(width - 1, QLatin1Char(' '));
                if (sheet.at(r).value(c) != expected)
                    QFAIL(qPrintable(QStringLiteral("sheet %1 row %2: %3").arg(k).arg(r).arg(sheet.at(r).value(c))));
            }
        }
    }
    QCOMPARE(next, rows); // every row, once, in order
}

void TestXlsWorkbook::cellsMayBeSetInAnyOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    XlsWorkbook book;
    book.setHeaderRows(1);
    // The highest row comes first, and the header cell is set after it.
    book.setText(16400, 1, QStringLiteral("last"));
    book.setText(0, 1, QStringLiteral("頭"));
    book.setNumber(3, 0, 3);
    // The replacement also changes the kind of cell, from number to text.
    book.setText(3, 0, QStringLiteral("replaced")); // a later value replaces an earlier one
    book.setText(1, 0, QStringLiteral("first"));
    QVERIFY(book.saveAs(path));
    ReadBack back;
    QVERIFY(readBack(path, &back));
    // Five calls fill four cells, yet there are two worksheets: the highest row decides, not the
    // number of cells.
    QCOMPARE(back.sheets.size(), 2);
    QCOMPARE(back.sheets.at(0).at(1).at(0), QStringLiteral("first"));
    QCOMPARE(back.sheets.at(0).at(3).at(0), QStringLiteral("replaced"));
    // The header is repeated on the second worksheet although it was set after the row that lies
    // there.
    QCOMPARE(back.sheets.at(1).at(0).at(1), QStringLiteral("頭"));
    // Data row 16399 is the 17th of the second worksheet, under its header row.
    QCOMPARE(back.sheets.at(1).at(17).at(1), QStringLiteral("last"));
}

// Cells set in order go out as they were stored, any others one by one: both
// ways make the same file, over worksheet boundaries, whenever the header rows are set.
void TestXlsWorkbook::theOrderOfSettingLeavesTheBytesAlone()
{
    // Text, number and text in every row, with a 300-character text in each third row, so the rows
    // differ in length.
    const auto fill = [](XlsWorkbook& book, int row) {
        book.setText(row, 0, QStringLiteral("張r%1").arg(row));
        book.setNumber(row, 1, row);
        book.setText(row, 2, row % 3 == 0 ? QString(300, QChar(0x674E)) : QStringLiteral("a"));
    };
    // Rows 0 to 16383 fill the first worksheet; the other 50 follow on the second under a copy of
    // the header.
    const int rows = 16384 + 50; // a second worksheet
    XlsWorkbook inOrder;
    inOrder.setHeaderRows(1);
    for (int r = 0; r < rows; ++r)
        fill(inOrder, r);
    XlsWorkbook backwards;
    backwards.setHeaderRows(1);
    for (int r = rows - 1; r >= 0; --r) {
        // Set first and overwritten at once by fill, so the output must show no trace of a
        // replaced value.
        backwards.setText(r, 0, QStringLiteral("replaced"));
        fill(backwards, r);
    }
    XlsWorkbook headerLater; // its rows stored for no header row, then written under one
    for (int r = 0; r < rows; ++r)
        fill(headerLater, r);
    headerLater.setHeaderRows(1);
    const QByteArray bytes = inOrder.bytes();
    QCOMPARE(inOrder.sheetCount(), 2);
    QVERIFY(backwards.bytes() == bytes);
    QVERIFY(headerLater.bytes() == bytes);
    // A copy has to carry the cells and the header setting with it.
    QVERIFY(XlsWorkbook(inOrder).bytes() == bytes);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    QVERIFY(inOrder.saveAs(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // saveAs puts into the file just what bytes returns.
    QVERIFY(file.readAll() == bytes);
    ReadBack back;
    QVERIFY(readBack(path, &back));
    QCOMPARE(back.sheets.at(1).at(0).at(0), QStringLiteral("張r0"));
    // Index 0 is the repeated header, so the first row carried over, 16384, stands at index 1.
    QCOMPARE(back.sheets.at(1).at(1).at(0), QStringLiteral("張r16384"));
}

void TestXlsWorkbook::simplifiedTextInGbk()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    XlsWorkbook book;
    // Set before the first text, because texts are encoded as they are set.
    book.codePage = rt::CodePage::Gbk;
    book.setText(0, 0, QStringLiteral("考勤汇总"));
    book.setText(1, 0, QStringLiteral("张三"));
    QVERIFY(book.saveAs(path));
    const void* handle = nullptr;
    QCOMPARE(freexl_open(path.toLocal8Bit().constData(), &handle), FREEXL_OK);
    unsigned int info = 0;
    QCOMPARE(freexl_get_info(handle, FREEXL_BIFF_CODEPAGE, &info), FREEXL_OK);
    // The reader decodes by the code page recorded in the file, so the mark has to match the bytes
    // for the names below to come back right.
    QCOMPARE(info, unsigned(FREEXL_BIFF_CP936));
    freexl_close(handle);
    ReadBack back;
    QVERIFY(readBack(path, &back));
    QCOMPARE(back.sheets.at(0).at(1).at(0), QStringLiteral("张三"));
    // Text already encoded is never written under another code page.
    book.codePage = rt::CodePage::Big5;
    QString error;
    // The save has to fail here; marking GBK bytes as Big5 would turn the text into other
    // characters.
    QVERIFY(!book.saveAs(path, &error));
    QVERIFY(!error.isEmpty());
}

void TestXlsWorkbook::whatTheFormatCannotHoldIsNotWritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    // Leaves an empty file behind: the temporary QFile closes at the end of the statement. Its
    // size is compared after the failed save.
    QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    XlsWorkbook book;
    book.setText(0, 0, QStringLiteral("x"));
    // Columns count from 0, so index kColumns is the first one outside the 256. The call reports
    // nothing itself; the save does.
    book.setText(0, XlsWorkbook::kColumns, QStringLiteral("the 257th column"));
    QString error;
    QVERIFY(!book.saveAs(path, &error));
    QVERIFY(error.contains(QStringLiteral("256")));
    QCOMPARE(QFileInfo(path).size(), 0); // the file of that name is left as it was
    // bytes has no error argument and reports the same failure by an empty result.
    QVERIFY(book.bytes().isEmpty());
}

// A reader no one here wrote: LibreOffice, where installed, converts every worksheet to CSV.
void TestXlsWorkbook::aLargeWorkbookOpensInLibreOffice()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("LibreOffice is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    QVERIFY(dataBook(40000, 8, 40, true).saveAs(path));
    QProcess office;
    office.setWorkingDirectory(dir.path());
    // The profile folder inside the temporary one keeps this run apart from the user's own
    // settings and from an office program already running.
    office.start(soffice,
        { QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
            QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"),
            QStringLiteral("--outdir"), dir.path(), path });
    // Up to four minutes, since starting up and converting 40000 rows can take long.
    QVERIFY(office.waitForFinished(240000));
    QCOMPARE(office.exitCode(), 0);
    QList<QStringList> sheets;
    // The last filter option, -1, exports every worksheet to a file of its own, named after the
    // book and the sheet.
    for (int k = 1; k <= 3; ++k) {
        QFile csv(dir.filePath(QStringLiteral("book-Sheet%1.csv").arg(k)));
        QVERIFY2(csv.open(QIODevice::ReadOnly),
            qPrintable(csv.fileName() + QLatin1Char(' ') + office.readAllStandardError()));
        // Skipping empty parts drops the piece after the final line feed, so the sizes below count
        // rows.
        sheets << QString::fromUtf8(csv.readAll()).split(QStringLiteral("\n"), Qt::SkipEmptyParts);
    }
    // Two worksheets take 16383 data rows each, 32766 in all; the remaining 7234 and a header make
    // the 7235 of the third.
    QCOMPARE(sheets.at(0).size(), 16384);
    QCOMPARE(sheets.at(1).size(), 16384);
    QCOMPARE(sheets.at(2).size(), 7235);
    QVERIFY(sheets.at(2).first().startsWith(QStringLiteral("欄0,")));
    // The blank after c0 comes from the padding, which has to survive the conversion.
    QVERIFY(sheets.at(2).last().startsWith(QStringLiteral("張r39999c0 ")));
}

QTEST_GUILESS_MAIN(TestXlsWorkbook)
#include "tst_xlsworkbook.moc"
