#pragma once

#include "devices/exchange.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

// Controller clocks: the 14-digit clock text the controllers exchange (year,
// month, day, weekday, hour, minute, second, each a value in two upper-case
// hexadecimal digits; weekday 1 = Sunday) and the clock run of the clock screen.
namespace devices {

// The weekday code of a date: 1 Sunday .. 7 Saturday.
int weekdayCode(const QDate& date);
// "星期日".."星期六" for 1..7; "XXXXXX" for any other code.
QString weekdayName(int code);

// Whether a controller clock can hold the date: 2000/01/01 to 2099/12/31.
bool clockCanHold(const QDate& date);
// The clock text of a PC time (year modulo 100): Friday 2024-03-15 13:45:30 -> "18030F060D2D1E".
QString clockText(const QDateTime& time);
// The time a read clock text holds (year 2000 + its year); invalid when the text
// is not 14 hexadecimal digits of a real date and time.
QDateTime clockTime(const QString& clock);
// The clock of the controller `devNo` of the open connection, read now; invalid
// when it did not answer.
QDateTime readClock(const char* devNo);
// A read clock text as the operator reads it:
// "2024年03月15日 星期五 13時45分30秒" (each field decoded from hexadecimal).
QString clockReadingText(const QString& clock);

struct ClockRun {
    bool readFirst = true; // "先查看時間"
    int baudRate = 0;      // the screen's gnBaudRate
    std::function<void(int index, bool selected)> select; // marks the item being served
};

// The clock run over the chosen controller items, first to last: each item is
// opened; with readFirst its clock is read, shown and the operator asked whether
// to set it; then it is set to the PC's time (when the PC's date is one the
// controllers can hold, else the range message), and closed. Failures are
// reported per controller and the run goes on. Gives the number of clocks set.
int runClock(const QStringList& items, const ClockRun& run);

} // namespace devices
