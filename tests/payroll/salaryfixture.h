#pragma once

// A database with the personnel, the summary and the salary tables, and small
// writers of items, sheet rows and summary rows.

#include "payroll/salary.h"
#include "tests/payroll/payrollfixture.h"

#include <QSqlQuery>

namespace salarytest {

inline void declareTables()
{
    payrolltest::declareTables();
    payroll::declareSalaryTables();
}

struct SalaryDatabase : testsupport::TempDatabase {
    SalaryDatabase()
        : testsupport::TempDatabase({ declareTables })
    {
    }
};

// An item of the working copy: "名称:类型:长度:小数:增减项".
inline payroll::SalaryItem item(const QString& name, const QString& type, int width, int decimals, const QString& role)
{
    payroll::SalaryItem i;
    i.name = name;
    i.type = type;
    i.width = width;
    i.decimals = decimals;
    i.role = role;
    return i;
}

// Appends the items to the draft through its own edits; false when one is refused.
inline bool addItems(payroll::SalaryDraft& draft, const QList<payroll::SalaryItem>& items)
{
    for (const payroll::SalaryItem& i : items) {
        const int row = draft.addItem();
        if (row < 0)
            return false;
        draft.setName(row, i.name);
        draft.setType(row, i.type);
        draft.setWidth(row, i.width);
        draft.setDecimals(row, i.decimals);
        draft.setRole(row, i.role);
    }
    return true;
}

// Stores items with their formulas ("" for none) through the dialog's working copy.
inline bool defineItems(const QList<QPair<payroll::SalaryItem, QString>>& items)
{
    payroll::SalaryDraft draft;
    QList<payroll::SalaryItem> plain;
    for (const auto& [i, f] : items)
        plain << i;
    if (!addItems(draft, plain) || draft.prepareFormulaPage() >= 0)
        return false;
    for (const auto& [i, f] : items) {
        if (f.isEmpty())
            continue;
        int row = -1;
        for (int r = 0; r < draft.count(); ++r) {
            if (draft.item(r).name == i.name)
                row = r;
        }
        if (draft.keepFormula(row, f).outcome != payroll::CheckOutcome::Accepted)
            return false;
    }
    return draft.confirm().outcome == payroll::ConfirmResult::Stored;
}

// The items of a month's payroll over the summary, stored: a base of 3000,
// overtime at 30 an hour, a night snack at 15, a unit for each minute late or
// early, absence at 20 an hour, sick leave at 10 an hour, and a bonus for a
// period without absence.
inline bool defineMonthItems()
{
    using payroll::kAddition;
    using payroll::kDeduction;
    using payroll::kNumberType;
    return defineItems({
        { item("基本工资", kNumberType, 9, 2, kAddition), "3000" },
        { item("加班费", kNumberType, 8, 2, kAddition), "加班分数/60*30" },
        { item("夜宵补贴", kNumberType, 8, 2, kAddition), "夜宵次数*15" },
        { item("全勤奖", kNumberType, 8, 2, kAddition), "iif(旷工次数=0, 200, 0)" },
        { item("迟早扣款", kNumberType, 8, 2, kDeduction), "迟到分数+早退分数" },
        { item("旷工扣款", kNumberType, 8, 2, kDeduction), "旷工分数/60*20" },
        { item("病假扣款", kNumberType, 8, 2, kDeduction), "病假分数/60*10" },
    });
}

// A sheet row with the six staff columns; its record number.
inline qint64 addSheetRow(const QString& id, const QString& name, const QString& education = QString(),
    const QString& department = QStringLiteral("生产部"))
{
    QSqlQuery q(rt::Database::db());
    q.prepare(QStringLiteral(
        "INSERT INTO rygztemp (\"用户编号\", \"用户姓名\", \"部门名称\", \"人员类别\", \"职务\", \"学历\") "
        "VALUES (?, ?, ?, '正式工', '职员', ?)"));
    q.addBindValue(id);
    q.addBindValue(name);
    q.addBindValue(department);
    q.addBindValue(education.isNull() ? QStringLiteral("") : education);
    if (!q.exec())
        return -1;
    // The engine may have moved the new row after marked ones: ask for its number.
    return rt::Database::scalar(QStringLiteral("SELECT max(rowid) FROM rygztemp")).toLongLong();
}

// A summary row of the person with the given figures (the rest 0).
inline bool addSummary(const QString& id, const QMap<QString, double>& figures)
{
    QStringList cols { QStringLiteral("\"用户编号\"") }, marks { QStringLiteral("?") };
    QVariantList binds { id };
    for (auto it = figures.constBegin(); it != figures.constEnd(); ++it) {
        cols << rt::q(it.key());
        marks << QStringLiteral("?");
        binds << it.value();
    }
    return rt::Database::exec(
        QStringLiteral("INSERT INTO kqhzlb3 (%1) VALUES (%2)").arg(cols.join(", "), marks.join(", ")), binds);
}

// A cell of the sheet as text ("" for empty).
inline QString cell(qint64 recno, const QString& column)
{
    return rt::Database::scalar(
        QStringLiteral("SELECT coalesce(%1, '') FROM rygztemp WHERE rowid = ?").arg(rt::q(column)), { recno })
        .toString();
}

inline bool setCell(qint64 recno, const QString& column, const QVariant& value)
{
    return rt::Database::exec(
        QStringLiteral("UPDATE rygztemp SET %1 = ? WHERE rowid = ?").arg(rt::q(column)), { value, recno });
}

// The sheet's columns in table order.
inline QStringList sheetColumns()
{
    QStringList out;
    QSqlQuery q(rt::Database::db());
    q.exec(QStringLiteral("SELECT name FROM pragma_table_info('rygztemp') ORDER BY cid"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace salarytest
