#include "attendance/rules/punches.h"

#include "platform/runtime/database.h"

#include <QHash>
#include <QSqlError>
#include <QTimeZone>

#include <algorithm>
#include <cstring>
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

// "yyyy-MM-dd HH:mm:ss" of moments, with the dates of the last few days kept:
// a roster day's times fall on it and the days around it.
class StampWriter {
public:
    // The date of a Julian day into `out` (10 characters); false for a year
    // that has no such form.
    bool date(qint64 julianDay, char* out)
    {
        Slot& slot = m_slots[julianDay & 3];
        if (!slot.valid || slot.julianDay != julianDay) {
            int y, m, d;
            QDate::fromJulianDay(julianDay).getDate(&y, &m, &d);
            if (y < 0 || y > 9999)
                return false;
            writeDate(y, m, d, slot.text);
            slot.julianDay = julianDay;
            slot.valid = true;
        }
        std::memcpy(out, slot.text, sizeof slot.text);
        return true;
    }
    // As writeStamp().
    bool stamp(Moment moment, char* out)
    {
        if (!date(moment / kDay, out))
            return false;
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

private:
    struct Slot {
        bool valid = false;
        qint64 julianDay = 0;
        char text[10];
    };
    Slot m_slots[4];
};

// A stored date "yyyy-MM-dd" (and whatever follows), as dateOf() reads it.
QDate storedDate(QByteArrayView text)
{
    const auto digit = [&text](int i) { return text[i] >= '0' && text[i] <= '9'; };
    if (text.size() >= 10 && text[4] == '-' && text[7] == '-' && digit(0) && digit(1) && digit(2) && digit(3)
        && digit(5) && digit(6) && digit(8) && digit(9)) {
        const auto number = [&text](int from, int size) {
            int n = 0;
            for (int i = from; i < from + size; ++i)
                n = n * 10 + (text[i] - '0');
            return n;
        };
        return QDate(number(0, 4), number(5, 2), number(8, 2));
    }
    return dateOf(QString::fromUtf8(text));
}

// SQLite's order of two texts (that of their UTF-8 bytes), on UTF-16: code
// point order, in which a surrogate comes after every other unit.
bool storedBefore(QStringView a, QStringView b)
{
    const auto key = [](char16_t u) { return u >= 0xD800 ? (u >= 0xE000 ? u - 0x800 : u + 0x2000) : int(u); };
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i])
            return key(a[i].unicode()) < key(b[i].unicode());
    }
    return a.size() < b.size();
}

// The weekday characters by QDate::dayOfWeek() - 1, made once.
const QString& weekdayOf(const QDate& date)
{
    static const QString days[] = { QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
        QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("日") };
    static const QString none;
    return date.isValid() ? days[date.dayOfWeek() - 1] : none;
}

struct RosterRow {
    qint64 recno;
    QString id, name, number, dept;
    QDate day;
    QString code;
    const ShiftPlan* plan = nullptr; // the shift of `code`; none when `planwork` has no such code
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

    // The roster is read in stored order, which the refill keeps that of the
    // person tag, and put in the tag's order (each person's rows in stored
    // order) should it not be. A person's rows repeat the person's fields and
    // mostly a shift: each is made into a text only where it changes.
    QList<RosterRow> rows;
    {
        rt::Statement query(
            QStringLiteral("SELECT rowid, \"用户编号\", \"用户姓名\", \"用户工号\", \"部门编号\", \"日期\", "
                           "\"新班别\" FROM \"yplanwork\" ORDER BY rowid"));
        RosterRow row {};
        QByteArray last[6]; // the stored bytes of the fields of `row`
        bool sorted = true;
        while (query.next(&error)) {
            const bool first = rows.isEmpty();
            const auto changed = [&](int column) {
                const char* const text = query.utf8(column);
                const QByteArrayView bytes(text, query.bytes(column));
                QByteArray& kept = last[column - 1];
                if (!first && bytes == kept)
                    return false;
                kept.resize(bytes.size()); // in the room it has, mostly
                if (!bytes.isEmpty())
                    std::memcpy(kept.data(), bytes.data(), size_t(bytes.size()));
                return true;
            };
            row.recno = query.integer(0);
            if (changed(1))
                row.id = query.text(1);
            if (changed(2))
                row.name = query.text(2);
            if (changed(3))
                row.number = query.text(3);
            if (changed(4))
                row.dept = query.text(4);
            if (changed(5))
                row.day = storedDate(last[4]);
            if (changed(6)) {
                row.code = shiftCode(query.text(6));
                const auto found = shifts.constFind(row.code);
                row.plan = found == shifts.constEnd() ? nullptr : &found.value();
            }
            sorted = sorted && (first || !storedBefore(row.id, rows.last().id));
            rows.append(row);
        }
        if (!error.ok()) {
            result.error = error.text;
            return result;
        }
        if (!sorted)
            std::stable_sort(rows.begin(), rows.end(),
                [](const RosterRow& a, const RosterRow& b) { return storedBefore(a.id, b.id); });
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
    StampWriter writer;
    char stamp[19];
    auto bindMoment = [&](auto& target, int at, Moment m) {
        if (writer.stamp(m, stamp))
            target.bind(at, QLatin1StringView(stamp, sizeof stamp));
        else
            target.bind(at, dateTimeText(dateTimeOfMoment(m)));
    };
    // A value stays bound until replaced: the fields a person's days share are
    // given again only where they change.
    const QString* bound[Colour + 1] = {};
    auto bindText = [&](Column column, const QString& text) {
        if (!bound[column] || *bound[column] != text) {
            insert.bind(column, text);
            bound[column] = &text;
        }
    };

    QString rememberedPerson;
    bool remembered = false; // a last time is remembered
    Moment rememberedLast = 0;
    for (int r = 0; r < rows.size(); ++r) {
        const RosterRow& row = rows.at(r);
        const int kind = row.plan ? row.plan->kind : 0;
        if (kind != 0) {
            const ShiftPlan& plan = *row.plan;
            const Moment start = startOf(row.day);
            Moment times[6];
            for (int i = 0; i < plan.count; ++i)
                times[i] = start + plan.offsets[i];
            // What every row of the day shares is given once.
            bindText(Person, row.id);
            bindText(Name, row.name);
            bindText(JobNumber, row.number);
            bindText(Shift, row.code);
            bindText(Department, row.dept);
            char day[10];
            if (writer.date(row.day.toJulianDay(), day))
                insert.bind(Day, QLatin1StringView(day, sizeof day));
            else
                insert.bind(Day, dateText(row.day));
            insert.bind(Colour, QLatin1StringView(row.recno % 2 == 0 ? "1" : "0"));
            const QString& weekday = weekdayOf(row.day);
            for (int i = 0; i < plan.count; ++i) {
                const bool lastOnNextDay = plan.nextDay && i == plan.count - 1;
                bindMoment(insert, Time, times[i]);
                insert.bind(Weekday, lastOnNextDay ? weekdayOf(row.day.addDays(1)) : weekday);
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
                // The next day's first start, whatever that shift's kind.
                if (r + 1 < rows.size() && rows.at(r + 1).id == row.id && rows.at(r + 1).plan)
                    endBound = midpoint(last, start + kDay + rows.at(r + 1).plan->first);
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
    QString why;
    if (!insert.commit(&error) || !tx.commit(&why)) {
        result.error = error.text.isEmpty() ? why : error.text;
        result.punchRows = 0;
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace attendance::rules
