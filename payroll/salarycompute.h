#pragma once

// The payroll computation: the salary formulas of `gzxmitem` evaluated for
// rows of the sheet `rygztemp`, over the names of `xmmctemp` bound to the row
// and to the person's summary row in `kqhzlb3` (zeros without one).
//
// A row is computed item by item from column 10 on, then 应发合计, 扣款合计 and
// 实发合计; an item reads the values other items hold at that moment. Numbers
// are stored rounded half away from zero to the item's decimals; a value wider
// than the item fails like any other formula. A failing formula leaves its
// cell as it was and the computation goes on; the result names every failure.
//
//   payroll::PayrollComputation computation;       // reads items and names once
//   payroll::ComputeResult r = computation.computeAll(filter, {}, progress);
//   if (!r.failures.isEmpty()) rt::alert(payroll::failureMessage(r), ...);

#include "attendance/rules/roster.h"
#include "payroll/formula.h"
#include "payroll/salary.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace payroll {

// The tax settings of the sheet, MENJIN.INI [GongZi]: JiShu (standard
// deduction), FuJiaFei (further deduction for foreign staff), DaiKouShui (1:
// withhold tax). A missing or unreadable value is 0, so no tax is withheld
// until a site sets them.
struct TaxSettings {
    Decimal jishu;
    Decimal fujiafei;
    int daikoushui = 0;
};
TaxSettings readTaxSettings();

// One bracket of `shuilv`.
struct TaxBracket {
    Decimal lower; // 应纳税所得额下限
    Decimal upper; // 应纳税所得额上限
    Decimal rate; // 税率, percent
    Decimal quick; // 速算扣除数
};
// The brackets in record order.
QList<TaxBracket> loadTaxBrackets();
// The tax of a taxable amount, the brackets taken by their lower bounds: 0 at
// or below 0 and below the first bracket (lower bound + 0.01); within a
// bracket (both bounds included, the lower one plus 0.01) amount × rate / 100
// − quick deduction; in a gap between brackets the bracket below; above every
// bracket, the one of the highest lower bound. nullopt on an overflow.
std::optional<Decimal> taxOf(const Decimal& taxable, const QList<TaxBracket>& brackets);

struct ComputeFailure {
    QString personId; // 用户编号
    QString personName; // 用户姓名
    QString item;
    QString reason;
};

struct ComputeResult {
    bool ok = false; // rows were read and written; single formulas may still have failed
    int rows = 0; // rows computed
    QList<ComputeFailure> failures;
    QStringList notes; // what the tax step could not do
    QString error; // with !ok: why nothing was written
};

// A row of the sheet: its columns in table order.
using SheetRow = QList<QVariant>;
// The summary rows by 用户编号: the fields the formulas read, each decoded
// once, all persons' side by side. A figure is kept as its count of
// 10^-places, 9 bytes rather than a whole Decimal's 64, so that a month's
// figures stay in the cache; the rare figure the short form cannot hold is
// kept whole beside them.
struct SummaryRows {
    QHash<QString, qsizetype> first; // 用户编号 -> the person's first field
    QList<qint64> units; // per person, one per field the formulas read
    QByteArray places; // per field: its places, or kWide, or kUnreadable
    QHash<qsizetype, Decimal> wide; // the fields marked kWide
    QString error; // why the rows could not be read (all of them); empty when they were
    static constexpr qint8 kWide = -1;
    static constexpr qint8 kUnreadable = -2; // the stored field is not a number

    void append(const std::optional<Decimal>& d)
    {
        if (d && d->isShort()) {
            units.append(d->shortUnits());
            places.append(char(d->shortPlaces()));
            return;
        }
        if (d)
            wide.insert(units.size(), *d);
        units.append(0);
        places.append(char(d ? kWide : kUnreadable));
    }
    bool readable(qsizetype at) const { return qint8(places.at(at)) != kUnreadable; }
    Decimal value(qsizetype at) const
    {
        const qint8 p = qint8(places.at(at));
        return p >= 0 ? Decimal::fromScaled(units.at(at), p) : wide.value(at);
    }
};

class PayrollComputation {
public:
    // Reads the items, the name list and the sheet's columns, and reads every
    // formula once for all the rows to come.
    PayrollComputation();

    // 按公式计算: every row the condition leaves (our SQL, ? for `binds`; empty:
    // every row), in record order, all items with a formula. All rows are
    // written together or not at all.
    ComputeResult computeAll(const QString& where = QString(), const QVariantList& binds = {},
        const attendance::rules::Progress& progress = {});
    // The recomputation of one row after a cell was left: with `skipConstants`
    // the items whose formula names no column of the sheet keep their values.
    ComputeResult computeRow(qint64 recno, bool skipConstants);
    // recalculate: the row with every item, then, with daikoushui 1, the income
    // tax into 代扣税 (whose own formula then does not run), once into 扣款合计
    // (through its formula when 代扣税 is a deduction item, else added) and out
    // of 实发合计. The taxable amount is 实发合计 without any tax, so that
    // running it again on an unchanged row gives the same figures.
    ComputeResult recalculate(qint64 recno, const TaxSettings& tax);

    // The three steps of computeAll, for a caller that measures them: the rows
    // the condition leaves with their record numbers, every summary row by
    // 用户编号, and the formulas of rows held in memory (nothing is read or
    // written; failures are appended).
    bool readRows(const QString& where, const QVariantList& binds, QList<qint64>* recnos, QList<SheetRow>* rows,
        QString* error) const;
    SummaryRows readSummary() const;
    void computeRows(
        QList<SheetRow>& rows, const SummaryRows& summary, bool skipConstants, QList<ComputeFailure>* failures) const;
    bool writeRows(const QList<qint64>& recnos, const QList<SheetRow>& rows, QString* error) const;

    struct Plan; // how each item of a row is computed

private:
    std::shared_ptr<Plan> m_plan;
};

// A value as an item's column stores it: a number rounded half away from zero
// to the item's decimals and no wider than the item (sign and point counted),
// or a text no wider than it (double-byte characters count two). False with
// `reason` for anything else.
bool itemCellValue(const SalaryItem& item, const FormulaValue& value, QVariant* stored, QString* reason);

// The one message of a computation's failures and notes, naming the persons
// and items; empty when there is nothing to say.
QString failureMessage(const ComputeResult& result);

} // namespace payroll
