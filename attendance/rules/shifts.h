#pragma once

// Shifts (`planwork`): the encoding of a shift's periods and per-period values,
// the checks of an ordinary shift, and the table's rows.

#include "platform/runtime/database.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

namespace attendance::rules {

// The kinds of the add-shift dialog's list, in its order.
enum class ShiftKind { Ordinary = 0, TwoShift = 1, ThreeShift = 2 };
// The kind's name as the dialog lists it and proposes it as description.
QString shiftKindName(ShiftKind kind);

// One period as the dialog holds it.
struct PeriodInput {
    QTime start = QTime(0, 0);
    QTime end = QTime(0, 0);
    int rest = 0; // minutes 0-1440
    bool overtime = false; // the whole period is overtime
    int overtimeKind = 1; // 1 weekday, 2 rest day, 3 statutory holiday (while overtime)
    int midOvertime = 0; // minutes 0-1440 (not counted while overtime)
    bool straight = false; // overtime straight after the end counts
    bool noOffPunch = false;
};

struct ShiftInput {
    QString code;
    QString description;
    ShiftKind kind = ShiftKind::Ordinary;
    int periods = 1; // the option value n of an ordinary shift
    PeriodInput period[3];
};

// One stored row of `planwork`, every field as text.
struct ShiftRow {
    qint64 recno = 0;
    QString code;
    QString description;
    QString period1, period2, period3;
    QString type;
    QString rest, midOvertime, overtimeKind, noOffPunch, straight;
};

// The code as stored and compared: cut to 4 bytes of the code page, blank-padded to 4.
QString paddedCode(const QString& code);
// "HH:MM-HH:MM" of two times of day (seconds ignored).
QString periodText(const QTime& start, const QTime& end);
// The two times of a period text; nullopt unless it is exactly HH:MM-HH:MM with valid times.
std::optional<QPair<QTime, QTime>> parsePeriodText(const QString& text);
// Minutes of a period: end - start, or 1440 - (start - end) when it runs past
// midnight; equal times give 1440.
int periodMinutes(const QTime& start, const QTime& end);
// How many periods the shift uses: n for an ordinary shift, 2 or 3 for a rotation.
int usedPeriods(const ShiftInput& shift);
// The two-character type code ("10" .. "51").
QString typeCode(const ShiftInput& shift);

// The refusal texts of an ordinary shift's checks.
QString messageA();
QString messageB();
QString messageC();
QString messageD();
QString messageE();
// The failed checks of an ordinary shift, one message each in the order they
// are shown; empty when the shift is sound (rotations are never checked).
QStringList shiftTimeFailures(const ShiftInput& shift);
// The row the shift is stored as (periods and values beyond the used ones blank, "0" or "N").
ShiftRow encodeShift(const ShiftInput& shift);

// The live rows of `planwork` in table order.
QList<ShiftRow> liveShifts();
// The live shift with exactly this padded code.
std::optional<ShiftRow> findShift(const QString& paddedCode);
// True when a live row holds exactly this padded code.
bool shiftCodeInUse(const QString& paddedCode);
// Appends the row; its record number in `recno`. False (with the engine's error) when not stored.
bool appendShift(const ShiftRow& row, qint64* recno = nullptr, rt::EngineError* error = nullptr);
// Marks the live row `recno` deleted; false when there is no such row or the engine refused.
bool deleteShift(qint64 recno, rt::EngineError* error = nullptr);

// The periods a stored shift gives on `day`: the used periods in order, each on
// the day itself, the last one ending on the next day when the type says so.
QList<QPair<QDateTime, QDateTime>> shiftPeriodsOn(const ShiftRow& row, const QDate& day);

} // namespace attendance::rules
