/*
 * Reads and writes the time segments and time zones of a door, and checks the text typed into time
 * boxes. A door's rows sit in a fixed block of record positions, so the readers turn the door
 * number into a first record, query that range and also match the door's own number. Segments and
 * zones come back with their record numbers, and the store functions take those numbers to find
 * the row again. A zone holds segment numbers as text, which segmentSpan can resolve to hours
 * within the same door.
 */
#include "devices/timesegments.h"

#include "devices/paramtables.h"

#include <QSqlQuery>

namespace devices {

namespace {

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The numeric value of a part of a time box: blanks ignored, empty = 0, -1
// when it holds anything but digits.
int partValue(const QString& part)
{
    // Blanks are removed inside the part too, so "1 2" counts as 12.
    QString digits = part;
    digits.remove(QLatin1Char(' '));
    if (digits.isEmpty())
        return 0;
    // toInt returns 0 on failure, so without this flag letters would pass as midnight.
    bool ok = false;
    const int value = digits.toInt(&ok);
    return ok && value >= 0 ? value : -1;
}

} // namespace

// " 9:5 " splits at the colon into 9 and 5 and comes back as "09:05". Text without a colon is
// taken as an hour, so "7" gives "07:00", while "24:00" fails the hour range and is refused.
TimeEntry checkTimeEntry(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == QLatin1String(":"))
        return { true, QStringLiteral("00:00") };
    const int colon = text.indexOf(QLatin1Char(':'));
    const int hour = partValue(colon < 0 ? text : text.left(colon));
    const int minute = colon < 0 ? 0 : partValue(text.mid(colon + 1));
    if (hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59)
        return { true, twoDigits(hour) + QLatin1Char(':') + twoDigits(minute) };
    return { false, QStringLiteral("00:00") };
}

QStringList twoDigitNumbers(int count)
{
    QStringList numbers;
    for (int i = 0; i < count; ++i)
        numbers << twoDigits(i);
    return numbers;
}

// The comparison is on the exact two-digit text, so "0" does not count as fixed. storeSegment does
// not consult this; callers check it before offering an edit.
bool isFixedSegment(const QString& number)
{
    return number == QLatin1String("00") || number == QLatin1String("31");
}

QList<Segment> doorSegments(int door)
{
    QList<Segment> segments;
    const qint64 first = timeduanFirstRecord(door);
    QSqlQuery query(rt::Database::db());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT rowid, %1, %2, %3, %4 FROM %5 WHERE rowid BETWEEN ? AND ? AND %6 = ? "
                                 "ORDER BY rowid")
                      .arg(rt::q(QStringLiteral("编号")), rt::q(QStringLiteral("开始时间")),
                          rt::q(QStringLiteral("结束时间")), rt::q(QStringLiteral("说明")),
                          rt::Database::qualified(QStringLiteral("timeduan")), rt::q(QStringLiteral("门编号"))));
    query.addBindValue(first);
    // BETWEEN includes both ends, hence the minus one: door 2 starts at record 65 and ends at 96.
    query.addBindValue(first + kSegmentsPerDoor - 1);
    query.addBindValue(numberKey(door));
    // A failed query gives the same empty list as a block without matching rows.
    if (!query.exec())
        return segments;
    while (query.next()) {
        segments << Segment { query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
            query.value(3).toString(), query.value(4).toString() };
    }
    return segments;
}

// The row is found by recno alone, and the segment's number is not written. When the record is
// missing the result is false with `error` untouched, so test the return value first.
bool storeSegment(const Segment& segment, rt::EngineError* error)
{
    rt::Cursor row(QStringLiteral("timeduan"));
    if (!row.gotoRecord(segment.recno))
        return false;
    return row.replace(QVariantMap { { QStringLiteral("开始时间"), segment.start },
                           { QStringLiteral("结束时间"), segment.end }, { QStringLiteral("说明"), segment.note } },
        error);
}

QString segmentSpan(int door, const QString& number)
{
    const qint64 first = timeduanFirstRecord(door);
    QSqlQuery query(rt::Database::db());
    query.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE rowid BETWEEN ? AND ? AND %4 = ? AND %5 = ? "
                                 "ORDER BY rowid LIMIT 1")
                      .arg(rt::q(QStringLiteral("开始时间")), rt::q(QStringLiteral("结束时间")),
                          rt::Database::qualified(QStringLiteral("timeduan")), rt::q(QStringLiteral("门编号")),
                          rt::q(QStringLiteral("编号"))));
    query.addBindValue(first);
    query.addBindValue(first + kSegmentsPerDoor - 1);
    query.addBindValue(numberKey(door));
    query.addBindValue(number);
    // An empty result means no row or a failed query; a row whose times are both empty still
    // yields "-".
    if (!query.exec() || !query.next())
        return QString();
    return query.value(0).toString() + QLatin1Char('-') + query.value(1).toString();
}

const QStringList& zoneSegmentFields()
{
    static const QStringList fields { QStringLiteral("第一组"), QStringLiteral("第二组"), QStringLiteral("第三组"),
        QStringLiteral("第四组") };
    return fields;
}

QList<Zone> doorZones(int door)
{
    QList<Zone> zones;
    const qint64 first = timequFirstRecord(door);
    QSqlQuery query(rt::Database::db());
    query.setForwardOnly(true);
    const QStringList& f = zoneSegmentFields();
    query.prepare(QStringLiteral("SELECT rowid, %1, %2, %3, %4, %5, %6 FROM %7 WHERE rowid BETWEEN ? AND ? AND %8 = ? "
                                 "ORDER BY rowid")
                      .arg(rt::q(QStringLiteral("编号")), rt::q(f.at(0)), rt::q(f.at(1)), rt::q(f.at(2)),
                          rt::q(f.at(3)), rt::q(QStringLiteral("说明")),
                          rt::Database::qualified(QStringLiteral("timequ")), rt::q(QStringLiteral("门编号"))));
    query.addBindValue(first);
    query.addBindValue(first + kZonesPerDoor - 1);
    query.addBindValue(numberKey(door));
    if (!query.exec())
        return zones;
    while (query.next()) {
        Zone z;
        z.recno = query.value(0).toLongLong();
        z.number = query.value(1).toString();
        // Columns 0 and 1 are the record and the number, so the four segments are columns 2 to 5
        // and the note is column 6. Adding a column to the SELECT shifts these positions.
        for (int i = 0; i < 4; ++i)
            z.segments[i] = query.value(2 + i).toString();
        z.note = query.value(6).toString();
        zones << z;
    }
    return zones;
}

// Only the named field is replaced, so the zone's other segments keep their values. As in
// storeSegment, a missing record returns false without filling `error`.
bool storeZoneField(qint64 recno, const QString& field, const QString& value, rt::EngineError* error)
{
    rt::Cursor row(QStringLiteral("timequ"));
    if (!row.gotoRecord(recno))
        return false;
    return row.replace(field, value, error);
}

} // namespace devices
