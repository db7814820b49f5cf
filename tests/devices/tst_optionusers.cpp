/*
 * Checks the card list on page 6 of the editor against order rows planted in a temporary database.
 * init() declares the tables and the view, registers the page and inserts the cards before a test
 * creates the form, because the list keeps what the editor found on opening. The tests then move
 * between door and controller nodes and compare the grid's model as text, one string for each row.
 */
#include "devices/forms/option.h"
#include "devices/forms/optionusers.h"
#include "devices/paramtables.h"
#include "devices/registry.h"
#include "devices/usergroups.h"
#include "platform/runtime/database.h"
#include "platform/tormic/mjapplication.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QHeaderView>
#include <QTableView>
#include <QtTest>

using namespace devices;
using testsupport::execOrFail;

namespace {

// Joins the displayed cells of each row with '|', so one comparison covers row order, column order
// and formatting. A model without rows gives an empty list, not a list with an empty string.
QStringList shown(QTableView* grid)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            cells << grid->model()->index(r, c).data().toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

// The authorised-user page in the editor. Doors in use: 0004, 0005 of
// controller 0001 and 0013 of controller 0003; one card registered at 0004 and
// 0005 with different groups, and an unregistered line at 0004.
class TestOptionUsers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase() { tormic::releaseApp(); }
    void init();
    void cleanup();

    void listsTheCurrentDoorsCards();
    void controllerEmptiesTheListAndTheDoorBringsItBack();

private:
    std::unique_ptr<testsupport::TempDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
};

void TestOptionUsers::init()
{
    // The page lists from a view, so the view is declared along with the tables.
    m_db.reset(new testsupport::TempDatabase({ declareParameterTables, declareAuthorisedView }));
    QVERIFY2(m_db->opened, qPrintable(m_db->openError));
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    registerOptionPage(6, [](const OptionState& s, QWidget* p) { return new AuthorisedPage(s, p); });
    Registry r;
    QVERIFY(r.load());
    for (int d : { 4, 5, 13 })
        QVERIFY(r.setDoorInUse(d, true));
    QVERIFY(r.store());
    execOrFail(QStringLiteral(
        "INSERT INTO orders(\"分配编号\", \"用户编号\", \"用户工号\", \"用户姓名\", \"卡编号\", \"序号\", "
        "\"有效期限\", "
        "\"职务\", \"部门名称\", \"状态\") VALUES "
        "('00000001', '000001', 'A-01', '王小明', '0001234567', '000001', '2027-03-05', '工程師', '研發部', '註冊'), "
        "('00000002', '000002', 'A-02', '李四', '0007654321', '000002', '2027-12-31', '助理', '總務部', '')"));
    // Groups 03 and 07 tell the two doors apart for the same card. The last line has 注册 at 0 and
    // must stay out of the list.
    execOrFail(QStringLiteral(
        "INSERT INTO order_line_items(\"分配编号\", \"门编号\", \"控制器编号\", \"应用群组\", \"注册\") VALUES "
        "('00000001', '0004', '0001', '03', 1), ('00000001', '0005', '0001', '07', 1), "
        "('00000002', '0004', '0001', '01', 0)"));
}

void TestOptionUsers::cleanup()
{
    // Takes the page factory out again before the prompter and the database go.
    registerOptionPage(6, {});
    m_prompter.reset();
    m_db.reset();
}

void TestOptionUsers::listsTheCurrentDoorsCards()
{
    std::unique_ptr<FrmOption> f(FrmOption::create());
    QVERIFY(f);
    f->show();
    f->showPage(6);
    auto* page = qobject_cast<AuthorisedPage*>(f->page(6));
    QVERIFY(page);
    QTableView* grid = page->grid();
    QStringList headers;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        headers << grid->model()->headerData(c, Qt::Horizontal).toString();
    // The order matters as much as the wording: the group is the seventh column, which is where 03
    // and 07 appear in the rows below.
    QCOMPARE(headers,
        (QStringList {
            "用戶編號", "用戶工號", "用戶姓名", "IC卡編號", "IC卡序號", "有效期限", "應用群組", "職稱", "部門" }));
    QVERIFY(grid->verticalHeader()->isHidden());
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The date is stored as 2027-03-05 and shown with slashes. The second card of this door is
    // missing because it is not registered.
    QCOMPARE(shown(grid), QStringList { "000001|A-01|王小明|0001234567|000001|2027/03/05|03|工程師|研發部" });
    // The model itself refuses editing, in addition to the grid having no edit triggers.
    QVERIFY(!(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable));
    // The same card at the second door of the controller, with that door's group.
    f->chooseNode(f->nodeOf(QStringLiteral("0005"), false));
    QCOMPARE(shown(grid), QStringList { "000001|A-01|王小明|0001234567|000001|2027/03/05|07|工程師|研發部" });
    // A door without cards shows the headers only.
    f->chooseNode(f->nodeOf(QStringLiteral("0013"), false));
    QVERIFY(shown(grid).isEmpty());
    QCOMPARE(grid->model()->columnCount(), 9);
}

void TestOptionUsers::controllerEmptiesTheListAndTheDoorBringsItBack()
{
    std::unique_ptr<FrmOption> f(FrmOption::create());
    f->show();
    // The page is fetched without being shown first, and its list is already filled for door 0004.
    auto* grid = qobject_cast<AuthorisedPage*>(f->page(6))->grid();
    QCOMPARE(shown(grid).size(), 1);
    f->chooseNode(f->nodeOf(QStringLiteral("0001"), true));
    QVERIFY(shown(grid).isEmpty());
    // A controller has no card list of its own, so the page is disabled as well as emptied.
    QVERIFY(!f->pageEnabled(6));
    // The list is the view as the editor found it: a line registered meanwhile does not show.
    execOrFail(QStringLiteral("UPDATE order_line_items SET \"注册\" = 1 WHERE \"分配编号\" = '00000002'"));
    f->chooseNode(f->nodeOf(QStringLiteral("0004"), false));
    // Both cards of door 0004 are registered in the table by now, so a fresh query would give two
    // rows. One row shows that the door choice only filters what was loaded earlier.
    QCOMPARE(shown(grid).size(), 1);
    QVERIFY(f->pageEnabled(6));
}

QTEST_MAIN(TestOptionUsers)
#include "tst_optionusers.moc"
