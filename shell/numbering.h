#pragma once

#include "platform/runtime/database.h"

#include <QString>

namespace shell {

// The public text that the numbering leaves for the screen that adds a row:
// "D" and the next number when the numbers in use have no gap, else empty.
QString& gcYhbh();

// The width of a numbered key field: 8 for `分配编号`, 6 for `用户编号` and `序号`, 4 otherwise.
int keyWidth(const QString& keyField);

struct NumberingOutcome {
    bool numbered = false; // the table has a `setup` row
    QString gcYhbh; // as left in gcYhbh()
    QString value1; // `setup.value1` after the run
};

// Finds out, before a row is added to `table`, whether its key numbers have a
// gap and which free number is the lowest (searched from `firstCandidate`);
// leaves the findings in gcYhbh() and in the table's `setup` row. Adds no row:
// the key field's default numbers it. False only when `setup` could not be read or written.
bool zidongbianhao(const QString& table, NumberingOutcome* outcome = nullptr, rt::EngineError* error = nullptr,
    qint64 firstCandidate = 1);

} // namespace shell
