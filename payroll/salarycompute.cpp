#include "payroll/salarycompute.h"

#include "platform/runtime/codepage.h"
#include "platform/runtime/profile.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVarLengthArray>

#include <algorithm>
#include <limits>
#include <memory>

namespace payroll {

namespace {

const QString kSummaryTable = QStringLiteral("kqhzlb3");
const QString kPersonId = QStringLiteral("用户编号");
const QString kPersonName = QStringLiteral("用户姓名");

QStringList columnsOf(const QString& table)
{
    QStringList cols;
    QSqlQuery query(rt::Database::db());
    query.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?, ?) ORDER BY cid"));
    query.addBindValue(table);
    query.addBindValue(rt::Database::schemaOf(table));
    if (query.exec()) {
        while (query.next())
            cols << query.value(0).toString();
    }
    return cols;
}

// How one name of a formula is read for a row.
struct Binding {
    bool sheet = false; // a column of the row, else a field of the summary row
    int column = -1;
    ValueType type = ValueType::Number;
    QString name;
    int width = 0; // of a text item: its value reads with its field's trailing blanks
};

// A text as its fixed-width field holds it: with blanks up to the width
// (counted in code-page bytes); a longer text stays as it is.
QString fieldText(const QString& text, int width)
{
    const int bytes = rt::byteWidth(text);
    return bytes < width ? text + QString(width - bytes, QLatin1Char(' ')) : text;
}

// What a cell of an item's column takes, worked out once per item rather
// than for every value stored.
struct CellShape {
    bool text = false;
    int width = 0;
    int decimals = 0;
    // A number rounded to the decimals, as a count of their units, fits when
    // its magnitude is below these: 10^(whole digits the width leaves +
    // decimals), one digit fewer for the sign of a negative number; 0 when
    // not even one digit is left.
    quint64 fitsBelow = 0;
    quint64 negativeFitsBelow = 0;

    CellShape() = default;
    explicit CellShape(const SalaryItem& item)
        : text(item.isText())
        , width(item.width)
        , decimals(std::clamp(item.decimals, 0, 6))
    {
        const int whole = width - (decimals > 0 ? 1 + decimals : 0);
        fitsBelow = bound(whole);
        negativeFitsBelow = bound(whole - 1);
    }
    quint64 bound(int wholeDigits) const
    {
        if (wholeDigits < 1)
            return 0; // even 0 takes one digit
        quint64 b = 1;
        for (int i = 0; i < std::min(wholeDigits + decimals, 19); ++i)
            b *= 10;
        return b;
    }
    bool fits(qint64 units) const
    {
        return units < 0 ? quint64(0) - quint64(units) < negativeFitsBelow : quint64(units) < fitsBelow;
    }
};

struct Step {
    int column = -1;
    SalaryItem item;
    CellShape shape; // of item
    Formula formula;
    QList<Binding> bindings;
    QString unusable; // why the formula cannot run for any row
};

using Row = SheetRow;

// The cell's variant is rebuilt where it stands: one built aside and
// assigned would be moved, swapped and destroyed once more, for every cell
// of every row, which costs more than rounding the number.
template <typename T> void setNumber(QVariant* cell, T n)
{
    std::destroy_at(cell);
    std::construct_at(cell, n);
}

// A value as the item's column stores it: a number rounded to the item's
// decimals and no wider than the item; a text no wider than the item.
bool storedValue(const CellShape& item, const FormulaValue& value, QVariant* stored, QString* reason,
    FormulaValue* readBack = nullptr)
{
    if (item.text) {
        if (value.type != ValueType::Text) {
            *reason = QStringLiteral("公式的数据类型与项目不一致");
            return false;
        }
        // The column is fixed-width: its trailing blanks are implied, so they
        // are not stored, and blanks beyond the width are no text too wide.
        QString text = value.text;
        while (!text.isEmpty() && text.back() == QLatin1Char(' '))
            text.chop(1);
        if (rt::byteWidth(text) > item.width) {
            *reason = QStringLiteral("字符“%1”超出项目宽度 %2").arg(value.text.left(20)).arg(item.width);
            return false;
        }
        if (readBack) {
            readBack->type = ValueType::Text;
            readBack->text = fieldText(text, item.width);
        }
        *stored = std::move(text);
        return true;
    }
    if (value.type != ValueType::Number) {
        *reason = QStringLiteral("公式的数据类型与项目不一致");
        return false;
    }
    // Rounded to the decimals as a count of their units: a number this cell
    // cannot hold does not fit in 64 bits either.
    auto tooWide = [&] {
        *reason = QStringLiteral("数值 %1 超出项目宽度 %2").arg(value.number.toString(item.decimals)).arg(item.width);
        return false;
    };
    const std::optional<qint64> units = value.number.scaled(item.decimals);
    if (!units) {
        // Beyond 64 bits: only a column wider than any item the dialog makes
        // (one restored as it was stored) can hold it.
        const std::optional<Decimal> r = value.number.rounded(item.decimals);
        if (!r || r->textWidth(item.decimals) > item.width)
            return tooWide();
        if (readBack) {
            readBack->type = ValueType::Number;
            readBack->number = *r;
        }
        setNumber(stored, r->toDouble());
        return true;
    }
    if (!item.fits(*units))
        return tooWide();
    const Decimal r = Decimal::fromScaled(*units, item.decimals);
    if (readBack) {
        readBack->type = ValueType::Number;
        readBack->number = r;
    }
    if (item.decimals == 0)
        setNumber(stored, qint64(*units));
    else
        setNumber(stored, r.toDouble());
    return true;
}

bool storedValue(const SalaryItem& item, const FormulaValue& value, QVariant* stored, QString* reason)
{
    return storedValue(CellShape(item), value, stored, reason);
}

std::optional<Decimal> numberOf(const QVariant& v)
{
    return Decimal::fromVariant(v);
}

// The same of a column of the row in hand, numbers taken as the engine holds
// them rather than through a variant of their own.
std::optional<Decimal> numberAt(const rt::Statement& query, int column)
{
    switch (query.type(column)) {
    case rt::Statement::Type::Integer:
        return Decimal::fromInt(query.integer(column));
    case rt::Statement::Type::Real:
        return Decimal::fromDouble(query.real(column));
    case rt::Statement::Type::Null:
        return Decimal();
    default:
        return numberOf(query.value(column));
    }
}

// A column of the row in hand into a cell of a row read before: a number
// over a number of its type is written where it stands, with no variant
// built, moved and destroyed.
void readCell(const rt::Statement& query, int column, QVariant* cell)
{
    switch (query.type(column)) {
    case rt::Statement::Type::Integer:
        cell->setValue(qlonglong(query.integer(column)));
        return;
    case rt::Statement::Type::Real:
        cell->setValue(query.real(column));
        return;
    default:
        *cell = query.value(column);
        return;
    }
}

// A text as the variant holds it, without a conversion when it is one.
QString textOf(const QVariant& v)
{
    return v.typeId() == QMetaType::QString ? *static_cast<const QString*>(v.constData()) : v.toString();
}

QString summaryFailure(const SummaryRows& summary)
{
    return QStringLiteral("考勤汇总 kqhzlb3 读取失败：") + summary.error;
}

} // namespace

struct PayrollComputation::Plan {
    QString unusable; // why nothing can be computed
    QStringList columns;
    QHash<QString, int> columnIndex;
    QStringList summaryColumns;
    QHash<QString, int> summaryIndex;
    QList<int> summaryRead; // the summary columns the formulas read, by their slot
    QList<SalaryItem> items;
    FormulaNames names; // the name list the steps were read against
    QList<Step> steps;
    // Columns a whole computation need not read: each is computed by a step
    // that can run, and no step reads it before. Its cell is read only for a
    // row where such a step fails, whose cell keeps what it holds.
    QList<bool> unread;
    int idColumn = -1;
    int nameColumn = -1;

    const SalaryItem* itemNamed(const QString& name) const
    {
        for (const SalaryItem& i : items) {
            if (i.name.compare(name, Qt::CaseInsensitive) == 0)
                return &i;
        }
        return nullptr;
    }

    // Where the person's summary values begin; -1 without a summary row.
    qsizetype summaryRow(const SummaryRows& summary, const Row& row) const
    {
        // The stored id is looked up where it stands, not copied out first.
        const QVariant& id = row.at(idColumn);
        if (id.typeId() == QMetaType::QString)
            return summary.first.value(*static_cast<const QString*>(id.constData()), -1);
        return summary.first.value(id.toString(), -1);
    }

    // The values the row's columns read as, each converted once per row and
    // replaced by what a step stores, so that no value goes back and forth
    // through its stored form. One serves all the rows of a computation:
    // reset() forgets a row's values without building ~80 values anew.
    struct RowValues {
        QVarLengthArray<FormulaValue, 48> values;
        QVarLengthArray<bool, 48> known;
        QVarLengthArray<FormulaValue, 32> summary;
        QVarLengthArray<bool, 32> summaryKnown;
        FormulaValue result; // of the step being run
        FormulaError error; // of the step being run, read only when it failed
        explicit RowValues(qsizetype summaryFields)
            : summary(summaryFields)
            , summaryKnown(summaryFields, false)
        {
        }
        void reset(qsizetype columns)
        {
            values.resize(columns);
            known.resize(columns);
            std::fill(known.begin(), known.end(), false);
            std::fill(summaryKnown.begin(), summaryKnown.end(), false);
        }
    };

    // A cached value set to a number; its other fields are never read, as
    // every reader checks the type (a whole value would cost a text's move).
    static void setNumber(FormulaValue& v, Decimal d)
    {
        v.type = ValueType::Number;
        v.number = d;
    }

    // Computes one step on the row in memory; false with `reason` when it fails
    // (the cell is then left as it was).
    bool run(
        const Step& s, Row& row, RowValues& cache, const SummaryRows& summary, qsizetype person, QString* reason) const
    {
        if (!s.unusable.isEmpty()) {
            *reason = s.unusable;
            return false;
        }
        // The totals name every item: room for them without an allocation.
        QVarLengthArray<const FormulaValue*, 48> values;
        for (const Binding& b : s.bindings) {
            if (!b.sheet) {
                FormulaValue& v = cache.summary[b.column];
                if (!cache.summaryKnown[b.column]) {
                    // A person without a summary row reads zeros.
                    const qsizetype at = person < 0 ? -1 : person + b.column;
                    if (at >= 0 && !summary.readable(at)) {
                        *reason = QStringLiteral("“%1”的值不是数字").arg(b.name);
                        return false;
                    }
                    setNumber(v, at < 0 ? Decimal() : summary.value(at));
                    cache.summaryKnown[b.column] = true;
                }
                values.append(&v);
                continue;
            }
            FormulaValue& cached = cache.values[b.column];
            if (cache.known[b.column] && cached.type == b.type) {
                values.append(&cached);
                continue;
            }
            const QVariant& v = row.at(b.column);
            if (b.type == ValueType::Text) {
                cached.type = ValueType::Text;
                cached.text = b.width > 0 ? fieldText(textOf(v), b.width) : textOf(v);
            } else if (const std::optional<Decimal> d = numberOf(v)) {
                setNumber(cached, *d);
            } else {
                cache.known[b.column] = false;
                *reason = QStringLiteral("“%1”的值“%2”不是数字").arg(b.name, v.toString().left(20));
                return false;
            }
            cache.known[b.column] = true;
            values.append(&cached);
        }
        if (!s.formula.evaluate(values.constData(), values.size(), &cache.result, &cache.error)) {
            *reason = cache.error.text;
            return false;
        }
        if (!storedValue(s.shape, cache.result, &row[s.column], reason, &cache.values[s.column]))
            return false;
        cache.known[s.column] = true;
        return true;
    }

    // The first `count` rows (all: -1); `done` hears the rows computed, from
    // `doneBefore` on. Rows read without their `unread` cells are given
    // `reread`: a row where a step of such a cell fails is read whole by it and
    // computed again; false when that read fails.
    bool computeRows(QList<Row>& rows, const SummaryRows& summary, bool skipConstants, QList<ComputeFailure>* failures,
        const std::function<void(int)>& done = {}, qsizetype count = -1, int doneBefore = 0,
        const std::function<bool(qsizetype)>& reread = {}) const
    {
        if (count < 0)
            count = rows.size();
        // Every person's summary row is looked up before any row is computed:
        // the lookups do not depend on one another, so the processor overlaps
        // their cache misses, which the formulas in between would keep apart.
        QList<qsizetype> persons(count);
        for (qsizetype r = 0; r < count; ++r)
            persons[r] = summaryRow(summary, rows[r]);
        RowValues cache(summaryRead.size());
        for (qsizetype r = 0; r < count; ++r) {
            const qsizetype failedBefore = failures->size();
            if (computeRow(rows[r], summary, persons[r], skipConstants, failures, cache) && reread) {
                failures->resize(failedBefore);
                if (!reread(r))
                    return false;
                computeRow(rows[r], summary, persons[r], skipConstants, failures, cache);
            }
            if (done)
                done(doneBefore + int(r + 1));
        }
        return true;
    }

    // Every step of the row; the failures are appended. True when a step of an
    // `unread` cell failed.
    // The step of column `fixed` (-1: none) is left out: its cell keeps what it holds.
    bool computeRow(Row& row, const SummaryRows& summary, qsizetype person, bool skipConstants,
        QList<ComputeFailure>* failures, RowValues& cache, int fixed = -1) const
    {
        cache.reset(row.size());
        bool unreadFailed = false;
        for (const Step& s : steps) {
            if ((skipConstants && s.item.constant) || s.column == fixed)
                continue;
            QString reason;
            if (!run(s, row, cache, summary, person, &reason)) {
                failures->append({ row.at(idColumn).toString(), row.at(nameColumn).toString(), s.item.name, reason });
                unreadFailed = unreadFailed || unread.at(s.column);
            }
        }
        return unreadFailed;
    }

    // The rows of the sheet the condition leaves, with their record numbers
    // first, in record order; `tail` follows the condition. `leaveUnread`
    // reads the `unread` columns as NULL.
    QString sheetSelect(const QString& where, const QString& tail = QString(), bool leaveUnread = false) const
    {
        QStringList quoted;
        for (int i = 0; i < columns.size(); ++i)
            quoted << (leaveUnread && unread.at(i) ? QStringLiteral("NULL") : rt::q(columns.at(i)));
        return QStringLiteral("SELECT rowid, %1 FROM %2 WHERE (%3)%4 ORDER BY rowid")
            .arg(quoted.join(QStringLiteral(", ")), rt::Database::qualified(kSheetTable),
                where.isEmpty() ? QStringLiteral("1") : where, tail);
    }

    // Runs `query` (a sheetSelect) to its end into the rows from `first` on,
    // reusing the rows and cells already there; `count` is what it read.
    // With `leaveUnread` (a query that reads them as NULL) the `unread` cells
    // of a row read before are not touched: their steps write them before any
    // step reads them.
    bool readInto(rt::Statement& query, QList<qint64>* recnos, QList<Row>* rows, qsizetype first, qsizetype* count,
        QString* error, bool leaveUnread = false) const
    {
        *count = 0;
        rt::EngineError failed;
        while (query.next(&failed)) {
            const qsizetype at = first + (*count)++;
            if (at < rows->size()) {
                (*recnos)[at] = query.integer(0);
                QVariant* cells = (*rows)[at].data();
                for (int i = 0; i < columns.size(); ++i) {
                    if (!leaveUnread || !unread.at(i))
                        readCell(query, i + 1, &cells[i]);
                }
                continue;
            }
            recnos->append(query.integer(0));
            Row& r = rows->emplaceBack();
            r.reserve(columns.size());
            for (int i = 0; i < columns.size(); ++i)
                r.emplaceBack(query.value(i + 1));
        }
        if (!failed.ok()) {
            *error = failed.text;
            return false;
        }
        return true;
    }

    bool readRows(
        const QString& where, const QVariantList& binds, QList<qint64>* recnos, QList<Row>* rows, QString* error) const
    {
        rt::Statement query(sheetSelect(where));
        if (!query.ok()) {
            *error = query.error().text;
            return false;
        }
        for (int i = 0; i < binds.size(); ++i)
            query.bind(i, binds.at(i));
        qsizetype count = 0;
        return readInto(query, recnos, rows, rows->size(), &count, error);
    }

    // The summary rows, each field the formulas read decoded once. Only the
    // person's id and those fields are named: the engine extracts every column
    // a query names from every row. A read that fails says why in `error`.
    SummaryRows readSummary(const QString& personId = QString()) const
    {
        SummaryRows out;
        if (summaryColumns.isEmpty())
            return out;
        QStringList named { summaryIndex.contains(kPersonId) ? rt::q(kPersonId) : QStringLiteral("NULL") };
        for (int column : summaryRead)
            named << rt::q(summaryColumns.at(column));
        QString sql = QStringLiteral("SELECT %1 FROM %2")
                          .arg(named.join(QStringLiteral(", ")), rt::Database::qualified(kSummaryTable));
        if (!personId.isNull())
            sql += QStringLiteral(" WHERE \"用户编号\" = ?");
        sql += QStringLiteral(" ORDER BY rowid");
        rt::Statement query(sql);
        if (!query.ok()) {
            out.error = query.error().text;
            return out;
        }
        if (!personId.isNull())
            query.bind(0, personId);
        rt::EngineError failed;
        while (query.next(&failed)) {
            const QString key = query.type(0) == rt::Statement::Type::Text ? query.text(0) : query.value(0).toString();
            // A person's first row holds; a later one of the same id is left.
            const qsizetype persons = out.first.size();
            qsizetype& first = out.first[key];
            if (out.first.size() == persons)
                continue;
            first = out.units.size();
            for (int i = 1; i <= summaryRead.size(); ++i)
                out.append(numberAt(query, i));
        }
        if (!failed.ok())
            out.error = failed.text;
        return out;
    }

    // One row by its record number: read, computed, changed further by
    // `more` (which names the columns it changed), written.
    // One row read, worked on and written. `work` computes it with the
    // compute function (as often as it needs, the step of a fixed column left
    // out) and gives back the columns it changed beyond the steps'.
    using Compute = std::function<void(int fixedColumn)>;
    using RowWork = std::function<QList<int>(Row&, ComputeResult&, const Compute&)>;
    ComputeResult oneRow(qint64 recno, bool skipConstants, const RowWork& work = {}) const
    {
        ComputeResult result;
        if (!unusable.isEmpty()) {
            result.error = unusable;
            return result;
        }
        QList<qint64> recnos;
        QList<Row> rows;
        if (!readRows(QStringLiteral("rowid = ?"), { recno }, &recnos, &rows, &result.error))
            return result;
        if (rows.isEmpty()) {
            result.ok = true;
            return result;
        }
        const SummaryRows summary = readSummary(rows[0].at(idColumn).toString());
        if (!summary.error.isEmpty()) {
            result.error = summaryFailure(summary);
            return result;
        }
        RowValues cache(summaryRead.size());
        const qsizetype person = summaryRow(summary, rows[0]);
        const Compute compute
            = [&](int fixed) { computeRow(rows[0], summary, person, skipConstants, &result.failures, cache, fixed); };
        QList<int> changed;
        if (work)
            changed = work(rows[0], result, compute);
        else
            compute(-1);
        rt::Transaction tx;
        if (!writeRows(recnos, rows, &result.error, changed) || !tx.commit(&result.error))
            return result;
        result.ok = true;
        result.rows = 1;
        return result;
    }

    const Step* stepOf(int column) const
    {
        for (const Step& s : steps) {
            if (s.column == column)
                return &s;
        }
        return nullptr;
    }

    // The update of the computed columns (the steps', then `extra`), prepared once.
    struct Writer {
        QList<int> cols;
        std::unique_ptr<rt::Statement> update; // none when there is nothing to write

        Writer(const Plan& p, const QList<int>& extra)
        {
            for (const Step& s : p.steps)
                cols << s.column;
            for (int c : extra) {
                if (!cols.contains(c))
                    cols << c;
            }
            QStringList sets;
            for (int c : cols)
                sets << rt::q(p.columns.at(c)) + QStringLiteral(" = ?");
            if (!cols.isEmpty())
                update = std::make_unique<rt::Statement>(
                    QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                        .arg(rt::Database::qualified(kSheetTable), sets.join(QStringLiteral(", "))));
        }
        bool ok(QString* error) const
        {
            if (update && !update->ok()) {
                *error = update->error().text;
                return false;
            }
            return true;
        }
        // The first `count` rows; false when the table refused one.
        bool write(const QList<qint64>& recnos, const QList<Row>& rows, qsizetype count, QString* error)
        {
            if (!update)
                return true;
            rt::EngineError refused;
            for (qsizetype r = 0; r < count; ++r) {
                for (int i = 0; i < cols.size(); ++i)
                    update->bind(i, rows.at(r).at(cols.at(i)));
                update->bind(int(cols.size()), recnos.at(r));
                if (!update->exec(&refused)) {
                    *error = refused.text;
                    return false;
                }
            }
            return true;
        }
    };

    // Writes the computed columns of the rows; false when the table refused.
    bool writeRows(
        const QList<qint64>& recnos, const QList<Row>& rows, QString* error, const QList<int>& extra = {}) const
    {
        Writer writer(*this, extra);
        return writer.ok(error) && writer.write(recnos, rows, rows.size(), error);
    }
};

PayrollComputation::PayrollComputation()
    : m_plan(std::make_shared<Plan>())
{
    Plan& p = *m_plan;
    p.columns = columnsOf(kSheetTable);
    for (int i = 0; i < p.columns.size(); ++i)
        p.columnIndex.insert(p.columns.at(i), i);
    p.idColumn = int(p.columns.indexOf(kPersonId));
    p.nameColumn = int(p.columns.indexOf(kPersonName));
    if (p.idColumn < 0 || p.nameColumn < 0 || p.columns.size() < 9) {
        p.unusable = QStringLiteral("工资表 rygztemp 的结构不完整");
        return;
    }
    p.summaryColumns = columnsOf(kSummaryTable);
    for (int i = 0; i < p.summaryColumns.size(); ++i)
        p.summaryIndex.insert(p.summaryColumns.at(i), i);
    p.items = loadSalaryItems();
    p.names = loadNameList();
    const FormulaNames& names = p.names;

    // The item columns from column 10 on, then the three totals.
    QList<int> order;
    for (int c = 9; c < p.columns.size(); ++c)
        order << c;
    order << 6 << 7 << 8;
    for (int c : order) {
        const SalaryItem* item = p.itemNamed(p.columns.at(c));
        if (!item || item->formula.trimmed().isEmpty())
            continue;
        Step s;
        s.column = c;
        s.item = *item;
        s.shape = CellShape(s.item);
        s.formula = Formula::compile(item->formula.trimmed(), names);
        if (!s.formula.ok()) {
            s.unusable = QStringLiteral("公式定义不正确：") + s.formula.error().text;
        } else {
            for (int entry : s.formula.references()) {
                const FormulaName& n = names.at(entry);
                Binding b;
                b.sheet = n.sheet;
                b.type = n.type;
                b.name = n.name;
                if (n.sheet) {
                    b.column = p.columnIndex.value(n.name, -1);
                    if (const SalaryItem* i = p.itemNamed(n.name); i && i->isText() && n.type == ValueType::Text)
                        b.width = i->width;
                } else if (const int c = p.summaryIndex.value(n.name, -1); c >= 0 && n.type == ValueType::Number) {
                    // The summary figures are read by slot, each field once per person.
                    b.column = int(p.summaryRead.indexOf(c));
                    if (b.column < 0) {
                        b.column = int(p.summaryRead.size());
                        p.summaryRead << c;
                    }
                }
                if (b.column < 0 && s.unusable.isEmpty())
                    s.unusable = n.sheet ? QStringLiteral("工资表中没有“%1”列").arg(n.name)
                                         : QStringLiteral("考勤汇总中没有数字项目“%1”").arg(n.name);
                s.bindings << b;
            }
        }
        p.steps << s;
    }
    p.unread = QList<bool>(p.columns.size(), false);
    QList<bool> readBefore(p.columns.size(), false);
    readBefore[p.idColumn] = readBefore[p.nameColumn] = true;
    for (const Step& s : std::as_const(p.steps)) {
        for (const Binding& b : s.bindings) {
            if (b.sheet && b.column >= 0)
                readBefore[b.column] = true;
        }
        p.unread[s.column] = s.unusable.isEmpty() && !readBefore.at(s.column);
    }
}

ComputeResult PayrollComputation::computeAll(
    const QString& where, const QVariantList& binds, const attendance::rules::Progress& progress)
{
    ComputeResult result;
    const Plan& p = *m_plan;
    if (!p.unusable.isEmpty()) {
        result.error = p.unusable;
        return result;
    }
    // The rows are read, computed and written a batch at a time, so that a
    // row's cells are still in the processor's cache when they are computed
    // and written, and memory stays the same for any number of rows. Each
    // batch starts after the last record of the one before: a row is read
    // once, before it is changed, as if all were read first.
    // The cells the steps compute before any step reads them are not read,
    // but for a row where such a step fails (every step runs here: none is
    // left out as a constant).
    rt::Statement batch(p.sheetSelect(where, QStringLiteral(" AND rowid >= ?"), true) + QStringLiteral(" LIMIT ?"));
    rt::Statement whole(p.sheetSelect(QStringLiteral("rowid = ?")));
    if (!batch.ok() || !whole.ok()) {
        result.error = batch.ok() ? whole.error().text : batch.error().text;
        return result;
    }
    for (int i = 0; i < binds.size(); ++i)
        batch.bind(i, binds.at(i));
    // A count the engine cannot give leaves the bar without a total; the rows'
    // own read then says why.
    const QString counted
        = QStringLiteral("SELECT count(*) FROM %1 WHERE (%2)")
              .arg(rt::Database::qualified(kSheetTable), where.isEmpty() ? QStringLiteral("1") : where);
    const int total = rt::Database::scalar(counted, binds).toInt();
    if (progress.reset)
        progress.reset(total);
    // Figures half read would compute the rest of the persons from zeros.
    const SummaryRows summary = p.readSummary();
    if (!summary.error.isEmpty()) {
        result.error = summaryFailure(summary);
        return result;
    }
    rt::Transaction tx;
    if (!tx.active()) {
        result.error = tx.beginError();
        return result;
    }
    Plan::Writer writer(p, {});
    if (!writer.ok(&result.error))
        return result;
    constexpr qsizetype kBatch = 256;
    QList<qint64> recnos;
    QList<Row> rows;
    qint64 from = std::numeric_limits<qint64>::min();
    int done = 0;
    for (;;) {
        batch.bind(int(binds.size()), from);
        batch.bind(int(binds.size()) + 1, qint64(kBatch));
        qsizetype count = 0;
        if (!p.readInto(batch, &recnos, &rows, 0, &count, &result.error, true))
            return result;
        const auto reread = [&](qsizetype r) {
            whole.bind(0, recnos.at(r));
            QList<qint64> id;
            QList<Row> one;
            qsizetype n = 0;
            if (!p.readInto(whole, &id, &one, 0, &n, &result.error))
                return false;
            if (n != 1) {
                result.error = QStringLiteral("工资表的记录 %1 无法重新读取").arg(recnos.at(r));
                return false;
            }
            rows[r] = std::move(one[0]);
            return true;
        };
        if (!p.computeRows(rows, summary, false, &result.failures, progress.update, count, done, reread))
            return result;
        if (!writer.write(recnos, rows, count, &result.error))
            return result;
        done += int(count);
        if (count < kBatch || recnos.at(count - 1) == std::numeric_limits<qint64>::max())
            break;
        from = recnos.at(count - 1) + 1;
    }
    if (!tx.commit(&result.error))
        return result;
    result.ok = true;
    result.rows = done;
    return result;
}

ComputeResult PayrollComputation::computeRow(qint64 recno, bool skipConstants)
{
    return m_plan->oneRow(recno, skipConstants);
}

ComputeResult PayrollComputation::recalculate(qint64 recno, const TaxSettings& tax)
{
    const Plan& p = *m_plan;
    return p.oneRow(recno, false, [&](Row& row, ComputeResult& result, const Plan::Compute& compute) -> QList<int> {
        if (tax.daikoushui != 1) {
            compute(-1);
            return {};
        }
        const QList<TaxBracket> brackets = loadTaxBrackets();
        const SalaryItem* taxItem = p.itemNamed(kTaxItem);
        const int taxColumn = taxItem ? p.columnIndex.value(taxItem->name, -1) : -1;
        const SalaryItem* gross = p.itemNamed(kGross);
        const SalaryItem* deductions = p.itemNamed(kDeductions);
        const SalaryItem* net = p.itemNamed(kNet);
        if (brackets.isEmpty()) {
            compute(-1);
            result.notes << QStringLiteral("税率表中没有税率，未计算代扣税。");
            return {};
        }
        if (!taxItem || taxItem->isText() || taxColumn < 9 || !gross || !deductions || !net) {
            compute(-1);
            result.notes << QStringLiteral("工资项目中没有数字项目“代扣税”，未计算代扣税。");
            return {};
        }
        const QString personId = row.at(p.idColumn).toString();
        auto fail = [&](const QString& item, const QString& why) {
            result.failures.append({ personId, row.at(p.nameColumn).toString(), item, why });
        };
        // The tax column belongs to the tax step. The row is computed once
        // without any tax, which gives the taxable amount whatever the last
        // run left; then again with the tax, for the items that read it.
        // Every run thus starts from the same figures.
        const QVariant formerTax = row.at(taxColumn), formerDeductions = row.at(7);
        const Step* deductionStep = p.stepOf(7);
        row[taxColumn] = QVariant();
        if (!deductionStep)
            row[7] = QVariant(); // without a formula 扣款合计 holds the tax alone
        compute(taxColumn);
        const bool netFailed = std::any_of(
            result.failures.cbegin(), result.failures.cend(), [](const ComputeFailure& f) { return f.item == kNet; });
        const std::optional<Decimal> netValue = numberOf(row.at(8));
        auto withoutTax = [&] {
            row[taxColumn] = formerTax;
            row[7] = formerDeductions;
            result.failures.clear();
            compute(-1);
            return QList<int>();
        };
        if (netFailed || !netValue) {
            // No tax without 实发合计: the row as the plain computation leaves it.
            withoutTax();
            if (!netFailed)
                fail(kTaxItem, QStringLiteral("合计项目的值不是数字"));
            return {};
        }
        const bool foreign = rt::Database::scalar(QStringLiteral("SELECT \"外籍人员\" FROM \"customer\" WHERE "
                                                                 "\"用户编号\" = ? ORDER BY rowid LIMIT 1"),
                                 { personId })
                                 .toInt()
            != 0;
        std::optional<Decimal> taxable = Decimal::sub(*netValue, tax.jishu);
        if (taxable && foreign)
            taxable = Decimal::sub(*taxable, tax.fujiafei);
        const std::optional<Decimal> amount = taxable ? taxOf(*taxable, brackets) : std::nullopt;
        QVariant taxStored;
        QString reason;
        if (!amount)
            reason = QStringLiteral("数值溢出");
        if (!amount || !storedValue(*taxItem, FormulaValue::ofNumber(*amount), &taxStored, &reason)) {
            withoutTax();
            fail(kTaxItem, reason);
            return {};
        }
        row[taxColumn] = taxStored;
        result.failures.clear();
        compute(taxColumn);
        // 扣款合计 takes the stored tax once: through its formula when that
        // names 代扣税 (a deduction item), else added here, formula or not.
        const bool inFormula = deductionStep && deductionStep->formula.ok()
            && deductionStep->formula.references().contains(p.names.indexOf(taxItem->name));
        if (!inFormula) {
            const std::optional<Decimal> stored = numberOf(taxStored), grossValue = numberOf(row.at(6));
            const std::optional<Decimal> former = numberOf(row.at(7));
            const std::optional<Decimal> newDed = former && stored ? Decimal::add(*former, *stored) : std::nullopt;
            QVariant dedStored, netStored;
            QString failedItem = kDeductions;
            reason = QStringLiteral("数值溢出");
            if (newDed && storedValue(*deductions, FormulaValue::ofNumber(*newDed), &dedStored, &reason)) {
                failedItem = kNet;
                reason = QStringLiteral("数值溢出");
                const std::optional<Decimal> newNet
                    = grossValue ? Decimal::sub(*grossValue, *numberOf(dedStored)) : std::nullopt;
                if (newNet)
                    storedValue(*net, FormulaValue::ofNumber(*newNet), &netStored, &reason);
            }
            if (!netStored.isValid()) {
                withoutTax();
                fail(failedItem, reason);
                return {};
            }
            row[7] = dedStored;
            row[8] = netStored;
        }
        return { taxColumn, 7, 8 };
    });
}

bool PayrollComputation::readRows(
    const QString& where, const QVariantList& binds, QList<qint64>* recnos, QList<SheetRow>* rows, QString* error) const
{
    if (!m_plan->unusable.isEmpty()) {
        *error = m_plan->unusable;
        return false;
    }
    return m_plan->readRows(where, binds, recnos, rows, error);
}

SummaryRows PayrollComputation::readSummary() const
{
    return m_plan->readSummary();
}

void PayrollComputation::computeRows(
    QList<SheetRow>& rows, const SummaryRows& summary, bool skipConstants, QList<ComputeFailure>* failures) const
{
    if (m_plan->unusable.isEmpty())
        m_plan->computeRows(rows, summary, skipConstants, failures);
}

bool PayrollComputation::writeRows(const QList<qint64>& recnos, const QList<SheetRow>& rows, QString* error) const
{
    return m_plan->writeRows(recnos, rows, error);
}

TaxSettings readTaxSettings()
{
    TaxSettings t;
    const QString section = QStringLiteral("GongZi");
    auto number = [&](const char* key) {
        return Decimal::parse(rt::iniText(section, QString::fromLatin1(key), 40)).value_or(Decimal());
    };
    t.jishu = number("JiShu");
    t.fujiafei = number("FuJiaFei");
    t.daikoushui = int(rt::iniNumber(section, QStringLiteral("DaiKouShui"), 10));
    return t;
}

QList<TaxBracket> loadTaxBrackets()
{
    QList<TaxBracket> out;
    QSqlQuery query(rt::Database::db());
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("SELECT \"应纳税所得额下限\", \"应纳税所得额上限\", \"税率\", \"速算扣除数\" FROM %1 "
                           "ORDER BY rowid")
                .arg(rt::Database::qualified(kTaxTable))))
        return out;
    while (query.next()) {
        TaxBracket b;
        b.lower = numberOf(query.value(0)).value_or(Decimal());
        b.upper = numberOf(query.value(1)).value_or(Decimal());
        b.rate = numberOf(query.value(2)).value_or(Decimal());
        b.quick = numberOf(query.value(3)).value_or(Decimal());
        out << b;
    }
    return out;
}

std::optional<Decimal> taxOf(const Decimal& taxable, const QList<TaxBracket>& brackets)
{
    if (brackets.isEmpty() || !(Decimal() < taxable))
        return Decimal();
    // The brackets from the lowest, whatever order the table holds them in.
    QList<TaxBracket> ordered = brackets;
    std::stable_sort(
        ordered.begin(), ordered.end(), [](const TaxBracket& a, const TaxBracket& b) { return a.lower < b.lower; });
    const Decimal cent = *Decimal::parse(u"0.01");
    auto taxIn = [&](const TaxBracket& b) -> std::optional<Decimal> {
        const std::optional<Decimal> product = Decimal::mul(taxable, b.rate);
        const std::optional<Decimal> share = product ? Decimal::div(*product, Decimal::fromInt(100)) : std::nullopt;
        return share ? Decimal::sub(*share, b.quick) : std::nullopt;
    };
    for (const TaxBracket& b : ordered) {
        const std::optional<Decimal> from = Decimal::add(b.lower, cent);
        if (from && !(taxable < *from) && !(b.upper < taxable))
            return taxIn(b);
    }
    // Above every bracket: the one of the highest lower bound.
    if (std::all_of(ordered.cbegin(), ordered.cend(), [&](const TaxBracket& b) { return b.upper < taxable; }))
        return taxIn(ordered.last());
    // In a gap the bracket below counts; below the first there is no tax.
    const TaxBracket* below = nullptr;
    for (const TaxBracket& b : ordered) {
        if (b.upper < taxable && (!below || below->upper < b.upper))
            below = &b;
    }
    return below ? taxIn(*below) : Decimal();
}

bool itemCellValue(const SalaryItem& item, const FormulaValue& value, QVariant* stored, QString* reason)
{
    return storedValue(item, value, stored, reason);
}

QString failureMessage(const ComputeResult& result)
{
    QStringList lines;
    if (!result.failures.isEmpty()) {
        lines << QStringLiteral("以下工资项目计算失败，其值未改变：");
        // One line per item and reason, with the persons it failed for.
        QList<QPair<QString, QStringList>> groups;
        for (const ComputeFailure& f : result.failures) {
            const QString key = QStringLiteral("%1（%2）").arg(f.item, f.reason);
            const QString person = QStringLiteral("%1 %2").arg(f.personId, f.personName.trimmed());
            auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
            if (it == groups.end())
                groups.append({ key, { person } });
            else
                it->second << person;
        }
        constexpr int kShownPersons = 10;
        for (const auto& [key, persons] : groups) {
            QString line = key + QStringLiteral("：") + persons.mid(0, kShownPersons).join(QStringLiteral("、"));
            if (persons.size() > kShownPersons)
                line += QStringLiteral(" 等 %1 人").arg(persons.size());
            lines << line;
        }
    }
    lines << result.notes;
    return lines.join(QLatin1Char('\n'));
}

} // namespace payroll
