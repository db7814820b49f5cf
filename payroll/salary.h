#pragma once

// Salary items (`gzxmitem`), the formula name list (`xmmctemp`), the names the
// items had when the dialog opened (`oldxmmc`), the payroll sheet (`rygztemp`,
// six staff columns and one column per item) and the tax brackets (`shuilv`).
//
// The salary-item dialog edits a working copy (SalaryDraft) and stores it only
// on confirmation, items, name list and sheet columns in one transaction:
//   payroll::SalaryDraft draft;                  // opening: reads the items, fills oldxmmc
//   draft.addItem(); draft.setName(row, ...);    // item page
//   draft.prepareFormulaPage();                  // formula page
//   draft.keepFormula(row, text);                // 公式确认
//   draft.confirm();                             // 确定; dropping the draft is 取消

#include "payroll/formula.h"
#include "platform/runtime/database.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace payroll {

// Declares the tables above; the item table comes with its three totals.
void declareSalaryTables();

inline const QString kItemTable = QStringLiteral("gzxmitem");
inline const QString kNameTable = QStringLiteral("xmmctemp");
inline const QString kOldNameTable = QStringLiteral("oldxmmc");
inline const QString kSheetTable = QStringLiteral("rygztemp");
inline const QString kTaxTable = QStringLiteral("shuilv");

inline const QString kGross = QStringLiteral("应发合计");
inline const QString kDeductions = QStringLiteral("扣款合计");
inline const QString kNet = QStringLiteral("实发合计");
inline const QString kTaxItem = QStringLiteral("代扣税");

inline const QString kNumberType = QStringLiteral("数字");
inline const QString kTextType = QStringLiteral("字符");
inline const QString kAddition = QStringLiteral("增量");
inline const QString kDeduction = QStringLiteral("减量");
inline const QString kOtherRole = QStringLiteral("其它");

// The sheet's six staff columns, copied from `customer`.
const QStringList& staffColumns();
// The 21 names the item page suggests.
const QStringList& suggestedItemNames();
// True for 应发合计, 扣款合计 and 实发合计.
bool isTotal(const QString& name);

struct SalaryItem {
    QString name; // 项目名称
    QString type; // 类型: 数字, 字符, or empty while not chosen
    int width = 8; // 长度
    int decimals = 2; // 小数
    QString role; // 增减项: 增量, 减量, 其它, or empty
    QString formula; // 公式定义
    bool hasFormula = false; // 公式标记
    bool constant = false; // 常量
    bool isText() const { return type == kTextType; }
    bool operator==(const SalaryItem&) const = default;
};

// The items of `gzxmitem` in record order.
QList<SalaryItem> loadSalaryItems();
// The name list `xmmctemp` as stored.
FormulaNames loadNameList();
// The name list for these items: the fixed entries, then one per item.
FormulaNames nameListOf(const QList<SalaryItem>& items);

// Width and decimals kept within their rules: a number item at most 12 wide
// and at least decimals + 2 when it has decimals; any other 1 to 12 (else 12).
void correctWidth(SalaryItem& item);
// After the decimals cell: a number item at least decimals + 2 wide.
void correctDecimals(SalaryItem& item);

// True when `name` can be an item: a formula name (letter or "_", then letters,
// digits, "_") that is neither a staff column, a summary figure, a word of the
// language ("and", "or") nor a name the table engine keeps for itself.
bool isItemNameAllowed(const QString& name);

// The formulas of the three totals for these items: the additions joined by
// "+", the deductions joined by "+", and 应发合计-扣款合计.
QString grossFormula(const QList<SalaryItem>& items);
QString deductionsFormula(const QList<SalaryItem>& items);

// The entries of the personnel list on the formula page for the choice
// (部门名称, 人员类别, 职务, 学历): the field name, then every value of its lookup
// table in table order between double quotes. Empty for any other choice.
QStringList personnelEntries(const QString& choice);

// The column definition of an item on the sheet.
rt::ColumnDecl sheetColumnOf(const SalaryItem& item);
// Every column of the sheet for these items: the six staff columns, then one per item.
QList<rt::ColumnDecl> sheetColumnsOf(const QList<SalaryItem>& items);

// What 确定 met.
struct ConfirmResult {
    enum Outcome {
        Stored, // items, name list and sheet columns are the new ones
        BadName, // `row` has a name that fails the name check
        Incomplete, // `row` has a name but no type or no 增减项
        BadFormula, // `row` has a formula that no longer reads (`message` says why)
        DuplicateName, // the item table refused a repeated name (1884)
        EmptyName, // the item table refused an empty name (1582)
        InUse, // the sheet is open elsewhere; nothing was changed
        ColumnFailed, // a sheet column could not be changed; everything was rolled back
        Failed, // anything else the tables refused; `message` says what
    };
    Outcome outcome = Failed;
    int row = -1;
    QString message;
    bool changed = false; // with Stored: the items differ from those the dialog opened with
};

// The working copy of the salary-item dialog.
class SalaryDraft {
public:
    // Opening: reads the items and refills `oldxmmc` with their names.
    SalaryDraft();

    const QList<SalaryItem>& items() const { return m_items; }
    const SalaryItem& item(int row) const { return m_items.at(row); }
    int count() const { return int(m_items.size()); }

    // The first row whose name fails the name check, or -1.
    int firstBadName() const;
    // 新增: -1 and nothing added when a name fails (the failing row is given
    // back through `badRow`); otherwise the new row (width 8, decimals 2).
    int addItem(int* badRow = nullptr);
    // 删除: false for the three totals; the row before becomes current.
    bool removeItem(int row);

    // Edits of the item page; the totals' name, type and 增减项 do not change.
    void setName(int row, const QString& name);
    void setType(int row, const QString& type); // 字符: decimals 0, 增减项 其它
    void setWidth(int row, int width); // then correctWidth
    void setDecimals(int row, int decimals); // then correctDecimals
    void setRole(int row, const QString& role); // a text item takes 其它 only
    // The corrections run when 新增, 删除, the suggestions or 确定 get the focus.
    void correctAll();
    // The 增减项 choices of a row.
    QStringList roleChoices(int row) const;

    // Preparing the formula page: rows without a name go, the name check runs
    // (its first failing row is given back, -1 when all pass), the totals get
    // their built formulas and the name list is rebuilt from the working copy.
    int prepareFormulaPage();
    // The name list of the working copy as the last preparation built it.
    const FormulaNames& names() const { return m_names; }
    // Rows that can stand on the formula page: a name, a type and an 增减项.
    bool isComplete(int row) const;
    // Rows with 公式标记 set, and complete rows without it, in item order.
    QList<int> formulaRows() const;
    QList<int> rowsWithoutFormula() const;

    // 公式确认: checks the formula (blanks around it dropped) for the row's type;
    // when accepted it is kept with 公式标记 set and 常量 from the check.
    FormulaCheck keepFormula(int row, const QString& text);
    // The formula page's 删除: empties the formula; false for the totals.
    bool removeFormula(int row);

    // 确定: prepares, checks every row and formula, then stores items, name
    // list and sheet columns together; sheet values of items that kept their
    // name and type stay, new items start empty, removed items' columns go.
    // A formula still naming an item that was removed or renamed is refused,
    // saying which of the two happened.
    ConfirmResult confirm();

private:
    void removeRow(int row);

    QList<SalaryItem> m_items;
    QStringList m_origins; // per row of m_items: its name when the dialog opened; empty for a new row
    QList<SalaryItem> m_opened; // as the dialog found them
    FormulaNames m_names;
};

} // namespace payroll
