#pragma once

#include "platform/runtime/database.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The door holiday calendar: each day of a door may be marked with one of
// eight holiday types in `holiday1`, one row per door and date.
namespace devices {

struct Rgb {
    int red = 255;
    int green = 255;
    int blue = 255;
    bool operator==(const Rgb& o) const { return red == o.red && green == o.green && blue == o.blue; }
};

inline constexpr int kFirstHolidayYear = 2000;
inline constexpr int kLastHolidayYear = 2099;

// The nine entries of the day menu: "空白", then "類型一" .. "類型八".
const QStringList& holidayEntries();
// The type code of menu entry 2..9 ("00".."07"); empty for entry 1 and out-of-range numbers.
QString holidayCodeOfEntry(int entry);
// The colour of a type code; white for no code or any code outside "00".."07".
Rgb holidayColour(const QString& code);
// The colour of menu entry 1..9.
Rgb holidayEntryColour(int entry);

// The year after a "前一年" / "後一年" click: moved only while it stays in 2000..2099.
int previousHolidayYear(int year);
int nextHolidayYear(int year);

// The type code of the door's first row (in door-number order) for the date;
// empty when the day is not marked.
QString holidayType(const QString& door, const QDate& date);

// Applies menu entry 1..9 to the door's date: "空白" deletes the first row of
// that date (writing nothing when there is none); a type changes that row's
// code or adds a row. Other days, doors and years stay as they were. False
// (error filled) when the table refused.
bool applyHolidayEntry(const QString& door, const QDate& date, int entry, rt::EngineError* error = nullptr);

} // namespace devices
