/*
 * Turns the shift dialog's input into a `planwork` row and a stored row back into dated periods.
 * shiftTimeFailures checks the input, encodeShift builds the row with its type code, and
 * appendShift stores it; these are separate steps, so the caller must check before encoding. For
 * reading, select fills ShiftRow for liveShifts and findShift, and shiftPeriodsOn decodes the type
 * code and period texts that typeCode and periodText wrote. The two directions must therefore
 * change together.
 */
#include "attendance/rules/shifts.h"

#include "platform/runtime/codepage.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace attendance::rules {

namespace {

const QString kTable = QStringLiteral("planwork");

int minutesOf(const QTime& t)
{
    return t.hour() * 60 + t.minute();
}

QString joined(const QStringList& values)
{
    return values.join(QLatin1Char('-'));
}

// The order here is shared with valuesOf and with the pointer array in select. A field added or
// moved in one place must be changed in all three, or values land in the wrong column.
const QStringList& fieldNames()
{
    static const QStringList names { QStringLiteral("班别"), QStringLiteral("班别说明"), QStringLiteral("时间段一"),
        QStringLiteral("时间段二"), QStringLiteral("时间段三"), QStringLiteral("类型"), QStringLiteral("中途休息"),
        QStringLiteral("中途加班"), QStringLiteral("加班标记"), QStringLiteral("下班免打卡"),
        QStringLiteral("直落加班") };
    return names;
}

QStringList valuesOf(const ShiftRow& r)
{
    return { r.code, r.description, r.period1, r.period2, r.period3, r.type, r.rest, r.midOvertime, r.overtimeKind,
        r.noOffPunch, r.straight };
}

// `where` goes into the SQL as text, so values belong in `binds`, in the order of their
// placeholders. A failed query returns an empty list, the same as no match.
QList<ShiftRow> select(const QString& where, const QVariantList& binds)
{
    QStringList quoted;
    for (const QString& f : fieldNames())
        quoted << rt::q(f);
    QSqlQuery query(rt::Database::db());
    query.prepare(QStringLiteral("SELECT rowid, %1 FROM %2 %3 ORDER BY rowid")
                      .arg(quoted.join(QStringLiteral(", ")), rt::Database::qualified(kTable), where));
    for (const QVariant& b : binds)
        query.addBindValue(b);
    QList<ShiftRow> rows;
    if (!query.exec())
        return rows;
    while (query.next()) {
        ShiftRow r;
        r.recno = query.value(0).toLongLong();
        QString* fields[] = { &r.code, &r.description, &r.period1, &r.period2, &r.period3, &r.type, &r.rest,
            &r.midOvertime, &r.overtimeKind, &r.noOffPunch, &r.straight };
        // Column 0 is the rowid, so field i is read from column i + 1; 11 is the number of names
        // in fieldNames.
        for (int i = 0; i < 11; ++i)
            *fields[i] = query.value(i + 1).toString();
        rows << r;
    }
    return rows;
}

} // namespace

QString shiftKindName(ShiftKind kind)
{
    switch (kind) {
    case ShiftKind::Ordinary:
        return QStringLiteral("普通班");
    case ShiftKind::TwoShift:
        return QStringLiteral("兩班倒");
    case ShiftKind::ThreeShift:
        return QStringLiteral("三班倒");
    }
    return QString();
}

// Cutting comes before padding so that longer and shorter codes both end at 4 bytes: "D" becomes
// "D" with three blanks.
QString paddedCode(const QString& code)
{
    return rt::padBytes(rt::cutBytes(code, 4), 4);
}

QString periodText(const QTime& start, const QTime& end)
{
    return QStringLiteral("%1:%2-%3:%4")
        .arg(start.hour(), 2, 10, QLatin1Char('0'))
        .arg(start.minute(), 2, 10, QLatin1Char('0'))
        .arg(end.hour(), 2, 10, QLatin1Char('0'))
        .arg(end.minute(), 2, 10, QLatin1Char('0'));
}

std::optional<QPair<QTime, QTime>> parsePeriodText(const QString& text)
{
    // The length is tested first, because the at() calls after it need all 11 characters.
    if (text.size() != 11 || text.at(2) != QLatin1Char(':') || text.at(5) != QLatin1Char('-')
        || text.at(8) != QLatin1Char(':'))
        return std::nullopt;
    int n[4];
    const int at[4] = { 0, 3, 6, 9 };
    for (int i = 0; i < 4; ++i) {
        const QString part = text.mid(at[i], 2);
        // toInt alone would accept a sign or a blank, as in "+8", so both characters must be
        // digits.
        if (!part.at(0).isDigit() || !part.at(1).isDigit())
            return std::nullopt;
        n[i] = part.toInt();
    }
    const QTime start(n[0], n[1]);
    const QTime end(n[2], n[3]);
    // Rejects numbers that are no time of day, such as 24:00 or 08:60.
    if (!start.isValid() || !end.isValid())
        return std::nullopt;
    return qMakePair(start, end);
}

// 22:00 to 06:00 gives 1440 - (1320 - 360) = 480 minutes.
int periodMinutes(const QTime& start, const QTime& end)
{
    const int s = minutesOf(start);
    const int e = minutesOf(end);
    return s < e ? e - s : 1440 - (s - e);
}

int usedPeriods(const ShiftInput& shift)
{
    switch (shift.kind) {
    case ShiftKind::TwoShift:
        return 2;
    case ShiftKind::ThreeShift:
        return 3;
    case ShiftKind::Ordinary:
        break;
    }
    // Holds an ordinary shift to 1 to 3 periods, which keeps `period[n - 1]` in typeCode inside
    // the array.
    return qBound(1, shift.periods, 3);
}

// The first character is 1 to 3 for an ordinary shift's period count, 4 for two rotating shifts
// and 5 for three. The second is 1 when the last period does not end later on the same day. An
// ordinary shift of two periods ending 20:00-02:00 gives "21"; equal times also give 1, matching
// the 1440 minutes of periodMinutes.
QString typeCode(const ShiftInput& shift)
{
    const int n = usedPeriods(shift);
    QChar kind;
    switch (shift.kind) {
    case ShiftKind::Ordinary:
        kind = QLatin1Char(char('0' + n));
        break;
    case ShiftKind::TwoShift:
        kind = QLatin1Char('4');
        break;
    case ShiftKind::ThreeShift:
        kind = QLatin1Char('5');
        break;
    }
    const PeriodInput& last = shift.period[n - 1];
    return QString(kind) + (minutesOf(last.start) < minutesOf(last.end) ? QLatin1Char('0') : QLatin1Char('1'));
}

QString messageA()
{
    return QStringLiteral("“中途休息時間”與“中途加班時間”之和﹐不能大於“上班時間”﹗");
}

QString messageB()
{
    return QStringLiteral("“第一段上班時間”不能大於“第一段下班時間”﹗\r"
                          "“第一段下班時間”與“第二段上班時間”的間隔不能小於30分鐘﹗");
}

QString messageC()
{
    return QStringLiteral("進行跨天設置時﹐“第二段下班時間”必須小於“第一段上班時間”﹗");
}

QString messageD()
{
    return messageB()
        + QStringLiteral("\r“第二段上班時間”不能大於“第二段下班時間”﹗\r"
                         "“第二段下班時間”與“第三段上班時間”的間隔不能小於30分鐘﹗");
}

QString messageE()
{
    return QStringLiteral("進行跨天設置時﹐“第三段下班時間”必須小於“第一段上班時間”﹗");
}

QStringList shiftTimeFailures(const ShiftInput& shift)
{
    QStringList failures;
    if (shift.kind != ShiftKind::Ordinary)
        return failures;
    const int n = usedPeriods(shift);
    int t[6];
    // Starts land on even places and ends on odd ones, so t[2] is the start of the second period.
    // Unused periods are filled in too, but the checks below do not read them.
    for (int p = 0; p < 3; ++p) {
        t[2 * p] = minutesOf(shift.period[p].start);
        t[2 * p + 1] = minutesOf(shift.period[p].end);
    }
    // Minutes by which rest and mid-period overtime exceed the period's length. For 08:00-12:00,
    // rest 200 and overtime 60 give 260 - 240 = 20, a failure; exactly 240 passes. In a period
    // that is overtime as a whole, midOvertime does not count.
    auto excess = [&](int p) {
        const PeriodInput& in = shift.period[p];
        return in.rest + (in.overtime ? 0 : in.midOvertime) - periodMinutes(in.start, in.end);
    };
    // Several failing periods still add the message once.
    bool a = false;
    for (int p = 0; p < n; ++p)
        a = a || excess(p) > 0;
    if (a)
        failures << messageA();
    // Half an hour after a time of the day: past midnight it is later than every
    // time of that day, which plain minute counts already give.
    if (n == 2) {
        // A first period ending 12:00 and a second starting 12:20 fail, as 720 + 30 > 740; a start
        // at 12:30 passes.
        if (t[1] < t[0] || t[1] + 30 > t[2])
            failures << messageB();
        // Applies when the last period runs past midnight: it must end before the first period
        // starts again. With a first start of 08:00, 22:00-07:00 passes and 22:00-09:00 fails.
        if (t[2] > t[3] && t[0] <= t[3])
            failures << messageC();
    } else if (n == 3) {
        // Order and gaps of all three periods share one message, so the text does not tell which
        // comparison failed.
        if (t[1] < t[0] || t[3] < t[2] || t[1] + 30 > t[2] || t[3] + 30 > t[4])
            failures << messageD();
        if (t[4] > t[5] && t[0] <= t[5])
            failures << messageE();
    }
    return failures;
}

ShiftRow encodeShift(const ShiftInput& shift)
{
    const int n = usedPeriods(shift);
    ShiftRow r;
    r.code = paddedCode(shift.code);
    r.description = shift.description;
    r.period1 = periodText(shift.period[0].start, shift.period[0].end);
    r.period2 = n >= 2 ? periodText(shift.period[1].start, shift.period[1].end) : QString();
    r.period3 = n >= 3 ? periodText(shift.period[2].start, shift.period[2].end) : QString();
    r.type = typeCode(shift);
    QStringList rest, mid, kind, noPunch, straight;
    // Each joined text keeps three places whatever the period count, so a place always means the
    // same period. Two periods with rests of 30 and 15 give "30-15-0". What the dialog still holds
    // for unused periods is dropped here.
    for (int p = 0; p < 3; ++p) {
        const PeriodInput& in = shift.period[p];
        const bool used = p < n;
        rest << QString::number(used ? in.rest : 0);
        // midOvertime and `straight` are kept only for periods that are not overtime, overtimeKind
        // only for those that are; the others get "0" or "N".
        mid << QString::number(used && !in.overtime ? in.midOvertime : 0);
        kind << QString::number(used && in.overtime ? in.overtimeKind : 0);
        noPunch << ((used && in.noOffPunch) ? QStringLiteral("Y") : QStringLiteral("N"));
        straight << ((used && !in.overtime && in.straight) ? QStringLiteral("Y") : QStringLiteral("N"));
    }
    r.rest = joined(rest);
    r.midOvertime = joined(mid);
    r.overtimeKind = joined(kind);
    r.noOffPunch = joined(noPunch);
    r.straight = joined(straight);
    return r;
}

QList<ShiftRow> liveShifts()
{
    return select(QString(), {});
}

// The argument is compared as it comes, so callers pass the result of paddedCode. If several rows
// match, the one with the lowest rowid is returned.
std::optional<ShiftRow> findShift(const QString& paddedCode)
{
    const QList<ShiftRow> rows
        = select(QStringLiteral("WHERE %1 = ?").arg(rt::q(QStringLiteral("班别"))), { paddedCode });
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

bool shiftCodeInUse(const QString& paddedCode)
{
    return findShift(paddedCode).has_value();
}

// The record number inside `row` is ignored, and `*recno` is set only after a successful insert.
bool appendShift(const ShiftRow& row, qint64* recno, rt::EngineError* error)
{
    QStringList quoted, marks;
    for (const QString& f : fieldNames()) {
        quoted << rt::q(f);
        marks << QStringLiteral("?");
    }
    QVariantList binds;
    for (const QString& v : valuesOf(row))
        binds << (v.isNull() ? QStringLiteral("") : v); // a blank field, never NULL
    QSqlQuery query(rt::Database::db());
    query.prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(rt::Database::qualified(kTable), quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    for (const QVariant& b : binds)
        query.addBindValue(b);
    if (!query.exec()) {
        if (error)
            *error = rt::mapSqlError(query.lastError());
        return false;
    }
    // The insert trigger moves a new row behind the marked ones, so its number
    // is the highest one now, not the id the insert reported.
    if (recno)
        *recno = rt::Database::scalar(QStringLiteral("SELECT max(rowid) FROM %1").arg(rt::Database::qualified(kTable)))
                     .toLongLong();
    return true;
}

bool deleteShift(qint64 recno, rt::EngineError* error)
{
    rt::Cursor cursor(kTable);
    // When the record is not found, `*error` is left as it was; only a refused removal can fill
    // it.
    if (!cursor.gotoRecord(recno))
        return false;
    return cursor.remove(error);
}

// Reads the type code back: "20" with 08:00-12:00 and 13:00-17:00 gives two periods, both ending
// on `day`. An empty type or an unknown first character leaves n at 0 and the result empty.
QList<QPair<QDateTime, QDateTime>> shiftPeriodsOn(const ShiftRow& row, const QDate& day)
{
    QList<QPair<QDateTime, QDateTime>> out;
    const QChar kind = row.type.isEmpty() ? QChar() : row.type.at(0);
    int n = 0;
    if (kind == QLatin1Char('1'))
        n = 1;
    else if (kind == QLatin1Char('2') || kind == QLatin1Char('4'))
        n = 2;
    else if (kind == QLatin1Char('3') || kind == QLatin1Char('5'))
        n = 3;
    const bool nextDay = row.type.size() >= 2 && row.type.at(1) == QLatin1Char('1');
    const QString texts[3] = { row.period1, row.period2, row.period3 };
    for (int p = 0; p < n; ++p) {
        const auto times = parsePeriodText(texts[p]);
        // One unreadable period text discards the whole day, so callers do not get a partial list.
        if (!times)
            return {};
        // Only the last used period can move its end: type "21" with 20:00-02:00 as second period
        // ends at 02:00 on the day after.
        const QDate endDay = (p == n - 1 && nextDay) ? day.addDays(1) : day;
        out << qMakePair(QDateTime(day, times->first), QDateTime(endDay, times->second));
    }
    return out;
}

} // namespace attendance::rules
