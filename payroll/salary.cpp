/*
 * Keeps the list of salary items, the names formulas may use, and the salary sheet whose columns
 * follow from both. Edits go to a SalaryDraft loaded from `gzxmitem`; nothing but confirm() writes
 * them back. It first checks names, completeness and formulas, then replaces the item rows and the
 * name rows and reshapes the sheet's columns inside one transaction. Within a draft, m_items and
 * m_origins run in parallel, row for row, and m_names must be rebuilt by prepareFormulaPage()
 * after items change, because formula checks read it.
 */
#include "payroll/salary.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace payroll {

namespace {

const QString kTextColumn = QStringLiteral("TEXT NOT NULL DEFAULT ''");
const QString kLogicalColumn = QStringLiteral("INTEGER NOT NULL DEFAULT 0");
constexpr int kMaxItemNameLength = 30;

// The three computed rows. The setters for name, type and role, as well as removal of a row or its
// formula, refuse them; width and decimals can still be changed.
const QStringList& totals()
{
    static const QStringList t { kGross, kDeductions, kNet };
    return t;
}

bool sameNoCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A text for a NOT NULL text field: a null QString would bind as NULL.
QString text(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// The bind positions follow the column order of kInsertItem, so a column added there needs its
// bind here and its read in loadSalaryItems(). Strings pass through text() because the text
// columns are NOT NULL.
bool insertItem(QSqlQuery& query, const SalaryItem& item)
{
    query.bindValue(0, text(item.name));
    query.bindValue(1, text(item.type));
    query.bindValue(2, item.width);
    query.bindValue(3, item.decimals);
    query.bindValue(4, text(item.role));
    query.bindValue(5, text(item.formula));
    query.bindValue(6, item.hasFormula ? 1 : 0);
    query.bindValue(7, item.constant ? 1 : 0);
    return query.exec();
}

const QString kInsertItem = QStringLiteral("INSERT INTO \"gzxmitem\" (\"项目名称\", \"类型\", \"长度\", \"小数\", "
                                           "\"增减项\", \"公式定义\", \"公式标记\", \"常量\") "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
const QString kInsertName
    = QStringLiteral("INSERT INTO \"xmmctemp\" (\"项目名称\", \"类型\", \"表名\") VALUES (?, ?, ?)");

// The sheet flag is stored as a table name: true becomes kSheetTable, false becomes `kqhzlb3`.
// loadNameList() turns it back by comparing with kSheetTable.
bool insertNames(QSqlQuery& query, const FormulaNames& names)
{
    for (const FormulaName& n : names.entries()) {
        query.bindValue(0, text(n.name));
        query.bindValue(1, n.type == ValueType::Text ? kTextType : kNumberType);
        query.bindValue(2, n.sheet ? kSheetTable : QStringLiteral("kqhzlb3"));
        if (!query.exec())
            return false;
    }
    return true;
}

// The gross and deductions rows start with an empty formula although hasFormula is set: their sums
// depend on the items present and are filled in by prepareFormulaPage(). The net formula is fixed.
// The same rows seed `gzxmitem`, `xmmctemp` and the first columns of the sheet, so the three agree
// from the start.
QList<SalaryItem> deliveredTotals()
{
    QList<SalaryItem> items;
    for (const QString& name : totals()) {
        SalaryItem t;
        t.name = name;
        t.type = kNumberType;
        t.width = 10;
        t.decimals = 2;
        t.role = kOtherRole;
        t.formula = name == kNet ? QStringLiteral("应发合计-扣款合计") : QString();
        t.hasFormula = true;
        items << t;
    }
    return items;
}

// Items still lacking a name, type or role are left out, so a formula cannot refer to them until
// they are complete. The flag true marks a name as a column of the sheet.
QList<FormulaName> itemEntries(const QList<SalaryItem>& items)
{
    QList<FormulaName> entries;
    for (const SalaryItem& i : items) {
        if (i.name.isEmpty() || i.type.isEmpty() || i.role.isEmpty())
            continue;
        entries.append({ i.name, i.isText() ? ValueType::Text : ValueType::Number, true });
    }
    return entries;
}

// Joins the items of one role with plus signs: with 基本工资 and 奖金 as additions the result is
// 基本工资+奖金. Totals are skipped, otherwise a sum could contain itself. Without a matching item the
// result is empty, which confirm() accepts without a formula check.
QString joinedRole(const QList<SalaryItem>& items, const QString& role)
{
    QStringList names;
    for (const SalaryItem& i : items) {
        if (!isTotal(i.name) && i.role == role && !i.name.isEmpty() && !i.type.isEmpty())
            names << i.name;
    }
    return names.join(QLatin1Char('+'));
}

} // namespace

const QStringList& staffColumns()
{
    static const QStringList c { QStringLiteral("用户编号"), QStringLiteral("用户姓名"), QStringLiteral("部门名称"),
        QStringLiteral("人员类别"), QStringLiteral("职务"), QStringLiteral("学历") };
    return c;
}

const QStringList& suggestedItemNames()
{
    static const QStringList n {
        QStringLiteral("基本工资"),
        QStringLiteral("岗位工资"),
        QStringLiteral("固定工资"),
        QStringLiteral("浮动工资"),
        QStringLiteral("代扣税"),
        QStringLiteral("洗理费"),
        QStringLiteral("书报费"),
        QStringLiteral("医药费"),
        QStringLiteral("保险费"),
        QStringLiteral("副食补助"),
        QStringLiteral("住房补助"),
        QStringLiteral("困难补助"),
        QStringLiteral("奖金"),
        QStringLiteral("加班费"),
        QStringLiteral("全勤奖金"),
        QStringLiteral("缺勤扣款"),
        QStringLiteral("迟到扣款"),
        QStringLiteral("早退扣款"),
        QStringLiteral("旷工扣款"),
        QStringLiteral("病假扣款"),
        QStringLiteral("事假扣款"),
    };
    return n;
}

// The match is exact, including case, so callers pass names already trimmed, as loadSalaryItems()
// and setName() leave them.
bool isTotal(const QString& name)
{
    return totals().contains(name);
}

// Every table is described from the same helpers that confirm() uses later, so a newly created
// sheet has the layout that sheetColumnsOf() yields for the delivered items.
void declareSalaryTables()
{
    rt::TableDecl items;
    items.name = kItemTable;
    // Names are compared without regard to case, as the sheet's column names are.
    items
        .col(QStringLiteral("项目名称"),
            QStringLiteral("TEXT NOT NULL DEFAULT '' COLLATE NOCASE CONSTRAINT \"项目名称\" "
                           "CHECK (trim(\"项目名称\") <> '')"))
        .col(QStringLiteral("类型"), kTextColumn)
        .col(QStringLiteral("长度"), QStringLiteral("INTEGER NOT NULL DEFAULT 8"))
        .col(QStringLiteral("小数"), QStringLiteral("INTEGER NOT NULL DEFAULT 2"))
        .col(QStringLiteral("增减项"), kTextColumn)
        .col(QStringLiteral("公式定义"), kTextColumn)
        .col(QStringLiteral("公式标记"), kLogicalColumn)
        .col(QStringLiteral("常量"), kLogicalColumn);
    items.indexes << rt::IndexDecl { QStringLiteral("gzxmitem_项目名称"), rt::q(QStringLiteral("项目名称")), true };
    // Stored whole by each confirmation of the dialog: no row is ever marked.
    items.markDeleted = false;
    // Returning false at the first failed insert reports the fill as failed instead of leaving a
    // partial list unnoticed.
    items.fill = [](QSqlDatabase& db) {
        QSqlQuery query(db);
        if (!query.prepare(kInsertItem))
            return false;
        for (const SalaryItem& t : deliveredTotals()) {
            if (!insertItem(query, t))
                return false;
        }
        return true;
    };
    rt::Schema::declare(items);

    rt::TableDecl names;
    names.name = kNameTable;
    names.col(QStringLiteral("项目名称"), kTextColumn)
        .col(QStringLiteral("类型"), kTextColumn)
        .col(QStringLiteral("表名"), kTextColumn);
    names.markDeleted = false;
    names.fill = [](QSqlDatabase& db) {
        QSqlQuery query(db);
        return query.prepare(kInsertName) && insertNames(query, nameListOf(deliveredTotals()));
    };
    rt::Schema::declare(names);

    rt::TableDecl old;
    old.name = kOldNameTable;
    old.col(QStringLiteral("项目名称"), kTextColumn);
    old.markDeleted = false;
    rt::Schema::declare(old);

    // Staff columns come first, then one column per delivered total. sheetColumnsOf() repeats this
    // order when confirm() alters the table.
    rt::TableDecl sheet;
    sheet.name = kSheetTable;
    for (const QString& c : staffColumns())
        sheet.col(c, kTextColumn);
    for (const SalaryItem& t : deliveredTotals())
        sheet.col(t.name, sheetColumnOf(t).definition);
    sheet.indexes << rt::IndexDecl { QStringLiteral("rygztemp_用户编号"), rt::q(QStringLiteral("用户编号")), false };
    rt::Schema::declare(sheet);

    rt::TableDecl tax;
    tax.name = kTaxTable;
    tax.col(QStringLiteral("应纳税所得额下限"), QStringLiteral("NUMERIC NOT NULL DEFAULT 0"))
        .col(QStringLiteral("应纳税所得额上限"), QStringLiteral("NUMERIC NOT NULL DEFAULT 0"))
        .col(QStringLiteral("税率"), QStringLiteral("NUMERIC NOT NULL DEFAULT 0"))
        .col(QStringLiteral("速算扣除数"), QStringLiteral("NUMERIC NOT NULL DEFAULT 0"));
    rt::Schema::declare(tax);
}

// Rowid order is the order of the list on screen, since confirm() deletes all rows and inserts
// them again from first to last. A failed query gives an empty list, just like an empty table.
// Texts are trimmed because later comparisons are exact.
QList<SalaryItem> loadSalaryItems()
{
    QList<SalaryItem> items;
    QSqlQuery query(rt::Database::db());
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("SELECT \"项目名称\", \"类型\", \"长度\", \"小数\", \"增减项\", \"公式定义\", \"公式标记\", "
                           "\"常量\" FROM \"gzxmitem\" ORDER BY rowid")))
        return items;
    while (query.next()) {
        SalaryItem i;
        i.name = query.value(0).toString().trimmed();
        i.type = query.value(1).toString().trimmed();
        i.width = query.value(2).toInt();
        i.decimals = query.value(3).toInt();
        i.role = query.value(4).toString().trimmed();
        i.formula = query.value(5).toString().trimmed();
        i.hasFormula = query.value(6).toInt() != 0;
        i.constant = query.value(7).toInt() != 0;
        items << i;
    }
    return items;
}

// Any type other than kTextType is read as a number, the reverse of what insertNames() writes.
FormulaNames loadNameList()
{
    FormulaNames names;
    QSqlQuery query(rt::Database::db());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT \"项目名称\", \"类型\", \"表名\" FROM \"xmmctemp\" ORDER BY rowid")))
        return names;
    while (query.next()) {
        names.append({ query.value(0).toString().trimmed(),
            query.value(1).toString().trimmed() == kTextType ? ValueType::Text : ValueType::Number,
            query.value(2).toString().trimmed().compare(kSheetTable, Qt::CaseInsensitive) == 0 });
    }
    return names;
}

FormulaNames nameListOf(const QList<SalaryItem>& items)
{
    return FormulaNames::withItems(itemEntries(items));
}

// Caps a number's width at 12, then widens it so that two places remain beside the decimals: width
// 3 with 2 decimals gives 3 - 2 = 1, less than 2, so the width becomes 4. Any other type,
// including one not yet chosen, gets 12 when its width lies outside 1 to 12.
void correctWidth(SalaryItem& item)
{
    if (item.type == kNumberType) {
        if (item.width > 12)
            item.width = 12;
        if (item.decimals > 0 && item.width - 2 < item.decimals)
            item.width = item.decimals + 2;
    } else if (item.width < 1 || item.width > 12) {
        item.width = 12;
    }
}

// Limits decimals to 0 to 6 before adjusting the width, so the width set here is at most 8. For
// example, width 5 with 9 decimals becomes 6 decimals and, as 5 - 2 is less than 6, width 8.
void correctDecimals(SalaryItem& item)
{
    if (item.decimals < 0)
        item.decimals = 0;
    if (item.decimals > 6)
        item.decimals = 6;
    if (item.decimals > 0 && item.width - 2 < item.decimals)
        item.width = item.decimals + 2;
}

// An item name becomes both a column of the sheet and a word in formulas, so it must not collide
// with a staff column or a fixed formula name, whatever its case. Items are not compared with each
// other here; a name used twice shows up when confirm() inserts the rows.
bool isItemNameAllowed(const QString& name)
{
    if (name.size() > kMaxItemNameLength || !isFormulaName(name))
        return false;
    for (const QString& c : staffColumns()) {
        if (sameNoCase(c, name))
            return false;
    }
    for (const FormulaName& f : FormulaNames::fixedEntries()) {
        if (sameNoCase(f.name, name))
            return false;
    }
    // Words of the language, and the names by which the engine reaches a
    // row's number, would take the item's place.
    for (const char* word : { "and", "or", "rowid", "oid", "_rowid_", "_recno" }) {
        if (sameNoCase(QString::fromLatin1(word), name))
            return false;
    }
    return true;
}

QString grossFormula(const QList<SalaryItem>& items)
{
    return joinedRole(items, kAddition);
}

QString deductionsFormula(const QList<SalaryItem>& items)
{
    return joinedRole(items, kDeduction);
}

// Gives the field name first, then each stored value in double quotes, ready to be put into a
// formula as a text. A choice that is none of the four fields gives an empty list; a failed query
// leaves the field name alone.
QStringList personnelEntries(const QString& choice)
{
    static const QList<QPair<QString, QString>> tables { { QStringLiteral("部门名称"), QStringLiteral("department") },
        { QStringLiteral("人员类别"), QStringLiteral("rylb") }, { QStringLiteral("职务"), QStringLiteral("zhiwu") },
        { QStringLiteral("学历"), QStringLiteral("xueli") } };
    QStringList out;
    for (const auto& [field, table] : tables) {
        if (field != choice)
            continue;
        out << field;
        QSqlQuery query(rt::Database::db());
        query.setForwardOnly(true);
        if (query.exec(
                QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(rt::q(field), rt::Database::qualified(table)))) {
            while (query.next())
                out << QLatin1Char('"') + query.value(0).toString().trimmed() + QLatin1Char('"');
        }
    }
    return out;
}

// Unlike the staff columns, item columns carry no NOT NULL, and confirm() depends on this when it
// sets a column to NULL. A delivered total, width 10 with 2 decimals, becomes NUMERIC(10,2).
rt::ColumnDecl sheetColumnOf(const SalaryItem& item)
{
    if (item.isText())
        return { item.name, QStringLiteral("TEXT(%1)").arg(item.width) };
    return { item.name, QStringLiteral("NUMERIC(%1,%2)").arg(item.width).arg(item.decimals) };
}

QList<rt::ColumnDecl> sheetColumnsOf(const QList<SalaryItem>& items)
{
    QList<rt::ColumnDecl> columns;
    for (const QString& c : staffColumns())
        columns << rt::ColumnDecl { c, kTextColumn };
    for (const SalaryItem& i : items)
        columns << sheetColumnOf(i);
    return columns;
}

// ---- the working copy ----

SalaryDraft::SalaryDraft()
    : m_items(loadSalaryItems())
    , m_opened(m_items)
    , m_names(nameListOf(m_items))
{
    // m_origins remembers the name each row had when opened, so a later rename can be told from a
    // removal. The initializers above read m_items, which therefore has to be declared ahead of
    // m_opened and m_names in the class.
    for (const SalaryItem& i : m_items)
        m_origins << i.name;
    // `oldxmmc` receives the item names as they stood on opening. The commit is reached only when
    // the delete and all inserts succeeded; a failure here does not stop the draft from being
    // used.
    rt::Transaction tx;
    QSqlQuery query(rt::Database::db());
    bool ok = query.exec(QStringLiteral("DELETE FROM \"oldxmmc\""))
        && query.prepare(QStringLiteral("INSERT INTO \"oldxmmc\" (\"项目名称\") VALUES (?)"));
    for (const SalaryItem& i : m_items) {
        if (!ok)
            break;
        query.bindValue(0, text(i.name));
        ok = query.exec();
    }
    if (ok)
        tx.commit();
}

int SalaryDraft::firstBadName() const
{
    for (int r = 0; r < count(); ++r) {
        if (!isItemNameAllowed(m_items[r].name))
            return r;
    }
    return -1;
}

// A new row is refused with -1 while any existing name is not allowed, and badRow then tells which
// one. On success badRow is set to -1 and the index of the new last row is returned.
int SalaryDraft::addItem(int* badRow)
{
    correctAll();
    const int bad = firstBadName();
    if (badRow)
        *badRow = bad;
    if (bad >= 0)
        return -1;
    SalaryItem i;
    i.width = 8;
    i.decimals = 2;
    m_items << i;
    // The empty origin keeps the two lists the same length and marks the row as new, so it is not
    // mistaken for a renamed item.
    m_origins << QString();
    return count() - 1;
}

bool SalaryDraft::removeItem(int row)
{
    if (row < 0 || row >= count() || isTotal(m_items[row].name))
        return false;
    removeRow(row);
    return true;
}

// Both lists must lose the same row; otherwise the origins would shift against the items and
// confirm() would report wrong renames. Callers check the index.
void SalaryDraft::removeRow(int row)
{
    m_items.removeAt(row);
    m_origins.removeAt(row);
}

void SalaryDraft::setName(int row, const QString& name)
{
    if (row < 0 || row >= count() || isTotal(m_items[row].name))
        return;
    m_items[row].name = name.trimmed();
}

void SalaryDraft::setType(int row, const QString& type)
{
    if (row < 0 || row >= count() || isTotal(m_items[row].name))
        return;
    SalaryItem& i = m_items[row];
    i.type = type;
    // A text can be neither added nor deducted, so its role falls back to kOtherRole, the single
    // choice roleChoices() offers for it. Switching back to a number does not restore the earlier
    // role or decimals.
    if (i.isText()) {
        i.decimals = 0;
        i.role = kOtherRole;
    }
}

void SalaryDraft::setWidth(int row, int width)
{
    if (row < 0 || row >= count())
        return;
    m_items[row].width = width;
    correctWidth(m_items[row]);
}

void SalaryDraft::setDecimals(int row, int decimals)
{
    if (row < 0 || row >= count() || m_items[row].isText())
        return;
    m_items[row].decimals = decimals;
    correctDecimals(m_items[row]);
}

void SalaryDraft::setRole(int row, const QString& role)
{
    // Checking against roleChoices() keeps a text item from becoming an addition or deduction and
    // so from entering the gross or deductions sum.
    if (row < 0 || row >= count() || isTotal(m_items[row].name) || !roleChoices(row).contains(role))
        return;
    m_items[row].role = role;
}

void SalaryDraft::correctAll()
{
    for (SalaryItem& i : m_items)
        correctWidth(i);
}

QStringList SalaryDraft::roleChoices(int row) const
{
    if (row >= 0 && row < count() && m_items[row].isText())
        return { kOtherRole };
    return { kAddition, kDeduction, kOtherRole };
}

// Brings the draft into a state in which formulas can be checked, and returns the first row with a
// name that is not allowed, or -1. The row counts after nameless rows are gone. On a bad name it
// stops early: the totals' formulas and m_names keep their former content.
int SalaryDraft::prepareFormulaPage()
{
    // A row without a name is nothing yet; a named row without type or 增减项
    // stays, so that nothing typed is lost, and 确定 asks for what it lacks.
    for (int r = count() - 1; r >= 0; --r) {
        if (m_items[r].name.isEmpty())
            removeRow(r);
    }
    const int bad = firstBadName();
    if (bad >= 0)
        return bad;
    // The sums are derived afresh each time, so adding, removing, renaming or changing the role of
    // an item reaches the totals here and nowhere else. Any text previously held in a total's
    // formula is overwritten.
    for (SalaryItem& i : m_items) {
        if (i.name == kGross)
            i.formula = grossFormula(m_items);
        else if (i.name == kDeductions)
            i.formula = deductionsFormula(m_items);
        else if (i.name == kNet)
            i.formula = QStringLiteral("应发合计-扣款合计");
        if (isTotal(i.name))
            i.constant = false;
    }
    // Must come after the rows are cleaned up: keepFormula() and confirm() resolve names against
    // this list.
    m_names = nameListOf(m_items);
    return -1;
}

// The index is not checked here; the callers loop over valid rows.
bool SalaryDraft::isComplete(int row) const
{
    const SalaryItem& i = m_items.at(row);
    return !i.name.isEmpty() && !i.type.isEmpty() && !i.role.isEmpty();
}

// Together with rowsWithoutFormula() this splits the complete rows in two; a row lacking name,
// type or role appears in neither. The flag decides, not the text, so a total with an empty sum is
// still listed.
QList<int> SalaryDraft::formulaRows() const
{
    QList<int> rows;
    for (int r = 0; r < count(); ++r) {
        if (isComplete(r) && m_items[r].hasFormula)
            rows << r;
    }
    return rows;
}

QList<int> SalaryDraft::rowsWithoutFormula() const
{
    QList<int> rows;
    for (int r = 0; r < count(); ++r) {
        if (isComplete(r) && !m_items[r].hasFormula)
            rows << r;
    }
    return rows;
}

// The item changes only when the formula is accepted; after a rejection the previous formula stays
// and the returned check says why. A formula that reads nothing from the sheet marks the item as
// constant. An invalid row gives a default check.
FormulaCheck SalaryDraft::keepFormula(int row, const QString& text)
{
    FormulaCheck check;
    if (row < 0 || row >= count())
        return check;
    SalaryItem& i = m_items[row];
    const QString formula = text.trimmed();
    check = checkformula(formula, i.isText() ? ValueType::Text : ValueType::Number, m_names, i.name);
    if (check.outcome == CheckOutcome::Accepted) {
        i.formula = formula;
        i.hasFormula = true;
        i.constant = !check.readsSheet;
    }
    return check;
}

bool SalaryDraft::removeFormula(int row)
{
    if (row < 0 || row >= count() || isTotal(m_items[row].name))
        return false;
    SalaryItem& i = m_items[row];
    i.formula.clear();
    i.hasFormula = false;
    i.constant = false;
    return true;
}

// Works in two stages. Everything that can be judged from the draft alone is checked first, with
// result.row pointing at the offending row; the database is touched only afterwards. Each failure
// returns before the commit, and m_opened and m_origins move on only after it. Where no specific
// outcome is assigned, such as a failed delete, the result keeps its default outcome and carries
// just the message.
ConfirmResult SalaryDraft::confirm()
{
    ConfirmResult result;
    correctAll();
    const int bad = prepareFormulaPage();
    if (bad >= 0) {
        result.outcome = ConfirmResult::BadName;
        result.row = bad;
        result.message = QStringLiteral("非法的工资项目名称！");
        return result;
    }
    for (int r = 0; r < count(); ++r) {
        if (!isComplete(r)) {
            result.outcome = ConfirmResult::Incomplete;
            result.row = r;
            result.message = QStringLiteral("第 %1 行的工资项目“%2”没有设置%3！")
                                 .arg(r + 1)
                                 .arg(m_items[r].name,
                                     m_items[r].type.isEmpty() ? QStringLiteral("类型") : QStringLiteral("增减项"));
            return result;
        }
    }
    // Every kept formula must still read against the new names: a removed or
    // renamed item would make it fail at every computation.
    QStringList formerNames;
    for (const SalaryItem& i : m_opened)
        formerNames << i.name;
    // Finds the row that was opened under the former name and returns its present name, or an
    // empty string when the row is gone or unchanged.
    auto renamedTo = [&](const QString& former) {
        const qsizetype r = m_origins.indexOf(former);
        return r >= 0 && m_items[r].name != former ? m_items[r].name : QString();
    };
    for (int r = 0; r < count(); ++r) {
        SalaryItem& i = m_items[r];
        // An empty formula is normal for a gross or deductions total without items, so it is not
        // checked.
        if (!i.hasFormula || i.formula.isEmpty())
            continue;
        const FormulaCheck c
            = checkformula(i.formula, i.isText() ? ValueType::Text : ValueType::Number, m_names, i.name);
        // The constant flag is worked out again because the formula may have been loaded rather
        // than entered through keepFormula(). Totals keep the false set by prepareFormulaPage().
        if (c.outcome == CheckOutcome::Accepted) {
            if (!isTotal(i.name))
                i.constant = !c.readsSheet;
            continue;
        }
        result.outcome = ConfirmResult::BadFormula;
        result.row = r;
        // A rename is tested before a removal because a renamed item's old name is also in
        // formerNames. If 奖金 became 绩效奖 and another formula still says 奖金, the message names both;
        // if the row was removed, it speaks of a deleted item.
        const QString renamed = c.error.failure == FormulaFailure::UnknownName ? renamedTo(c.error.subject) : QString();
        if (!renamed.isEmpty())
            result.message = QStringLiteral("工资项目“%1”的公式仍引用工资项目“%2”，该项目已改名为“%3”！")
                                 .arg(i.name, c.error.subject, renamed);
        else if (c.error.failure == FormulaFailure::UnknownName && formerNames.contains(c.error.subject))
            result.message
                = QStringLiteral("工资项目“%1”的公式仍引用已删除的工资项目“%2”！").arg(i.name, c.error.subject);
        else if (c.outcome == CheckOutcome::WrongType)
            result.message = QStringLiteral("工资项目“%1”的公式定义，数据类型不一致！").arg(i.name);
        else
            result.message = QStringLiteral("工资项目“%1”的公式定义不正确：%2").arg(i.name, c.error.text);
        return result;
    }

    // Claimed before the transaction begins and declared ahead of it, so it is released after the
    // transaction object is gone. When the claim fails, nothing has been written.
    rt::TableUse sheetUse(kSheetTable, true);
    if (!sheetUse.ok()) {
        result.outcome = ConfirmResult::InUse;
        result.message = QStringLiteral("工资表正在使用中，不能修改工资项目！");
        return result;
    }

    rt::Transaction tx;
    QSqlQuery query(rt::Database::db());
    rt::EngineError e;
    // The whole list is replaced instead of updated row by row, which also stores its order. An
    // empty e.text means the delete worked and the prepare failed, so the message then comes from
    // the query.
    if (!rt::Database::exec(QStringLiteral("DELETE FROM \"gzxmitem\""), {}, &e) || !query.prepare(kInsertItem)) {
        result.message = e.text.isEmpty() ? query.lastError().text() : e.text;
        return result;
    }
    for (int r = 0; r < count(); ++r) {
        if (insertItem(query, m_items[r]))
            continue;
        e = rt::mapSqlError(query.lastError());
        result.row = r;
        // The engine's error number tells a name already present from one breaking the column's
        // CHECK rule. Names differing only in the case of Latin letters count as the same, since
        // the column is compared with NOCASE.
        if (e.number == rt::ERR_DUPLICATE_KEY) {
            result.outcome = ConfirmResult::DuplicateName;
            result.message = QStringLiteral("工资项目名称已经存在。请重新输入。");
        } else if (e.number == rt::ERR_FIELD_RULE) {
            result.outcome = ConfirmResult::EmptyName;
            result.message = QStringLiteral("工资项目名称不能为空白。");
        } else {
            result.message = e.text;
        }
        return result;
    }

    if (!rt::Database::exec(QStringLiteral("DELETE FROM \"xmmctemp\""), {}, &e) || !query.prepare(kInsertName)
        || !insertNames(query, m_names)) {
        result.message = e.text.isEmpty() ? query.lastError().text() : e.text;
        return result;
    }

    const QList<rt::ColumnDecl> columns = sheetColumnsOf(m_items);
    QStringList emptied;
    // Collects the columns whose old values must not survive: those whose name was not among the
    // opened items, be they new or renamed, and those whose type changed. An item with only a new
    // width, decimals or role is not listed.
    for (const SalaryItem& i : m_items) {
        const auto was
            = std::find_if(m_opened.cbegin(), m_opened.cend(), [&](const SalaryItem& o) { return o.name == i.name; });
        if (was == m_opened.cend() || was->type != i.type)
            emptied << i.name;
    }
    // The columns are altered before the loop below empties any, since a new item's column does
    // not exist until then.
    if (!rt::Database::alterColumns(kSheetTable, columns, &e)) {
        result.outcome = ConfirmResult::ColumnFailed;
        result.message = QStringLiteral("非法的工资项目名称！");
        return result;
    }
    // A column whose item changed its type starts empty like a new one.
    for (const QString& name : emptied) {
        if (!rt::Database::exec(QStringLiteral("UPDATE \"rygztemp\" SET %1 = NULL").arg(rt::q(name)), {}, &e)) {
            result.outcome = ConfirmResult::ColumnFailed;
            result.message = QStringLiteral("非法的工资项目名称！");
            return result;
        }
    }
    if (!tx.commit(&result.message))
        return result;
    // The comparison has to precede the assignment to m_opened, or it would find no difference.
    // Afterwards the stored list is the new starting point, so a second confirm() on the same
    // draft judges renames and type changes against it.
    result.changed = m_items != m_opened;
    m_opened = m_items;
    m_origins.clear();
    for (const SalaryItem& i : m_items)
        m_origins << i.name;
    result.outcome = ConfirmResult::Stored;
    return result;
}

} // namespace payroll
