/*
 * Reads a person's expected punches for the review screen and writes back the verdict word or
 * minutes set by hand. Both setters check their input first and then go through setField(), which
 * finds the row by the record number that expectedPunchesOf() delivered as recno. Typed minutes
 * pass through typedMinutes(), so text it refuses never reaches the table.
 */
#include "attendance/review/verification.h"

#include "attendance/review/instant.h"
#include "attendance/review/verdicts.h"
#include "attendance/rules/roster.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>
#include <cmath>

namespace attendance::review {

namespace {

const QString kTable = QStringLiteral("paiban");

// Sixteen characters reach down to the minute, as in "2024/03/05 08:00"; a value without a time
// gives an empty text.
QString shown(const QVariant& stored)
{
    const Instant t = instantOf(stored);
    if (t == kNoTime)
        return QString();
    return instantText(t).left(16).replace(QLatin1Char('-'), QLatin1Char('/'));
}

// A record that is not found returns false without filling in error, so a caller can't count on a
// text there.
bool setField(qint64 recno, const QString& field, const QVariant& value, rt::EngineError* error)
{
    rt::Cursor cursor(kTable);
    if (!cursor.gotoRecord(recno))
        return false;
    return cursor.replace(field, value, error);
}

// The order goes into the SQL as it stands and must be written by this code; offset counts rows
// from 0.
QString dayAt(const QString& order, int offset)
{
    const QVariant v = rt::Database::scalar(QStringLiteral("SELECT \"考勤日期\" FROM %1 ORDER BY %2 LIMIT 1 OFFSET %3")
                                                .arg(rt::Database::qualified(kTable), order)
                                                .arg(offset));
    return rules::dateOf(v).toString(QStringLiteral("yyyy/MM/dd"));
}

} // namespace

QList<ExpectedPunch> expectedPunchesOf(const QString& person)
{
    QList<ExpectedPunch> out;
    QSqlQuery query(rt::Database::db());
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT rowid, \"考勤时间\", \"星期\", \"次数\", \"打卡时间\", \"审定项\", \"审定值\", "
                       "\"中途加班\", \"新班别\", \"颜色\" FROM %1 WHERE \"用户编号\" = ? ORDER BY rowid")
            .arg(rt::Database::qualified(kTable)));
    query.addBindValue(person);
    // A failed query gives the same empty list as a person without rows.
    if (!query.exec())
        return out;
    while (query.next()) {
        ExpectedPunch p;
        p.recno = query.value(0).toLongLong();
        p.scheduled = shown(query.value(1));
        p.weekday = query.value(2).toString();
        p.ordinal = query.value(3).toString();
        p.punch = shown(query.value(4));
        p.code = query.value(5).toString();
        p.value = query.value(6);
        p.mid = query.value(7);
        p.shift = query.value(8).toString();
        p.banded = query.value(9).toString() == QLatin1String("1");
        out.append(p);
    }
    return out;
}

bool setVerdictCode(qint64 recno, const QString& code, rt::EngineError* error)
{
    if (!verdict::Choices.contains(code))
        return false;
    // The empty choice clears a verdict. It may come as a null QString, which is swapped for an
    // empty one that is not null.
    return setField(recno, QStringLiteral("审定项"), code.isNull() ? QStringLiteral("") : code, error);
}

std::optional<QVariant> typedMinutes(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant(qint64(0));
    // Digits with at most two decimals: what a number parser would also take
    // ("inf", "nan", "1e9", "-5", "0x10") is not minutes.
    static const QRegularExpression plain(QStringLiteral("^([0-9]+)(?:\\.([0-9]{0,2}))?$|^\\.([0-9]{1,2})$"));
    if (!plain.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The C locale keeps the point as decimal sign whatever the user's settings. ".5" is read as
    // "0.5".
    const double minutes = QLocale::c().toDouble(t.startsWith(QLatin1Char('.')) ? QLatin1Char('0') + t : t, &ok);
    // The pattern does not limit the count of digits, so size is checked here: 99999.99 passes,
    // 100000 does not.
    if (!ok || !std::isfinite(minutes) || minutes > kMaxTypedMinutes)
        return std::nullopt;
    // "480" and "480.00" both become the integer 480, while "7.5" stays a double.
    if (minutes == std::floor(minutes))
        return QVariant(qint64(minutes));
    return QVariant(minutes);
}

// The limits in this text repeat kMaxTypedMinutes and the pattern in typedMinutes(); change them
// together.
QString typedMinutesRefusal()
{
    return QStringLiteral("審定值只可輸入 0 至 99999.99 之間的分鐘數﹐最多兩位小數﹗");
}

// False means either refused text or a failed write; refused text leaves error untouched.
bool setVerdictMinutes(qint64 recno, const QString& typed, rt::EngineError* error)
{
    const std::optional<QVariant> minutes = typedMinutes(typed);
    if (!minutes)
        return false;
    return setField(recno, QStringLiteral("审定值"), *minutes, error);
}

QString reviewCaption()
{
    QString caption = QStringLiteral("用戶考勤審核") + QString(13, QLatin1Char(' ')) + QStringLiteral("考勤日期﹕");
    const qint64 rows = rt::Database::liveCount(kTable);
    if (rows == 0)
        return caption + QStringLiteral("無");
    // The last two rows are one roster day of the last person: the one before
    // the last is that day's.
    return caption + dayAt(QStringLiteral("\"用户编号\", rowid"), 0) + QStringLiteral("─")
        + dayAt(QStringLiteral("\"用户编号\" DESC, rowid DESC"), rows > 1 ? 1 : 0);
}

QString minutesText(const QVariant& minutes)
{
    if (minutes.isNull() || minutes.toDouble() == 0)
        return QString();
    return minutes.toString();
}

} // namespace attendance::review
