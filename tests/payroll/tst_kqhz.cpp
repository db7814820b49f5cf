/*
 * Runs the form registered as kqhz against a database filled with persons and punches for each
 * test. The tests open it by name through the application object, press its commands mostly on the
 * program's toolbar, and compare the row model, the summary table kqhzlb3 and the exported
 * spreadsheet with expected values. The database, prompter and spreadsheet opener are set up
 * before a form is opened. Afterwards they are taken down only once leftover forms are gone, since
 * an open form may still be using them.
 */
#include "modalhelper.h"
#include "payroll/export.h"
#include "payroll/forms/kqhz.h"
#include "payroll/forms/output.h"
#include "payrollfixture.h"
#include "platform/runtime/profile.h"
#include "platform/spreadsheet/opener.h"
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjpicker.h"
#include "platform/tormic/mjsearchreportform.h"
#include "tests/support/windowclick.h"
#include "xlsreader.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlTableModel>
#include <QTableView>
#include <QtTest>

using payroll::forms::FrmKqhz;
using payroll::forms::FrmOutput;
using payrolltest::Punch;

class TestKqhz : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { tormic::releaseApp(); }
    void init();
    void cleanup();

    void opensWithThePeriodAndThePayrollToolbar();
    void theToolbarRunsTheSummary();
    void exportWritesOnlyTheRowsFound();
    void withoutExpectedPunchesTheRunDoesNothing();

private:
    FrmKqhz* open();
    // Clicks the toolbar's button as the operator does, through the program's window.
    static void click(const char* button);
    // Held by pointer so that each test gets a new one; cleanup() resets the prompter before the
    // database, the reverse of their creation.
    std::unique_ptr<payrolltest::PayrollDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    // Paths the replaced opener was asked to open; an export is expected to add exactly one.
    QStringList m_opened;
};

void TestKqhz::initTestCase()
{
    // open() asks for the form by this name, so the registration has to come before the first
    // test.
    tormic::registerForm(QStringLiteral("kqhz"), [](QWidget* parent) { return new FrmKqhz(parent); });
    // The main window gets a fixed size and is shown, because one test compares the form's
    // geometry with its work area and click() sends clicks through the real window.
    tormic::oApp().mainWindow()->resize(1024, 700);
    tormic::oApp().mainWindow()->show();
}

void TestKqhz::init()
{
    m_db = std::make_unique<payrolltest::PayrollDatabase>();
    QVERIFY(m_db->opened);
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    m_opened.clear();
    // Stands in for the program that would open a spreadsheet: it records the path and reports
    // success. The lambda holds this object, so cleanup() replaces it with an empty one.
    spreadsheet::setOpener([this](const QString& path) {
        m_opened << path;
        return true;
    });
    QVERIFY(payrolltest::addPerson(QStringLiteral("000001"), QStringLiteral("張三"), QStringLiteral("生產部")));
    QVERIFY(payrolltest::addPerson(QStringLiteral("000002"), QStringLiteral("李四"), QStringLiteral("品管部")));
    // The night snack time as four digits: 2130 is read by the form as hour 21 and minute 30. It
    // is written before any form opens.
    QVERIFY(rt::iniWrite(QStringLiteral("checking-in"), QStringLiteral("lcValue8"), QStringLiteral("2130")));
}

void TestKqhz::cleanup()
{
    // Deletion is deferred, so the pointers in the list stay valid while the loop walks it.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<FrmKqhz*>(w))
            w->deleteLater();
    }
    // deleteLater() acts only when the event loop runs; this wait lets the forms go while the
    // database still exists.
    QTest::qWait(20);
    spreadsheet::setOpener({});
    m_prompter.reset();
    m_db.reset();
}

// Gives null when the name does not lead to a FrmKqhz, so callers check the result before using
// it. The short wait lets pending show and layout events arrive.
FrmKqhz* TestKqhz::open()
{
    auto* f = qobject_cast<FrmKqhz*>(tormic::oApp().DoForm(QStringLiteral("kqhz")));
    if (f)
        QTest::qWait(20);
    return f;
}

// A failed check here marks the test as failed but returns from this helper only; the caller
// carries on with its next line.
void TestKqhz::click(const char* button)
{
    tormic::MjToolbarBase* bar = tormic::oApp().oToolbar();
    QVERIFY(bar);
    QAction* action = bar->button(QString::fromLatin1(button));
    // A hidden button counts as a failure, since the operator could not reach it.
    QVERIFY(action && action->isVisible());
    testsupport::clickThroughWindow(bar, action);
}

void TestKqhz::opensWithThePeriodAndThePayrollToolbar()
{
    // The earliest and latest punch dates, here 2024-03-01 and 2024-03-31, become the period in
    // the title.
    QVERIFY(payrolltest::addPunch(QStringLiteral("000001"), { "2024-03-01", 1, "", "", 0, 0 }));
    QVERIFY(payrolltest::addPunch(QStringLiteral("000002"), { "2024-03-31", 1, "", "", 0, 0 }));
    QVERIFY(payrolltest::addPunch(QStringLiteral("000002"), { "2024-03-31", 2, "", "", 0, 0 }));
    FrmKqhz* f = open();
    QVERIFY(f);
    QCOMPARE(f->windowTitle(), QStringLiteral("考勤数据汇总           日期范围：2024/03/01—2024/03/31"));
    // Modal to the program's window, whose toolbar alone stays in reach.
    QCOMPARE(tormic::oApp().blockingScreen(tormic::oApp().mainWindow()), f);
    // Maximised over the program's work area, below its toolbars, frame and all.
    const QWidget* area = tormic::oApp().mainWindow()->centralWidget();
    // The work area is converted to global coordinates because frameGeometry() of a top-level
    // window is given in them.
    QCOMPARE(f->frameGeometry(), QRect(area->mapToGlobal(QPoint(0, 0)), area->size()));
    QVERIFY(!(f->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(f->nightSnack().hour, 21);
    QCOMPARE(f->nightSnack().minute, 30);

    auto* grid = f->findChild<QTableView*>(QStringLiteral("Grid1"));
    QCOMPARE(grid->model()->columnCount(), 33);
    QCOMPARE(grid->model()->headerData(32, Qt::Horizontal).toString(), QStringLiteral("出勤天数"));
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The command button lies out of sight below the grid.
    grid->setFocus();
    auto* command1 = f->findChild<QPushButton*>(QStringLiteral("Command1"));
    QCOMPARE(command1->text(), QStringLiteral("考勤数据汇总"));
    QVERIFY(command1->y() >= f->height());
    // The grid fills the whole inside of the form, which leaves no strip where the command button
    // could show.
    QCOMPARE(grid->geometry(), f->rect());

    tormic::MjToolbarBase* bar = tormic::oApp().oToolbar();
    QVERIFY(bar);
    QCOMPARE(bar->className(), QStringLiteral("mjgztoolbar"));
    QVERIFY(bar->button(QStringLiteral("Command1"))->isVisible());
    // The toolbar button carries the same caption as the form's own Command1.
    QCOMPARE(bar->button(QStringLiteral("Command1"))->text(), QStringLiteral("考勤数据汇总"));
    QVERIFY(!bar->button(QStringLiteral("Command2"))->isVisible());
    QVERIFY(bar->button(QStringLiteral("cmdExcel"))->isVisible());
    QVERIFY(bar->button(QStringLiteral("cmdFind"))->isVisible());
    QVERIFY(!bar->button(QStringLiteral("cmdSave"))->isVisible());
    QVERIFY(!bar->button(QStringLiteral("cmdRecalc"))->isVisible());
    f->close();
    // The toolbar may go only after further events have run, so the check is repeated until it
    // holds or times out.
    QTRY_VERIFY(!tormic::oApp().oToolbar());
}

void TestKqhz::theToolbarRunsTheSummary()
{
    // Person 000001 has 60 minutes of 加班 and a punch at 21:45, past the 21:30 limit, which gives
    // 60|1|0. Person 000002 has 480 minutes of 正常 and no punch time, which gives 0|0|480.
    QVERIFY(payrolltest::addPunch(QStringLiteral("000001"), { "2024-03-01", 1, "", "", 0, 0 }));
    QVERIFY(payrolltest::addPunch(QStringLiteral("000001"), { "2024-03-01", 2, "2024-03-01 21:45:00", "加班", 60, 0 }));
    QVERIFY(payrolltest::addPunch(QStringLiteral("000002"), { "2024-03-01", 1, "", "", 0, 0 }));
    QVERIFY(payrolltest::addPunch(QStringLiteral("000002"), { "2024-03-01", 2, "", "正常", 480, 0 }));
    FrmKqhz* f = open();
    QVERIFY(f);
    // Opening the form does not compute anything: the punches are there, yet the model is empty
    // until the command runs.
    QCOMPARE(f->model()->rowCount(), 0);
    click("Command1");
    QCOMPARE(f->model()->rowCount(), 2);
    QCOMPARE(testsupport::rowsOf(QStringLiteral("SELECT \"用户编号\", \"加班分数\", \"夜宵次数\", \"正常分数\" FROM kqhzlb3")),
             QStringList({ "000001|60|1|0", "000002|0|0|480" }));
    auto* grid = f->findChild<QTableView*>(QStringLiteral("Grid1"));
    QCOMPARE(grid->currentIndex().row(), 0);
    QVERIFY(m_prompter->shown.isEmpty());
}

void TestKqhz::exportWritesOnlyTheRowsFound()
{
    // The two late values differ, so the 9 in the exported file can only have come from 000002.
    QVERIFY(payrolltest::addPunch(QStringLiteral("000001"), { "2024-03-01", 1, "", "遲到", 7, 0 }));
    QVERIFY(payrolltest::addPunch(QStringLiteral("000002"), { "2024-03-01", 1, "", "遲到", 9, 0 }));
    QVERIFY(payrolltest::addPunch(QStringLiteral("000002"), { "2024-03-01", 2, "", "", 0, 0 }));
    FrmKqhz* f = open();
    QVERIFY(f);
    click("Command1");

    // The handler has to be in place before the click that brings up the dialog, or nothing would
    // answer it.
    payrolltest::whenShown<tormic::MjSearchReportForm>([](tormic::MjSearchReportForm* d) {
        d->findChild<QComboBox*>(QStringLiteral("cboField"))->setCurrentText(QStringLiteral("用户姓名"));
        d->findChild<QLineEdit*>(QStringLiteral("txtValue"))->setText(QStringLiteral("李四"));
        d->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    click("cmdFind");
    QCOMPARE(f->model()->rowCount(), 1);

    QStringList offered;
    payrolltest::whenShown<FrmOutput>([&](FrmOutput* d) {
        // The names are read before anything is added, because adding takes an item out of this
        // list.
        for (int i = 0; i < d->picker()->lstSource->count(); ++i)
            offered << d->picker()->lstSource->item(i)->text();
        for (const QString& name : { QStringLiteral("迟到分数"), QStringLiteral("用户姓名") }) {
            QListWidget* source = d->picker()->lstSource;
            // Selects just the one name and clears the rest; count() is asked again each time
            // because the list shrinks with each addition.
            for (int i = 0; i < source->count(); ++i)
                source->item(i)->setSelected(source->item(i)->text() == name);
            d->picker()->cmdAdd->click();
        }
        d->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    click("cmdExcel");
    QCOMPARE(offered, payroll::summaryFields());
    const QString path = payroll::spreadsheetPath(QStringLiteral("kqhz"));
    QCOMPARE(m_opened, QStringList { path });
    // A heading row and the one row found, with the columns in the order they were added: 迟到分数
    // first, then 用户姓名.
    QCOMPARE(payrolltest::readXls(path), QList<QStringList>({ { "迟到分数", "用户姓名" }, { "9", "李四" } }));
    QVERIFY(m_prompter->shown.isEmpty());

    // A new run clears what the search left.
    click("Command1");
    QCOMPARE(f->model()->rowCount(), 2);
}

void TestKqhz::withoutExpectedPunchesTheRunDoesNothing()
{
    // A row as an earlier run would leave it, with no punches in the database to compute from.
    QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO kqhzlb3 (\"用户编号\") VALUES ('000777')")));
    FrmKqhz* f = open();
    QVERIFY(f);
    QVERIFY(f->windowTitle().endsWith(QStringLiteral("日期范围：无")));
    QCOMPARE(f->model()->rowCount(), 1); // what the last run left
    f->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    // The run stops before it empties the summary table, so the old row is still there, and no
    // message is shown.
    QCOMPARE(testsupport::rowsOf(QStringLiteral("SELECT \"用户编号\" FROM kqhzlb3")), QStringList { "000777" });
    QVERIFY(m_prompter->shown.isEmpty());
}

// The class with Q_OBJECT stands in this source file, so the generated moc code has to be included
// after it.
QTEST_MAIN(TestKqhz)
#include "tst_kqhz.moc"
