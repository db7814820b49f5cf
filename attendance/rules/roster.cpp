/*
 * Keeps the live roster `yplanwork`, which holds one row per person and day. refillRoster rebuilds
 * it from the persons in `customer` inside one transaction, then stores the matching period text
 * in the settings. The other functions read back the span or one person's days, or change a single
 * flag. Spans exclude their end day throughout; only the period text is built from the last day
 * itself.
 */
#include "attendance/rules/roster.h"

#include "platform/runtime/codepage.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "shell/period.h"

#include <QSqlError>
#include <QSqlQuery>

namespace attendance::rules {

QString weekdayChar(const QDate& date)
{
    static const QString chars = QStringLiteral("一二三四五六日");
    // An invalid date has day-of-week 0, which would ask for position -1 below.
    if (!date.isValid())
        return QString();
    // Qt counts Monday as 1 and Sunday as 7, so Sunday takes position 6, the last character.
    return chars.mid(date.dayOfWeek() - 1, 1);
}

QString dateText(const QDate& date)
{
    return date.toString(Qt::ISODate);
}

QDate dateOf(const QVariant& stored)
{
    // Only the first ten characters are parsed, so a stored date followed by a time is read as
    // well: "2024-03-01T00:00:00" gives 1 March.
    return QDate::fromString(stored.toString().left(10), Qt::ISODate);
}

QString shiftCode(const QString& code)
{
    return rt::padBytes(code, 4);
}

RosterSpan rosterSpan()
{
    RosterSpan span;
    QSqlQuery query(rt::Database::db());
    // Both sort keys take the same direction, so DESC yields exactly the last row of the ASC
    // order. The result covers the whole roster as long as all persons have the same days, as
    // refillRoster lays them out.
    const QString sql = QStringLiteral("SELECT \"日期\" FROM \"yplanwork\" ORDER BY \"用户编号\" %1, rowid %1 LIMIT 1");
    if (query.exec(sql.arg(QStringLiteral("ASC"))) && query.next())
        span.start = dateOf(query.value(0));
    if (query.exec(sql.arg(QStringLiteral("DESC"))) && query.next())
        span.end = dateOf(query.value(0)).addDays(1);
    return span;
}

QString periodValue(const QDate& start, const QDate& end)
{
    // A roster from 1 March to 1 April is passed on as 1 March to 31 March.
    if (start.isValid() && end.isValid() && start < end)
        return shell::attendancePeriodText(start, end.addDays(-1));
    return QStringLiteral("無");
}

RefillResult refillRoster(const QDate& start, const QDate& end, const Progress& progress)
{
    RefillResult result;
    // With no valid range this is 0: the roster is still emptied, no rows are added and the call
    // succeeds with "無" as the period.
    const int days = (start.isValid() && end.isValid() && end > start) ? int(start.daysTo(end)) : 0;

    QSqlDatabase db = rt::Database::db();
    QSqlQuery persons(db);
    persons.setForwardOnly(true);
    if (!persons.exec(QStringLiteral("SELECT \"用户编号\", \"用户姓名\", \"用户工号\", \"部门编号\", \"班别\" FROM "
                                     "\"customer\" WHERE trim(\"班别\") <> '' ORDER BY \"用户编号\", rowid"))) {
        result.error = persons.lastError().text();
        return result;
    }
    struct Person {
        QString id, name, number, dept, shift;
    };
    // The persons are read completely before any write, which gives the total for the progress and
    // lets the query be closed before the roster changes.
    QList<Person> list;
    while (persons.next())
        list.append({ persons.value(0).toString(), persons.value(1).toString(), persons.value(2).toString(),
            persons.value(3).toString(), persons.value(4).toString() });
    persons.finish();

    // The days and their weekdays are the same for everyone.
    QStringList dates, weekdays;
    for (int i = 0; i < days; ++i) {
        const QDate d = start.addDays(i);
        dates << dateText(d);
        weekdays << weekdayChar(d);
    }

    if (progress.reset)
        progress.reset(int(list.size()));
    // Every early return from here on leaves this transaction uncommitted.
    rt::Transaction tx;
    rt::EngineError error;
    if (!rt::Database::removeAll(QStringLiteral("yplanwork"), &error)) {
        result.error = error.text;
        return result;
    }
    // The order must match the column list given to the insert below, since these values are used
    // as bind positions.
    enum Column { Id, Name, JobNumber, Department, Day, Weekday, Shift, HolidayWork };
    rt::BulkInsert insert(QStringLiteral("yplanwork"),
        { QStringLiteral("用户编号"), QStringLiteral("用户姓名"), QStringLiteral("用户工号"), QStringLiteral("部门编号"),
            QStringLiteral("日期"), QStringLiteral("星期"), QStringLiteral("新班别"), QStringLiteral("节假上班") });
    if (!insert.ok()) {
        result.error = insert.error().text;
        return result;
    }
    // Bound values are expected to stay in place from row to row: this one is set once for the
    // whole run, the person's fields once per person, and only day and weekday for each row.
    insert.bind(HolidayWork, qint64(0));
    int done = 0;
    for (const Person& p : list) {
        insert.bind(Id, p.id);
        insert.bind(Name, p.name);
        insert.bind(JobNumber, p.number);
        insert.bind(Department, p.dept);
        insert.bind(Shift, shiftCode(p.shift));
        for (int i = 0; i < days; ++i) {
            insert.bind(Day, dates.at(i));
            insert.bind(Weekday, weekdays.at(i));
            if (!insert.insert(&error)) {
                result.error = error.text;
                return result;
            }
            ++result.rowsAdded;
        }
        if (days > 0)
            ++result.persons;
        if (progress.update)
            progress.update(++done);
    }
    // The bulk insert has to finish before the transaction commits. If either fails, the counts go
    // back to zero because no rows were kept.
    if (!insert.commit(&error)) {
        result.error = error.text;
        result.rowsAdded = 0;
        result.persons = 0;
        return result;
    }
    if (!tx.commit()) {
        result.error = db.lastError().text();
        result.rowsAdded = 0;
        result.persons = 0;
        return result;
    }
    // The roster stands from here on; a failure to write the period shows only in `periodWritten`
    // and does not undo it.
    result.ok = true;
    // The section is written under the name the readers of the period expect to see.
    result.periodWritten
        = rt::iniWrite(QStringLiteral("Checking-in"), QStringLiteral("KaoQinRiQi"), periodValue(start, end));
    return result;
}

QList<RosterDay> rosterDaysOf(const QString& personId)
{
    QList<RosterDay> days;
    QSqlQuery query(rt::Database::db());
    query.prepare(QStringLiteral("SELECT rowid, \"日期\", \"星期\", \"新班别\", \"节假上班\" FROM \"yplanwork\" "
                                 "WHERE \"用户编号\" = ? ORDER BY rowid"));
    query.addBindValue(personId);
    if (!query.exec())
        return days;
    while (query.next())
        days << RosterDay { query.value(0).toLongLong(), dateOf(query.value(1)), query.value(2).toString(),
            query.value(3).toString(), query.value(4).toInt() != 0 };
    return days;
}

bool setHolidayWork(qint64 recno, bool works)
{
    QSqlQuery query(rt::Database::db());
    query.prepare(QStringLiteral("UPDATE \"yplanwork\" SET \"节假上班\" = ? WHERE rowid = ?"));
    query.addBindValue(works ? 1 : 0);
    query.addBindValue(recno);
    // An update that matches no row still executes without error, so the affected count is what
    // reveals an unknown record number.
    return query.exec() && query.numRowsAffected() == 1;
}

} // namespace attendance::rules
