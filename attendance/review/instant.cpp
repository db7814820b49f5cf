#include "attendance/review/instant.h"

namespace attendance::review {

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian), without the
// cost of a QDateTime per stored field: the review parses every time of a
// month's roster, expected punches and swipes.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

char16_t unit(QChar c)
{
    return c.unicode();
}
char16_t unit(unsigned char c)
{
    return c;
}

// The number of `count` decimal digits from `from`; false when one is not a digit.
template <typename Text> bool digits(const Text& text, qsizetype from, qsizetype count, int* out)
{
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = unit(text[i]);
        if (c < u'0' || c > u'9')
            return false;
        n = n * 10 + (c - u'0');
    }
    *out = n;
    return true;
}

// "yyyy-MM-dd HH:mm[:ss]" (or with "T") of any text that can be indexed by position.
template <typename Text> Instant parse(const Text& text, qsizetype size)
{
    const auto at = [&](qsizetype i) { return unit(text[i]); };
    if (size < 16 || at(4) != u'-' || at(7) != u'-' || (at(10) != u' ' && at(10) != u'T') || at(13) != u':')
        return kNoTime;
    int y, mo, d, h, mi, s = 0;
    if (!digits(text, 0, 4, &y) || !digits(text, 5, 2, &mo) || !digits(text, 8, 2, &d) || !digits(text, 11, 2, &h)
        || !digits(text, 14, 2, &mi))
        return kNoTime;
    if (size >= 19 && at(16) == u':' && !digits(text, 17, 2, &s))
        return kNoTime;
    if (!QDate::isValid(y, mo, d) || h > 23 || mi > 59 || s > 59)
        return kNoTime;
    return daysFromCivil(y, unsigned(mo), unsigned(d)) * 86400 + h * 3600 + mi * 60 + s;
}

} // namespace

Instant instantOf(QStringView text)
{
    return parse(text, text.size());
}

Instant instantOf(const char* text, qsizetype size)
{
    return text ? parse(reinterpret_cast<const unsigned char*>(text), size) : kNoTime;
}

Instant instantOf(const QVariant& stored)
{
    if (stored.isNull())
        return kNoTime;
    const QString text = stored.toString();
    return instantOf(QStringView(text));
}

Instant instantOf(const QDate& day)
{
    if (!day.isValid())
        return kNoTime;
    return daysFromCivil(day.year(), unsigned(day.month()), unsigned(day.day())) * 86400;
}

QDate dayOf(Instant t)
{
    if (t == kNoTime)
        return QDate();
    const qint64 days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    return QDate(1970, 1, 1).addDays(days);
}

QString instantText(Instant t)
{
    if (t == kNoTime)
        return QString();
    const QDate day = dayOf(t);
    const qint64 secs = t - instantOf(day);
    const int parts[6] = { day.year(), day.month(), day.day(), int(secs / 3600), int(secs / 60 % 60), int(secs % 60) };
    // Written by hand: every verdict of a month's review passes through here.
    char text[20] = "0000-00-00 00:00:00";
    int y = parts[0];
    for (int i = 3; i >= 0; --i, y /= 10)
        text[i] = char('0' + y % 10);
    for (int p = 1; p < 6; ++p) {
        const int at = 2 + 3 * p;
        text[at] = char('0' + parts[p] / 10 % 10);
        text[at + 1] = char('0' + parts[p] % 10);
    }
    return QString::fromLatin1(text, 19);
}

} // namespace attendance::review
