#pragma once

// The compiler of the salary formula language: a formula text read against
// the name list, typed, and turned into a small program for the machine of
// formulamachine.h. Callers include payroll/formula.h.

#include "payroll/formulavalues.h"

#include <QList>
#include <QString>

namespace payroll::detail {

enum class Op : quint8 {
    PushConst,
    PushRef,
    Neg,
    Add,
    Sub,
    Mul,
    Div,
    Concat,
    Compare, // arg: comparison | type << 4
    JumpIfFalseOrPop, // and: a false left operand is the result
    JumpIfTrueOrPop, // or: a true left operand is the result
    JumpIfFalsePop, // iif
    Jump,
    InList, // arg: count of values after the first | type << 8
    Between, // arg: type
    Mod,
    Int,
    Day,
    Month,
    Year,
    Str,
    Val,
    Abs,
    Lower,
    Sqr,
    Allt,
    Upper,
};

enum Cmp : int { CmpEq, CmpNe, CmpLt, CmpGt, CmpLe, CmpGe };

struct Instr {
    Op op;
    int arg = 0;
    // With `fused`: the right operand comes from here, not from the stack:
    // a constant (fused 1) or a name's value (fused 2).
    int arg2 = 0;
    quint8 fused = 0;
};

// A compiled formula: its code, its constants, the names it reads (by their
// place in the name list) and the type of its value; or why it did not read.
struct FormulaProgram {
    FormulaError error;
    ValueType type = ValueType::Number;
    QList<Instr> code;
    QList<FormulaValue> constants;
    QList<int> references;
    QList<ValueType> referenceTypes;
    QList<QString> referenceNames;
    bool readsSheet = false;
    int maxStack = 0;
    int textOps = 0; // ops that make a new text
};

// Reads `text` (one line, blanks around it ignored) against `names` into `program`;
// false with program->error set when it does not read.
bool compileFormula(const QString& text, const FormulaNames& names, FormulaProgram* program);

} // namespace payroll::detail
