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
    if (!date.isValid())
        return QString();
    return chars.mid(date.dayOfWeek() - 1, 1);
}

QString dateText(const QDate& date)
{
    return date.toString(Qt::ISODate);
}

QDate dateOf(const QVariant& stored)
{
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
    const QString sql = QStringLiteral("SELECT \"日期\" FROM \"yplanwork\" ORDER BY \"用户编号\" %1, rowid %1 LIMIT 1");
    if (query.exec(sql.arg(QStringLiteral("ASC"))) && query.next())
        span.start = dateOf(query.value(0));
    if (query.exec(sql.arg(QStringLiteral("DESC"))) && query.next())
        span.end = dateOf(query.value(0)).addDays(1);
    return span;
}

QString periodValue(const QDate& start, const QDate& end)
{
    if (start.isValid() && end.isValid() && start < end)
        return shell::attendancePeriodText(start, end.addDays(-1));
    return QStringLiteral("無");
}

RefillResult refillRoster(const QDate& start, const QDate& end, const Progress& progress)
{
    RefillResult result;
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
        QVariant id, name, number, dept, shift;
    };
    QList<Person> list;
    while (persons.next())
        list.append({ persons.value(0), persons.value(1), persons.value(2), persons.value(3), persons.value(4) });
    persons.finish();

    // The days and their weekdays are the same for everyone.
    QVariantList dates, weekdays;
    for (int i = 0; i < days; ++i) {
        const QDate d = start.addDays(i);
        dates << dateText(d);
        weekdays << weekdayChar(d);
    }

    if (progress.reset)
        progress.reset(int(list.size()));
    rt::Transaction tx;
    rt::EngineError error;
    if (!rt::Database::exec(QStringLiteral("DELETE FROM \"yplanwork\""), {}, &error)) {
        result.error = error.text;
        return result;
    }
    QSqlQuery insert(db);
    if (!insert.prepare(
            QStringLiteral("INSERT INTO \"yplanwork\"(\"用户编号\", \"用户姓名\", \"用户工号\", \"部门编号\", "
                           "\"日期\", \"星期\", \"新班别\", \"节假上班\") VALUES (?, ?, ?, ?, ?, ?, ?, 0)"))) {
        result.error = insert.lastError().text();
        return result;
    }
    int done = 0;
    for (const Person& p : list) {
        const QString shift = shiftCode(p.shift.toString());
        for (int i = 0; i < days; ++i) {
            insert.bindValue(0, p.id);
            insert.bindValue(1, p.name);
            insert.bindValue(2, p.number);
            insert.bindValue(3, p.dept);
            insert.bindValue(4, dates.at(i));
            insert.bindValue(5, weekdays.at(i));
            insert.bindValue(6, shift);
            if (!insert.exec()) {
                result.error = insert.lastError().text();
                return result;
            }
            ++result.rowsAdded;
        }
        if (days > 0)
            ++result.persons;
        if (progress.update)
            progress.update(++done);
    }
    if (!tx.commit()) {
        result.error = db.lastError().text();
        result.rowsAdded = 0;
        result.persons = 0;
        return result;
    }
    result.ok = true;
    // The section is written under the name the readers of the period expect to see.
    result.periodWritten
        = rt::iniWrite(QStringLiteral("Checking-in"), QStringLiteral("KaoQinRiQi"), periodValue(start, end));
    return result;
}

bool setHolidayWork(qint64 recno, bool works)
{
    QSqlQuery query(rt::Database::db());
    query.prepare(QStringLiteral("UPDATE \"yplanwork\" SET \"节假上班\" = ? WHERE rowid = ?"));
    query.addBindValue(works ? 1 : 0);
    query.addBindValue(recno);
    return query.exec() && query.numRowsAffected() == 1;
}

} // namespace attendance::rules
