/*
 * Converts between a controller's bell string and the Bell struct, and edits such strings. Each
 * editing function decodes the whole string, changes its part and encodes again, so the result is
 * a full eight digits even when the input was short.
 */
#include "devices/bells.h"

#include "shell/conversions.h"

namespace devices {

namespace {

// Byte `index` (0 flags, 1 hour, 2 minute, 3 duration) of a bell string.
int byteAt(const QString& text, int index)
{
    return int(shell::hextodec(text.mid(index * 2, 2)));
}

// The numeric value of a part of a time box: its digits, blanks ignored.
int partValue(const QString& part)
{
    // A half-typed pair works whichever position is filled: "5 " and " 5" both give 5.
    QString digits;
    for (QChar c : part) {
        if (c.isDigit())
            digits += c;
    }
    return digits.isEmpty() ? 0 : digits.toInt();
}

} // namespace

void Bell::setRingsOn(int weekday, bool rings)
{
    // Weekdays run from 0 to 6; the flag byte's bit 7 is kept in `on`, not in `days`.
    if (rings)
        days |= 1 << weekday;
    else
        days &= ~(1 << weekday);
}

QString bellField(int number)
{
    return QStringLiteral("闹铃%1").arg(number, 2, 10, QLatin1Char('0'));
}

Bell decodeBell(const QString& text)
{
    const QString t = text.trimmed();
    // The flags as 8 binary digits, most significant (the on flag) first.
    const QString bits = shell::hextobin(t.left(2).leftJustified(2, QLatin1Char('0')));
    Bell b;
    b.on = bits.at(0) == QLatin1Char('1');
    // The binary text starts with the highest bit, so Sunday is at index 7 and Saturday at index
    // 1. Flags 7F read as 01111111: off, with every weekday marked.
    for (int day = 0; day < 7; ++day)
        b.setRingsOn(day, bits.at(7 - day) == QLatin1Char('1'));
    b.hour = byteAt(t, 1);
    b.minute = byteAt(t, 2);
    b.seconds = byteAt(t, 3);
    return b;
}

QString encodeBell(const Bell& bell)
{
    QString bits(8, QLatin1Char('0'));
    bits[0] = bell.on ? QLatin1Char('1') : QLatin1Char('0');
    for (int day = 0; day < 7; ++day)
        bits[7 - day] = bell.ringsOn(day) ? QLatin1Char('1') : QLatin1Char('0');
    // On, Monday only, 08:30 for 16 seconds gives the bits 10000010 and the string "82081E10".
    return shell::bintohex(bits).rightJustified(2, QLatin1Char('0')) + shell::hexByte(bell.hour)
        + shell::hexByte(bell.minute) + shell::hexByte(bell.seconds);
}

QString bellWithOn(const QString& text, bool on)
{
    Bell b = decodeBell(text);
    b.on = on;
    return encodeBell(b);
}

QString bellWithTime(const QString& text, int hour, int minute)
{
    Bell b = decodeBell(text);
    b.hour = hour;
    b.minute = minute;
    return encodeBell(b);
}

QString bellAfterOptions(bool pageOn, const QString& returned)
{
    return bellWithOn(returned, pageOn);
}

QString bellTimeText(const QString& text)
{
    const Bell b = decodeBell(text);
    return QStringLiteral("%1:%2").arg(b.hour, 2, 10, QLatin1Char('0')).arg(b.minute, 2, 10, QLatin1Char('0'));
}

// Position 2, the colon, is skipped, so "1 :05" gives 1 and 5.
void typedTime(const QString& box, int* hour, int* minute)
{
    *hour = partValue(box.mid(0, 2));
    *minute = partValue(box.mid(3, 2));
}

} // namespace devices
