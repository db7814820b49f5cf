/*
 * Checks the editing of salary items, from the rules for single fields to storing the whole set. A
 * SalaryDraft is a working copy of the stored items: rows are added, renamed, typed and given
 * formulas in it, prepareFormulaPage checks the names and builds the totals, and confirm writes
 * the items, the sheet's columns and the name list together or returns an outcome, mostly with a
 * row or message. Tests that touch data open a SalaryDatabase before any draft and compare what is
 * stored before and after. The three totals are the first rows, so new items start at row 3.
 */
#include "payroll/salary.h"
#include "payroll/summary.h"
#include "tests/payroll/salaryfixture.h"

#include <QTest>

using namespace payroll;
using namespace salarytest;

namespace {

// Reads the stored items, not those of a draft, in their stored order.
QStringList itemNames()
{
    QStringList out;
    for (const SalaryItem& i : loadSalaryItems())
        out << i.name;
    return out;
}

// Row of an item in the draft, or -1. Removing an item moves up those after it, so tests look a
// row up when they need it instead of keeping the number.
int rowOf(const SalaryDraft& d, const QString& name)
{
    for (int r = 0; r < d.count(); ++r) {
        if (d.item(r).name == name)
            return r;
    }
    return -1;
}

} // namespace

// Holds no state of its own: each test declares its database as a local before its drafts, so the
// drafts are destroyed first.
class TstSalary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void delivered();
    void names_data();
    void names();
    void newRowsMustBeNamed();
    void widthAndDecimals_data();
    void widthAndDecimals();
    void textItems();
    void builtTotals();
    void totalsStay();
    void keptFormulas();
    void personnelList();
    void confirmStoresTogether();
    void confirmKeepsValues();
    void confirmRefusals();
    void cancelLeavesEverything();
    void failedStoreRollsBack();
};

void TstSalary::delivered()
{
    SalaryDatabase db;
    QVERIFY2(db.opened, qPrintable(db.openError));
    const QList<SalaryItem> items = loadSalaryItems();
    // The order matters, as other tests address the totals as rows 0, 1 and 2.
    QCOMPARE(itemNames(), (QStringList { kGross, kDeductions, kNet }));
    QCOMPARE(items.at(2).formula, QStringLiteral("应发合计-扣款合计"));
    QVERIFY(items.at(0).hasFormula && !items.at(0).constant);
    // Six staff columns come first and the items after them, which is why later tests skip the
    // first six with mid(6).
    QCOMPARE(sheetColumns(),
        (QStringList {
            "用户编号", "用户姓名", "部门名称", "人员类别", "职务", "学历", "应发合计", "扣款合计", "实发合计" }));
    // 33 entries that are there whatever the items, plus one for each of the three totals. Later
    // tests count in the same way.
    QCOMPARE(loadNameList().size(), 36);
    QCOMPARE(rt::Database::liveCount(kTaxTable), qint64(0));
    // The 29 summary names of the name list are the summary's own fields.
    QStringList figures;
    // Entries not marked as sheet are summary figures. Both lists are sorted below, so only the
    // set of names has to agree and not its order.
    for (const FormulaName& f : FormulaNames::fixedEntries()) {
        if (!f.sheet)
            figures << f.name;
    }
    QStringList fields = summaryNumberFields();
    figures.sort();
    fields.sort();
    QCOMPARE(figures, fields);
}

void TstSalary::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("chinese") << "基本工资" << true;
    QTest::newRow("underscore first") << "_津贴" << true;
    QTest::newRow("letters and digits") << "bonus2" << true;
    // The limit counts characters and not bytes: thirty of these take 90 bytes in UTF-8 and are
    // still allowed, while thirty-one are refused.
    QTest::newRow("thirty characters") << QString(30, QChar(0x5DE5)) << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("digit first") << "1月奖金" << false;
    QTest::newRow("blank inside") << "基本 工资" << false;
    // In a formula this would read as one name minus another.
    QTest::newRow("minus inside") << "基本-工资" << false;
    QTest::newRow("thirty-one characters") << QString(31, QChar(0x5DE5)) << false;
    // This and the next two are names formulas already use for staff columns or summary figures,
    // so an item of the same name would be ambiguous.
    QTest::newRow("staff column") << "学历" << false;
    QTest::newRow("person number") << "用户编号" << false;
    QTest::newRow("summary figure") << "加班分数" << false;
    QTest::newRow("operator word") << "AND" << false;
    // SQLite knows rowid in any letter case, and a column of that name would hide the real row
    // number that queries here order and select by.
    QTest::newRow("row number") << "RowId" << false;
}

// A rule on the text alone, so no database is opened.
void TstSalary::names()
{
    QFETCH(QString, name);
    QFETCH(bool, allowed);
    QCOMPARE(isItemNameAllowed(name), allowed);
}

void TstSalary::newRowsMustBeNamed()
{
    SalaryDatabase db;
    SalaryDraft d;
    const int first = d.addItem();
    QCOMPARE(first, 3);
    QCOMPARE(d.item(first).width, 8);
    QCOMPARE(d.item(first).decimals, 2);
    // Starts at a value addItem is not expected to report, so the checks show that it is really
    // written: the blocking row on refusal, -1 on success.
    int bad = -2;
    // The unnamed row 3 has to be dealt with before another can be added.
    QCOMPARE(d.addItem(&bad), -1);
    QCOMPARE(bad, first);
    // setName takes a bad name without refusing it; the next addItem and prepareFormulaPage are
    // what stop at the row.
    d.setName(first, QStringLiteral("a b"));
    QCOMPARE(d.addItem(&bad), -1);
    QCOMPARE(bad, first);
    QCOMPARE(d.prepareFormulaPage(), first);
    d.setName(first, QStringLiteral("奖金"));
    // With a proper name in row 3 the new row gets number 4 and bad is reset to -1.
    QCOMPARE(d.addItem(&bad), 4);
    QCOMPARE(bad, -1);
}

void TstSalary::widthAndDecimals_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("edit"); // "w=N" or "d=N"
    QTest::addColumn<int>("widthAfter");
    QTest::addColumn<int>("decimalsAfter");
    // A number with decimals needs a width of at least decimals + 2. Four decimals therefore lift
    // the width from 5 to 6.
    QTest::newRow("decimals widen the width") << "数字" << 5 << 2 << "d=4" << 6 << 4;
    // The same rule from the other side: 3 is too narrow for two decimals, so the width becomes 4.
    QTest::newRow("width follows the decimals") << "数字" << 8 << 2 << "w=3" << 4 << 2;
    QTest::newRow("number width capped") << "数字" << 8 << 2 << "w=13" << 12 << 2;
    // The extra two places are asked for only when there are decimals, so a width of 1 stands.
    QTest::newRow("no decimals, small width") << "数字" << 8 << 0 << "w=1" << 1 << 0;
    // Decimals stop at 6. The width of 12 has room for 6 + 2 and is left alone.
    QTest::newRow("decimals capped") << "数字" << 12 << 2 << "d=9" << 12 << 6;
    // A text width of 0 goes to 12, the same as one that is too large, and not to the nearest
    // allowed value.
    QTest::newRow("text width 0") << "字符" << 8 << 0 << "w=0" << 12 << 0;
    QTest::newRow("text width 13") << "字符" << 8 << 0 << "w=13" << 12 << 0;
    QTest::newRow("text decimals stay 0") << "字符" << 8 << 0 << "d=3" << 8 << 0;
    QTest::newRow("no type yet") << "" << 8 << 2 << "w=20" << 12 << 2;
}

void TstSalary::widthAndDecimals()
{
    QFETCH(QString, type);
    QFETCH(int, width);
    QFETCH(int, decimals);
    QFETCH(QString, edit);
    QFETCH(int, widthAfter);
    QFETCH(int, decimalsAfter);
    SalaryDatabase db;
    SalaryDraft d;
    const int r = d.addItem();
    d.setName(r, QStringLiteral("项目"));
    // The type comes first because it decides which limits apply, and the width last because
    // setting the decimals may widen it.
    d.setType(r, type);
    d.setDecimals(r, decimals);
    d.setWidth(r, width);
    // Skips the two characters of "w=" or "d="; the first of them then tells which setter is under
    // test.
    const int value = edit.mid(2).toInt();
    if (edit.startsWith(QLatin1Char('w')))
        d.setWidth(r, value);
    else
        d.setDecimals(r, value);
    QCOMPARE(d.item(r).width, widthAfter);
    QCOMPARE(d.item(r).decimals, decimalsAfter);
}

void TstSalary::textItems()
{
    SalaryDatabase db;
    SalaryDraft d;
    QVERIFY(
        addItems(d, { item("基本工资", kNumberType, 10, 3, kAddition), item("奖金", kNumberType, 8, 2, kAddition) }));
    QCOMPARE(d.prepareFormulaPage(), -1);
    // The gross total is the sum of the additions, in row order.
    QCOMPARE(d.item(0).formula, QStringLiteral("基本工资+奖金"));
    // Turning the item into text clears its three decimals and takes it out of the additions,
    // leaving 其它 as the only role it can have.
    d.setType(3, kTextType);
    QCOMPARE(d.item(3).decimals, 0);
    QCOMPARE(d.item(3).role, kOtherRole);
    QCOMPARE(d.roleChoices(3), QStringList { kOtherRole });
    // The role is kept as it was, without an error; a caller can tell only by reading the item
    // again.
    d.setRole(3, kAddition);
    QCOMPARE(d.item(3).role, kOtherRole);
    QCOMPARE(d.roleChoices(4), (QStringList { kAddition, kDeduction, kOtherRole }));
    QCOMPARE(d.prepareFormulaPage(), -1);
    // Built anew from the current roles, so the item that became text is gone from the sum.
    QCOMPARE(d.item(0).formula, QStringLiteral("奖金"));
}

void TstSalary::builtTotals()
{
    SalaryDatabase db;
    SalaryDraft d;
    QVERIFY(addItems(d,
        { item("基本工资", kNumberType, 8, 2, kAddition), item("奖金", kNumberType, 8, 2, kAddition),
            item("代扣税", kNumberType, 8, 2, kDeduction), item("备注", kTextType, 10, 0, kOtherRole) }));
    QCOMPARE(d.prepareFormulaPage(), -1);
    QCOMPARE(d.item(0).formula, QStringLiteral("基本工资+奖金"));
    QCOMPARE(d.item(1).formula, QStringLiteral("代扣税"));
    QCOMPARE(d.item(2).formula, QStringLiteral("应发合计-扣款合计"));
    // Seven items are three totals and four new ones. They follow the 33 other entries in row
    // order, so row 6 is at index 33 + 6 = 39.
    QCOMPARE(d.names().size(), 33 + 7);
    QCOMPARE(d.names().at(39).name, QStringLiteral("备注"));
    QCOMPARE(d.names().at(39).type, ValueType::Text);

    // Without additions the gross total has no formula; only text items besides the totals.
    SalaryDraft e;
    // The first draft was not confirmed, so this one starts again from the stored totals alone.
    QVERIFY(addItems(e, { item("备注", kTextType, 10, 0, kOtherRole) }));
    QCOMPARE(e.prepareFormulaPage(), -1);
    QCOMPARE(e.item(0).formula, QString());
    QCOMPARE(e.item(1).formula, QString());
    // The net total keeps its formula even when both totals it names have none.
    QCOMPARE(e.item(2).formula, QStringLiteral("应发合计-扣款合计"));
}

void TstSalary::totalsStay()
{
    SalaryDatabase db;
    SalaryDraft d;
    // Totals can be neither removed nor left without a formula by hand, and the two setters below
    // are ignored for them.
    QVERIFY(!d.removeItem(2));
    QVERIFY(!d.removeFormula(2));
    d.setName(2, QStringLiteral("净额"));
    d.setType(2, kTextType);
    QCOMPARE(d.item(2).name, kNet);
    QCOMPARE(d.item(2).type, kNumberType);
    // A formula kept for a total is replaced by the built one at the next preparation.
    QCOMPARE(d.prepareFormulaPage(), -1);
    // Accepted and visible in the draft, but only until the next preparation.
    QCOMPARE(d.keepFormula(2, QStringLiteral("应发合计")).outcome, CheckOutcome::Accepted);
    QCOMPARE(d.item(2).formula, QStringLiteral("应发合计"));
    QCOMPARE(d.prepareFormulaPage(), -1);
    QCOMPARE(d.item(2).formula, QStringLiteral("应发合计-扣款合计"));
    // Deleting an item leaves the row before it current (the caller's row - 1) and keeps the rest.
    QVERIFY(addItems(d, { item("奖金", kNumberType, 8, 2, kAddition) }));
    QVERIFY(d.removeItem(3));
    QCOMPARE(d.count(), 3);
}

void TstSalary::keptFormulas()
{
    SalaryDatabase db;
    SalaryDraft d;
    QVERIFY(addItems(d,
        { item("基本工资", kNumberType, 8, 2, kAddition), item("加班费", kNumberType, 8, 2, kAddition),
            item("学历补贴", kNumberType, 8, 2, kAddition), item("备注", kTextType, 10, 0, kOtherRole) }));
    QCOMPARE(d.prepareFormulaPage(), -1);
    const int overtime = rowOf(d, QStringLiteral("加班费")), grade = rowOf(d, QStringLiteral("学历补贴"));
    // The totals are not listed, even though 扣款合计 has an empty formula here for want of a
    // deduction; formulaRows below counts it among the rows with one.
    QCOMPARE(d.rowsWithoutFormula(), (QList<int> { 3, 4, 5, 6 }));
    // The blanks around the formula are trimmed before it is kept.
    QCOMPARE(d.keepFormula(overtime, QStringLiteral("  加班分数*0.5 ")).outcome, CheckOutcome::Accepted);
    QCOMPARE(d.item(overtime).formula, QStringLiteral("加班分数*0.5"));
    // The formula names only a summary figure and nothing from the sheet. The ones below name a
    // staff column or another item and are not constant.
    QVERIFY(d.item(overtime).hasFormula && d.item(overtime).constant);
    QCOMPARE(d.keepFormula(grade, QStringLiteral("iif(学历=\"本科\", 200, 0)")).outcome, CheckOutcome::Accepted);
    QVERIFY(!d.item(grade).constant);
    // Keeping a second formula replaces the first; there is no need to remove it before.
    QCOMPARE(d.keepFormula(grade, QStringLiteral("基本工资*0.1")).outcome, CheckOutcome::Accepted);
    QVERIFY(!d.item(grade).constant);
    QCOMPARE(d.formulaRows(), (QList<int> { 0, 1, 2, overtime, grade }));

    // Refused formulas leave the working copy as it was.
    const SalaryItem before = d.item(grade);
    // A valid formula giving text, refused because the item is a number. Adding 1 to a text, by
    // contrast, is not valid for any item.
    QCOMPARE(d.keepFormula(grade, QStringLiteral("学历")).outcome, CheckOutcome::WrongType);
    QCOMPARE(d.keepFormula(grade, QStringLiteral("学历+1")).outcome, CheckOutcome::Invalid);
    QCOMPARE(d.keepFormula(grade, QStringLiteral("学历补贴+1")).outcome, CheckOutcome::Invalid); // its own item
    // An empty text does not clear a formula; that is the work of removeFormula.
    QCOMPARE(d.keepFormula(grade, QString()).outcome, CheckOutcome::Invalid);
    QCOMPARE(d.item(grade), before);
    // A text item's formula may name the sheet's texts.
    const FormulaCheck text = d.keepFormula(rowOf(d, QStringLiteral("备注")), QStringLiteral("学历+str(出勤天数)"));
    QCOMPARE(text.outcome, CheckOutcome::Accepted);
    QVERIFY(!d.item(rowOf(d, QStringLiteral("备注"))).constant);

    QVERIFY(d.removeFormula(overtime));
    QVERIFY(!d.item(overtime).hasFormula);
    QVERIFY(d.item(overtime).formula.isEmpty());
    // The overtime row has left the list, and the text row has joined it since the formula just
    // kept.
    QCOMPARE(d.formulaRows(), (QList<int> { 0, 1, 2, grade, rowOf(d, QStringLiteral("备注")) }));
}

void TstSalary::personnelList()
{
    SalaryDatabase db;
    for (const char* v : { "博士", "本科", "大专" })
        QVERIFY(
            rt::Database::exec(QStringLiteral("INSERT INTO xueli (\"学历\") VALUES (?)"), { QString::fromUtf8(v) }));
    QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO rylb (\"人员类别\") VALUES ('临时工')")));
    // The column's own name comes first, then its values as quoted text, ready to be put into a
    // formula. They stand in the order they were inserted.
    QCOMPARE(personnelEntries(QStringLiteral("学历")), (QStringList { "学历", "\"博士\"", "\"本科\"", "\"大专\"" }));
    QCOMPARE(personnelEntries(QStringLiteral("人员类别")), (QStringList { "人员类别", "\"临时工\"" }));
    // No values are stored for this column, so only its name is offered. A name that is not a
    // personnel column, as below, gives nothing at all.
    QCOMPARE(personnelEntries(QStringLiteral("职务")), QStringList { "职务" });
    QCOMPARE(personnelEntries(QStringLiteral("其它")), QStringList());
}

void TstSalary::confirmStoresTogether()
{
    SalaryDatabase db;
    // Each pair is an item and its formula, an empty string meaning none. The totals are not
    // given, yet they are checked below with their built formulas.
    QVERIFY(defineItems({ { item("基本工资", kNumberType, 9, 2, kAddition), "iif(学历=\"本科\", 2000, 1500)" },
        { item("代扣税", kNumberType, 8, 2, kDeduction), "" }, { item("备注", kTextType, 6, 0, kOtherRole), "" } }));
    QCOMPARE(itemNames(), (QStringList { kGross, kDeductions, kNet, "基本工资", "代扣税", "备注" }));
    const QList<SalaryItem> items = loadSalaryItems();
    QCOMPARE(items.at(0).formula, QStringLiteral("基本工资"));
    QCOMPARE(items.at(1).formula, QStringLiteral("代扣税"));
    QVERIFY(!items.at(3).constant && items.at(3).hasFormula);
    QCOMPARE(sheetColumns().mid(6), (QStringList { kGross, kDeductions, kNet, "基本工资", "代扣税", "备注" }));
    const FormulaNames names = loadNameList();
    QCOMPARE(names.size(), 33 + 6);
    // Index 33 + 5 = 38 is the last entry, the sixth item.
    QCOMPARE(names.at(38).name, QStringLiteral("备注"));
    QCOMPARE(names.at(38).type, ValueType::Text);
    QVERIFY(names.at(38).sheet);
    QVERIFY(!names.at(0).sheet);
    // oldxmmc holds the names from when the draft was opened, before the new items were stored:
    // just the three totals.
    QCOMPARE(testsupport::rowsOf(QStringLiteral("SELECT \"项目名称\" FROM oldxmmc ORDER BY rowid")),
        (QStringList { kGross, kDeductions, kNet }));
    // The next opening remembers the names as they are now.
    SalaryDraft again;
    // Opening the second draft alone has refreshed the table, without any confirm.
    QCOMPARE(testsupport::rowsOf(QStringLiteral("SELECT \"项目名称\" FROM oldxmmc ORDER BY rowid")), itemNames());
}

void TstSalary::confirmKeepsValues()
{
    SalaryDatabase db;
    QVERIFY(defineItems(
        { { item("基本工资", kNumberType, 9, 2, kAddition), "" }, { item("奖金", kNumberType, 8, 2, kAddition), "" },
            { item("津贴", kNumberType, 8, 2, kAddition), "" }, { item("备注", kTextType, 6, 0, kOtherRole), "" } }));
    const qint64 r = addSheetRow(QStringLiteral("000001"), QStringLiteral("张三"));
    const qint64 gone = addSheetRow(QStringLiteral("000002"), QStringLiteral("李四"));
    // The row is not gone after this: it stays in the table as a marked one, which the end of the
    // test relies on.
    QVERIFY(rt::Database::exec(QStringLiteral("DELETE FROM rygztemp WHERE rowid = ?"), { gone }));
    QVERIFY(setCell(r, QStringLiteral("基本工资"), 1000.5));
    QVERIFY(setCell(r, QStringLiteral("奖金"), 200));
    QVERIFY(setCell(r, QStringLiteral("津贴"), 30));
    QVERIFY(setCell(r, QStringLiteral("备注"), QStringLiteral("ok")));
    // 1000.5 + 200 + 30, written directly. No calculation runs here, so the value can later be
    // compared as it was put in.
    QVERIFY(setCell(r, kGross, 1230.5));
    QCOMPARE(cell(r, QStringLiteral("基本工资")), QStringLiteral("1000.5"));

    // 确定 without any change keeps every value, and says nothing changed.
    {
        // The block ends the draft before the next one is opened, so that one starts from what was
        // stored.
        SalaryDraft d;
        const ConfirmResult c = d.confirm();
        QCOMPARE(c.outcome, ConfirmResult::Stored);
        QVERIFY(!c.changed);
    }
    QCOMPARE(cell(r, QStringLiteral("基本工资")), QStringLiteral("1000.5"));
    QCOMPARE(cell(r, kGross), QStringLiteral("1230.5"));

    // Renamed, retyped, removed and new items: only unchanged ones keep their values.
    {
        SalaryDraft d;
        // A renamed item counts as a new column, so its 200 is not carried over. A change of type
        // also empties the column.
        d.setName(rowOf(d, QStringLiteral("奖金")), QStringLiteral("全勤奖金"));
        d.setType(rowOf(d, QStringLiteral("备注")), kNumberType);
        QVERIFY(d.removeItem(rowOf(d, QStringLiteral("津贴"))));
        QVERIFY(addItems(d, { item("加班费", kNumberType, 8, 2, kAddition) }));
        // A change of width alone keeps the value, unlike the changes above.
        d.setWidth(rowOf(d, QStringLiteral("基本工资")), 12);
        const ConfirmResult c = d.confirm();
        QCOMPARE(c.outcome, ConfirmResult::Stored);
        QVERIFY(c.changed);
    }
    // The columns follow the rows of the draft: 津贴 is out, the renamed item keeps its place and
    // the new one goes to the end.
    QCOMPARE(
        sheetColumns().mid(6), (QStringList { kGross, kDeductions, kNet, "基本工资", "全勤奖金", "备注", "加班费" }));
    QCOMPARE(cell(r, QStringLiteral("基本工资")), QStringLiteral("1000.5"));
    QCOMPARE(cell(r, QStringLiteral("全勤奖金")), QString());
    QCOMPARE(cell(r, QStringLiteral("备注")), QString());
    QCOMPARE(cell(r, QStringLiteral("加班费")), QString());
    QCOMPARE(cell(r, QStringLiteral("用户姓名")), QStringLiteral("张三"));
    // The marked row kept its place.
    QCOMPARE(rt::Database::recordCount(kSheetTable), qint64(2));
    // The count of 2 includes the marked row. It is found under its old rowid, so storing the
    // items changes neither row numbers nor marks.
    QVERIFY(rt::Database::isMarked(kSheetTable, gone));
}

void TstSalary::confirmRefusals()
{
    SalaryDatabase db;
    // The formula of 奖金 names 基本工资, and the cases below break that link in different ways. The
    // items stand in rows 3 and 4.
    QVERIFY(defineItems({ { item("基本工资", kNumberType, 9, 2, kAddition), "" },
        { item("奖金", kNumberType, 8, 2, kAddition), "基本工资*0.1" } }));
    // Taken before the cases and compared again after all of them, so a refusal that stored
    // anything would be seen.
    const QList<SalaryItem> stored = loadSalaryItems();
    const QStringList columns = sheetColumns();

    { // A named row without a type is not dropped: 确定 names it.
        SalaryDraft d;
        const int r = d.addItem();
        d.setName(r, QStringLiteral("津贴"));
        d.setRole(r, kAddition);
        // Preparing the page looks at the names only, so a missing type does not stop it; confirm
        // does.
        QCOMPARE(d.prepareFormulaPage(), -1);
        QCOMPARE(d.item(r).name, QStringLiteral("津贴"));
        QVERIFY(!d.rowsWithoutFormula().contains(r));
        const ConfirmResult c = d.confirm();
        QCOMPARE(c.outcome, ConfirmResult::Incomplete);
        QCOMPARE(c.row, r);
        QVERIFY(c.message.contains(QStringLiteral("津贴")) && c.message.contains(QStringLiteral("类型")));
    }
    { // A row left without any name goes silently.
        SalaryDraft d;
        d.addItem();
        // The one case here that is stored, with the nameless row dropped and the items the same
        // as before.
        QCOMPARE(d.confirm().outcome, ConfirmResult::Stored);
        QCOMPARE(loadSalaryItems(), stored);
    }
    { // A formula still naming a removed item names both.
        SalaryDraft d;
        QVERIFY(d.removeItem(rowOf(d, QStringLiteral("基本工资"))));
        const ConfirmResult c = d.confirm();
        QCOMPARE(c.outcome, ConfirmResult::BadFormula);
        QCOMPARE(c.message, QStringLiteral("工资项目“奖金”的公式仍引用已删除的工资项目“基本工资”！"));
    }
    { // So does a rename, saying what became of the name.
        SalaryDraft d;
        d.setName(rowOf(d, QStringLiteral("基本工资")), QStringLiteral("底薪"));
        const ConfirmResult c = d.confirm();
        // Formulas are not rewritten on a rename. The message gives the new name, so the user
        // knows what to put in.
        QCOMPARE(c.outcome, ConfirmResult::BadFormula);
        QCOMPARE(c.message, QStringLiteral("工资项目“奖金”的公式仍引用工资项目“基本工资”，该项目已改名为“底薪”！"));
    }
    { // A removed item is a removal, whatever new item came beside it.
        SalaryDraft d;
        QVERIFY(d.removeItem(rowOf(d, QStringLiteral("基本工资"))));
        QVERIFY(addItems(d, { item("底薪", kNumberType, 9, 2, kAddition) }));
        // The new item has the same type, width and role as the removed one, and still the message
        // speaks of a removal and not of a rename.
        QCOMPARE(d.confirm().message, QStringLiteral("工资项目“奖金”的公式仍引用已删除的工资项目“基本工资”！"));
    }
    { // A formula whose item changed its type no longer fits.
        SalaryDraft d;
        // The formula still gives a number, while the item now wants text.
        d.setType(rowOf(d, QStringLiteral("奖金")), kTextType);
        QCOMPARE(d.confirm().outcome, ConfirmResult::BadFormula);
    }
    { // Two items of one name (case aside) are refused by the table's key.
        SalaryDraft d;
        QVERIFY(
            addItems(d, { item("Bonus", kNumberType, 8, 2, kAddition), item("bonus", kNumberType, 8, 2, kAddition) }));
        const ConfirmResult c = d.confirm();
        QCOMPARE(c.outcome, ConfirmResult::DuplicateName);
        QCOMPARE(c.message, QStringLiteral("工资项目名称已经存在。请重新输入。"));
        // The new items are rows 5 and 6, and the second of the pair is the one reported.
        QCOMPARE(c.row, 6);
    }
    { // A bad name stops 确定 at its row.
        SalaryDraft d;
        d.setName(rowOf(d, QStringLiteral("奖金")), QStringLiteral("奖 金"));
        const ConfirmResult c = d.confirm();
        QCOMPARE(c.outcome, ConfirmResult::BadName);
        QCOMPARE(c.row, 4);
        QCOMPARE(c.message, QStringLiteral("非法的工资项目名称！"));
    }
    { // The sheet open elsewhere: nothing is changed.
        // Marks the sheet as in use until the block ends. It has to be there before confirm is
        // called, which then refuses to store.
        rt::TableUse open(kSheetTable, false);
        SalaryDraft d;
        QVERIFY(addItems(d, { item("津贴", kNumberType, 8, 2, kAddition) }));
        QCOMPARE(d.confirm().outcome, ConfirmResult::InUse);
    }
    QCOMPARE(loadSalaryItems(), stored);
    QCOMPARE(sheetColumns(), columns);
}

void TstSalary::cancelLeavesEverything()
{
    SalaryDatabase db;
    QVERIFY(defineItems({ { item("基本工资", kNumberType, 9, 2, kAddition), "" } }));
    // xmmctemp is the stored name list. It is compared whole, because preparing the page and
    // keeping a formula both work with the list of names.
    const QStringList names = testsupport::rowsOf(QStringLiteral("SELECT * FROM xmmctemp ORDER BY rowid"));
    const QList<SalaryItem> stored = loadSalaryItems();
    const QStringList columns = sheetColumns();
    {
        SalaryDraft d;
        QVERIFY(addItems(d, { item("奖金", kNumberType, 8, 2, kAddition) }));
        QCOMPARE(d.prepareFormulaPage(), -1);
        // Edits of each kind are made, formula included, so that nothing short of confirm is shown
        // to write.
        QCOMPARE(d.keepFormula(rowOf(d, QStringLiteral("奖金")), QStringLiteral("加班分数*2")).outcome,
            CheckOutcome::Accepted);
        QVERIFY(d.removeItem(rowOf(d, QStringLiteral("基本工资"))));
        // 取消: the draft is dropped.
    }
    QCOMPARE(loadSalaryItems(), stored);
    QCOMPARE(sheetColumns(), columns);
    // The new item was known to the draft's formulas, yet its name did not reach the stored list.
    QCOMPARE(testsupport::rowsOf(QStringLiteral("SELECT * FROM xmmctemp ORDER BY rowid")), names);
}

void TstSalary::failedStoreRollsBack()
{
    SalaryDatabase db;
    QVERIFY(defineItems({ { item("基本工资", kNumberType, 9, 2, kAddition), "" } }));
    const QList<SalaryItem> stored = loadSalaryItems();
    const QStringList columns = sheetColumns();
    // The name list refuses the new item after the items were written: all of it goes back.
    QVERIFY(rt::Database::exec(QStringLiteral("CREATE TEMP TRIGGER refuse_name BEFORE INSERT ON main.xmmctemp WHEN "
                                              "NEW.\"项目名称\" = '奖金' BEGIN SELECT RAISE(ABORT, 'no'); END")));
    // The trigger refuses only 奖金, so storing gets as far as that name. ABORT undoes just the
    // failing statement, and taking back the earlier ones is left to confirm.
    SalaryDraft d;
    QVERIFY(addItems(d, { item("奖金", kNumberType, 8, 2, kAddition) }));
    const ConfirmResult c = d.confirm();
    // A failure while writing has its own outcome, apart from the refusals found by checking, and
    // must come with a message.
    QCOMPARE(c.outcome, ConfirmResult::Failed);
    QVERIFY(!c.message.isEmpty());
    QCOMPARE(loadSalaryItems(), stored);
    QCOMPARE(sheetColumns(), columns);
    // Three totals and 基本工资: the name list is back to four items, in step with the stored items
    // and the sheet.
    QCOMPARE(loadNameList().size(), 33 + 4);
}

// Nothing here prints or shows a window, so an application without GUI is enough.
QTEST_GUILESS_MAIN(TstSalary)
#include "tst_salary.moc"
