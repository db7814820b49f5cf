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

// The numbering of many rows added one after another (the personnel import):
// the table is read once, and the findings before each row are those that
// zidongbianhao would make then, kept up to date from the key each row got.
class Numbering {
public:
    // The gap search starts at `firstCandidate`, as zidongbianhao's does.
    explicit Numbering(const QString& table, qint64 firstCandidate = 1);
    ~Numbering();
    Numbering(const Numbering&) = delete;
    Numbering& operator=(const Numbering&) = delete;
    bool ok() const { return m_error.ok(); }
    const rt::EngineError& error() const { return m_error; } // why the table or `setup` could not be read

    // The findings before the next row; sets gcYhbh() as zidongbianhao does.
    NumberingOutcome next();
    // Writes what next() found into `setup`, as zidongbianhao does; false when it could not.
    bool store(const NumberingOutcome& outcome, rt::EngineError* error = nullptr);
    QString stored() const; // `setup.value1` as it stands
    // The row was added with this key.
    void added(const QString& key);

private:
    struct Private;
    Private* d;
    rt::EngineError m_error;
};

} // namespace shell
