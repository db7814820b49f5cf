#pragma once

// The layout of one month in a grid of 6 rows by 7 weekday columns (1 = Sunday),
// and the captions of the half-year calendar. Plain logic, no widgets.

#include <QDate>
#include <QString>
#include <array>

namespace tormic {

struct MonthLayout {
    // day[row-1][col-1]: the day number in that cell, 0 for an empty (hidden) cell.
    std::array<std::array<int, 7>, 6> day {};
    int rowsUsed = 0;
    // The cell of a day as its name "date" + row + weekday column ("date17"); empty when out of range.
    QString cellOf(int d) const;
};

// Lays out `month` of `year`: day d goes to the column of its weekday and to row
// ((weekday of the 1st - 1) + d - 1) / 7 + 1.
MonthLayout layoutMonth(int year, int month);
// "date" + row digit + weekday digit.
QString cellName(int row, int weekday);
// "一月" ... "十二月".
QString monthName(int month);
// The caption of a month control: month name, one blank, the four-digit year.
QString monthCaption(int year, int month);
// The date a click on a cell means: the month whose name stands before the first
// blank of the caption, the day in the cell's caption, the year shown. Invalid
// when the caption names no month or the day is not a day of that month.
QDate dateOfCell(int year, const QString& caption, const QString& dayCaption);

// The half-year calendar's state: the year shown and the half (true = January to June).
struct HalfYear {
    int year = 2000;
    bool firstHalf = true;
    int firstMonth() const { return firstHalf ? 1 : 7; }
    // The caption of month control n (1 to 6).
    QString caption(int n) const { return monthCaption(year, firstMonth() + n - 1); }
};

} // namespace tormic
