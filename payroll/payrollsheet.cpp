/*
 * Loads, refreshes, reads and edits the rows of the payroll sheet. Loading and refreshing both
 * read the personnel records into memory first and then write inside one transaction, so a failed
 * read returns before anything is changed. The order of staffColumns() ties these steps together:
 * the select, the insert, the update and the bound values all follow it by position. Reading hands
 * out each row's rowid, and a cell edit takes such a rowid back to find its row.
 */
#include "payroll/payrollsheet.h"

#include "payroll/salary.h"
#include "platform/runtime/database.h"

#include <QSqlError>
#include <QSqlQuery>

namespace payroll {

namespace {

const QString kPersonId = QStringLiteral("用户编号");

// The values stand in the order of staffColumns(), because bindStaff binds them by position.
struct Person {
    QStringList staff; // the six staff columns' values
    bool stopped = false;
};

// The live personnel records in record order.
bool readPersons(QList<Person>* persons, QString* error)
{
    QStringList cols;
    for (const QString& c : staffColumns())
        cols << rt::q(c);
    rt::Statement query(QStringLiteral("SELECT %1, \"停发工资\" FROM %2 ORDER BY rowid")
                            .arg(cols.join(QStringLiteral(", ")), rt::Database::qualified(QStringLiteral("customer"))));
    if (!query.ok()) {
        *error = query.error().text;
        return false;
    }
    // The flag is selected right after the staff columns, so their number is also its index: with
    // six columns at 0 to 5, it is column 6.
    const int stopped = int(staffColumns().size());
    rt::EngineError failed;
    while (query.next(&failed)) {
        Person& p = persons->emplaceBack();
        p.staff.reserve(stopped);
        for (int i = 0; i < stopped; ++i)
            p.staff << query.text(i);
        p.stopped = query.value(stopped).toInt() != 0;
    }
    // The loop ends in the same way at the last record and on a failure; only `failed` tells the
    // two apart. The list may then hold part of the records, so callers must not use it after
    // false.
    if (!failed.ok()) {
        *error = failed.text;
        return false;
    }
    return true;
}

// One marker per staff column, in the order in which bindStaff supplies the values. Item columns
// are not named, so a new row gets their defaults.
QString staffInsert()
{
    QStringList cols, marks;
    for (const QString& c : staffColumns()) {
        cols << rt::q(c);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(rt::Database::qualified(kSheetTable), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

// Binds the person's staff values from parameter 0 (texts the personnel
// table never leaves NULL).
void bindStaff(rt::Statement& query, const Person& p)
{
    for (int i = 0; i < p.staff.size(); ++i)
        query.bind(i, p.staff.at(i));
}

bool run(rt::Statement& query, QString* error)
{
    rt::EngineError e;
    if (query.exec(&e))
        return true;
    *error = e.text;
    return false;
}

bool prepared(const rt::Statement& query, QString* error)
{
    if (query.ok())
        return true;
    *error = query.error().text;
    return false;
}

} // namespace

// Both parts are padded with zeros, so March 2024 gives "202403" and sheetCaption can cut the text
// at fixed places.
QString monthOf(const QDate& date)
{
    return QStringLiteral("%1%2").arg(date.year(), 4, 10, QLatin1Char('0')).arg(date.month(), 2, 10, QLatin1Char('0'));
}

QString sheetCaption(const QString& month)
{
    return QStringLiteral("人员工资变动（%1年%2月）").arg(month.left(4), month.mid(4, 2));
}

LoadResult loadPersons(const attendance::rules::Progress& progress)
{
    LoadResult r;
    QList<Person> persons;
    if (!readPersons(&persons, &r.error))
        return r;
    // Stopped persons are left out of the total because the loop below skips them; the running
    // count then ends exactly at this total.
    int salaried = 0;
    for (const Person& p : persons)
        salaried += p.stopped ? 0 : 1;
    if (progress.reset)
        progress.reset(salaried);
    rt::Transaction tx;
    rt::EngineError e;
    // Marked, not removed: the rows keep their places until the maintenance packs the table.
    if (!rt::Database::exec(QStringLiteral("DELETE FROM %1").arg(rt::Database::qualified(kSheetTable)), {}, &e)) {
        r.error = e.text;
        return r;
    }
    rt::Statement insert(staffInsert());
    if (!prepared(insert, &r.error))
        return r;
    for (const Person& p : persons) {
        if (p.stopped)
            continue;
        bindStaff(insert, p);
        if (!run(insert, &r.error))
            return r;
        ++r.rows;
        if (progress.update)
            progress.update(r.rows);
    }
    // After a failed commit none of the counted rows stands, so the count goes back to zero. On
    // the earlier failure returns `ok` is still false, and `rows` means nothing without it.
    if (!tx.commit(&r.error)) {
        r.rows = 0;
        return r;
    }
    r.ok = true;
    return r;
}

// Two questions decide each person's case: is there a row, and is the pay stopped? Row and paid:
// update. Row and stopped: delete. No row and paid: insert. No row and stopped: skipped and not
// counted. An update counts as a changed row even when the values were the same.
LoadResult refreshPersons()
{
    LoadResult r;
    QList<Person> persons;
    if (!readPersons(&persons, &r.error))
        return r;
    // The first row of each person number, as the sheet holds them.
    // A read that stops part way fails the refresh: the persons after it would be added a second time.
    QHash<QString, qint64> rowOf;
    {
        rt::Statement query(QStringLiteral("SELECT rowid, \"用户编号\" FROM %1 ORDER BY rowid")
                                .arg(rt::Database::qualified(kSheetTable)));
        if (!prepared(query, &r.error))
            return r;
        rt::EngineError failed;
        while (query.next(&failed)) {
            const QString id = query.value(1).toString();
            // Rows arrive in rowid order, so keeping the first entry picks the lowest rowid; later
            // rows with the same number are neither updated nor deleted.
            if (!rowOf.contains(id))
                rowOf.insert(id, query.integer(0));
        }
        if (!failed.ok()) {
            r.error = failed.text;
            return r;
        }
    }
    QStringList sets;
    for (const QString& c : staffColumns())
        sets << rt::q(c) + QStringLiteral(" = ?");
    rt::Transaction tx;
    rt::Statement update(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                             .arg(rt::Database::qualified(kSheetTable), sets.join(QStringLiteral(", "))));
    rt::Statement remove(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(rt::Database::qualified(kSheetTable)));
    rt::Statement insert(staffInsert());
    // All three statements are checked before the first write, so a bad one ends the refresh
    // before any row is touched.
    if (!prepared(update, &r.error) || !prepared(remove, &r.error) || !prepared(insert, &r.error))
        return r;
    for (const Person& p : persons) {
        // Relies on the person number being the first of staffColumns().
        const auto found = rowOf.constFind(p.staff.at(0));
        bool ok = true;
        if (found != rowOf.constEnd() && !p.stopped) {
            bindStaff(update, p);
            // The rowid's marker follows those of the SET list, so its index is the number of
            // staff values.
            update.bind(int(p.staff.size()), *found);
            ok = run(update, &r.error);
        } else if (found != rowOf.constEnd()) {
            remove.bind(0, *found);
            ok = run(remove, &r.error);
        } else if (!p.stopped) {
            bindStaff(insert, p);
            ok = run(insert, &r.error);
        } else {
            continue;
        }
        if (!ok)
            return r;
        ++r.rows;
    }
    if (!tx.commit(&r.error)) {
        r.rows = 0;
        return r;
    }
    r.ok = true;
    return r;
}

// `where` goes into the statement as SQL text, so values belong in `binds`. A statement that
// cannot be prepared gives a view without columns, while a condition that matches nothing still
// gives the column names.
SheetView readSheet(const QString& where, const QVariantList& binds)
{
    SheetView view;
    rt::Statement query(QStringLiteral("SELECT rowid, * FROM %1 WHERE (%2) ORDER BY rowid")
                            .arg(rt::Database::qualified(kSheetTable), where.isEmpty() ? QStringLiteral("1") : where));
    if (!query.ok())
        return view;
    for (int i = 0; i < binds.size(); ++i)
        query.bind(i, binds.at(i));
    const int count = query.columnCount();
    // Column 0 is the rowid selected in front of the table's own columns. It goes to `recnos`, so
    // query column i becomes view column i - 1, and recnos[n] belongs to rows[n].
    for (int i = 1; i < count; ++i)
        view.columns << query.columnName(i);
    while (query.next()) {
        view.recnos << query.integer(0);
        SheetRow& row = view.rows.emplaceBack();
        row.reserve(count - 1);
        for (int i = 1; i < count; ++i)
            row.emplaceBack(query.value(i));
    }
    return view;
}

bool isEditableColumn(int column)
{
    return column >= kFirstItemColumn;
}

bool setSheetCell(qint64 recno, const QString& column, const QString& text, QString* error)
{
    // The column must be the name of a salary item that is not a total. This check comes first
    // because the name is later written into the UPDATE itself, where a parameter cannot stand.
    const QList<SalaryItem> items = loadSalaryItems();
    const auto item = std::find_if(items.cbegin(), items.cend(), [&](const SalaryItem& i) { return i.name == column; });
    if (item == items.cend() || isTotal(item->name)) {
        *error = QStringLiteral("“%1”列不能修改").arg(column);
        return false;
    }
    QVariant stored;
    // Blanks count in a text item but not in a number: two spaces are stored as text in the first
    // case and empty the cell in the second.
    const QString typed = item->isText() ? text : text.trimmed();
    if (typed.isEmpty()) {
        // A null value, so an emptied cell holds NULL and not zero or an empty text.
        stored = QVariant();
    } else if (item->isText()) {
        if (!itemCellValue(*item, FormulaValue::ofText(typed), &stored, error))
            return false;
    } else {
        const std::optional<Decimal> d = Decimal::parse(typed);
        if (!d) {
            *error = QStringLiteral("“%1”不是数字").arg(typed.left(20));
            return false;
        }
        if (!itemCellValue(*item, FormulaValue::ofNumber(*d), &stored, error))
            return false;
    }
    rt::EngineError e;
    if (!rt::Database::exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                                .arg(rt::Database::qualified(kSheetTable), rt::q(column)),
            { stored, recno }, &e)) {
        *error = e.text;
        return false;
    }
    return true;
}

} // namespace payroll
