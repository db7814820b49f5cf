/*
 * Tests the monthly salary sheet from the month dialog through computing, editing, searching,
 * exporting and saving. Each test starts from the same three salary items and three people, one of
 * them with stopped pay, under a fixed clock. openSheet answers the month dialog and opens the
 * sheet; column then reads what the grid shows, while setCell and cell work on the stored rows
 * behind it. Writing there directly lets a test tell a value that was kept from one that was
 * computed again. Saved months live in snapshots, and a mark for the unsaved month outlasts the
 * sheet object.
 */
#include "payroll/export.h"
#include "payroll/forms/gzbd.h"
#include "payroll/forms/gzbdmonth.h"
#include "payroll/forms/gzxmsz.h"
#include "payroll/forms/output.h"
#include "payroll/snapshots.h"
#include "platform/runtime/profile.h"
#include "platform/spreadsheet/opener.h"
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjpicker.h"
#include "platform/tormic/mjsearchreportform.h"
#include "tests/payroll/modalhelper.h"
#include "tests/payroll/salaryfixture.h"
#include "tests/payroll/xlsreader.h"
#include "tests/support/windowclick.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace payroll;
using namespace payroll::forms;
using namespace salarytest;

namespace {

// Everyone gets the education 本科, so the base pay formula takes its 2000 branch. With stopped set,
// the person is left out of the sheet.
bool addCustomer(const QString& id, const QString& name, const QString& department, bool stopped = false)
{
    return rt::Database::exec(
        QStringLiteral("INSERT INTO customer (\"用户编号\", \"用户姓名\", \"部门名称\", \"人员类别\", "
                       "\"职务\", \"学历\", \"停发工资\") VALUES (?, ?, ?, '正式工', '职员', '本科', ?)"),
        { id, name, department, stopped ? 1 : 0 });
}

// Answers the month dialog with the month of `date` (or cancels it) and opens the sheet.
FrmGzbd* openSheet(const QDate& date)
{
    // Armed before open, which shows the modal month dialog. An invalid date stands for
    // cancelling, and open then returns null. Otherwise the caller has to delete the sheet.
    payrolltest::whenShown<FrmKuaijiyue>([date](FrmKuaijiyue* d) {
        if (!date.isValid()) {
            d->findChild<QPushButton*>("cmdCancel")->click();
            return;
        }
        d->findChild<QDateEdit*>("Olecontrol1")->setDate(date);
        d->findChild<QPushButton*>("cmdOK")->click();
    });
    return FrmGzbd::open(nullptr);
}

// Returns the displayed text, which keeps an empty cell ("") apart from a computed zero ("0.00").
// The name must be one of the view's columns, as indexOf gives -1 for others.
QStringList column(const FrmGzbd& sheet, const QString& name)
{
    QStringList out;
    const SheetModel* m = sheet.model();
    const int c = int(m->view().columns.indexOf(name));
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->data(m->index(r, c), Qt::DisplayRole).toString();
    return out;
}

} // namespace

// Qt Test runs init and cleanup around each slot, so a month saved in one test is not meant to be
// seen by another.
class TstGzbd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void monthDialog();
    void freshStartAndReopen();
    void toolbarAndCommands();
    void salaryItemsKeepTheSheet();
    void cellEdits();
    void searchExportAndSave();
    void unsavedChanges();

private:
    std::unique_ptr<SalaryDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    std::unique_ptr<testsupport::TestClock> m_clock;
    QStringList m_opened;
};

void TstGzbd::init()
{
    m_db = std::make_unique<SalaryDatabase>();
    QVERIFY2(m_db->opened, qPrintable(m_db->openError));
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    // The month dialog starts on this date, so a test that just confirms it gets 202612.
    m_clock = std::make_unique<testsupport::TestClock>(QDateTime(QDate(2026, 12, 21), QTime(9, 0)));
    m_opened.clear();
    spreadsheet::setOpener([this](const QString& path) {
        m_opened << path;
        return true;
    });
    // Three kinds of item: base pay from a formula over education and attendance, a bonus without
    // formula that is typed in, and a share that depends on the bonus.
    QVERIFY(defineItems({ { item("基本工资", kNumberType, 9, 2, kAddition), "iif(学历=\"本科\", 2000, 1500)+出勤天数" },
        { item("奖金", kNumberType, 8, 2, kAddition), "" },
        { item("提成", kNumberType, 8, 2, kAddition), "奖金*0.1" } }));
    // 000002 is added before 000001 on purpose, so that record order and number order differ and
    // the tests can tell them apart.
    QVERIFY(addCustomer("000002", "李四", "财务部"));
    QVERIFY(addCustomer("000001", "张三", "生产部"));
    QVERIFY(addCustomer("000003", "王五", "生产部", true));
    // 000001 alone has attendance, so base pay is 2000 + 22 = 2022 there and 2000 for 000002.
    QVERIFY(addSummary("000001", { { "出勤天数", 22 } }));
}

void TstGzbd::cleanup()
{
    // The application object is released first, while the prompter and the database still exist;
    // the rest goes in reverse order of init.
    tormic::releaseApp();
    m_clock.reset();
    m_prompter.reset();
    m_db.reset();
}

void TstGzbd::monthDialog()
{
    FrmKuaijiyue d;
    QCOMPARE(d.windowTitle(), QStringLiteral("请确定工资月份"));
    QVERIFY(!(d.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(d.findChild<QDateEdit*>("Olecontrol1")->date(), QDate(2026, 12, 21));
    d.findChild<QDateEdit*>("Olecontrol1")->setDate(QDate(2027, 1, 31));
    d.findChild<QPushButton*>("cmdOK")->click();
    // The answer is year and month without the day: 31 January 2027 gives 202701.
    QCOMPARE(d.answer(), QStringLiteral("202701"));
    // Cancelled: the sheet does not open and no table is touched.
    QVERIFY(!openSheet(QDate()));
    QCOMPARE(rt::Database::recordCount(kSheetTable), qint64(0));
}

void TstGzbd::freshStartAndReopen()
{
    std::unique_ptr<FrmGzbd> sheet(openSheet(QDate(2026, 12, 5)));
    QVERIFY(sheet);
    QCOMPARE(sheet->windowTitle(), QStringLiteral("人员工资变动（2026年12月）"));
    QCOMPARE(sheet->month(), QStringLiteral("202612"));
    // Record order of the personnel, the stopped person left out, the staff columns copied, computed.
    QCOMPARE(column(*sheet, "用户编号"), (QStringList { "000002", "000001" }));
    QCOMPARE(column(*sheet, "部门名称"), (QStringList { "财务部", "生产部" }));
    QCOMPARE(column(*sheet, "基本工资"), (QStringList { "2000.00", "2022.00" }));
    QCOMPARE(column(*sheet, kNet), (QStringList { "2000.00", "2022.00" }));
    QCOMPARE(sheet->model()->view().columns.size(), 12);
    QVERIFY(!(sheet->model()->flags(sheet->model()->index(0, 8)) & Qt::ItemIsEditable));
    QVERIFY(sheet->model()->flags(sheet->model()->index(0, 10)) & Qt::ItemIsEditable);
    // A fresh sheet counts as unsaved before anything is typed, because the month has no snapshot
    // yet.
    QVERIFY(sheet->unsaved());
    sheet->save();
    QVERIFY(!sheet->unsaved());
    QVERIFY(monthSaved(QStringLiteral("202612")));
    sheet->close();
    sheet.reset();

    // Reopened: the saved rows and values, no computation (the summary has changed since).
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE kqhzlb3 SET \"出勤天数\" = 30")));
    // Changes the stored working row after the save. The bonus must come back empty, which proves
    // that reopening restores the snapshot and does not take over what is left in the working
    // table.
    QVERIFY(setCell(1, "奖金", 55));
    // A different day of the same month finds the same snapshot.
    sheet.reset(openSheet(QDate(2026, 12, 31)));
    QVERIFY(sheet);
    QCOMPARE(column(*sheet, "基本工资"), (QStringList { "2000.00", "2022.00" }));
    QCOMPARE(column(*sheet, "奖金"), (QStringList { "", "" }));
    QVERIFY(!sheet->unsaved());
    sheet.reset();

    // Another month without a snapshot starts fresh with the live items.
    sheet.reset(openSheet(QDate(2027, 1, 1)));
    QVERIFY(sheet);
    // January has no snapshot and is computed with the changed attendance, so 000001 gets 2000 +
    // 30 = 2030.
    QCOMPARE(column(*sheet, "基本工资"), (QStringList { "2000.00", "2030.00" }));
}

void TstGzbd::toolbarAndCommands()
{
    // Opened as the menu opens it.
    tormic::registerForm(QStringLiteral("gzbd"), [](QWidget* parent) { return FrmGzbd::open(parent); });
    payrolltest::whenShown<FrmKuaijiyue>([](FrmKuaijiyue* d) { d->findChild<QPushButton*>("cmdOK")->click(); });
    // A QPointer, because this sheet deletes itself when closed and the end of the test waits for
    // the pointer to become null.
    QPointer<FrmGzbd> sheet = qobject_cast<FrmGzbd*>(tormic::oApp().DoForm(QStringLiteral("gzbd")));
    QVERIFY(sheet);
    QCOMPARE(sheet->month(), QStringLiteral("202612"));
    // The toolbar appears after the event loop has run, so the test waits for it.
    QTRY_VERIFY(tormic::oApp().oToolbar());
    tormic::MjToolbarBase* bar = tormic::oApp().oToolbar();
    QCOMPARE(bar->className(), QStringLiteral("mjgztoolbar"));
    // The toolbar stands in the sheet, where the modal sheet lets it be clicked.
    QCOMPARE(bar->parentWidget(), sheet);
    QCOMPARE(bar->button("Command1")->text(), QStringLiteral("按公式计算"));
    QCOMPARE(bar->button("Command2")->text(), QStringLiteral("重新计算"));
    QCOMPARE(bar->button("Command3")->text(), QStringLiteral("设置工资项目"));
    QCOMPARE(bar->button("Command4")->text(), QStringLiteral("人员刷新"));
    for (const char* b : { "Command1", "Command4", "cmdRecalc", "cmdExcel", "cmdFind", "cmdSave" })
        QVERIFY2(bar->button(b)->isVisible(), b);
    // As the operator clicks: through the window system, where modality holds.
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    // Calling click() on the button would work even if the modal sheet blocked the toolbar.
    // Sending the click through the window shows that an operator can reach it.
    auto click = [bar](const char* b) { testsupport::clickThroughWindow(bar, bar->button(b)); };

    // 人员刷新: a new person gets a row, values kept, nothing computed.
    QVERIFY(setCell(1, "奖金", 100));
    QVERIFY(addCustomer("000004", "赵六", "生产部"));
    click("Command4");
    QCOMPARE(column(*sheet, "用户编号"), (QStringList { "000002", "000001", "000004" }));
    // The bonus of 100 went straight into the first stored row, which is 000002. The share still
    // shows 0.00 instead of 10.00, so the refresh computed nothing, and the new row is empty.
    QCOMPARE(column(*sheet, "奖金"), (QStringList { "100.00", "", "" }));
    QCOMPARE(column(*sheet, "提成"), (QStringList { "0.00", "0.00", "" }));
    // 按公式计算: every row.
    click("Command1");
    // 100 * 0.1 gives 10.00. An empty bonus counts as zero, so the other rows show 0.00.
    QCOMPARE(column(*sheet, "提成"), (QStringList { "10.00", "0.00", "0.00" }));
    // 重新计算: loaded again from the personnel, typed values lost.
    click("Command2");
    QCOMPARE(column(*sheet, "奖金"), (QStringList { "", "", "" }));
    // 设置工资项目 with a new item: the rows as they are, computed.
    payrolltest::whenShown<FrmGzxmsz>([](FrmGzxmsz* d) {
        d->findChild<QPushButton*>("cmdAdd")->click();
        auto* grid = d->findChild<QTableWidget*>("Grid1");
        // The new item is the last row of the grid.
        const int r = grid->rowCount() - 1;
        grid->item(r, 0)->setText(QStringLiteral("津贴"));
        auto* type = qobject_cast<QComboBox*>(grid->cellWidget(r, 1));
        type->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so
        // the test emits it for the dialog to notice the choice.
        Q_EMIT type->activated(0);
        auto* role = qobject_cast<QComboBox*>(grid->cellWidget(r, 4));
        role->setCurrentIndex(0);
        Q_EMIT role->activated(0);
        d->findChild<QPushButton*>("cmdOK")->click();
    });
    click("Command3");
    QCOMPARE(sheet->model()->view().columns.last(), QStringLiteral("津贴"));
    QCOMPARE(column(*sheet, "基本工资"), (QStringList { "2000.00", "2022.00", "2000.00" }));
    QVERIFY(m_prompter->messages().isEmpty());
    // Closing releases the toolbar.
    m_prompter->answer(rt::ID_NO);
    // The sheet has unsaved changes, so closing asks; the answer No was queued beforehand.
    sheet->close();
    // Deletion is deferred to the event loop, hence the waiting checks for both the sheet and the
    // toolbar.
    QTRY_VERIFY(!sheet);
    QTRY_VERIFY(!tormic::oApp().oToolbar());
}

void TstGzbd::salaryItemsKeepTheSheet()
{
    std::unique_ptr<FrmGzbd> sheet(openSheet(QDate(2026, 12, 5)));
    QVERIFY(sheet);
    SheetModel* m = sheet->model();
    const int bonus = int(m->view().columns.indexOf("奖金"));
    QVERIFY(m->setData(m->index(0, bonus), QStringLiteral("4321"), Qt::EditRole));
    // setCell counts rows from 1 and the model from 0, so this is the second row shown, 000001. A
    // computation would turn the 1 back into 2022.
    QVERIFY(setCell(2, "基本工资", 1)); // a value the computation would replace
    sheet->save();
    // 确定 over unchanged items, and 取消: what the sheet shows stays, typed values included.
    for (const char* button : { "cmdOK", "cmdCancel" }) {
        // If either button computed the rows, the 1.00 would become 2022.00; if either reloaded
        // them, the typed 4321 would be lost.
        payrolltest::whenShown<FrmGzxmsz>([button](FrmGzxmsz* d) { d->findChild<QPushButton*>(button)->click(); });
        sheet->findChild<QPushButton*>("Command3")->click();
        QCOMPARE(column(*sheet, "奖金"), (QStringList { "4321.00", "" }));
        QCOMPARE(column(*sheet, "基本工资"), (QStringList { "2000.00", "1.00" }));
        QVERIFY(!sheet->unsaved());
    }
    // Changed items: the values of unchanged items stay, and the rows are computed.
    payrolltest::whenShown<FrmGzxmsz>([](FrmGzxmsz* d) {
        auto* grid = d->findChild<QTableWidget*>("Grid1");
        // Row 5 of the grid is 提成. Renaming it makes the items differ, which is what starts the
        // computation this time.
        grid->item(5, 0)->setText(QStringLiteral("提成额"));
        d->findChild<QPushButton*>("cmdOK")->click();
    });
    sheet->findChild<QPushButton*>("Command3")->click();
    QCOMPARE(sheet->model()->view().columns.last(), QStringLiteral("提成额"));
    QCOMPARE(column(*sheet, "奖金"), (QStringList { "4321.00", "" }));
    // The renamed item keeps its formula: 4321 * 0.1 = 432.10. Base pay is back at 2022.00 because
    // the planted 1 has been computed over.
    QCOMPARE(column(*sheet, "提成额"), (QStringList { "432.10", "0.00" }));
    QCOMPARE(column(*sheet, "基本工资"), (QStringList { "2000.00", "2022.00" }));
    QVERIFY(sheet->unsaved());
    QVERIFY(m_prompter->messages().isEmpty());
}

void TstGzbd::cellEdits()
{
    std::unique_ptr<FrmGzbd> sheet(openSheet(QDate(2026, 12, 5)));
    QVERIFY(sheet);
    SheetModel* m = sheet->model();
    QTableView* grid = sheet->grid();
    const int bonus = int(m->view().columns.indexOf("奖金"));
    const int share = int(m->view().columns.indexOf("提成"));
    // A number too wide is refused with a message and the cell keeps its value.
    QVERIFY(!m->setData(m->index(0, bonus), QStringLiteral("1234567"), Qt::EditRole));
    // The bonus is 8 wide with 2 decimals, so seven digits before the point do not fit.
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("错误"));
    QCOMPARE(column(*sheet, "奖金").at(0), QString());
    // A typed value; leaving the cell recomputes the row.
    grid->setCurrentIndex(m->index(0, bonus));
    // The cell was made current first, since it is leaving the cell, not setData, that computes
    // the row.
    QVERIFY(m->setData(m->index(0, bonus), QStringLiteral("300"), Qt::EditRole));
    grid->setCurrentIndex(m->index(1, bonus));
    QCOMPARE(column(*sheet, "提成").at(0), QStringLiteral("30.00"));
    // 2000 base pay + 300 bonus + 30 share = 2330.
    QCOMPARE(column(*sheet, kGross).at(0), QStringLiteral("2330.00"));
    // Leaving a staff cell recomputes nothing.
    grid->setCurrentIndex(m->index(1, 2));
    // Written after the move to the staff cell, because leaving the bonus cell may itself compute
    // the row. What follows then tests leaving a staff cell and nothing else.
    QVERIFY(setCell(2, "奖金", 50));
    grid->setCurrentIndex(m->index(1, 3));
    // A computation would have made this 5. cell returns the stored value, so zero reads as 0 and
    // not 0.00.
    QCOMPARE(cell(2, "提成"), QStringLiteral("0"));
    // recalculate on the current row.
    grid->setCurrentIndex(m->index(1, share));
    // Computes without leaving the cell: 50 * 0.1 = 5.00.
    sheet->recalculate();
    QCOMPARE(column(*sheet, "提成").at(1), QStringLiteral("5.00"));
}

void TstGzbd::searchExportAndSave()
{
    std::unique_ptr<FrmGzbd> sheet(openSheet(QDate(2026, 12, 5)));
    QVERIFY(sheet);
    // With this second person in 生产部, the search keeps two of the three rows and leaves out 000002
    // of 财务部.
    QVERIFY(addCustomer("000005", "钱七", "生产部"));
    sheet->findChild<QPushButton*>("Command4")->click();
    QCOMPARE(sheet->model()->rowCount(), 3);
    // Search: 部门名称 equals 生产部.
    payrolltest::whenShown<tormic::MjSearchReportForm>([](tormic::MjSearchReportForm* d) {
        d->findChild<QComboBox*>(QStringLiteral("cboField"))->setCurrentText(QStringLiteral("部门名称"));
        d->findChild<QLineEdit*>(QStringLiteral("txtValue"))->setText(QStringLiteral("生产部"));
        d->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    sheet->findrecord();
    QCOMPARE(column(*sheet, "用户编号"), (QStringList { "000001", "000005" }));
    // 按公式计算 computes the rows found only.
    sheet->findChild<QPushButton*>("Command1")->click();
    QCOMPARE(column(*sheet, "基本工资"), (QStringList { "2022.00", "2000.00" }));
    // The export writes the rows found; the save writes every row.
    payrolltest::whenShown<FrmOutput>([](FrmOutput* o) {
        QListWidget* source = o->picker()->lstSource;
        // Sets the selection on each entry, so whatever was selected before is dropped and just
        // the two columns are exported.
        for (int i = 0; i < source->count(); ++i)
            source->item(i)->setSelected(source->item(i)->text() == QStringLiteral("用户编号")
                || source->item(i)->text() == QStringLiteral("基本工资"));
        o->picker()->cmdAdd->click();
        o->findChild<QPushButton*>("cmdOK")->click();
    });
    // The folder and the extension in the given name are dropped; the file is the one
    // spreadsheetPath gives for 表. Numbers arrive as values, so 2022.00 is read back as 2022.
    sheet->toexcel(QStringLiteral("工资\\表.xls"));
    const QString path = payroll::spreadsheetPath(QStringLiteral("表"));
    QCOMPARE(m_opened, QStringList { path });
    QCOMPARE(payrolltest::readXls(path),
        (QList<QStringList> { { "用户编号", "基本工资" }, { "000001", "2022" }, { "000005", "2000" } }));
    sheet->save();
    // The save lifts the search, so the sheet is back from two rows to three.
    QCOMPARE(sheet->model()->rowCount(), 3);
    // Counting in the attached snapshot shows that the row hidden by the search was saved too.
    QVERIFY(rt::Database::attach(snapshotFile("gz202612"), "saved"));
    QCOMPARE(rt::Database::scalar(QStringLiteral("SELECT count(*) FROM saved.gz202612")).toInt(), 3);
    QVERIFY(rt::Database::detach("saved"));
}

void TstGzbd::unsavedChanges()
{
    FrmGzbd* sheet = openSheet(QDate(2026, 12, 5));
    QVERIFY(sheet);
    sheet->show();
    QVERIFY(sheet->unsaved());
    // Static, so it can be asked without a sheet; that is how a later opening learns of a month
    // left unsaved.
    QCOMPARE(FrmGzbd::unsavedMonth(), QStringLiteral("202612"));
    // Closing asks; Yes saves first.
    m_prompter->answer(rt::ID_YES);
    // The answer is queued before close, which asks and saves before it returns.
    QVERIFY(sheet->close());
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("2026年12月的工资数据已修改，是否保存？") });
    QVERIFY(monthSaved(QStringLiteral("202612")));
    QVERIFY(FrmGzbd::unsavedMonth().isEmpty());
    delete sheet;

    // Changes left unsaved by a program that ended with the sheet open: the next
    // opening of any month offers to save them first.
    sheet = openSheet(QDate(2026, 12, 5));
    QVERIFY(sheet);
    QVERIFY(!sheet->unsaved());
    // The month was restored from its snapshot and is clean, so it is this computation that marks
    // it unsaved again.
    sheet->findChild<QPushButton*>("Command1")->click();
    QVERIFY(sheet->unsaved());
    // Deleting skips the question that close asks, and the unsaved mark stays behind.
    delete sheet; // no close: as when the program ends
    m_prompter->clear();
    m_prompter->answer(rt::ID_YES);
    // Changes the stored rows while no sheet is open. If the 9 turns up in the December snapshot,
    // the offer to save took these leftover rows.
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE rygztemp SET \"奖金\" = 9")));
    sheet = openSheet(QDate(2027, 1, 5));
    QVERIFY(sheet);
    QCOMPARE(
        m_prompter->messages(), QStringList { QStringLiteral("2026年12月的工资数据已修改但尚未保存，是否先保存？") });
    // December is saved by now, and the mark names January because a fresh month starts out
    // unsaved.
    QCOMPARE(FrmGzbd::unsavedMonth(), QStringLiteral("202701"));
    delete sheet;
    // Brings December back into the working table, where cell reads it. The sheet is deleted first
    // because January was occupying that table.
    QVERIFY(restoreMonth(QStringLiteral("202612")).ok);
    QCOMPARE(cell(1, "奖金"), QStringLiteral("9"));
}

QTEST_MAIN(TstGzbd)
#include "tst_gzbd.moc"
