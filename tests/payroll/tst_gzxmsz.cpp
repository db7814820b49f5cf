/*
 * Drives the salary item dialog through its own widgets and checks what the user would see, what
 * the dialog holds in its draft and what reaches the database. Every test gets a fresh database
 * and a ScriptedPrompter that records message boxes and beeps, so an expected message list also
 * proves that nothing else was said. Screen owns the dialog and lets a test act on rows, lists and
 * buttons by object name. Tests build a Screen as a local, so the dialog is gone before cleanup()
 * takes away the prompter and the database.
 */
#include "payroll/forms/gzxmsz.h"
#include "payroll/forms/xiangdao.h"
#include "tests/payroll/modalhelper.h"
#include "tests/payroll/salaryfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace payroll;
using namespace payroll::forms;
using namespace salarytest;

namespace {

// Widgets are looked up by object name on each call and not kept, so the names given here must
// match those set in the dialog. A name without a match yields null, which the callers dereference
// at once.
struct Screen {
    FrmGzxmsz dialog;
    QTableWidget* grid() { return dialog.findChild<QTableWidget*>("Grid1"); }
    QPushButton* button(const char* name) { return dialog.findChild<QPushButton*>(name); }
    QListWidget* list(const char* name) { return dialog.findChild<QListWidget*>(name); }
    QLineEdit* edit() { return dialog.findChild<QLineEdit*>("edtFormula"); }
    QTabWidget* pages() { return dialog.findChild<QTabWidget*>("PageFrame1"); }
    // Columns 1 and 4 hold combo boxes, 2 and 3 spin boxes, and column 0 a plain item. The cast
    // gives null for a cell of the other kind, so the helper has to fit the column.
    QComboBox* combo(int row, int column) { return qobject_cast<QComboBox*>(grid()->cellWidget(row, column)); }
    QSpinBox* spin(int row, int column) { return qobject_cast<QSpinBox*>(grid()->cellWidget(row, column)); }

    void type(int row, const QString& name) { grid()->item(row, 0)->setText(name); }
    void choose(int row, int column, const QString& text)
    {
        QComboBox* c = combo(row, column);
        // findText() returns -1 for a text that is not offered, which leaves the box without a
        // selection.
        c->setCurrentIndex(c->findText(text));
        // Qt emits activated() only for a choice made by the user, so setCurrentIndex() alone
        // would not reach a handler of that signal.
        Q_EMIT c->activated(c->currentIndex());
    }
    void setSpin(int row, int column, int value)
    {
        spin(row, column)->setValue(value);
        // setValue() does not emit editingFinished(); sending it here stands for the user leaving
        // the field, which is when the width and decimals can be adjusted to each other.
        Q_EMIT spin(row, column)->editingFinished();
    }
    // 新增, then the row's name, type, width and 增减项.
    void addRow(const QString& name, const QString& type, const QString& role, int width = 8)
    {
        button("cmdAdd")->click();
        // The new row is taken to be the last. This holds only if the click was accepted: after a
        // row without a name 新增 is refused, and r would then be that older row.
        const int r = grid()->rowCount() - 1;
        this->type(r, name);
        // The type goes before the role, because choosing 字符 cuts the role list down to 其它 and
        // would undo a role set earlier.
        choose(r, 1, type);
        setSpin(r, 2, width);
        choose(r, 4, role);
    }
    QStringList listed(const char* name)
    {
        QStringList out;
        for (int i = 0; i < list(name)->count(); ++i)
            out << list(name)->item(i)->text();
        return out;
    }
    void selectFormulaOf(const QString& name)
    {
        // A name that is not in the list gives -1, which clears the current row. No signal is sent
        // by hand, since setCurrentRow() itself reports a changed row.
        const QStringList names = listed("lstFormula");
        list("lstFormula")->setCurrentRow(int(names.indexOf(name)));
    }
};

} // namespace

class TstGzxmsz : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest calls init() before and cleanup() after each test function, so no test sees rows,
    // columns or messages left by another.
    void init();
    void cleanup();
    void itemPage();
    void namesAreChecked();
    void formulaPage();
    void formulaButtons();
    void confirmAndCancel();

private:
    std::unique_ptr<SalaryDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
};

void TstGzxmsz::init()
{
    m_db = std::make_unique<SalaryDatabase>();
    // A failure here returns from init(), and QTest then skips the test function, so no dialog is
    // built on a database that did not open.
    QVERIFY2(m_db->opened, qPrintable(m_db->openError));
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
}

void TstGzxmsz::cleanup()
{
    // Released in the reverse order of init().
    m_prompter.reset();
    m_db.reset();
}

void TstGzxmsz::itemPage()
{
    Screen s;
    QCOMPARE(s.dialog.windowTitle(), QStringLiteral("工资项目设置"));
    QVERIFY(!(s.dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(s.pages()->tabText(0), QStringLiteral("工资项目设置"));
    QCOMPARE(s.pages()->tabText(1), QStringLiteral("公式设置"));
    // The three totals exist from the start, in the order kGross, kDeductions, kNet. The first
    // item a test adds is therefore row 3, both in the grid and in the draft.
    QCOMPARE(s.grid()->rowCount(), 3);
    // The totals' name, type and 增减项 cannot be edited.
    QVERIFY(!(s.grid()->item(2, 0)->flags() & Qt::ItemIsEditable));
    QVERIFY(!s.combo(2, 1)->isEnabled());
    QVERIFY(!s.combo(2, 4)->isEnabled());
    QVERIFY(s.spin(2, 2)->isEnabled());
    auto* suggest = s.dialog.findChild<QComboBox*>("cboSuggest");
    QCOMPARE(suggest->count(), 21);
    QCOMPARE(suggest->currentText(), QStringLiteral("基本工资"));

    // A number item of width 5 given 4 decimals becomes 6 wide; width 3 with 2 decimals becomes 4.
    s.addRow(QStringLiteral("基本工资"), kNumberType, kAddition, 5);
    // Both results fit a least width of decimals plus 2: 4 decimals raise the width from 5 to 6,
    // and with 2 decimals a width of 3 is raised to 4.
    s.setSpin(3, 3, 4);
    QCOMPARE(s.spin(3, 2)->value(), 6);
    // The decimals are lowered first; with 4 of them still set, a width of 3 would be raised to 6
    // and not to 4.
    s.setSpin(3, 3, 2);
    s.setSpin(3, 2, 3);
    QCOMPARE(s.spin(3, 2)->value(), 4);
    // 字符 empties the decimals and the role, and offers only 其它.
    s.setSpin(3, 3, 3);
    s.choose(3, 1, kTextType);
    QCOMPARE(s.spin(3, 3)->value(), 0);
    QVERIFY(s.spin(3, 3)->isReadOnly());
    QCOMPARE(s.combo(3, 4)->currentText(), kOtherRole);
    QCOMPARE(s.combo(3, 4)->count(), 1);

    // A suggestion names the current item, but never a total.
    s.grid()->setCurrentCell(3, 0);
    suggest->setCurrentIndex(4);
    Q_EMIT suggest->activated(4);
    QCOMPARE(s.dialog.draft().item(3).name, QStringLiteral("代扣税"));
    s.grid()->setCurrentCell(1, 0);
    Q_EMIT suggest->activated(0);
    QCOMPARE(s.dialog.draft().item(1).name, kDeductions);

    // 删除 on a total is refused; on an item the row before becomes current.
    s.grid()->setCurrentCell(2, 0);
    s.button("cmdDelete")->click();
    // The list holds everything said since init(), so this also shows that the suggestion tried on
    // a total was ignored without a message.
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("系统固定项目不能删除！") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("信息"));
    QCOMPARE(m_prompter->lastMessage()->type, rt::MB_OK + rt::MB_ICONINFORMATION);
    QCOMPARE(s.grid()->rowCount(), 4);
    s.grid()->setCurrentCell(3, 0);
    s.button("cmdDelete")->click();
    QCOMPARE(s.grid()->rowCount(), 3);
    QCOMPARE(s.dialog.currentRow(), 2);
}

void TstGzxmsz::namesAreChecked()
{
    Screen s;
    // 新增 twice: the empty first row stops the second.
    s.button("cmdAdd")->click();
    s.button("cmdAdd")->click();
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("非法的工资项目名称！") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("错误"));
    QCOMPARE(m_prompter->lastMessage()->type, rt::MB_OK + rt::MB_ICONEXCLAMATION);
    // The refusal beeps once as well as showing its message.
    QCOMPARE(m_prompter->beeps, 1);
    QCOMPARE(s.grid()->rowCount(), 4);
    QCOMPARE(s.dialog.currentRow(), 3);

    // A bad name is refused when the formula page is shown, which stays on the item page.
    s.type(3, QStringLiteral("基本-工资"));
    m_prompter->clear();
    s.pages()->setCurrentIndex(1);
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("非法的工资项目名称！") });
    QCOMPARE(s.pages()->currentIndex(), 0);
    QCOMPARE(s.dialog.currentRow(), 3);
    // ... and by 确定, which keeps the dialog open.
    m_prompter->clear();
    // isVisible() is false for a dialog that was never shown, so without this the check that it
    // stays open could not pass.
    s.dialog.show();
    s.button("cmdOK")->click();
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("非法的工资项目名称！") });
    QVERIFY(s.dialog.isVisible());
    // Only the three totals are stored, so the refused 确定 wrote nothing.
    QCOMPARE(loadSalaryItems().size(), 3);
}

void TstGzxmsz::formulaPage()
{
    // The values are stored before the dialog is built, so they are there whenever it reads the
    // table.
    for (const char* v : { "本科", "大专" })
        QVERIFY(
            rt::Database::exec(QStringLiteral("INSERT INTO xueli (\"学历\") VALUES (?)"), { QString::fromUtf8(v) }));
    Screen s;
    s.addRow(QStringLiteral("基本工资"), kNumberType, kAddition);
    s.addRow(QStringLiteral("奖金"), kNumberType, kAddition);
    s.addRow(QStringLiteral("代扣税"), kNumberType, kDeduction);
    s.addRow(QStringLiteral("备注"), kTextType, kOtherRole);
    s.button("cmdAdd")->click(); // left without a name: goes when the page is shown
    s.pages()->setCurrentIndex(1);
    QVERIFY(m_prompter->messages().isEmpty());
    // Three totals and the four named items; the fifth added row is gone.
    QCOMPARE(s.dialog.draft().count(), 7);
    QCOMPARE(s.listed("lstFormula"), (QStringList { kGross, kDeductions, kNet }));
    QCOMPARE(s.list("lstFormula")->currentRow(), 0);
    // The formula of a total is put together from the roles: the two additions are joined with a
    // plus, the one deduction stands alone under kDeductions, and the text item is in neither.
    QCOMPARE(s.edit()->text(), QStringLiteral("基本工资+奖金"));
    s.selectFormulaOf(kDeductions);
    QCOMPARE(s.edit()->text(), QStringLiteral("代扣税"));
    QCOMPARE(s.listed("lstItems"), (QStringList { "基本工资", "奖金", "代扣税", "备注" }));
    QCOMPARE(s.listed("lstKaoqin").size(), 29);
    QCOMPARE(s.listed("lstKaoqin").first(), QStringLiteral("正常分数"));
    QCOMPARE(s.listed("lstPersonnel"), QStringList { "部门名称" });
    // Each radio button refills the same list. For 学历 the field name comes first and then each
    // stored value in double quotes, ready to be inserted as a text constant.
    s.dialog.findChild<QRadioButton*>("optPersonnel4")->click();
    QCOMPARE(s.listed("lstPersonnel"), (QStringList { "学历", "\"本科\"", "\"大专\"" }));
    s.dialog.findChild<QRadioButton*>("optPersonnel5")->click();
    QVERIFY(s.listed("lstPersonnel").isEmpty());

    // 增加 moves an item without formula to the end of the list, with an empty box.
    auto* without = s.dialog.findChild<QComboBox*>("cboNoFormula");
    QVERIFY(!without->isVisible());
    // The four added items; the totals have formulas and are not offered.
    QCOMPARE(without->count(), 4);
    without->setCurrentIndex(0);
    Q_EMIT without->activated(0);
    QCOMPARE(s.listed("lstFormula").last(), QStringLiteral("基本工资"));
    QCOMPARE(s.list("lstFormula")->currentRow(), 3);
    QVERIFY(s.edit()->text().isEmpty());

    // Inserts go to the cursor, replacing a selection.
    s.list("lstKaoqin")->setCurrentRow(4);
    // setCurrentRow() does not emit itemClicked(), so the click that inserts the name is sent by
    // hand.
    Q_EMIT s.list("lstKaoqin")->itemClicked(s.list("lstKaoqin")->item(4));
    QCOMPARE(s.edit()->text(), QStringLiteral("加班分数"));
    s.button("cmdOp3")->click();
    s.edit()->insert(QStringLiteral("9"));
    // Selects the 9 just typed, so the next insertion must replace it; otherwise the box would end
    // in 910.
    s.edit()->setSelection(s.edit()->text().size() - 1, 1);
    s.dialog.inserttext(QStringLiteral("10"));
    QCOMPARE(s.edit()->text(), QStringLiteral("加班分数*10"));
    // The operator pad's second face, and back.
    s.button("cmdTab")->click();
    QCOMPARE(s.button("cmdOp1")->text(), QStringLiteral("1"));
    QCOMPARE(s.button("cmdOp13")->text(), QStringLiteral("or"));
    s.button("cmdTab")->click();
    QCOMPARE(s.button("cmdOp13")->text(), QStringLiteral("and"));
    // Functions come with their commas.
    auto* functions = s.dialog.findChild<QComboBox*>("cboFunction");
    QCOMPARE(functions->currentText(), QStringLiteral("iif"));
    s.edit()->clear();
    for (const char* f : { "iif", "mod", "sqr" }) {
        functions->setCurrentIndex(functions->findText(QString::fromLatin1(f)));
        Q_EMIT functions->activated(functions->currentIndex());
    }
    // The functions stand side by side and not inside each other, which shows that the cursor is
    // left behind the closing bracket after each insertion.
    QCOMPARE(s.edit()->text(), QStringLiteral("iif(,,)mod(,)sqr()"));

    // The help changes nothing in the box.
    s.edit()->setText(QStringLiteral("基本工资*2"));
    // The callback is registered before the click, as it has to be waiting when the help form
    // appears and must close it.
    payrolltest::whenShown<FrmXiangdao>([](FrmXiangdao* h) { h->findChild<QPushButton*>("cmdClose")->click(); });
    s.button("cmdHelp")->click();
    QCOMPARE(s.edit()->text(), QStringLiteral("基本工资*2"));
}

void TstGzxmsz::formulaButtons()
{
    Screen s;
    s.addRow(QStringLiteral("基本工资"), kNumberType, kAddition);
    s.addRow(QStringLiteral("加班费"), kNumberType, kAddition);
    s.pages()->setCurrentIndex(1);
    auto* without = s.dialog.findChild<QComboBox*>("cboNoFormula");
    // Index 1 is the second item without a formula. In the draft it is item 4, after the three
    // totals and 基本工资.
    Q_EMIT without->activated(1); // 加班费
    QCOMPARE(s.listed("lstFormula").last(), QStringLiteral("加班费"));

    struct Case {
        const char* formula;
        const char* message; // empty: kept
    };
    // In turn: a text field for a number item, an operator without its right side, nothing at all,
    // an item that uses itself, and a good formula. The good one comes last because every refusal
    // also checks that item 4 still has no formula.
    const Case cases[] = {
        { "学历", "非法的公式定义，数据类型不一致！" },
        { "加班分数+", "非法的公式定义！" },
        { "", "非法的公式定义！" },
        { "加班费*2", "非法的公式定义！" },
        { "加班分数*10", "" },
    };
    for (const Case& c : cases) {
        // Each refusal expects exactly one message and one beep, so both have to start from
        // nothing in every round.
        m_prompter->clear();
        s.edit()->setText(QString::fromUtf8(c.formula));
        s.button("cmdConfirm")->click();
        if (*c.message) {
            QCOMPARE(m_prompter->messages(), QStringList { QString::fromUtf8(c.message) });
            QCOMPARE(m_prompter->lastMessage()->type, rt::MB_OK + rt::MB_ICONSTOP);
            QCOMPARE(m_prompter->beeps, 1);
            QVERIFY(!s.dialog.draft().item(4).hasFormula);
        } else {
            QVERIFY(m_prompter->messages().isEmpty());
        }
    }
    QCOMPARE(s.dialog.draft().item(4).formula, QStringLiteral("加班分数*10"));
    QVERIFY(s.dialog.draft().item(4).constant);

    // An unconfirmed edit is dropped by selecting another item.
    s.edit()->setText(QStringLiteral("1"));
    s.selectFormulaOf(kNet);
    s.selectFormulaOf(QStringLiteral("加班费"));
    QCOMPARE(s.edit()->text(), QStringLiteral("加班分数*10"));

    // 删除 does nothing for a total and empties an item's formula.
    s.selectFormulaOf(kNet);
    s.button("cmdRemoveFormula")->click();
    QVERIFY(s.listed("lstFormula").contains(kNet));
    s.selectFormulaOf(QStringLiteral("加班费"));
    s.button("cmdRemoveFormula")->click();
    QVERIFY(!s.listed("lstFormula").contains(QStringLiteral("加班费")));
    // With 加班费 gone the three totals are left, and the last of them, row 2, becomes current.
    QCOMPARE(s.list("lstFormula")->currentRow(), s.list("lstFormula")->count() - 1);
    QVERIFY(!s.dialog.draft().item(4).hasFormula);
    // Back on the item page the first item is current.
    s.pages()->setCurrentIndex(0);
    QCOMPARE(s.dialog.currentRow(), 0);
}

void TstGzxmsz::confirmAndCancel()
{
    // Taken before any dialog is opened, to compare with after 取消 and after a refused 确定.
    const QStringList columns = sheetColumns();
    { // 取消 after adding items and keeping formulas leaves everything.
        // Each block has its own Screen, so the next dialog starts from what the database holds
        // and not from an earlier draft.
        Screen s;
        s.addRow(QStringLiteral("基本工资"), kNumberType, kAddition);
        s.pages()->setCurrentIndex(1);
        s.button("cmdCancel")->click();
        QCOMPARE(s.dialog.result(), int(QDialog::Rejected));
    }
    QCOMPARE(loadSalaryItems().size(), 3);
    QCOMPARE(sheetColumns(), columns);

    { // Two items of one name: the dialog stays open with the table's message.
        Screen s;
        s.dialog.show();
        s.addRow(QStringLiteral("奖金"), kNumberType, kAddition);
        s.addRow(QStringLiteral("奖金"), kNumberType, kAddition);
        s.button("cmdOK")->click();
        QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("工资项目名称已经存在。请重新输入。") });
        QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("信息"));
        QVERIFY(s.dialog.isVisible());
        QCOMPARE(s.pages()->currentIndex(), 0);
        // Rows 3 and 4 share the name; the second of them is made current, which is the one mended
        // below.
        QCOMPARE(s.dialog.currentRow(), 4);
        QCOMPARE(sheetColumns(), columns);
        // Mended, 确定 stores and closes.
        s.type(4, QStringLiteral("全勤奖金"));
        m_prompter->clear();
        s.button("cmdOK")->click();
        QVERIFY(m_prompter->messages().isEmpty());
        QCOMPARE(s.dialog.result(), int(QDialog::Accepted));
    }
    // The first six columns are not salary items. After them come the totals and then the new
    // items in the order they were added.
    QCOMPARE(sheetColumns().mid(6), (QStringList { kGross, kDeductions, kNet, "奖金", "全勤奖金" }));
    QCOMPARE(loadSalaryItems().at(0).formula, QStringLiteral("奖金+全勤奖金"));

    { // A named row without 增减项 is named by 确定.
        Screen s;
        s.dialog.show();
        // Done without addRow(), which would set the role. Five items are stored by now, so the
        // new row has index 5, and the message counts from 1 and calls it row 6.
        s.button("cmdAdd")->click();
        s.type(5, QStringLiteral("津贴"));
        s.choose(5, 1, kNumberType);
        s.button("cmdOK")->click();
        QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("第 6 行的工资项目“津贴”没有设置增减项！") });
        QVERIFY(s.dialog.isVisible());
    }
}

QTEST_MAIN(TstGzxmsz)
#include "tst_gzxmsz.moc"
