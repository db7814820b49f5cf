#include "platform/spreadsheet/xlsworkbook.h"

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
};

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
        book.setText(r, 0, QStringLiteral("張三    "));
        book.setDate(r, 1, QDate(2024, 3, 1).addDays(r % 30));
        book.setNumber(r, 2, r);
    }
    book.setColumnWidth(0, 20);
    book.setColumnWidth(1, 20);
    QString error;
    QVERIFY2(book.saveAs(path, &error), qPrintable(error));

    const void* handle = nullptr;
    QCOMPARE(freexl_open(path.toLocal8Bit().constData(), &handle), FREEXL_OK);
    unsigned int info = 0;
    QCOMPARE(freexl_get_info(handle, FREEXL_BIFF_VERSION, &info), FREEXL_OK);
    QCOMPARE(info, unsigned(FREEXL_BIFF_VER_5));
    QCOMPARE(freexl_get_info(handle, FREEXL_BIFF_CODEPAGE, &info), FREEXL_OK);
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
    QVERIFY(!book.saveAs(dir.filePath(QStringLiteral("no/such/folder/book.xls")), &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestXlsWorkbook)
#include "tst_xlsworkbook.moc"
