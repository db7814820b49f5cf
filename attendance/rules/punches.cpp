#include "attendance/rules/punches.h"

#include "platform/runtime/database.h"

#include <QHash>
#include <QSqlError>
#include <QTimeZone>

#include <memory>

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

// A moment as the confirmation computes with it: seconds from the start of
// Julian day 0, so that a whole roster is worked out in plain numbers.
using Moment = qint64;
constexpr qint64 kDay = 86400;

Moment startOf(const QDate& day)
{
    return day.toJulianDay() * kDay;
}

QDateTime dateTimeOfMoment(Moment m)
{
    return QDateTime(QDate::fromJulianDay(m / kDay), QTime(0, 0), QTimeZone::utc()).addSecs(m % kDay);
}

// Seconds after midnight of the start or end of a period text "HH:MM-HH:MM".
// Hours and minutes are counted forward from midnight, so that an odd value
// still gives a time.
qint64 periodOffset(const QString& period, bool end)
{
    const int at = end ? 6 : 0;
    return qint64(leadingNumber(period, at, 2)) * 3600 + qint64(leadingNumber(period, at + 3, 2)) * 60;
}

// A shift read once for the whole roster: its kind and the offsets of its times.
struct ShiftPlan {
    int kind = 0;
    bool nextDay = false; // the end of the last period falls on the next day
    int count = 0; // scheduled times a day
    qint64 offsets[6] = {};
    qint64 first = 0; // the start of `时间段一`, whatever the kind
};

ShiftPlan planOf(const ShiftTimes& shift)
{
    static const int periodsOfKind[] = { 0, 1, 2, 3, 2, 3 };
    ShiftPlan plan;
    plan.kind = shiftKind(shift);
    plan.nextDay = shift.type.size() > 1 && shift.type.at(1) == QLatin1Char('1');
    const QString* texts[] = { &shift.period1, &shift.period2, &shift.period3 };
    const int periods = periodsOfKind[plan.kind];
    plan.first = periodOffset(shift.period1, false);
    for (int p = 0; p < periods; ++p) {
        plan.offsets[plan.count++] = periodOffset(*texts[p], false);
        plan.offsets[plan.count++] = periodOffset(*texts[p], true) + (p == periods - 1 && plan.nextDay ? kDay : 0);
    }
    return plan;
}

Moment midpoint(Moment a, Moment b)
{
    return a + (b - a) / 2;
}

// 23:59:00 of the day a moment lies on.
Moment dayEnd(Moment m)
{
    return m / kDay * kDay + 23 * 3600 + 59 * 60;
}

// "yyyy-MM-dd" into `out` (10 characters) from the numbers of a date.
void writeDate(int y, int m, int d, char* out)
{
    const int fields[] = { y / 100, y % 100, m, d };
    char* p = out;
    for (int i = 0; i < 4; ++i) {
        if (i > 1)
            *p++ = '-';
        *p++ = char('0' + fields[i] / 10);
        *p++ = char('0' + fields[i] % 10);
    }
}

// "yyyy-MM-dd HH:mm:ss" of a moment into `out` (19 characters); false for a
// year that has no such form.
bool writeStamp(Moment moment, char* out)
{
    int y, m, d;
    QDate::fromJulianDay(moment / kDay).getDate(&y, &m, &d);
    if (y < 0 || y > 9999)
        return false;
    writeDate(y, m, d, out);
    const qint64 s = moment % kDay;
    const int fields[] = { int(s / 3600), int(s / 60 % 60), int(s % 60) };
    char* p = out + 10;
    for (int i = 0; i < 3; ++i) {
        *p++ = i == 0 ? ' ' : ':';
        *p++ = char('0' + fields[i] / 10);
        *p++ = char('0' + fields[i] % 10);
    }
    return true;
}

struct RosterRow {
    qint64 recno;
    QString id, name, number, dept;
    QDate day;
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
    const ShiftPlan plan = planOf(shift);
    QList<QDateTime> times;
    for (int i = 0; i < plan.count; ++i)
        times << dateTimeOfMoment(startOf(day) + plan.offsets[i]);
    return times;
}

QDateTime firstStart(const ShiftTimes& shift, const QDate& day)
{
    return dateTimeOfMoment(startOf(day) + planOf(shift).first);
}

QString dateTimeText(const QDateTime& t)
{
    const QDateTime utc = t.isValid() ? QDateTime(t.date(), t.time(), QTimeZone::utc()) : QDateTime();
    char stamp[19];
    if (!utc.isValid() || !writeStamp(utc.date().toJulianDay() * kDay + utc.time().msecsSinceStartOfDay() / 1000, stamp))
        return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QString::fromLatin1(stamp, sizeof stamp);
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
    rt::EngineError error;

    // The first live row of each code is the shift; codes compare over the full width.
    QHash<QString, ShiftPlan> shifts;
    {
        rt::Statement query(QStringLiteral("SELECT \"班别\", \"类型\", \"时间段一\", \"时间段二\", \"时间段三\" FROM "
                                           "\"planwork\" ORDER BY rowid"));
        while (query.next(&error)) {
            const QString code = shiftCode(query.text(0));
            if (!shifts.contains(code))
                shifts.insert(code, planOf({ query.text(1), query.text(2), query.text(3), query.text(4) }));
        }
        if (!error.ok()) {
            result.error = error.text;
            return result;
        }
    }

    QList<RosterRow> rows;
    {
        rt::Statement query(
            QStringLiteral("SELECT rowid, \"用户编号\", \"用户姓名\", \"用户工号\", \"部门编号\", \"日期\", "
                           "\"新班别\" FROM \"yplanwork\" ORDER BY \"用户编号\", rowid"));
        while (query.next(&error))
            rows.append({ query.integer(0), query.text(1), query.text(2), query.text(3), query.text(4),
                dateOf(query.text(5)), shiftCode(query.text(6)) });
        if (!error.ok()) {
            result.error = error.text;
            return result;
        }
    }
    result.rosterRows = int(rows.size());
    if (progress.reset)
        progress.reset(result.rosterRows);

    rt::Transaction tx;
    if (!rt::Database::zap(QStringLiteral("paiban"), &error)) {
        result.error = error.text;
        return result;
    }
    enum Column { Person, Name, JobNumber, Shift, Department, Day, Time, Weekday, Ordinal, Colour };
    rt::BulkInsert insert(QStringLiteral("paiban"),
        { QStringLiteral("用户编号"), QStringLiteral("用户姓名"), QStringLiteral("用户工号"), QStringLiteral("新班别"),
            QStringLiteral("部门编号"), QStringLiteral("考勤日期"), QStringLiteral("考勤时间"), QStringLiteral("星期"),
            QStringLiteral("次数"), QStringLiteral("颜色") });
    if (!insert.ok()) {
        result.error = insert.error().text;
        return result;
    }
    // One statement per number of time fields written, each ending in the row's record number.
    std::unique_ptr<rt::Statement> updates[9];
    for (int n = 1; n <= 8; ++n) {
        QStringList sets;
        for (int i = 1; i <= n; ++i)
            sets << QStringLiteral("\"time%1\" = ?").arg(i);
        updates[n] = std::make_unique<rt::Statement>(
            QStringLiteral("UPDATE \"yplanwork\" SET %1 WHERE rowid = ?").arg(sets.join(u", ")));
        if (!updates[n]->ok()) {
            result.error = updates[n]->error().text;
            return result;
        }
    }
    static const char* const ordinals[] = { "1", "2", "3", "4", "5", "6" };
    char stamp[19];
    auto bindMoment = [&stamp](auto& target, int at, Moment m) {
        if (writeStamp(m, stamp))
            target.bind(at, QLatin1StringView(stamp, sizeof stamp));
        else
            target.bind(at, dateTimeText(dateTimeOfMoment(m)));
    };

    QString rememberedPerson;
    bool remembered = false; // a last time is remembered
    Moment rememberedLast = 0;
    for (int r = 0; r < rows.size(); ++r) {
        const RosterRow& row = rows.at(r);
        const auto found = shifts.constFind(row.code);
        const int kind = found == shifts.constEnd() ? 0 : found->kind;
        if (kind != 0) {
            const ShiftPlan& plan = *found;
            const Moment start = startOf(row.day);
            Moment times[6];
            for (int i = 0; i < plan.count; ++i)
                times[i] = start + plan.offsets[i];
            // What every row of the day shares is given once.
            insert.bind(Person, row.id);
            insert.bind(Name, row.name);
            insert.bind(JobNumber, row.number);
            insert.bind(Shift, row.code);
            insert.bind(Department, row.dept);
            int y, m, d;
            row.day.getDate(&y, &m, &d);
            char day[10];
            if (y >= 0 && y <= 9999) {
                writeDate(y, m, d, day);
                insert.bind(Day, QLatin1StringView(day, sizeof day));
            } else {
                insert.bind(Day, dateText(row.day));
            }
            insert.bind(Colour, QLatin1StringView(row.recno % 2 == 0 ? "1" : "0"));
            const QString weekday = weekdayChar(row.day);
            for (int i = 0; i < plan.count; ++i) {
                const bool lastOnNextDay = plan.nextDay && i == plan.count - 1;
                bindMoment(insert, Time, times[i]);
                insert.bind(Weekday, lastOnNextDay ? weekdayChar(row.day.addDays(1)) : weekday);
                insert.bind(Ordinal, QLatin1StringView(ordinals[i]));
                if (!insert.insert(&error)) {
                    result.error = error.text;
                    return result;
                }
                ++result.punchRows;
            }

            Moment fields[8];
            int count = 0;
            if (kind >= 4) {
                // A rotation day has no window of its own; the review sets one per period.
                for (int i = 0; i < plan.count; ++i)
                    fields[count++] = times[i];
            } else {
                if (row.id != rememberedPerson) {
                    remembered = false;
                    rememberedPerson = row.id;
                }
                const Moment last = times[plan.count - 1];
                fields[count++] = remembered ? midpoint(rememberedLast, times[0]) : start;
                for (int i = 0; i < plan.count; ++i)
                    fields[count++] = times[i];
                Moment endBound = dayEnd(last);
                if (r + 1 < rows.size() && rows.at(r + 1).id == row.id) {
                    const auto next = shifts.constFind(rows.at(r + 1).code);
                    // The next day's first start, whatever that shift's kind.
                    if (next != shifts.constEnd())
                        endBound = midpoint(last, start + kDay + next->first);
                }
                fields[count++] = endBound;
                remembered = true;
                rememberedLast = last;
            }
            rt::Statement& update = *updates[count];
            for (int i = 0; i < count; ++i)
                bindMoment(update, i, fields[i]);
            update.bind(count, row.recno);
            if (!update.exec(&error)) {
                result.error = error.text;
                return result;
            }
        }
        if (progress.update)
            progress.update(r + 1);
    }
    if (!insert.commit(&error) || !tx.commit()) {
        result.error = error.text.isEmpty() ? rt::Database::db().lastError().text() : error.text;
        result.punchRows = 0;
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace attendance::rules
