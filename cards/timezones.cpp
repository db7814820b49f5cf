/*
 * Converts a zone's mask between its stored hexadecimal text and a list of half-hours, and reads
 * and writes zones in the timezone table. Lookups trim both the stored and the given name, so
 * padding does not matter. An editor would read the mask, turn it into bits, change them and store
 * the text built by maskOfHalfHours.
 */
#include "cards/timezones.h"

#include <QSqlQuery>

namespace cards {

QList<bool> halfHoursOfMask(const QString& mask)
{
    QList<bool> bits;
    bits.reserve(kHalfHours);
    for (int digit = 0; digit < kHalfHours / 4; ++digit) {
        bool ok = false;
        // A mask that is too short leaves ok false and gives clear bits; digits past the twelfth
        // are ignored. "C" as the fifth digit sets bits 16 and 17, which is 08:00 to 09:00.
        const int value = digit < mask.size() ? QString(mask.at(digit)).toInt(&ok, 16) : 0;
        for (int bit = 3; bit >= 0; --bit)
            bits << (ok && (value >> bit & 1));
    }
    return bits;
}

QString maskOfHalfHours(const QList<bool>& halfHours)
{
    QString mask;
    for (int digit = 0; digit < kHalfHours / 4; ++digit) {
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            const int n = digit * 4 + i;
            // Shifting puts the earliest half-hour in the highest bit: set, set, clear, clear runs
            // 1, 3, 6, 12 and gives "C".
            value = value << 1 | (n < halfHours.size() && halfHours.at(n) ? 1 : 0);
        }
        mask += QString::number(value, 16).toUpper();
    }
    return mask;
}

// n counts from 1 but the bit lists from 0, so caption n belongs to bit n - 1: 17 gives
// "08:00至08:30".
QString halfHourCaption(int n)
{
    const auto time = [](int halfHours) {
        return QStringLiteral("%1:%2").arg(halfHours / 2, 2, 10, QLatin1Char('0')).arg(halfHours % 2 ? 30 : 0, 2, 10, QLatin1Char('0'));
    };
    return time(n - 1) + QStringLiteral("至") + time(n);
}

QStringList timeZoneNames()
{
    QStringList names;
    QSqlQuery query(rt::Database::db());
    if (query.exec(QStringLiteral("SELECT \"时区名\" FROM \"timezone\" ORDER BY \"时区名\", rowid")))
        while (query.next())
            names << query.value(0).toString();
    return names;
}

// If several names are equal once trimmed, the lowest rowid comes first.
QString timeZoneMask(const QString& name)
{
    return rt::Database::scalar(QStringLiteral("SELECT \"时区\" FROM \"timezone\" WHERE trim(\"时区名\") = ? ORDER BY rowid"),
                                { name.trimmed() })
        .toString();
}

bool timeZoneExists(const QString& name)
{
    return rt::Database::scalar(QStringLiteral("SELECT count(*) FROM \"timezone\" WHERE trim(\"时区名\") = ?"), { name.trimmed() })
               .toInt()
        > 0;
}

bool timeZoneInUse(const QString& name)
{
    return rt::Database::scalar(QStringLiteral("SELECT count(*) FROM \"order_line_items\" WHERE trim(\"时区名\") = ?"),
                                { name.trimmed() })
               .toInt()
        > 0;
}

// Twelve blanks decode to all half-hours clear, yet differ from a stored mask of twelve zeros.
bool addTimeZone(const QString& name, rt::EngineError* error)
{
    return rt::Database::exec(QStringLiteral("INSERT INTO \"timezone\"(\"时区名\", \"时区\") VALUES (?, ?)"),
                              { name.trimmed(), QString(12, QLatin1Char(' ')) }, error);
}

// The mask is stored as given, without a check of its length or digits.
bool storeTimeZoneMask(const QString& name, const QString& mask, rt::EngineError* error)
{
    return rt::Database::exec(QStringLiteral("UPDATE \"timezone\" SET \"时区\" = ? WHERE trim(\"时区名\") = ?"),
                              { mask, name.trimmed() }, error);
}

bool deleteTimeZone(const QString& name, rt::EngineError* error)
{
    return rt::Database::exec(QStringLiteral("DELETE FROM \"timezone\" WHERE trim(\"时区名\") = ?"), { name.trimmed() }, error);
}

} // namespace cards
