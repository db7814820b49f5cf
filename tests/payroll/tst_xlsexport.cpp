#include "payroll/export.h"
#include "payrollfixture.h"
#include "platform/spreadsheet/opener.h"
#include "xlsreader.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace payroll;

class TestXlsExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void writesTheChosenColumnsInTheChosenOrder();
    void rangeOfRows_data();
    void rangeOfRows();
    void aColumnNameIsNeverPastedIntoSql();
    void aFileOpenElsewhereIsLeftUntouched();
    void everySheetBeginsWithTheColumnNames();
    void cancelAndFailureWriteAndOpenNothing();
    void charactersTheFileCannotHoldAreNamedFirst_data();
    void charactersTheFileCannotHoldAreNamedFirst();
    void reportFilePath_data();
    void reportFilePath();
    void aRealSpreadsheetProgramReadsTheSameCells();

private:
    report::Data sample() const;
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    QStringList m_opened;
};

void TestXlsExport::init()
{
    m_folder = std::make_unique<testsupport::TempProgramFolder>();
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    m_opened.clear();
    spreadsheet::setOpener([this](const QString& path) {
        m_opened << path;
        return true;
    });
}

void TestXlsExport::cleanup()
{
    spreadsheet::setOpener({});
    m_prompter.reset();
    m_folder.reset();
}

report::Data TestXlsExport::sample() const
{
    return report::Data({ "用户编号", "用户姓名", "迟到分数", "入职日期", "使用标记" },
                        {
                            { "000001", "張三", 15, QDate(2024, 3, 1), true },
                            { "000002", "李四", 0.5, QDate(), false },
                            { "000003", "王五", 120, QDate(2023, 12, 31), true },
                        });
}

void TestXlsExport::writesTheChosenColumnsInTheChosenOrder()
{
    QStringList offered;
    ExportSteps steps;
    steps.chooseColumns = [&](const QStringList& columns) {
        offered = columns;
        return QStringLiteral("迟到分数, 用户姓名, 入职日期, 使用标记");
    };
    const QString path = spreadsheetPath(QStringLiteral("kqhz"));
    const ExportResult r = exportRows(sample(), path, steps);
    QCOMPARE(int(r.status), int(ExportStatus::Written));
    QCOMPARE(r.rows, 3);
    QCOMPARE(offered, sample().columns());
    QCOMPARE(m_opened, QStringList { path });
    QVERIFY(m_prompter->shown.isEmpty());
    QCOMPARE(payrolltest::readXls(path),
             QList<QStringList>({ { "迟到分数", "用户姓名", "入职日期", "使用标记" },
                                  { "15", "張三", "2024-03-01", "是" },
                                  { "0.5", "李四", "", "否" },
                                  { "120", "王五", "2023-12-31", "是" } }));
    // The work table stays on disk with every column of the rows.
    QVERIFY(QFile::exists(temptable1Path()));
    QCOMPARE(temptable1Columns(), sample().columns());
}

void TestXlsExport::rangeOfRows_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("the whole range") << "1-3" << QStringList { "張三", "李四", "王五" };
    QTest::newRow("a part") << "2-2" << QStringList { "李四" };
    QTest::newRow("to above the count") << "2-250" << QStringList { "李四", "王五" };
    QTest::newRow("from above to") << "3-2" << QStringList();
    QTest::newRow("to below 1") << "1-0" << QStringList();
}

void TestXlsExport::rangeOfRows()
{
    QFETCH(QString, range);
    QFETCH(QStringList, names);
    int offered = -1;
    ExportSteps steps;
    steps.chooseRange = [&](int rows) {
        offered = rows;
        return range;
    };
    const QString path = spreadsheetPath(QStringLiteral("custlist"));
    QCOMPARE(int(exportRows(sample(), path, steps).status), int(ExportStatus::Written));
    QCOMPARE(offered, 3);
    const QList<QStringList> cells = payrolltest::readXls(path);
    QVERIFY(!cells.isEmpty());
    QCOMPARE(cells.first(), sample().columns()); // the column names, even without rows
    QStringList got;
    for (int i = 1; i < cells.size(); ++i)
        got << cells.at(i).at(1);
    QCOMPARE(got, names);
    QCOMPARE(m_opened.size(), 1); // opened all the same
}

void TestXlsExport::aColumnNameIsNeverPastedIntoSql()
{
    ExportSteps steps;
    steps.chooseColumns = [](const QStringList&) {
        return QStringLiteral("用户姓名\" FROM temptable1; DROP TABLE temptable1; --, 用户编号");
    };
    const QString path = spreadsheetPath(QStringLiteral("kqhz"));
    const ExportResult r = exportRows(sample(), path, steps);
    QCOMPARE(int(r.status), int(ExportStatus::Failed));
    QVERIFY(!QFile::exists(path));
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(m_prompter->messages().size(), 1);
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("错误"));
    QCOMPARE(temptable1Columns(), sample().columns());
}

void TestXlsExport::everySheetBeginsWithTheColumnNames()
{
    // More rows than one sheet holds: the rest go on a second sheet, which a
    // reader can only make sense of under the same column names.
    QList<QVariantList> many;
    for (int i = 1; i <= 16384; ++i)
        many.append({ QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), i });
    const QString path = spreadsheetPath(QStringLiteral("intoinfo"));
    const ExportResult r = exportRows(report::Data({ "用戶編號", "次數" }, many), path, {});
    QCOMPARE(int(r.status), int(ExportStatus::Written));
    QCOMPARE(r.rows, 16384);
    const QList<QStringList> first = payrolltest::readXls(path);
    QCOMPARE(first.size(), 16384);
    QCOMPARE(first.first(), QStringList({ "用戶編號", "次數" }));
    QCOMPARE(payrolltest::readXls(path, 1),
             QList<QStringList>({ { "用戶編號", "次數" }, { "016384", "16384" } }));
}

void TestXlsExport::aFileOpenElsewhereIsLeftUntouched()
{
    const QString path = spreadsheetPath(QStringLiteral("kqhz"));
    QVERIFY(m_folder->write(QStringLiteral("kqhz.xls"), "an earlier export"));
    QVERIFY(m_folder->write(QStringLiteral(".~lock.kqhz.xls#"), ",operator,host,01.03.2024 08:00,file:///;"));
    QVERIFY(fileHeld(path));
    ExportSteps steps;
    steps.chooseColumns = [](const QStringList&) { return QStringLiteral("用户编号"); };
    QCOMPARE(int(exportRows(sample(), path, steps).status), int(ExportStatus::Held));
    QCOMPARE(m_folder->read(QStringLiteral("kqhz.xls")), QByteArray("an earlier export"));
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("同名报表文件已打开，请重命名或关闭！") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("错误"));
    QCOMPARE(m_prompter->lastMessage()->type, rt::MB_OK + rt::MB_ICONEXCLAMATION);
    QCOMPARE(m_prompter->beeps, 0);
    QVERIFY(m_opened.isEmpty());

    // Closed in the other program: the export goes through.
    QVERIFY(QFile::remove(m_folder->file(QStringLiteral(".~lock.kqhz.xls#"))));
    QVERIFY(!fileHeld(path));
    QCOMPARE(int(exportRows(sample(), path, steps).status), int(ExportStatus::Written));
    QCOMPARE(payrolltest::readXls(path).size(), 4);
}

void TestXlsExport::cancelAndFailureWriteAndOpenNothing()
{
    ExportSteps cancel;
    cancel.chooseColumns = [](const QStringList&) { return QString(); };
    const QString path = spreadsheetPath(QStringLiteral("kqhz"));
    QCOMPARE(int(exportRows(sample(), path, cancel).status), int(ExportStatus::Cancelled));
    QVERIFY(!QFile::exists(path));
    QVERIFY(m_prompter->shown.isEmpty());

    // A folder that is not there: nothing written, nothing opened, the reason told.
    const QString nowhere = m_folder->file(QStringLiteral("missing/kqhz.xls"));
    const ExportResult r = exportRows(sample(), nowhere, {});
    QCOMPARE(int(r.status), int(ExportStatus::Failed));
    QVERIFY(!r.error.isEmpty());
    QVERIFY(!QFile::exists(nowhere));
    QCOMPARE(m_prompter->messages().size(), 1);
    QCOMPARE(m_prompter->lastMessage()->type, rt::MB_OK + rt::MB_ICONSTOP);
    QVERIFY(m_opened.isEmpty());
}

void TestXlsExport::charactersTheFileCannotHoldAreNamedFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("go on") << int(rt::ID_YES);
    QTest::newRow("stop") << int(rt::ID_NO);
}

void TestXlsExport::charactersTheFileCannotHoldAreNamedFirst()
{
    QFETCH(int, answer);
    const QString path = spreadsheetPath(QStringLiteral("kqhz"));
    QVERIFY(m_folder->write(QStringLiteral("kqhz.xls"), "an earlier export"));
    // Six characters GBK lacks, the second twice, one in a column name.
    const report::Data rows({ "用户编号", "用户姓名", "备注ë" },
        { { "000001", "張三", "" }, { "000002", "Zoë 김㐀", "" }, { "000003", "李四", "ꙮ 김 ᄀ ᐁ" } });
    m_prompter->answer(answer);
    const ExportResult r = exportRows(rows, path, {});
    QCOMPARE(m_prompter->messages(),
        QStringList { QStringLiteral("下列字符无法存入电子表格文件的代码页，将写成“?”：\n"
                                     "“ë”（第 1 行）、“김”（第 3 行）、“㐀”（第 3 行）、“ꙮ”（第 4 行）、“ᄀ”（第 4 行）"
                                     "，另有 1 个字符。\n是否仍然导出？") });
    QCOMPARE(m_prompter->lastMessage()->type, rt::MB_YESNO + rt::MB_ICONQUESTION + rt::MB_DEFBUTTON2);
    if (answer == rt::ID_NO) {
        QCOMPARE(int(r.status), int(ExportStatus::Cancelled));
        QCOMPARE(m_folder->read(QStringLiteral("kqhz.xls")), QByteArray("an earlier export"));
        QVERIFY(m_opened.isEmpty());
        return;
    }
    QCOMPARE(int(r.status), int(ExportStatus::Written));
    QCOMPARE(m_opened, QStringList { path });
    const QList<QStringList> cells = payrolltest::readXls(path);
    QCOMPARE(cells.value(0).value(2), QStringLiteral("备注?"));
    QCOMPARE(cells.value(2).value(1), QStringLiteral("Zo? ??"));
}

void TestXlsExport::reportFilePath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("folder, name, extension") << "REPORTS\\kqhz.xls" << "kqhz.xls";
    QTest::newRow("first separator and first dot") << "a\\gzbd.frx.bak" << "gzbd.xls";
    QTest::newRow("never outside the folder") << "a\\b/../../c.x" << "b_.xls";
}

void TestXlsExport::reportFilePath()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QCOMPARE(payroll::reportFilePath(name), m_folder->file(file));
}

void TestXlsExport::aRealSpreadsheetProgramReadsTheSameCells()
{
    QVERIFY2(!payrolltest::sofficeProgram().isEmpty(), "LibreOffice (scripts/setup installs it) is not installed");
    payrolltest::PayrollDatabase db;
    QVERIFY(db.opened);
    const report::Data rows({ "用户编号", "用户姓名", "部门名称", "正常分数", "加班分数", "考勤日期" },
        { { "000001", "張三", "生產部", 9600, 90, QDate(2026, 12, 22) },
            { "000002", "李四", "品管部", 0, 12.5, QDate(2027, 1, 5) } });
    const QString path = spreadsheetPath(QStringLiteral("kqhz"));
    QCOMPARE(int(exportRows(rows, path, {}).status), int(ExportStatus::Written));
    QElapsedTimer timer;
    timer.start();
    QString error;
    const QList<QStringList> office = payrolltest::readWithOffice(path, &error);
    qInfo("LibreOffice converted the export in %lld ms", timer.elapsed());
    QVERIFY2(!office.isEmpty(), qPrintable(error));
    // Dates read as the screens write them, whatever the reader's own way with dates.
    QCOMPARE(office,
        QList<QStringList>({ rows.columns(), { "000001", "張三", "生產部", "9600", "90", "2026/12/22" },
            { "000002", "李四", "品管部", "0", "12.5", "2027/01/05" } }));
    QList<QStringList> freexl = payrolltest::readXls(path);
    QCOMPARE(freexl.value(1).value(5), QStringLiteral("2026-12-22")); // a date value, not text
    for (QStringList& row : freexl)
        row[5].replace(QLatin1Char('-'), QLatin1Char('/'));
    QCOMPARE(office, freexl);
}

QTEST_GUILESS_MAIN(TestXlsExport)
#include "tst_xlsexport.moc"
