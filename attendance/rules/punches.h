#pragma once

#include "attendance/rules/roster.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace attendance::rules {

// One shift as the roster confirmation reads it from `planwork`.
struct ShiftTimes {
    QString type; // `类型`: kind and next-day mark
    QString period1; // `时间段一` … `时间段三`, "HH:MM-HH:MM"
    QString period2;
    QString period3;
};

// The scheduled check times of one roster day: start and end of each period
// used, in order; the end of the last period falls on the next day when the
// type's second character is "1". Empty for a kind other than 1 to 5.
QList<QDateTime> scheduledTimes(const ShiftTimes& shift, const QDate& day);

// The first start of a shift placed on a day (`时间段一`, characters 1-5).
QDateTime firstStart(const ShiftTimes& shift, const QDate& day);

// The kind of a shift, 1 to 5, or 0 when its type names none.
int shiftKind(const ShiftTimes& shift);

// Stored form of a date and time in `paiban` and the time fields.
QString dateTimeText(const QDateTime& t);
QDateTime dateTimeOf(const QVariant& stored);

struct ConfirmResult {
    bool ok = false;
    int rosterRows = 0; // live roster rows walked
    int punchRows = 0; // rows written to `paiban`
    QString error;
};

// Rebuilds `paiban` from the live roster and writes the windows and scheduled
// times into `time1` … `time8`, walking the roster by person tag then record
// order, so that `paiban`'s record order follows the roster's. All or nothing.
ConfirmResult confirmRoster(const Progress& progress = {});

} // namespace attendance::rules
