/*
 * Reads and edits the holiday marks of a door in `holiday1`, and maps the entries of the day menu
 * to type codes and colours. Reading and editing both start from the row with the lowest rowid for
 * the door and date, so they agree on which row counts when a date has several. An edit then
 * deletes that row, changes its code or inserts a new row.
 */
#include "devices/doorholiday.h"

#include <QSqlQuery>

namespace devices {

namespace {

// Dates are stored and compared as text, so lookup and insert must share this spelling; the
// download in devices/download.cpp skips a date spelt otherwise, such as 2024-5-1.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

QString table()
{
    return rt::Database::qualified(QStringLiteral("holiday1"));
}

// The record number of the door's first row of the date, 0 when none.
qint64 firstRecordOf(const QString& door, const QDate& date)
{
    QSqlQuery query(rt::Database::db());
    // The WHERE clause fixes the door, so rowid alone decides which row comes first.
    query.prepare(QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ? AND %3 = ? ORDER BY %2, rowid LIMIT 1")
                      .arg(table(), rt::q(QStringLiteral("门编号")), rt::q(QStringLiteral("日期"))));
    query.addBindValue(door);
    query.addBindValue(date.toString(kDateFormat));
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toLongLong();
}

} // namespace

const QStringList& holidayEntries()
{
    static const QStringList entries { QStringLiteral("空白"), QStringLiteral("類型一"), QStringLiteral("類型二"),
        QStringLiteral("類型三"), QStringLiteral("類型四"), QStringLiteral("類型五"), QStringLiteral("類型六"),
        QStringLiteral("類型七"), QStringLiteral("類型八") };
    return entries;
}

QString holidayCodeOfEntry(int entry)
{
    if (entry < 2 || entry > 9)
        return QString();
    // Entry 2 gives 0, padded to "00"; entry 9 gives "07".
    return QStringLiteral("%1").arg(entry - 2, 2, 10, QLatin1Char('0'));
}

Rgb holidayColour(const QString& code)
{
    static const Rgb colours[] = { { 255, 0, 0 }, { 255, 128, 0 }, { 255, 255, 0 }, { 0, 255, 0 }, { 0, 255, 255 },
        { 0, 0, 255 }, { 128, 0, 128 }, { 255, 128, 255 } };
    static const QStringList codes { QStringLiteral("00"), QStringLiteral("01"), QStringLiteral("02"),
        QStringLiteral("03"), QStringLiteral("04"), QStringLiteral("05"), QStringLiteral("06"), QStringLiteral("07") };
    // The position of the code picks the colour, so both lists must keep the same order: "02" is
    // at index 2, yellow.
    const int i = codes.indexOf(code);
    return i < 0 ? Rgb() : colours[i];
}

Rgb holidayEntryColour(int entry)
{
    return holidayColour(holidayCodeOfEntry(entry));
}

int previousHolidayYear(int year)
{
    // For 2000 the year before would be 1999, below the first year, so 2000 comes back unchanged.
    return year - 1 >= kFirstHolidayYear ? year - 1 : year;
}

int nextHolidayYear(int year)
{
    return year + 1 <= kLastHolidayYear ? year + 1 : year;
}

QString holidayType(const QString& door, const QDate& date)
{
    const qint64 recno = firstRecordOf(door, date);
    if (recno == 0)
        return QString();
    return rt::Database::scalar(
        QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(rt::q(QStringLiteral("类型")), table()), { recno })
        .toString();
}

bool applyHolidayEntry(const QString& door, const QDate& date, int entry, rt::EngineError* error)
{
    // Refused input returns before the table is read and leaves `error` as it was.
    if (entry < 1 || entry > 9 || !date.isValid())
        return false;
    const qint64 recno = firstRecordOf(door, date);
    if (entry == 1) {
        if (recno == 0)
            return true;
        rt::Cursor row(QStringLiteral("holiday1"));
        // Just this one row goes; a later row of the same date would then become the first.
        return row.gotoRecord(recno) && row.remove(error);
    }
    const QString code = holidayCodeOfEntry(entry);
    if (recno != 0) {
        rt::Cursor row(QStringLiteral("holiday1"));
        return row.gotoRecord(recno) && row.replace(QStringLiteral("类型"), code, error);
    }
    return rt::Database::exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                                  .arg(table(), rt::q(QStringLiteral("门编号")), rt::q(QStringLiteral("日期")),
                                      rt::q(QStringLiteral("类型"))),
        { door, date.toString(kDateFormat), code }, error);
}

} // namespace devices
