/*
 * Tests the department form through its real widgets, looked up by object name, and checks the
 * result in the department table. A test stores its starting rows with saveDepartments, opens the
 * form with Init, works it by clicks and hand-sent signals, then compares readDepartments with the
 * rows it expects. The scripted prompter answers the message boxes, so an answer has to be queued
 * before the click that raises the question.
 */
#include "shell/forms/department.h"
#include "tests/shell/peoplefixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using shell::DepartmentRow;
using Rows = QList<DepartmentRow>;

namespace {

QPushButton* button(QWidget& w, const char* name)
{
    return w.findChild<QPushButton*>(QString::fromLatin1(name));
}

// A click on a node is played in two steps, because setCurrentItem moves the selection but does
// not send itemClicked. The key must be in the tree; itemOf gives null for one that is not.
void select(shell::forms::FrmDepartment& d, const QString& key)
{
    auto* tree = d.findChild<QTreeWidget*>(QStringLiteral("treDepartment"));
    QTreeWidgetItem* item = d.itemOf(key);
    tree->setCurrentItem(item);
    Q_EMIT tree->itemClicked(item, 0);
}

const QString kWarning = QStringLiteral("原來的企業組織結構樹狀圖將被現在的所替換。\n你想繼續嗎﹖");

} // namespace

class TestDepartmentForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<PeopleDatabase>();
        QVERIFY2(m_db->opened, qPrintable(m_db->openError));
        m_p = std::make_unique<testsupport::ScriptedPrompter>();
    }
    void cleanup()
    {
        m_p.reset();
        m_db.reset();
    }

    void opensOnTheTableForExclusiveUse();
    void addRenameRemoveAndSave();
    void noToTheWarningOrClosingChangesNothing();
    void refusedSaveIsReportedAndChangesNothing();

private:
    std::unique_ptr<PeopleDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_p;
};

void TestDepartmentForm::opensOnTheTableForExclusiveUse()
{
    QVERIFY(
        shell::saveDepartments(Rows { { "1_", "0_", "總公司" }, { "2_", "0_", "分公司" }, { "5_", "2_", "倉庫" } }));
    {
        // A use of the table held elsewhere is enough to make Init fail. The block ends that use
        // and drops the refused form, so the second form can get the table.
        rt::TableUse personnelScreen(QStringLiteral("department"), false);
        shell::forms::FrmDepartment d;
        QVERIFY(!d.Init());
    }
    shell::forms::FrmDepartment d;
    QVERIFY(d.Init());
    QVERIFY(!rt::TableUse(QStringLiteral("department"), false).ok());
    QCOMPARE(d.windowTitle(), QStringLiteral("部門設置"));
    auto* tree = d.findChild<QTreeWidget*>(QStringLiteral("treDepartment"));
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(tree->topLevelItem(1)->child(0)->text(0), QStringLiteral("倉庫"));
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("cboDepartment"));
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(2), QStringLiteral("倉庫"));
    QVERIFY(button(d, "cmdAddParent")->isEnabled());
    QVERIFY(!button(d, "cmdAddChild")->isEnabled());
    QVERIFY(!button(d, "cmdDelete")->isEnabled());
    select(d, QStringLiteral("5_"));
    QVERIFY(button(d, "cmdAddChild")->isEnabled());
    QVERIFY(button(d, "cmdDelete")->isEnabled());
    QCOMPARE(combo->currentIndex(), 2);
    // Picking an entry of the list selects its node.
    Q_EMIT combo->activated(0);
    // QComboBox sends activated only for a choice by the user, hence the signal sent by hand.
    // Index 0 is the first stored row, 1_.
    QCOMPARE(tree->currentItem(), d.itemOf(QStringLiteral("1_")));
    // close() alone must give the table up, as d itself lives on to the end of the function.
    d.close();
    QVERIFY(rt::TableUse(QStringLiteral("department"), false).ok());
}

void TestDepartmentForm::addRenameRemoveAndSave()
{
    QVERIFY(shell::saveDepartments(
        Rows { { "1_", "0_", "總公司" }, { "2_", "1_", "研發" }, { "3_", "2_", "軟件" }, { "4_", "0_", "分公司" } }));
    shell::forms::FrmDepartment d;
    QVERIFY(d.Init());
    button(d, "cmdAddParent")->click();
    // The last row read is 4_, so the new node gets 5_ and the child added below gets 6_.
    QTreeWidgetItem* top = d.itemOf(QStringLiteral("5_"));
    QVERIFY(top);
    QCOMPARE(top->text(0), QStringLiteral("用滑鼠點擊這裡去編輯文本"));
    // setText makes the tree widget send itemChanged, as the end of an edit would, without opening
    // an editor.
    top->setText(0, QStringLiteral("海外部")); // the in-place edit ends
    QCOMPARE(d.tree().nodes().last().text, QStringLiteral("海外部"));
    QCOMPARE(d.findChild<QComboBox*>(QStringLiteral("cboDepartment"))->currentText(), QStringLiteral("海外部"));
    select(d, QStringLiteral("5_"));
    button(d, "cmdAddChild")->click();
    QCOMPARE(d.itemOf(QStringLiteral("6_"))->text(0), QStringLiteral("用鼠標點擊這裡去編輯文本"));
    QCOMPARE(d.itemOf(QStringLiteral("6_"))->parent(), d.itemOf(QStringLiteral("5_")));
    select(d, QStringLiteral("2_"));
    button(d, "cmdDelete")->click(); // and 3_ with it
    QVERIFY(!d.itemOf(QStringLiteral("3_")));
    QVERIFY(!button(d, "cmdDelete")->isEnabled());

    m_p->answer(rt::ID_YES);
    button(d, "cmdSave")->click();
    QCOMPARE(m_p->messages(), QStringList { kWarning });
    QCOMPARE(m_p->lastMessage()->type, int(rt::MB_YESNO + rt::MB_ICONEXCLAMATION + rt::MB_DEFBUTTON2));
    QCOMPARE(m_p->lastMessage()->title, QStringLiteral("警告"));
    QCOMPARE(m_p->beeps, 1);
    // Keys 2_ and 3_ leave a gap that is not closed up. The name of 6_ has 12 characters; at two
    // bytes each, 18 bytes hold the first 9.
    QCOMPARE(shell::readDepartments(),
        Rows({ { "1_", "0_", "總公司" }, { "4_", "0_", "分公司" }, { "5_", "0_", "海外部" },
            { "6_", "5_", "用鼠標點擊這裡去編" } })); // cut to 18 bytes
    QVERIFY(d.itemOf(QStringLiteral("6_"))); // the tree stays as it is
}

void TestDepartmentForm::noToTheWarningOrClosingChangesNothing()
{
    const Rows before { { "1_", "0_", "總公司" } };
    QVERIFY(shell::saveDepartments(before));
    {
        shell::forms::FrmDepartment d;
        QVERIFY(d.Init());
        button(d, "cmdAddParent")->click();
        m_p->answer(rt::ID_NO);
        button(d, "cmdSave")->click();
        QCOMPARE(shell::readDepartments(), before);
        // The added node is still unsaved here, and closing must not write it.
        button(d, "cmdClose")->click();
    }
    QCOMPARE(shell::readDepartments(), before);
}

void TestDepartmentForm::refusedSaveIsReportedAndChangesNothing()
{
    const Rows before { { "1_", "0_", "總公司" }, { "2_", "1_", "研發" } };
    QVERIFY(shell::saveDepartments(before));
    // The trigger goes in after the starting rows and stops only key 3_, the one the added node
    // will get after 2_. Rows 1_ and 2_ can still be written, so a save that fails partway has to
    // undo what it has done.
    QVERIFY(exec(QStringLiteral("CREATE TRIGGER dept_full BEFORE INSERT ON department WHEN NEW.\"部门编号\" = '3_' "
                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    shell::forms::FrmDepartment d;
    QVERIFY(d.Init());
    button(d, "cmdAddParent")->click();
    m_p->answer(rt::ID_YES);
    button(d, "cmdSave")->click();
    QCOMPARE(m_p->messages().size(), 2);
    QVERIFY(m_p->messages().at(1).startsWith(QStringLiteral("部門資料不能保存")));
    QCOMPARE(shell::readDepartments(), before);
    QCOMPARE(rt::Database::recordCount(QStringLiteral("department")), qint64(2));
}

QTEST_MAIN(TestDepartmentForm)
#include "tst_department.moc"
