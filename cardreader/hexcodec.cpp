/*
 * Converts between bytes and the hexadecimal text the control works with. The encoders share one
 * digit table; the decoders take a pair of characters at a time through hexDigitValue(), whose 255
 * marks a non-digit. hexToBytes() is the strict way back, raising an error for a bad pair and
 * adding a check byte, while hexToText() is lenient and stops at the first zero byte.
 */
#include "cardreader/hexcodec.h"

#include "cardreader/errors.h"
#include "platform/runtime/codepage.h"

namespace ostrel {

namespace {
const char kDigits[] = "0123456789ABCDEF";
}

QString byteToHex(quint8 value)
{
    const QChar pair[2] = { QLatin1Char(kDigits[value >> 4]), QLatin1Char(kDigits[value & 0x0F]) };
    return QString(pair, 2);
}

QString bytesToHex(const QByteArray& bytes)
{
    // Written digit by digit into the text: a record of the transfer is one call.
    QString text(2 * bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes) {
        *out++ = QLatin1Char(kDigits[quint8(b) >> 4]);
        *out++ = QLatin1Char(kDigits[quint8(b) & 0x0F]);
    }
    return text;
}

QString longToHex(qint32 value)
{
    // Unsigned, so that the remainders below are never negative. Digits come out lowest first and
    // are prepended; the fixed eight rounds supply the leading zeros, so 10 gives 0000000A.
    auto n = static_cast<quint32>(value);
    QString text;
    for (int round = 0; round < 8; ++round) {
        text.prepend(QLatin1Char(kDigits[n % 16]));
        n /= 16;
    }
    return text;
}

quint8 xorOf(const QByteArray& bytes)
{
    quint8 check = 0;
    for (const char b : bytes)
        check ^= quint8(b);
    return check;
}

QByteArray hexToBytes(const QString& text)
{
    const int n = int(text.size() / 2);
    // The extra byte at the end is for the check; empty text gives the single byte 00.
    QByteArray bytes(n + 1, '\0');
    quint8 check = 0;
    for (int i = 0; i < n; ++i) {
        const int high = hexDigitValue(QStringView(text).mid(2 * i, 1));
        const int low = hexDigitValue(QStringView(text).mid(2 * i + 1, 1));
        // A pair with a non-hex character would otherwise go out as a byte the
        // caller never meant (FF for "0G").
        if (high > 15 || low > 15)
            raiseControlError(com::CTL_E_ILLEGALFUNCTIONCALL);
        const auto b = quint8(high * 16 + low);
        bytes[i] = char(b);
        check ^= b;
    }
    bytes[n] = char(check);
    return bytes;
}

int hexDigitValue(QStringView character)
{
    if (character.isEmpty())
        return 255;
    const char16_t c = character.at(0).toUpper().unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return 255;
}

bool isHexText(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f')))
            return false;
    }
    return true;
}

QString textToHex(const QString& text)
{
    return bytesToHex(rt::encode(text)) + QStringLiteral("00");
}

QString hexToText(const QString& hex)
{
    QByteArray bytes;
    const int n = int(hex.size() / 2);
    for (int i = 0; i < n; ++i) {
        const int high = hexDigitValue(QStringView(hex).mid(2 * i, 1));
        const int low = hexDigitValue(QStringView(hex).mid(2 * i + 1, 1));
        // A bad pair raises nothing here: "0G" gives 0 * 16 + 255, the byte FF.
        const int value = (high * 16 + low) & 0xFF;
        if (value == 0)
            break;
        bytes.append(char(value));
    }
    return rt::decode(bytes);
}

} // namespace ostrel
