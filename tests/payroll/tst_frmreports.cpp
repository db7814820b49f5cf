/*
 * Drives the report window and its row-range dialog with scripted clicks and checks what reaches
 * the preview, the printer and the spreadsheet. Before each test, init builds a new database and
 * prompter and puts recorders in place of the preview and the spreadsheet opener. The dialogs
 * behind the run button are modal, so a test first arms an answer with answerSearch or whenShown
 * and only then clicks. The counters and the prompter's messages afterwards show how far the run
 * got.
 */
#include "modalhelper.h"
#include "payroll/export.h"
#include "payroll/forms/recsope.h"
#include "payroll/forms/reports.h"
#include "payrollfixture.h"
#include "platform/report/report.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/profile.h"
#include "platform/spreadsheet/opener.h"
#include "platform/tormic/mjsearchreportform.h"
#include "xlsreader.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

using payroll::forms::FrmRecsope;
using payroll::forms::FrmReports;
using payrolltest::Punch;
using testsupport::child;

// Qt Test calls init before and cleanup after each test slot, so the counters start at zero and a
// test adds the cards, punches and layouts it needs itself.
class TestFrmReports : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void opensWithTheListThePeriodAndTheTitle();
    void aMissingLayoutStopsPreviewAndPrintOnly();
    void enterInTheListRunsTheReportOnce();
    void aCancelledSearchPrintsNothing();
    void toThePrinterWithTheTitleAndPeriod();
    void theSpreadsheetTakesTheRangeOfRows();
    void statisticsWithoutPeriodEndSilently();
    void rangeDialogBounds();

private:
    void copyLayouts();
    void addCards(int n);
    // Answers the next search dialog: every row, or cancel.
    void answerSearch(bool all = true);
    // Also owns the folder under which copyLayouts puts REPORTS. It is released last in cleanup,
    // after the handlers and the prompter.
    std::unique_ptr<payrolltest::ReportsDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    int m_previews = 0;
    // Counts dialogs answered through answerSearch. In a test that armed no answer, zero by itself
    // does not prove that no search opened.
    int m_searches = 0;
    QStringList m_opened;
};

void TestFrmReports::init()
{
    m_db = std::make_unique<payrolltest::ReportsDatabase>();
    QVERIFY(m_db->opened);
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    m_previews = 0;
    m_searches = 0;
    m_opened.clear();
    // The handler stands in for the preview window, so a run that reaches the screen output adds
    // one and returns at once.
    report::Report::setPreviewHandler([this](report::Report&) { ++m_previews; });
    spreadsheet::setOpener([this](const QString& path) {
        m_opened << path;
        return true;
    });
}

void TestFrmReports::cleanup()
{
    report::Report::setPreviewHandler({});
    // toThePrinterWithTheTitleAndPeriod installs a handler that refers to its own local variables.
    // It has to be taken out here, because those variables are gone once the test returns.
    FrmReports::setPrintHandler({});
    spreadsheet::setOpener({});
    m_prompter.reset();
    m_db.reset();
}

// Puts the report layouts of the source tree where the window looks for them. VARNEL_SOURCE_DIR
// must name that tree. QFile::copy does not overwrite, so call this once per test. A failed
// QVERIFY leaves only this helper; the calling test is marked failed but runs on.
void TestFrmReports::copyLayouts()
{
    const QDir source(qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/reports"));
    QVERIFY(QDir().mkpath(m_db->folder.file(QStringLiteral("REPORTS"))));
    for (const QString& f : source.entryList({ QStringLiteral("*.rpt") }, QDir::Files))
        QVERIFY(QFile::copy(source.filePath(f), m_db->folder.file(QStringLiteral("REPORTS/") + f)));
}

// Adds cards numbered from 1 with zero-padded keys, so that text order equals number order: card 1
// becomes 000001 with card number 0001000001. One transaction covers the whole batch, and a failed
// insert returns before the commit.
void TestFrmReports::addCards(int n)
{
    rt::Transaction tx;
    for (int i = 1; i <= n; ++i)
        QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO card (\"序号\", \"卡编号\") VALUES (?, ?)"),
                                   { QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')),
                                     QStringLiteral("%1").arg(1000000 + i, 10, 10, QLatin1Char('0')) }));
    QVERIFY(tx.commit());
}

void TestFrmReports::answerSearch(bool all)
{
    // Arm this before the click that opens the search, since that click does not return until the
    // modal dialog has closed. One call answers one dialog.
    payrolltest::whenShown<tormic::MjSearchReportForm>([this, all](tormic::MjSearchReportForm* d) {
        ++m_searches;
        if (!all) {
            d->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
            return;
        }
        d->findChild<QComboBox*>(QStringLiteral("cboOperator"))->setCurrentIndex(1); // 包含 nothing: every row
        d->findChild<QLineEdit*>(QStringLiteral("txtValue"))->clear();
        d->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
}

void TestFrmReports::opensWithTheListThePeriodAndTheTitle()
{
    // The title is 25 double-byte characters with two spaces on either side. Trimming comes before
    // the cut: 40 bytes then hold 20 characters. Cutting first would spend two bytes on the
    // leading spaces and leave 38.
    QVERIFY(rt::iniWrite(QStringLiteral("TongYong"), QStringLiteral("KaoQinJiTitle1"),
                         QStringLiteral("  永和電子廠股份有限公司第一分廠人事部考勤組專用報表  ")));
    {
        FrmReports f;
        QCOMPARE(f.windowTitle(), QStringLiteral("報表列印"));
        QVERIFY(f.isModal());
        auto* list = child<QListWidget>(f, "lstReport");
        QCOMPARE(list->count(), 11);
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), QStringLiteral("custlist"));
        QCOMPARE(list->item(10)->data(Qt::UserRole).toString(), QStringLiteral("kqmxlit1"));
        QVERIFY(child<QRadioButton>(f, "optScreen")->isChecked());
        QCOMPARE(child<QRadioButton>(f, "optFile")->text(), QStringLiteral("另存EXCEL"));
        QVERIFY(child<QPushButton>(f, "cmdRun")->isDefault());
        QCOMPARE(f.kaoqingriqi(), QStringLiteral("無"));
        // At most 40 bytes of the code page, trimmed.
        QCOMPARE(rt::byteWidth(f.gongsititle()), 40);
        QVERIFY(f.gongsititle().startsWith(QStringLiteral("永和電子廠")));
    }
    // The period runs from the first to the last punch date. Two punches on 2 March do not change
    // it, and without any punch the first window above showed 無.
    QVERIFY(payrolltest::addPunch(QStringLiteral("000001"), { "2024-03-01", 1, "", "", 0, 0 }));
    QVERIFY(payrolltest::addPunch(QStringLiteral("000001"), { "2024-03-02", 1, "", "", 0, 0 }));
    QVERIFY(payrolltest::addPunch(QStringLiteral("000001"), { "2024-03-02", 2, "", "", 0, 0 }));
    // An empty report list offers an empty list.
    QVERIFY(rt::Database::exec(QStringLiteral("DELETE FROM repolist")));
    // A second window is built because the first one was opened before the punches were added and
    // the list was emptied.
    FrmReports f;
    QCOMPARE(f.kaoqingriqi(), QStringLiteral("2024/03/01--2024/03/02"));
    QCOMPARE(child<QListWidget>(f, "lstReport")->count(), 0);
    child<QPushButton>(f, "cmdRun")->click();
    QVERIFY(m_prompter->shown.isEmpty());
}

void TestFrmReports::aMissingLayoutStopsPreviewAndPrintOnly()
{
    // copyLayouts is left out on purpose, so no layout file exists for cardlist.
    addCards(3);
    FrmReports f;
    f.show();
    child<QListWidget>(f, "lstReport")->setCurrentRow(2); // cardlist
    for (const char* option : { "optScreen", "optPrinter" }) {
        // Clearing on each pass lets the checks expect exactly one message and one beep for either
        // output.
        m_prompter->clear();
        child<QRadioButton>(f, option)->setChecked(true);
        child<QPushButton>(f, "cmdRun")->click();
        QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("此報表文件不存在。") });
        QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("信息"));
        QCOMPARE(m_prompter->lastMessage()->type, rt::MB_OK + rt::MB_ICONEXCLAMATION);
        QCOMPARE(m_prompter->beeps, 1);
    }
    // The layout is checked before the search opens, so the operator is not asked for conditions
    // that lead nowhere.
    QCOMPARE(m_searches, 0);
    QCOMPARE(m_previews, 0);

    // The spreadsheet needs no layout.
    m_prompter->clear();
    // This output goes through two dialogs, first the search and then the row range, and both
    // answers are armed before the click.
    child<QRadioButton>(f, "optFile")->setChecked(true);
    answerSearch();
    payrolltest::whenShown<FrmRecsope>([](FrmRecsope* d) { d->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click(); });
    child<QPushButton>(f, "cmdRun")->click();
    QVERIFY(m_prompter->shown.isEmpty());
    QCOMPARE(m_opened, QStringList { payroll::spreadsheetPath(QStringLiteral("cardlist")) });
    // Three cards plus the heading row make four.
    QCOMPARE(payrolltest::readXls(m_opened.first()).size(), 4);
    QVERIFY(f.isVisible());
}

void TestFrmReports::enterInTheListRunsTheReportOnce()
{
    copyLayouts();
    addCards(2);
    FrmReports f;
    f.show();
    auto* list = child<QListWidget>(f, "lstReport");
    list->setCurrentRow(2);
    list->setFocus();
    answerSearch();
    // The run button is the default button, so Return in the list could start the report twice,
    // once through the list and once through the button. The counts of one rule that out.
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(m_searches, 1);
    QCOMPARE(m_previews, 1);
    // A double-click runs it as well; the screen stays open for the next report.
    answerSearch();
    // The first answer is used up, so another was armed. The signal is emitted directly, which
    // spares the test from aiming mouse clicks at the item.
    emit list->itemDoubleClicked(list->currentItem());
    QCOMPARE(m_previews, 2);
    QVERIFY(f.isVisible());
}

void TestFrmReports::aCancelledSearchPrintsNothing()
{
    copyLayouts();
    addCards(2);
    FrmReports f;
    f.show();
    child<QListWidget>(f, "lstReport")->setCurrentRow(2);
    answerSearch(false);
    // Cancelling ends the run before any output and without a message, and the window stays open.
    child<QPushButton>(f, "cmdRun")->click();
    QCOMPARE(m_searches, 1);
    QCOMPARE(m_previews, 0);
    QVERIFY(m_prompter->shown.isEmpty());
    QVERIFY(f.isVisible());
}

void TestFrmReports::toThePrinterWithTheTitleAndPeriod()
{
    copyLayouts();
    QVERIFY(rt::iniWrite(QStringLiteral("TongYong"), QStringLiteral("KaoQinJiTitle1"), QStringLiteral("永和電子廠")));
    QVERIFY(payrolltest::addPerson(QStringLiteral("000001"), QStringLiteral("張三"), QStringLiteral("甲部")));
    QVERIFY(payrolltest::addPunch(QStringLiteral("000001"), { "2024-03-01", 1, "", "遲到", 5, 0 }));
    QVERIFY(payrolltest::addPunch(QStringLiteral("000001"), { "2024-03-01", 2, "", "正常", 475, 0 }));
    QStringList printed;
    // Stands in for the printer: it renders the report to a PDF in the test folder and collects
    // the cell texts of each page, so the title, period and rows can be searched as plain text.
    FrmReports::setPrintHandler([&](report::Report& r) {
        r.writePdf(m_db->folder.file(QStringLiteral("printed.pdf")));
        for (const auto& page : r.pages())
            for (const report::RenderedLine& line : page)
                printed << line.cells.join(QLatin1Char(' '));
        return true;
    });
    FrmReports f;
    f.show();
    child<QListWidget>(f, "lstReport")->setCurrentRow(8); // kqhzlb
    child<QRadioButton>(f, "optPrinter")->setChecked(true);
    answerSearch();
    child<QPushButton>(f, "cmdRun")->click();
    QVERIFY(m_prompter->shown.isEmpty());
    const QString text = printed.join(QLatin1Char('\n'));
    QVERIFY2(text.contains(QStringLiteral("永和電子廠")), qPrintable(text));
    // Both punches fall on one day, so the period shows the same date twice instead of a single
    // date.
    QVERIFY2(text.contains(QStringLiteral("2024/03/01--2024/03/01")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("遲到")), qPrintable(text));
    QCOMPARE(m_previews, 0);
}

void TestFrmReports::theSpreadsheetTakesTheRangeOfRows()
{
    addCards(250);
    FrmReports f;
    f.show();
    child<QListWidget>(f, "lstReport")->setCurrentRow(2);
    child<QRadioButton>(f, "optFile")->setChecked(true);
    const QString path = payroll::spreadsheetPath(QStringLiteral("cardlist"));

    int offered = 0;
    answerSearch();
    // The upper bound is read before the dialog is confirmed, to show that it is preset to the
    // number of rows found.
    payrolltest::whenShown<FrmRecsope>([&](FrmRecsope* d) {
        offered = d->findChild<QSpinBox*>(QStringLiteral("spnTo"))->value();
        d->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    child<QPushButton>(f, "cmdRun")->click();
    QCOMPARE(offered, 250);
    QList<QStringList> cells = payrolltest::readXls(path);
    QCOMPARE(cells.size(), 251);
    QCOMPARE(cells.first().first(), QStringLiteral("序號"));
    QCOMPARE(cells.at(250).first(), QStringLiteral("000250"));

    answerSearch();
    payrolltest::whenShown<FrmRecsope>([](FrmRecsope* d) {
        d->findChild<QSpinBox*>(QStringLiteral("spnFrom"))->setValue(10);
        d->findChild<QSpinBox*>(QStringLiteral("spnTo"))->setValue(20);
        d->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    child<QPushButton>(f, "cmdRun")->click();
    cells = payrolltest::readXls(path);
    // Both ends of the range count: 10 to 20 is 11 rows, plus the heading row gives 12. Row 0 is
    // the heading, so card 000010 stands at index 1 and card 000020 at index 11.
    QCOMPARE(cells.size(), 12);
    QCOMPARE(cells.at(1).first(), QStringLiteral("000010"));
    QCOMPARE(cells.at(11).first(), QStringLiteral("000020"));
    QCOMPARE(m_opened.size(), 2);
    QVERIFY(QFile::exists(payroll::temptable1Path()));
}

void TestFrmReports::statisticsWithoutPeriodEndSilently()
{
    copyLayouts();
    QVERIFY(payrolltest::addPerson(QStringLiteral("000001"), QStringLiteral("張三"), QStringLiteral("甲部")));
    FrmReports f;
    f.show();
    // Rows 8 and 9 are statistics, and without punches there is no period to report on. No search
    // answer is armed, because the run ends before the search.
    for (int row : { 8, 9 }) {
        child<QListWidget>(f, "lstReport")->setCurrentRow(row);
        child<QPushButton>(f, "cmdRun")->click();
    }
    QCOMPARE(m_searches, 0);
    QCOMPARE(m_previews, 0);
    QVERIFY(m_prompter->shown.isEmpty());
    // The list reports run all the same.
    child<QListWidget>(f, "lstReport")->setCurrentRow(0);
    answerSearch();
    child<QPushButton>(f, "cmdRun")->click();
    QCOMPARE(m_previews, 1);
}

void TestFrmReports::rangeDialogBounds()
{
    FrmRecsope d(250);
    QCOMPARE(d.windowTitle(), QStringLiteral("請確定查詢結果的輸出範圍"));
    QCOMPARE(d.range(), QStringLiteral("1-250"));
    auto* from = d.findChild<QSpinBox*>(QStringLiteral("spnFrom"));
    auto* to = d.findChild<QSpinBox*>(QStringLiteral("spnTo"));
    // The lower box does not go below 1, so the spin box turns 0 into 1.
    from->setValue(0);
    QCOMPARE(from->value(), 1);
    // Neither box is held to the 250 rows found or to the other box. The text joins both values
    // with a hyphen, so 300 and -5 give 300--5, which rangeOf has to take apart.
    from->setValue(300);
    to->setValue(-5);
    QCOMPARE(d.range(), QStringLiteral("300--5"));
    to->setValue(100000);
    QCOMPARE(d.range(), QStringLiteral("300-100000"));
    QCOMPARE(payroll::rangeOf(QStringLiteral("300--5")).to, 0); // below 1: no rows
    d.show();
    // Escape is swallowed: the dialog stays open.
    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(d.isVisible());
}

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included here, after
// the class.
QTEST_MAIN(TestFrmReports)
#include "tst_frmreports.moc"
