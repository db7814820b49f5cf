#pragma once

// The machine that runs a compiled salary formula (formulacompiler.h) for one
// set of values of the names it reads. Callers include payroll/formula.h.

#include "payroll/formulacompiler.h"

namespace payroll::detail {

// Runs `program` with values[i] pointing at the value of program.references[i]
// (`count` of them, each of the type the name list gives it). Only the branch
// that iif chooses, and only the operands that and/or need, are evaluated.
// False with `error` filled on a failure.
bool runFormula(const FormulaProgram& program, const FormulaValue* const* values, qsizetype count, FormulaValue* result,
    FormulaError* error);

} // namespace payroll::detail
