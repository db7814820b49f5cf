#pragma once

#include "platform/runtime/database.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace cards {

// A named time zone: one bit per half-hour of the day, 48 in time order.
inline constexpr int kHalfHours = 48;

// The 48 half-hours of a 12-digit mask, four per digit with the highest bit
// first; a character that is not a hexadecimal digit (a blank) gives four clear bits.
QList<bool> halfHoursOfMask(const QString& mask);
// The 12 upper-case hexadecimal digits of 48 half-hours (missing ones count clear).
QString maskOfHalfHours(const QList<bool>& halfHours);
// The caption of half-hour n (1..48): "00:00至00:30" .. "23:30至24:00".
QString halfHourCaption(int n);

// The names of the zones in name order.
QStringList timeZoneNames();
// The stored mask of a zone (empty when there is none of that name).
QString timeZoneMask(const QString& name);
// True when a zone's trimmed name equals the trimmed name exactly (case counts).
bool timeZoneExists(const QString& name);
// True when an order line carries the zone's name (both trimmed).
bool timeZoneInUse(const QString& name);
// Appends a zone with a blank mask under the trimmed name.
bool addTimeZone(const QString& name, rt::EngineError* error = nullptr);
// Stores the mask of the zone.
bool storeTimeZoneMask(const QString& name, const QString& mask, rt::EngineError* error = nullptr);
// Deletes the zone; a zone in use is refused by the database (ERR_TRIGGER).
bool deleteTimeZone(const QString& name, rt::EngineError* error = nullptr);

} // namespace cards
