#pragma once

// The salary formula language: one-line expressions over the names of the
// name list `xmmctemp` (summary figures, staff fields, salary items), with
// number, text, date and logical literals, the arithmetic, comparison and
// logical operators and fifteen functions.
//
// A formula is untrusted text (it may come back from a restored snapshot), so
// it is read by this closed interpreter only: lexed (formulalexer), parsed
// and typed into a small program (formulacompiler) for a stack machine
// (formulamachine), and run with bounded length, nesting, numbers and texts
// (formulavalues). Nothing of it ever reaches SQL, a script engine or a shell.
// This is the one header callers include.
//
// Typical use:
//   const FormulaNames names = FormulaNames::withItems(items);
//   const FormulaCheck check = checkformula(text, ValueType::Number, names, itemName);
//   const Formula f = Formula::compile(text, names);   // once per computation
//   for each row: values[i] = value of names.at(f.references()[i]); f.evaluate(values, &result, &error);

#include "payroll/formulavalues.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace payroll {

namespace detail {
struct FormulaProgram;
}

// A formula read against one name list, ready to run many times.
class Formula {
public:
    Formula();
    ~Formula();
    Formula(const Formula&);
    Formula& operator=(const Formula&);

    // Reads `text` (blanks around it are ignored) against `names`; ok() or error().
    static Formula compile(const QString& text, const FormulaNames& names);

    bool ok() const;
    const FormulaError& error() const;
    // The type of every value the formula gives (known without running it).
    ValueType type() const;
    // The entries of the name list the formula names, in order of first use.
    const QList<int>& references() const;
    // True when the formula names at least one entry of the sheet (表名 "rygztemp").
    bool readsSheet() const;

    // Runs the formula with values[i] standing for references()[i] (`count` of
    // them). Only the branch that iif chooses, and only the operands that and/or
    // need, are evaluated. False with `error` filled on a failure.
    bool evaluate(const FormulaValue* values, qsizetype count, FormulaValue* result, FormulaError* error) const;
    // The same with values[i] pointing at the value of references()[i].
    bool evaluate(const FormulaValue* const* values, qsizetype count, FormulaValue* result, FormulaError* error) const;

private:
    std::shared_ptr<const detail::FormulaProgram> m_program; // shared between copies
};

struct FormulaResult {
    bool ok = false;
    FormulaValue value;
    FormulaError error;
};

// `evalformula`: the value of `text` with `valueOf(entry)` giving the value of
// every entry of `names` the formula uses; reads and changes nothing else.
FormulaResult evalformula(
    const QString& text, const FormulaNames& names, const std::function<FormulaValue(int entry)>& valueOf);

enum class CheckOutcome : quint8 { Accepted, Invalid, WrongType };

struct FormulaCheck {
    CheckOutcome outcome = CheckOutcome::Invalid;
    bool readsSheet = false; // with Accepted: the formula names an entry of the sheet
    FormulaError error; // with Invalid: why
};

// `checkformula`: types the whole formula (both branches of every iif) without
// running it. Accepted when its value has the `expected` type (Number or Text);
// WrongType when it reads but gives another type; Invalid when it does not
// read, or when it names `ownItem` (a formula may not feed on its own item).
FormulaCheck checkformula(
    const QString& text, ValueType expected, const FormulaNames& names, const QString& ownItem = QString());

// True when `name` can stand in a formula as a whole identifier and serve as a
// column name: a letter (Chinese characters are letters) or "_", then letters,
// digits and "_" only.
bool isFormulaName(const QString& name);

// The fifteen functions, in the order the formula screens list them.
const QStringList& formulaFunctions();

// What the formula help shows for one function.
struct FunctionHelp {
    QString name;
    QString format; // after "函数格式："
    QString meaning; // after "函数功能："
    QString example; // after "应用示例："
    QString formula; // the example formula
};
// The fifteen entries of the help, in the order of formulaFunctions().
const QList<FunctionHelp>& functionHelp();

} // namespace payroll
