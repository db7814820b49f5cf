#pragma once

// The expected punches `paiban` held for one automatic review: read once in
// stored order, judged in memory, and written back in one transaction, each
// changed row once with only the fields that changed.

#include "attendance/review/checkin.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <vector>

namespace attendance::review {

class PaibanRows : public PunchRows {
public:
    struct Row {
        qint64 recno = 0;
        QString person; // `用户编号`
        QString day; // `考勤日期` as stored
        Instant scheduled = kNoTime; // `考勤时间`
        QVariant fields[4]; // `打卡时间`, `审定项`, `审定值`, `中途加班` as they stand now
        QVariant stored[4]; // the same as read
        unsigned changed = 0; // bit i: fields[i] differs from stored[i]
    };
    struct WriteFailure {
        qint64 recno = 0;
        QString person;
        QString day;
        QString reason;
    };

    PaibanRows() = default;
    // Rows given directly (tests); nothing is read or written.
    explicit PaibanRows(std::vector<Row> rows);

    // Reads the live rows in stored order; false with the reason when they cannot be read.
    bool load(QString* error);
    // The record number of the first row; 1 when there is none.
    qint64 firstRecno() const { return m_rows.empty() ? 1 : m_rows.front().recno; }
    // The row at record number `recno`; nullptr when there is none.
    const Row* row(qint64 recno) const;
    // How many rows from `recno` on, one after the other, belong to the person's day.
    int dayRun(qint64 recno, const QString& person, const QString& day) const;

    std::optional<Key> key(qint64 recno) const override;
    bool write(qint64 recno, const RowWrite& w, QString* error) override;

    // Stores every changed row in one transaction. A row the table refuses is
    // named in `failures` and the others are stored; false, with nothing
    // stored, when the transaction itself fails. The number of rows stored.
    int flush(QList<WriteFailure>* failures, QString* error);

    // The stored value of a number of seconds as minutes: whole when it is whole.
    static QVariant minutesValue(qint64 secs);

private:
    Row* find(qint64 recno);
    std::vector<Row> m_rows; // ascending record numbers
};

} // namespace attendance::review
