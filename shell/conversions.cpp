/*
 * Converts unsigned numbers to hexadecimal or binary text and back, and hexadecimal text to binary
 * text and back. The fixed-step forms share one digit loop, which drops high digits that do not
 * fit, and the padded forms build on those. Parsing reports no error: an unrecognised character
 * counts as a zero digit.
 */
#include "shell/conversions.h"

namespace shell {

namespace {

const char kDigits[] = "0123456789ABCDEF";

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    // The character still takes up a digit position in the callers, so "1G" parses as 16.
    return 0;
}

// Digits from the least significant end in at most `steps` steps: a value not
// above base-1 becomes the leftmost digit and ends the conversion.
QString toBase(quint64 value, unsigned base, int steps)
{
    QString out;
    // When the steps run out, the remaining high part is lost: 511 in base 16 with two steps gives
    // "FF".
    for (int i = 0; i < steps; ++i) {
        if (value > base - 1) {
            out.prepend(QLatin1Char(kDigits[value % base]));
            value /= base;
        } else {
            out.prepend(QLatin1Char(kDigits[value]));
            break;
        }
    }
    return out;
}

} // namespace

QString dectohex(quint64 value)
{
    return toBase(value, 16, 2);
}

QString dectohex8(quint64 value)
{
    return toBase(value, 16, 8);
}

quint64 hextodec(const QString& hex)
{
    const QString t = hex.trimmed();
    quint64 v = 0;
    for (QChar c : t)
        v = v * 16 + hexValue(c);
    // Past 16 significant digits the value wraps, keeping the low 64 bits.
    return v;
}

QString hextobin(const QString& hex)
{
    QString out;
    out.reserve(hex.size() * 4);
    // The text is not trimmed here, so a space yields "0000".
    for (QChar c : hex) {
        const int v = hexValue(c);
        for (int bit = 3; bit >= 0; --bit)
            out += QLatin1Char((v >> bit) & 1 ? '1' : '0');
    }
    return out;
}

QString bintohex(const QString& bin)
{
    if (bin.isEmpty())
        return QStringLiteral("0");
    QString padded = bin;
    // Rounds the length up to whole groups of four: "11111" is padded to "00011111" and gives
    // "1F".
    const qsizetype target = padded.size() <= 3 ? 4 : ((padded.size() + 3) / 4) * 4;
    padded = QString(target - padded.size(), QLatin1Char('0')) + padded;
    QString out;
    for (qsizetype i = 0; i < padded.size(); i += 4) {
        int v = 0;
        for (int j = 0; j < 4; ++j) {
            const ushort u = padded.at(i + j).unicode();
            if (u >= '1' && u <= '9')
                v |= 8 >> j;
        }
        out += QLatin1Char(kDigits[v]);
    }
    return out;
}

QString dectobin(quint64 value)
{
    QString out;
    // No step limit here, so high bits are kept: 6 gives "110".
    while (value > 1) {
        out.prepend(QLatin1Char(value % 2 ? '1' : '0'));
        value /= 2;
    }
    out.prepend(QLatin1Char(value ? '1' : '0'));
    return out;
}

QString dectobin8(quint64 value)
{
    return toBase(value, 2, 8);
}

quint64 bintodec(const QString& bin)
{
    const QString t = bin.trimmed();
    quint64 v = 0;
    for (QChar c : t) {
        const ushort u = c.unicode();
        v = v * 2 + ((u >= '0' && u <= '9') ? u - '0' : 0);
    }
    return v;
}

QString hexByte(quint64 value)
{
    // Padding only lengthens: 5 becomes "05".
    return dectohex(value).rightJustified(2, QLatin1Char('0'));
}

QString hex8(quint64 value)
{
    return dectohex8(value).rightJustified(8, QLatin1Char('0'));
}

} // namespace shell
