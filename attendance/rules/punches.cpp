#include "attendance/rules/punches.h"

#include "platform/runtime/database.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

namespace attendance::rules {

namespace {

// The leading digits of a part of a text, as a number; 0 when there are none.
int leadingNumber(const QString& text, int from, int length)
{
    const QString part = text.mid(from, length).trimmed();
    int n = 0;
    for (const QChar c : part) {
        if (!c.isDigit())
            break;
        n = n * 10 + c.digitValue();
    }
    return n;
}

// A time of day from a period text placed on a day. Hours and minutes are
// counted forward from midnight, so that an odd value still gives a time.
QDateTime placed(const QDate& day, const QString& period, bool end)
{
    const int at = end ? 6 : 0;
    const int hour = leadingNumber(period, at, 2);
    const int minute = leadingNumber(period, at + 3, 2);
    return QDateTime(day, QTime(0, 0), QTimeZone::utc()).addSecs(qint64(hour) * 3600 + qint64(minute) * 60);
}

QDateTime midpoint(const QDateTime& a, const QDateTime& b)
{
    return a.addSecs(a.secsTo(b) / 2);
}

QDateTime dayEnd(const QDate& day)
{
    return QDateTime(day, QTime(23, 59), QTimeZone::utc());
}

struct RosterRow {
    qint64 recno;
    QVariant id, name, number, dept, date;
    QString code;
};

} // namespace

int shiftKind(const ShiftTimes& shift)
{
    const QChar k = shift.type.isEmpty() ? QChar() : shift.type.at(0);
    return (k >= QLatin1Char('1') && k <= QLatin1Char('5')) ? k.digitValue() : 0;
}

QList<QDateTime> scheduledTimes(const ShiftTimes& shift, const QDate& day)
{
    static const int periodsOfKind[] = { 0, 1, 2, 3, 2, 3 };
    const int periods = periodsOfKind[shiftKind(shift)];
    const QString texts[] = { shift.period1, shift.period2, shift.period3 };
    const bool nextDay = shift.type.size() > 1 && shift.type.at(1) == QLatin1Char('1');
    QList<QDateTime> times;
    for (int p = 0; p < periods; ++p) {
        times << placed(day, texts[p], false);
        const bool last = p == periods - 1;
        times << placed(last && nextDay ? day.addDays(1) : day, texts[p], true);
    }
    return times;
}

QDateTime firstStart(const ShiftTimes& shift, const QDate& day)
{
    return placed(day, shift.period1, false);
}

QString dateTimeText(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime dateTimeOf(const QVariant& stored)
{
    QDateTime t = QDateTime::fromString(stored.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    t.setTimeZone(QTimeZone::utc());
    return t;
}

ConfirmResult confirmRoster(const Progress& progress)
{
    ConfirmResult result;
    QSqlDatabase db = rt::Database::db();

    // The first live row of each code is the shift; codes compare over the full width.
    QHash<QString, ShiftTimes> shifts;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT \"班别\", \"类型\", \"时间段一\", \"时间段二\", \"时间段三\" FROM "
                                       "\"planwork\" ORDER BY rowid"))) {
            result.error = query.lastError().text();
            return result;
        }
        while (query.next()) {
            const QString code = shiftCode(query.value(0).toString());
            if (!shifts.contains(code))
                shifts.insert(code,
                    { query.value(1).toString(), query.value(2).toString(), query.value(3).toString(),
                        query.value(4).toString() });
        }
    }

    QList<RosterRow> rows;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(
                QStringLiteral("SELECT rowid, \"用户编号\", \"用户姓名\", \"用户工号\", \"部门编号\", \"日期\", "
                               "\"新班别\" FROM \"yplanwork\" ORDER BY \"用户编号\", rowid"))) {
            result.error = query.lastError().text();
            return result;
        }
        while (query.next())
            rows.append({ query.value(0).toLongLong(), query.value(1), query.value(2), query.value(3), query.value(4),
                query.value(5), shiftCode(query.value(6).toString()) });
    }
    result.rosterRows = int(rows.size());
    if (progress.reset)
        progress.reset(result.rosterRows);

    rt::Transaction tx;
    rt::EngineError error;
    if (!rt::Database::zap(QStringLiteral("paiban"), &error)) {
        result.error = error.text;
        return result;
    }
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO \"paiban\"(\"用户编号\", \"用户姓名\", \"用户工号\", \"新班别\", "
                                       "\"部门编号\", \"考勤日期\", \"考勤时间\", \"星期\", \"次数\", \"颜色\") "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))) {
        result.error = insert.lastError().text();
        return result;
    }
    QSqlQuery updates[9];
    for (int n = 1; n <= 8; ++n) {
        QStringList sets;
        for (int i = 1; i <= n; ++i)
            sets << QStringLiteral("\"time%1\" = ?").arg(i);
        updates[n] = QSqlQuery(db);
        if (!updates[n].prepare(QStringLiteral("UPDATE \"yplanwork\" SET %1 WHERE rowid = ?").arg(sets.join(u", ")))) {
            result.error = updates[n].lastError().text();
            return result;
        }
    }

    QVariant rememberedPerson;
    QDateTime rememberedLast;
    for (int r = 0; r < rows.size(); ++r) {
        const RosterRow& row = rows.at(r);
        const auto found = shifts.constFind(row.code);
        const int kind = found == shifts.constEnd() ? 0 : shiftKind(*found);
        if (kind != 0) {
            const QDate day = dateOf(row.date);
            const QList<QDateTime> times = scheduledTimes(*found, day);
            const bool nextDay = found->type.size() > 1 && found->type.at(1) == QLatin1Char('1');
            const QString colour = row.recno % 2 == 0 ? QStringLiteral("1") : QStringLiteral("0");
            for (int i = 0; i < times.size(); ++i) {
                const bool lastOnNextDay = nextDay && i == times.size() - 1;
                insert.bindValue(0, row.id);
                insert.bindValue(1, row.name);
                insert.bindValue(2, row.number);
                insert.bindValue(3, row.code);
                insert.bindValue(4, row.dept);
                insert.bindValue(5, dateText(day));
                insert.bindValue(6, dateTimeText(times.at(i)));
                insert.bindValue(7, weekdayChar(lastOnNextDay ? day.addDays(1) : day));
                insert.bindValue(8, QString::number(i + 1));
                insert.bindValue(9, colour);
                if (!insert.exec()) {
                    result.error = insert.lastError().text();
                    return result;
                }
                ++result.punchRows;
            }

            QList<QDateTime> fields;
            if (kind >= 4) {
                // A rotation day has no window of its own; the review sets one per period.
                fields = times;
            } else {
                if (row.id != rememberedPerson) {
                    rememberedLast = QDateTime();
                    rememberedPerson = row.id;
                }
                const QDateTime startBound = rememberedLast.isValid() ? midpoint(rememberedLast, times.first())
                                                                      : QDateTime(day, QTime(0, 0), QTimeZone::utc());
                QDateTime endBound = dayEnd(times.last().date());
                if (r + 1 < rows.size() && rows.at(r + 1).id == row.id) {
                    const auto next = shifts.constFind(rows.at(r + 1).code);
                    if (next != shifts.constEnd())
                        endBound = midpoint(times.last(), firstStart(*next, day.addDays(1)));
                }
                fields << startBound << times << endBound;
                rememberedLast = times.last();
            }
            QSqlQuery& update = updates[fields.size()];
            for (int i = 0; i < fields.size(); ++i)
                update.bindValue(i, dateTimeText(fields.at(i)));
            update.bindValue(int(fields.size()), row.recno);
            if (!update.exec()) {
                result.error = update.lastError().text();
                return result;
            }
        }
        if (progress.update)
            progress.update(r + 1);
    }
    if (!tx.commit()) {
        result.error = db.lastError().text();
        result.punchRows = 0;
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace attendance::rules
