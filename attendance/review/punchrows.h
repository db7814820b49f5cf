#pragma once

// The expected punches `paiban` as one automatic review walks them: read ahead
// in stored order a few hundred rows at a time, judged in memory, and each
// changed row written back, with only the fields that changed, as soon as the
// walk has passed it. So the rows held stay few however many persons there
// are; the caller's transaction keeps the run all or nothing.

#include "attendance/review/checkin.h"

#include <QString>
#include <QVariant>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace attendance::review {

// Minutes of `审定值` or `中途加班` as the table holds them.
struct Minutes {
    enum Kind : char { Empty, Whole, Fraction, Other } kind = Empty; // Other: a text, never rewritten unasked
    qint64 whole = 0;
    double fraction = 0;

    // Seconds as they are stored: whole minutes when whole.
    static Minutes ofSecs(qint64 secs);
    bool operator==(const Minutes& o) const
    {
        return kind == o.kind && (kind != Whole || whole == o.whole) && (kind != Fraction || fraction == o.fraction);
    }
    QVariant value() const;
};

class PaibanRows : public PunchRows {
public:
    // Field bits of Row::changed.
    enum Field : unsigned { PunchField = 1, CodeField = 2, ValueField = 4, MidField = 8 };
    struct Row {
        qint64 recno = 0;
        QString person; // `用户编号`
        QString day; // `考勤日期` as stored, its first 10 characters
        Instant scheduled = kNoTime; // `考勤时间`
        Instant punch = kNoTime; // `打卡时间`
        bool punchExact = true; // the stored text is the punch's own form (or empty)
        QString code; // `审定项`
        Minutes value; // `审定值`
        Minutes mid; // `中途加班`
        unsigned changed = 0; // Field bits that differ from what is stored

        // Field i (0 `打卡时间`, 1 `审定项`, 2 `审定值`, 3 `中途加班`) as it stands now.
        QVariant field(int i) const;
    };

    // Reads the table on demand. ok() is false, with error(), when its statements cannot be prepared.
    PaibanRows();
    // Rows given directly (tests); nothing is read or written.
    explicit PaibanRows(std::vector<Row> rows);
    ~PaibanRows() override;

    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    // The record number of the first row; 1 when there is none.
    qint64 firstRecno() const;
    // The row at record number `recno`; nullptr when there is none, or when it
    // was passed already (released).
    const Row* row(qint64 recno) const;
    // How many rows from `recno` on, one after the other, belong to the person's day.
    int dayRun(qint64 recno, const QString& person, const QString& day) const;

    std::optional<Key> key(qint64 recno) const override;
    bool write(qint64 recno, const RowWrite& w, QString* error) override;

    // Writes every changed row before `recno` and lets go of those rows; false,
    // with error(), when the table refuses a write: the walk stops there.
    bool release(qint64 recno);
    // Writes every changed row still held.
    bool flush() { return release(std::numeric_limits<qint64>::max()); }
    // Rows written so far.
    int rowsStored() const;

private:
    struct Table;
    Row* find(qint64 recno) const;

    mutable std::deque<Row> m_rows; // ascending record numbers
    std::unique_ptr<Table> m_table; // none for rows given directly
    mutable QString m_error;
};

} // namespace attendance::review
