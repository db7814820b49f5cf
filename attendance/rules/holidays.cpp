/*
 * Keeps the holiday calendar by working on one row per date. liveRow() finds the record number of
 * that row, and the other functions read, update or remove it by that number. Both the lookup and
 * the insertion pass the date through stored(), so the texts match.
 */
#include "attendance/rules/holidays.h"

#include <QSqlQuery>

namespace attendance::rules {

namespace {

const QString kTable = QStringLiteral("holiday");

QString stored(const QDate& date)
{
    return date.toString(Qt::ISODate);
}

// The record number of the date's first live row, 0 when none.
qint64 liveRow(const QDate& date)
{
    // min() over no rows is NULL, which toLongLong() turns into 0.
    return rt::Database::scalar(QStringLiteral("SELECT min(rowid) FROM %1 WHERE %2 = ?")
                                    .arg(rt::Database::qualified(kTable), rt::q(QStringLiteral("日期"))),
        { stored(date) })
        .toLongLong();
}

} // namespace

QString holidayKind(const QDate& date)
{
    const qint64 recno = liveRow(date);
    if (recno == 0)
        return QString();
    return rt::Database::scalar(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                    .arg(rt::q(QStringLiteral("类型")), rt::Database::qualified(kTable)),
        { recno })
        .toString();
}

bool isMarkedHoliday(const QDate& date)
{
    return holidayKind(date) == QLatin1String("1");
}

bool markHoliday(const QDate& date, rt::EngineError* error)
{
    if (!date.isValid())
        return false;
    // An existing row is changed, so marking a date twice does not add a second one.
    const qint64 recno = liveRow(date);
    if (recno != 0)
        return rt::Database::exec(QStringLiteral("UPDATE %1 SET %2 = '1' WHERE rowid = ?")
                                      .arg(rt::Database::qualified(kTable), rt::q(QStringLiteral("类型"))),
            { recno }, error);
    return rt::Database::exec(
        QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, '1')")
            .arg(rt::Database::qualified(kTable), rt::q(QStringLiteral("日期")), rt::q(QStringLiteral("类型"))),
        { stored(date) }, error);
}

bool markWorkday(const QDate& date, rt::EngineError* error)
{
    const qint64 recno = liveRow(date);
    // A date without a row is a working day already, which counts as success.
    if (recno == 0)
        return true;
    rt::Cursor cursor(kTable);
    // When the record cannot be reached the result is false and `error` is not filled in here.
    if (!cursor.gotoRecord(recno))
        return false;
    return cursor.remove(error);
}

} // namespace attendance::rules
