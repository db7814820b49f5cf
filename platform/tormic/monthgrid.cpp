/*
 * Places the days of a month in a 6 by 7 grid and translates between cells, captions and dates.
 * layoutMonth() fills the grid that cellOf() searches, while dateOfCell() reads back the month
 * name that monthCaption() wrote. Nothing is kept between calls apart from the constant list of
 * month names, whose order gives the month numbers.
 */
#include "platform/tormic/monthgrid.h"

#include <QStringList>

namespace tormic {

namespace {

// 1 = Sunday ... 7 = Saturday.
int weekdayOf(const QDate& d)
{
    // Qt counts Monday as 1 and Sunday as 7: Sunday gives 7 % 7 + 1 = 1, Monday 1 % 7 + 1 = 2.
    return d.dayOfWeek() % 7 + 1;
}

const QStringList& monthNames()
{
    static const QStringList names { QStringLiteral("一月"), QStringLiteral("二月"), QStringLiteral("三月"),
        QStringLiteral("四月"), QStringLiteral("五月"), QStringLiteral("六月"), QStringLiteral("七月"),
        QStringLiteral("八月"), QStringLiteral("九月"), QStringLiteral("十月"), QStringLiteral("十一月"),
        QStringLiteral("十二月") };
    return names;
}

} // namespace

QString MonthLayout::cellOf(int d) const
{
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 7; ++c) {
            // Empty cells hold 0, so without the second test day 0 would find one.
            if (day[r][c] == d && d > 0)
                return cellName(r + 1, c + 1);
        }
    }
    return QString();
}

MonthLayout layoutMonth(int year, int month)
{
    MonthLayout layout;
    const QDate first(year, month, 1);
    // An impossible month, such as 13, leaves all cells 0 and rowsUsed 0.
    if (!first.isValid())
        return layout;
    const int firstWeekday = weekdayOf(first);
    for (int d = 1; d <= first.daysInMonth(); ++d) {
        const int col = weekdayOf(first.addDays(d - 1));
        // If the 1st is a Wednesday (4), day 4 gives (3 + 3) / 7 + 1 = 1 and day 5, a Sunday,
        // starts row 2. The largest case, day 31 after a Saturday start, gives 36 / 7 + 1 = 6, the
        // last row.
        const int row = ((firstWeekday - 1) + d - 1) / 7 + 1;
        layout.day[row - 1][col - 1] = d;
        layout.rowsUsed = qMax(layout.rowsUsed, row);
    }
    return layout;
}

QString cellName(int row, int weekday)
{
    return QStringLiteral("date%1%2").arg(row).arg(weekday);
}

QString monthName(int month)
{
    return month >= 1 && month <= 12 ? monthNames().at(month - 1) : QString();
}

QString monthCaption(int year, int month)
{
    return monthName(month) + QLatin1Char(' ') + QString::number(year).rightJustified(4, QLatin1Char('0'));
}

QDate dateOfCell(int year, const QString& caption, const QString& dayCaption)
{
    const QString name = caption.section(QLatin1Char(' '), 0, 0);
    // An unknown name gives -1 + 1 = 0, rejected below.
    const int month = monthNames().indexOf(name) + 1;
    bool ok = false;
    const int day = dayCaption.trimmed().toInt(&ok);
    if (month < 1 || !ok)
        return QDate();
    const QDate date(year, month, day);
    return date.isValid() ? date : QDate();
}

} // namespace tormic
