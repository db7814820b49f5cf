#pragma once

// The holiday calendar `holiday`: one live row per holiday date.

#include "platform/runtime/database.h"

#include <QDate>
#include <QString>

namespace attendance::rules {

// The kind of the first live row of the date; empty when the date has none.
QString holidayKind(const QDate& date);
// True when the date has a live row of kind "1", the only kind the calendar colours.
bool isMarkedHoliday(const QDate& date);
// Marks the date a holiday: its live row gets kind "1", or a row is added.
bool markHoliday(const QDate& date, rt::EngineError* error = nullptr);
// Marks the date a working day: its live row is marked deleted; nothing when it has none.
bool markWorkday(const QDate& date, rt::EngineError* error = nullptr);

} // namespace attendance::rules
