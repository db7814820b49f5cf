/*
 * Calls the export functions directly, without the form, against the imported fixture journal.
 * Rows come from loadSwipeRows() and go to one of three writers, which share an ExportWrite
 * holding the columns, header flag, separator, qualifier and progress callback. Text output is
 * compared byte for byte with golden files or encoded strings, HTML is searched as UTF-8, and the
 * spreadsheet is read back with FreeXL. The column choice is tested apart from that, both in
 * memory and through its saved copy.
 */
#include "monitor/export.h"
#include "monitor/journalimport.h"
#include "monitorfixture.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/profile.h"

#include <QtTest>

#include <freexl.h>

using namespace monitor;

class TestExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void columnsKeepTheOrderOfTicking();
    void theChoiceIsSavedAndReadBack();
    void separators_data();
    void separators();
    void loadsThePersonsSwipesOfTheRange();
    void writesTextWithQualifierAndHeader();
    void writesTextAtTheStoredWidths();
    void aLackingCharacterTakesTheOneByteItIsWrittenAs();
    void writesAnHtmlTable();
    void writesASpreadsheet();
    void aFileThatCannotBeWrittenIsReported();

private:
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
};

// Every test gets a fresh program folder and a freshly imported journal, so a choice saved by one
// test cannot reach the next.
void TestExport::init()
{
    m_folder = std::make_unique<testsupport::TempProgramFolder>();
    QVERIFY(monitortest::openTables());
    QVERIFY(monitortest::importFixtureJournal(*m_folder));
}

void TestExport::cleanup()
{
    monitortest::closeTables();
    m_folder.reset();
}

// Takes columns out of the middle, the front and finally the last place, because each leaves a
// different comma to remove from the list.
void TestExport::columnsKeepTheOrderOfTicking()
{
    ColumnChoice c;
    c.tick(QStringLiteral("時間"));
    c.tick(QStringLiteral("日期"));
    c.tick(QStringLiteral("卡號"));
    QCOMPARE(c.list, QStringLiteral("時間,日期,卡號"));
    QCOMPARE(c.count, 3);
    // A middle entry must take exactly one comma with it: 時間,日期,卡號 becomes 時間,卡號.
    c.untick(QStringLiteral("日期"));
    QCOMPARE(c.list, QStringLiteral("時間,卡號"));
    c.untick(QStringLiteral("時間"));
    QCOMPARE(c.list, QStringLiteral("卡號"));
    // A column ticked again goes to the end; its earlier place is not remembered.
    c.tick(QStringLiteral("時間"));
    QCOMPARE(c.list, QStringLiteral("卡號,時間"));
    c.untick(QStringLiteral("時間"));
    c.untick(QStringLiteral("卡號"));
    QCOMPARE(c.list, QString());
    QCOMPARE(c.count, 0);
    // An empty list has to give no columns. A plain split of an empty string would give one column
    // with an empty name.
    QVERIFY(c.columns().isEmpty());
}

void TestExport::theChoiceIsSavedAndReadBack()
{
    // In a fresh folder nothing has been saved, which reads back as an empty choice.
    QCOMPARE(savedColumnChoice().list, QString());
    QCOMPARE(savedColumnChoice().count, 0);
    ColumnChoice c;
    for (const QString& caption : exportCaptions())
        c.tick(caption);
    saveColumnChoice(c);
    const ColumnChoice back = savedColumnChoice();
    QCOMPARE(back.list, QStringLiteral("日期,用戶工號,時間,用戶姓名,卡號,控制器編號,部門,門號"));
    // The eight captions have 23 double-byte characters, 46 bytes, and 7 commas join them: 53 in
    // all. The whole list must survive saving at that length.
    QCOMPARE(rt::byteWidth(back.list), 53);
    QCOMPARE(back.count, 8);
    // Saving an empty choice must overwrite the earlier one, or the eight columns would come back.
    saveColumnChoice(ColumnChoice());
    QCOMPARE(savedColumnChoice().list, QString());
    QCOMPARE(rt::iniText(QStringLiteral("TongYong"), QStringLiteral("LanWeiCount"), 2), QStringLiteral("0"));
}

void TestExport::separators_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QByteArray>("separator");
    QTest::newRow("fixed is a comma") << "固定" << QByteArray(",");
    QTest::newRow("tab") << "{Tab}" << QByteArray("\t");
    QTest::newRow("blank") << "{空格}" << QByteArray(" ");
    QTest::newRow("typed text gives its first byte") << ";|" << QByteArray(";");
    // The expected byte is computed with rt::encode(), so the row states the rule, the first byte
    // of the encoded text, and not a fixed value.
    QTest::newRow("a double-byte character gives its first byte") << "、" << rt::encode(QStringLiteral("、")).left(1);
    QTest::newRow("empty box, no separator") << "" << QByteArray();
}

void TestExport::separators()
{
    QFETCH(QString, choice);
    QFETCH(QByteArray, separator);
    QCOMPARE(separatorOf(choice), separator);
}

void TestExport::loadsThePersonsSwipesOfTheRange()
{
    // Unknown cards, events and the person who left never appear.
    const ExportRows rows = loadSwipeRows(QDate(2024, 2, 27), QDate(2024, 3, 5));
    QVERIFY(rows.loaded);
    QCOMPARE(rows.count(), 3);
    // Values keep the blanks they are stored with: four characters and seven blanks make the job
    // number's width of 11.
    QCOMPARE(rows.value(0, QStringLiteral("用戶工號")), QStringLiteral("A007       "));
    // The width counts bytes, not characters: 研發部 takes 6 bytes, so 12 blanks fill it up to 18.
    QCOMPARE(rows.value(0, QStringLiteral("部門")), rt::padBytes(QStringLiteral("研發部"), 18));
    QCOMPARE(rows.value(1, QStringLiteral("日期")), QStringLiteral("2024/02/27"));
    QCOMPARE(rows.value(2, QStringLiteral("門號")), QStringLiteral("0004"));
    QCOMPARE(rows.value(2, QStringLiteral("控制器編號")), QStringLiteral("0001"));
    // Both ends included; an end before the start gives nothing.
    QCOMPARE(loadSwipeRows(QDate(2024, 3, 2), QDate(2024, 3, 2)).count(), 1);
    // A reversed range counts as loaded with zero rows. The loaded flag is what tells an empty
    // result from no load at all.
    const ExportRows none = loadSwipeRows(QDate(2024, 3, 5), QDate(2024, 3, 1));
    QVERIFY(none.loaded);
    QCOMPARE(none.count(), 0);
}

void TestExport::writesTextWithQualifierAndHeader()
{
    const ExportRows rows = loadSwipeRows(QDate(2024, 2, 27), QDate(2024, 3, 5));
    ExportWrite how;
    // The file follows this order, not the order of the fields in a row.
    how.columns = QStringList { QStringLiteral("時間"), QStringLiteral("日期"), QStringLiteral("卡號") };
    how.header = true;
    how.separator = separatorOf(QStringLiteral("固定"));
    how.qualifier = QStringLiteral("\"");
    QList<int> lines;
    // The lambda refers to the local list, so the list has to outlive every writer call that uses
    // this ExportWrite.
    how.progress = [&](int line) { lines << line; };
    const QString path = m_folder->file(QStringLiteral("out.txt"));
    QVERIFY(writeTextExport(path, rows, how));
    QCOMPARE(
        m_folder->read(QStringLiteral("out.txt")), monitortest::golden(QStringLiteral("export_time_date_card.txt")));
    // Progress starts at 3 for the first row, so the number passed is the row's index plus 3 and
    // not a count of rows written.
    QCOMPARE(lines, (QList<int> { 3, 4, 5 }));

    // An empty range writes the header line alone.
    QVERIFY(writeTextExport(path, loadSwipeRows(QDate(2024, 3, 5), QDate(2024, 3, 1)), how));
    // The same path is written again, so the earlier rows must be gone. Captions get the qualifier
    // and separator just as values do, and the line ends in CR LF.
    QCOMPARE(m_folder->read(QStringLiteral("out.txt")), rt::encode(QStringLiteral("\"時間\",\"日期\",\"卡號\"\r\n")));
}

void TestExport::writesTextAtTheStoredWidths()
{
    ExportWrite how;
    how.columns = QStringList { QStringLiteral("用戶工號"), QStringLiteral("用戶姓名"), QStringLiteral("部門") };
    // No qualifier and no header are set here, so the stored blanks and the tabs alone shape the
    // lines.
    how.separator = separatorOf(QStringLiteral("{Tab}"));
    QVERIFY(writeTextExport(
        m_folder->file(QStringLiteral("w.txt")), loadSwipeRows(QDate(2024, 2, 1), QDate(2024, 3, 31)), how));
    QCOMPARE(m_folder->read(QStringLiteral("w.txt")), monitortest::golden(QStringLiteral("export_job_name_dept.txt")));
}

void TestExport::aLackingCharacterTakesTheOneByteItIsWrittenAs()
{
    // Big5 lacks the Hangul and the diaeresis: each is written as one '?', so the
    // column must still end at its stored width, as in a line of held characters.
    ExportRows rows;
    rows.loaded = true;
    // These rows are built by hand, so their fields must stand in the order ExportRows expects:
    // job number first, name second, department last.
    rows.rows = { { "A1", QStringLiteral("Zoë 김"), "0000000001", "2024-03-01", "08:00", "0000", "0001", "研發部" },
        { "A2", QStringLiteral("張三"), "0000000002", "2024-03-01", "08:01", "0000", "0001", "研發部" } };
    ExportWrite how;
    how.columns = QStringList { QStringLiteral("用戶姓名"), QStringLiteral("部門") };
    how.separator = separatorOf(QStringLiteral("{Tab}"));
    QVERIFY(writeTextExport(m_folder->file(QStringLiteral("lost.txt")), rows, how));
    // Splitting at the line feed leaves the carriage return on each line, which is why the
    // expected text ends in one.
    const QList<QByteArray> lines = m_folder->read(QStringLiteral("lost.txt")).split('\n');
    // The name is 5 bytes as written and gets 3 blanks to reach 8. With the tab, 18 bytes of
    // department and the carriage return, the line has 28 bytes.
    QCOMPARE(lines.at(0), rt::encode(QStringLiteral("Zo? ?   \t研發部            \r")));
    // 張三 is 4 bytes plus 4 blanks, again 8, so the second line is 28 bytes long as well.
    QCOMPARE(lines.at(0).size(), lines.at(1).size());
    // The screen's grid and the HTML file keep the characters.
    QCOMPARE(rows.value(0, QStringLiteral("用戶姓名")), QStringLiteral("Zoë 김 "));
}

void TestExport::writesAnHtmlTable()
{
    ExportWrite how;
    how.columns = QStringList { QStringLiteral("用戶姓名"), QStringLiteral("時間") };
    how.header = true;
    // Set to values that would be noticed in the output if the writer used them.
    how.separator = ";";
    how.qualifier = QStringLiteral("'");
    QVERIFY(writeHtmlExport(
        m_folder->file(QStringLiteral("out.html")), loadSwipeRows(QDate(2024, 3, 1), QDate(2024, 3, 1)), how));
    const QString html = QString::fromUtf8(m_folder->read(QStringLiteral("out.html")));
    QVERIFY(html.contains(QStringLiteral("<tr><th>用戶姓名</th><th>時間</th></tr>")));
    // Separator and qualifier play no part; values as stored, trailing blanks included.
    QVERIFY2(html.contains(QStringLiteral("<tr><td>張三    </td><td>08:00</td></tr>")), qPrintable(html));
    // One row for the header and one for the single swipe of that day.
    QCOMPARE(html.count(QStringLiteral("<tr>")), 2);
}

void TestExport::writesASpreadsheet()
{
    ExportWrite how;
    how.columns = QStringList { QStringLiteral("用戶姓名"), QStringLiteral("日期"), QStringLiteral("門號") };
    how.header = true;
    how.separator = ";";
    how.qualifier = QStringLiteral("'");
    QList<int> lines;
    how.progress = [&](int line) { lines << line; };
    const QString path = m_folder->file(QStringLiteral("out.xls"));
    QVERIFY(writeSpreadsheetExport(path, loadSwipeRows(QDate(2024, 2, 27), QDate(2024, 3, 5)), how));
    QCOMPARE(lines, (QList<int> { 3, 4, 5 }));
    const void* handle = nullptr;
    QCOMPARE(freexl_open(path.toLocal8Bit().constData(), &handle), FREEXL_OK);
    // FreeXL gives dimensions and cells only for the selected worksheet, so this has to come
    // before both.
    QCOMPARE(freexl_select_active_worksheet(handle, 0), FREEXL_OK);
    unsigned int rows = 0;
    unsigned short cols = 0;
    QCOMPARE(freexl_worksheet_dimensions(handle, &rows, &cols), FREEXL_OK);
    // Three swipes and the header row make four.
    QCOMPARE(rows, 4u);
    QCOMPARE(int(cols), 3);
    // Returns the cell type and its text together, so a date stored as plain text would not match.
    // FreeXL hands over dates as text in the form YYYY-MM-DD, so text_value serves both kinds.
    auto text = [&](unsigned r, unsigned short c) {
        FreeXL_CellValue cell;
        if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK)
            return QStringLiteral("<error>");
        return QStringLiteral("%1:%2").arg(int(cell.type)).arg(QString::fromUtf8(cell.value.text_value));
    };
    QCOMPARE(text(0, 0), QStringLiteral("%1:用戶姓名").arg(FREEXL_CELL_TEXT));
    // Text as stored, trailing blanks and all; the date as a date value.
    QCOMPARE(text(1, 0), QStringLiteral("%1:張三    ").arg(FREEXL_CELL_TEXT));
    // The header takes sheet row 0, so sheet row 2 is the second swipe, dated 2024/02/27.
    QCOMPARE(text(2, 1), QStringLiteral("%1:2024-02-27").arg(FREEXL_CELL_DATE));
    // As text the door number keeps its leading zeros; a number cell would give 4.
    QCOMPARE(text(3, 2), QStringLiteral("%1:0004").arg(FREEXL_CELL_TEXT));
    // Closed only after the last read, because the texts of the cells belong to the handle.
    freexl_close(handle);
}

void TestExport::aFileThatCannotBeWrittenIsReported()
{
    ExportWrite how;
    how.columns = QStringList { QStringLiteral("時間") };
    QString error;
    // The folders in this path do not exist, and the writer is expected to fail rather than create
    // them. The error argument is optional; the calls above leave it out.
    QVERIFY(!writeTextExport(m_folder->file(QStringLiteral("missing/folder/out.txt")),
        loadSwipeRows(QDate(2024, 3, 1), QDate(2024, 3, 1)), how, &error));
    QVERIFY(!error.isEmpty());
}

// No widgets are created here, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
