/*
 * Drives the dialog for doors and controllers through its grids and buttons, then reads the tables
 * to see what was stored. There are 255 controllers with four door slots each, so door n belongs
 * to controller n / 4. The controller grid has one fixed row per controller, while the rows of the
 * door grid shift with the filter and the controller types. Edits go to a registry held by the
 * form and reach the tables on cmdOK; cmdCancel drops them. Database, prompter and form are made
 * new for each test.
 */
#include "devices/forms/door.h"
#include "devices/paramtables.h"
#include "platform/runtime/database.h"
#include "platform/tormic/mjapplication.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QtTest>

using namespace rt;
using devices::DoorGridModel;
using devices::FrmDoor;
using devices::SetGridModel;
using testsupport::rowsOf;

namespace {

// Everything the registry may write, to compare before and after.
QStringList snapshot()
{
    QStringList all;
    // The rowid is read too, so a row deleted and written again under another number counts as a
    // change. q() quotes the names because set is an SQL keyword.
    for (const char* t : {"set", "door", "order_line_items", "doortree"})
        all << rowsOf(QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(q(QString::fromUtf8(t))));
    return all;
}

} // namespace

class TestDoor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_db.reset(new testsupport::TempDatabase({ devices::declareParameterTables }));
        QVERIFY2(m_db->opened, qPrintable(m_db->openError));
        m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
        QVERIFY(Database::exec(QStringLiteral("INSERT INTO order_line_items(\"门编号\", \"控制器编号\", \"设备类型\", "
                                              "\"通讯端口\", \"通讯方式\") VALUES ('0006', '0001', 'A', 1, '0'), "
                                              "('0009', '0002', 'A', 1, '0')")));
        m_form = FrmDoor::create();
        QVERIFY(m_form);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        m_set = m_form->findChild<QTableView*>(QStringLiteral("grdSet"));
        m_door = m_form->findChild<QTableView*>(QStringLiteral("grdDoor"));
        m_only = m_form->findChild<QCheckBox*>(QStringLiteral("chkOnlyUsed"));
        QVERIFY(m_set && m_door && m_only);
    }
    void cleanup()
    {
        // The form goes first, while the application object and the database still exist. If
        // init() stopped before creating it, the pointer is null and delete does nothing.
        delete m_form;
        m_form = nullptr;
        // The hook is static and outlives the form. One test's lambda refers to a local variable
        // of that test, so a hook left in place could be called after the variable is gone.
        FrmDoor::setAddressDialog({});
        tormic::releaseApp();
        m_prompter.reset();
        m_db.reset();
    }

    void opensWithTheDefaultFilter();
    void typeChangeHidesAndShowsSlotsTwoAndThree();
    void typedPortIsBroughtIntoRange_data();
    void typedPortIsBroughtIntoRange();
    void renamingClearsTheInUseFilter();
    void anOpenCellIsStoredByConfirm();
    void confirmStoresAndRebuildsTheTree();
    void cancelChangesNothing();
    void addressComesFromTheAddressDialog();
    void endsOnlyThroughItsButtons();
    void cardIssueButtonGetsItsStateBack_data();
    void cardIssueButtonGetsItsStateBack();

private:
    // Searches by door number, because a row number equals it just while nothing is filtered or
    // hidden. A hidden door gives an invalid index, which tests use to check that it is gone. Take
    // a new index after a filter or type change, as rows move.
    QModelIndex doorIndex(int door, int column) const
    {
        auto* model = static_cast<DoorGridModel*>(m_door->model());
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->doorAt(row) == door)
                return model->index(row, column);
        }
        return {};
    }
    // A QVERIFY that fails in a helper marks the test as failed but returns from the helper alone,
    // so the calling test goes on.
    void tick(int door)
    {
        QVERIFY(m_door->model()->setData(doorIndex(door, DoorGridModel::ColInUse), Qt::Checked, Qt::CheckStateRole));
    }
    // Plays a user choosing a type in the grid: choice 0 is two doors both ways, 1 is four doors
    // one way.
    void chooseType(int controller, int choice)
    {
        const QModelIndex idx = m_set->model()->index(controller, SetGridModel::ColType);
        m_set->setCurrentIndex(idx);
        m_set->edit(idx);
        auto* combo = m_set->findChild<QComboBox*>(QStringLiteral("cboType"));
        QVERIFY(combo);
        combo->setCurrentIndex(choice);
        // setCurrentIndex() does not emit activated(), the signal for a choice made by the user,
        // so it is sent by hand.
        Q_EMIT combo->activated(choice);
        // Carries out the pending deletion of the closed editor now, so that the next call cannot
        // find the old combo box in place of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_set->findChild<QComboBox*>(QStringLiteral("cboType")));
    }
    void click(const char* name)
    {
        auto* b = m_form->findChild<QPushButton*>(QString::fromUtf8(name));
        QVERIFY(b);
        b->click();
    }

    std::unique_ptr<testsupport::TempDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    // Deleted by the tests themselves. The three pointers below belong to widgets inside the form
    // and become invalid with it, so a test that makes a new form has to look up again those it
    // uses.
    FrmDoor* m_form = nullptr;
    QTableView* m_set = nullptr;
    QTableView* m_door = nullptr;
    QCheckBox* m_only = nullptr;
};

void TestDoor::opensWithTheDefaultFilter()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("設置可用門/控制器"));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QCOMPARE(tormic::oApp().mainWindow()->statusBar()->currentMessage(), QStringLiteral("設置可用門/控制器"));
    QVERIFY(!m_only->isChecked());
    QCOMPARE(m_set->model()->rowCount(), 255);
    QCOMPARE(m_door->model()->rowCount(), 1020);
    QCOMPARE(m_set->model()->headerData(SetGridModel::ColPort, Qt::Horizontal).toString(), QStringLiteral("通訊端口"));
    QCOMPARE(m_set->model()->index(3, SetGridModel::ColType).data().toString(), QStringLiteral("四門單向"));
    QCOMPARE(m_set->model()->index(3, SetGridModel::ColMode).data().toString(), QStringLiteral("RS-485"));
    // Doors of even controllers light yellow, the others white.
    QCOMPARE(doorIndex(2, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 226));
    QCOMPARE(doorIndex(5, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    QCOMPARE(doorIndex(9, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 226));
}

void TestDoor::typeChangeHidesAndShowsSlotsTwoAndThree()
{
    tick(6);
    tick(7);
    QCOMPARE(doorIndex(6, DoorGridModel::ColAttendance).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    m_only->setChecked(true);
    QCOMPARE(m_door->model()->rowCount(), 2);

    // Controller 1 covers doors 4 to 7 and keeps 4 and 5 as a two-door type. The filter is cleared
    // as well, so the grid shows 1020 - 2 = 1018 rows.
    chooseType(1, 0); // 兩門雙向
    QVERIFY(!m_only->isChecked());
    QCOMPARE(m_door->model()->rowCount(), 1018);
    QVERIFY(!doorIndex(6, 0).isValid());
    QVERIFY(!doorIndex(7, 0).isValid());
    QCOMPARE(m_door->currentIndex().row(), 0);

    // Doors 6 and 7 return without their ticks: hiding the slots has cleared both marks, and going
    // back does not restore them.
    chooseType(1, 1); // 四門單向
    QCOMPARE(m_door->model()->rowCount(), 1020);
    QCOMPARE(doorIndex(6, DoorGridModel::ColInUse).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(doorIndex(7, DoorGridModel::ColAttendance).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    chooseType(1, 0);
    click("cmdOK");
    QVERIFY(!m_form->isVisible());
    QCOMPARE(rowsOf(QStringLiteral("SELECT \"门编号\", \"设备类型\" FROM order_line_items ORDER BY rowid")),
        QStringList({ "0006|F", "0009|A" }));
    QCOMPARE(rowsOf(QStringLiteral("SELECT count(*) FROM door WHERE \"使用标记\" <> 0 OR \"参与考勤\" <> 0")),
        QStringList({ "0" }));
}

void TestDoor::typedPortIsBroughtIntoRange_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    // Values outside 1 to 255 move to the nearer end instead of being refused.
    QTest::newRow("0") << "0" << 1;
    QTest::newRow("300") << "300" << 255;
    QTest::newRow("12") << "12" << 12;
}

void TestDoor::typedPortIsBroughtIntoRange()
{
    QFETCH(QString, typed);
    QFETCH(int, stored);
    const QModelIndex idx = m_set->model()->index(2, SetGridModel::ColPort);
    m_set->setCurrentIndex(idx);
    m_set->edit(idx);
    auto* box = m_set->findChild<QSpinBox*>(QStringLiteral("spnPort"));
    QVERIFY(box);
    QCOMPARE(box->toolTip(), QStringLiteral("輸入1─255的值"));
    QCOMPARE(box->maximum(), 255);
    auto* line = box->findChild<QLineEdit*>();
    QVERIFY(line);
    line->selectAll();
    QTest::keyClicks(line, typed);
    QTest::keyClick(box, Qt::Key_Return);
    // The grid may take the value over after the key event has been handled, so this check waits
    // for it.
    QTRY_COMPARE(idx.data(Qt::EditRole).toInt(), stored);
    QCOMPARE(m_form->registry().door(9).port, stored);
    click("cmdOK");
    // The port is stored twice: with the order lines and in the controller table, where controller
    // 2 is row 3. UNION ALL keeps both results although they are equal.
    QCOMPARE(rowsOf(QStringLiteral("SELECT \"通讯端口\" FROM order_line_items WHERE \"控制器编号\" = '0002' "
                                   "UNION ALL SELECT \"通讯端口\" FROM \"set\" WHERE rowid = 3")),
        QStringList({ QString::number(stored), QString::number(stored) }));
}

void TestDoor::anOpenCellIsStoredByConfirm()
{
    const QModelIndex idx = m_set->model()->index(6, SetGridModel::ColPort);
    m_set->setCurrentIndex(idx);
    m_set->edit(idx);
    auto* box = m_set->findChild<QSpinBox*>(QStringLiteral("spnPort"));
    QVERIFY(box);
    auto* line = box->findChild<QLineEdit*>();
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("40"));
    // No Return has been pressed, so 40 stands just in the open editor when OK is clicked.
    // Confirming has to take it over before it stores.
    QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    QTRY_VERIFY(!m_form->isVisible());
    QCOMPARE(rowsOf(QStringLiteral("SELECT \"通讯端口\" FROM \"set\" WHERE rowid = 7")), QStringList({ "40" }));
}

void TestDoor::renamingClearsTheInUseFilter()
{
    tick(12);
    m_only->setChecked(true);
    QCOMPARE(m_door->model()->rowCount(), 1);
    QVERIFY(m_set->model()->setData(m_set->model()->index(3, SetGridModel::ColName), QStringLiteral("倉庫"), Qt::EditRole));
    QVERIFY(!m_only->isChecked());
    QCOMPARE(m_door->model()->rowCount(), 1020);
    click("cmdOK");
    // Controller 3 covers doors 12 to 15, and its new name is written to these four rows although
    // one of them is in use. trim() keeps padding blanks out of the comparison.
    QCOMPARE(rowsOf(QStringLiteral("SELECT \"门编号\" FROM door WHERE trim(\"控制器名称\") = '倉庫' ORDER BY rowid")),
        QStringList({ "0012", "0013", "0014", "0015" }));
}

void TestDoor::confirmStoresAndRebuildsTheTree()
{
    for (int n : {4, 5, 12})
        tick(n);
    // Unticking attendance alone keeps the door in use.
    QVERIFY(m_door->model()->setData(doorIndex(5, DoorGridModel::ColAttendance), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(doorIndex(5, DoorGridModel::ColInUse).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    click("cmdOK");
    // Read as entry, parent and number. Controller 0001 is entry 1_ under the root 0_, and its
    // doors 0004 and 0005 point to 1_; controller 0003 is 4_, and door 0012 points to it.
    // Controllers without a door in use, such as 0002, get no entry.
    QCOMPARE(rowsOf(QStringLiteral(
                 "SELECT \"条目编号\", \"上级编号\", substr(\"条目名称\", 1, 4) FROM doortree ORDER BY rowid")),
        QStringList({ "1_|0_|0001", "2_|1_|0004", "3_|1_|0005", "4_|0_|0003", "5_|4_|0012" }));
    QCOMPARE(rowsOf(QStringLiteral(
                 "SELECT \"门编号\", \"使用标记\", \"参与考勤\" FROM door WHERE \"使用标记\" <> 0 ORDER BY rowid")),
        QStringList({ "0004|1|1", "0005|1|0", "0012|1|1" }));
}

void TestDoor::cancelChangesNothing()
{
    // A stored tree first, so that "取消" has something to keep.
    tick(4);
    click("cmdOK");
    delete m_form;
    m_form = FrmDoor::create();
    m_form->show();
    m_set = m_form->findChild<QTableView*>(QStringLiteral("grdSet"));
    m_door = m_form->findChild<QTableView*>(QStringLiteral("grdDoor"));
    m_only = m_form->findChild<QCheckBox*>(QStringLiteral("chkOnlyUsed"));
    // Taken once the new form is open, so just the edits below can make a difference.
    const QStringList before = snapshot();

    tick(8);
    chooseType(1, 0);
    QVERIFY(m_set->model()->setData(m_set->model()->index(2, SetGridModel::ColPort), 9, Qt::EditRole));
    QVERIFY(m_set->model()->setData(m_set->model()->index(2, SetGridModel::ColMode), "1", Qt::EditRole));
    QVERIFY(m_set->model()->setData(m_set->model()->index(2, SetGridModel::ColName), "x", Qt::EditRole));
    QVERIFY(m_door->model()->setData(doorIndex(9, DoorGridModel::ColName), "y", Qt::EditRole));
    click("cmdCancel");
    QVERIFY(!m_form->isVisible());
    QCOMPARE(snapshot(), before);
}

void TestDoor::addressComesFromTheAddressDialog()
{
    QString passed;
    FrmDoor::setAddressDialog([&](const QString& address, QWidget*) {
        passed = address;
        return passed.isEmpty() ? QStringLiteral("127.0.0.7") : QString();
    });
    const QModelIndex idx = m_set->model()->index(4, SetGridModel::ColIp);
    // The cell has to be inside the viewport for the mouse clicks to land on it.
    m_set->scrollTo(idx);
    QTest::mouseClick(m_set->viewport(), Qt::LeftButton, {}, m_set->visualRect(idx).center());
    QTest::mouseDClick(m_set->viewport(), Qt::LeftButton, {}, m_set->visualRect(idx).center());
    QCOMPARE(passed, QString());
    // passed was empty from the start, so this line is what proves that the hook was called.
    QCOMPARE(idx.data().toString(), QStringLiteral("127.0.0.7"));
    QCOMPARE(m_form->registry().door(19).ip, QStringLiteral("127.0.0.7      "));
    QTest::mouseClick(m_set->viewport(), Qt::LeftButton, {}, m_set->visualRect(idx).center());
    QTest::mouseDClick(m_set->viewport(), Qt::LeftButton, {}, m_set->visualRect(idx).center());
    QCOMPARE(passed, QStringLiteral("127.0.0.7"));
    QCOMPARE(idx.data().toString(), QString());
}

void TestDoor::endsOnlyThroughItsButtons()
{
    // Escape and close() are the usual ways out of a dialog; here both have to leave it open, so
    // that it ends by a decision to store or to drop the edits.
    QTest::keyClick(m_form, Qt::Key_Escape);
    QVERIFY(m_form->isVisible());
    m_form->close();
    QVERIFY(m_form->isVisible());
    QVERIFY(!(m_form->windowFlags() & Qt::WindowCloseButtonHint));
}

void TestDoor::cardIssueButtonGetsItsStateBack_data()
{
    QTest::addColumn<bool>("enabledByLevel");
    QTest::addColumn<QString>("button");
    QTest::newRow("enabled, confirm") << true << "cmdOK";
    QTest::newRow("enabled, cancel") << true << "cmdCancel";
    QTest::newRow("disabled, confirm") << false << "cmdOK";
}

void TestDoor::cardIssueButtonGetsItsStateBack()
{
    QFETCH(bool, enabledByLevel);
    QFETCH(QString, button);
    // The button's state has to be set before the form is created, because the form disables the
    // button while open and later gives back the state it had. The form from init() is therefore
    // deleted first, and the grid pointers go unused here.
    delete m_form;
    auto* quick = tormic::oApp().oQuickToolBar();
    quick->setButtonEnabled(QStringLiteral("cmdSendCard"), enabledByLevel);
    m_form = FrmDoor::create();
    m_form->show();
    QVERIFY(!quick->buttonEnabled(QStringLiteral("cmdSendCard")));
    click(button.toUtf8().constData());
    QCOMPARE(quick->buttonEnabled(QStringLiteral("cmdSendCard")), enabledByLevel);
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestDoor)
#include "tst_door.moc"
