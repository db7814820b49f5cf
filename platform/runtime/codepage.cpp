#include "platform/runtime/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace rt {

namespace {
const char* codecName(CodePage cp)
{
    return cp == CodePage::Big5 ? "Big5" : "GBK";
}
} // namespace

QByteArray encode(const QString& text, CodePage cp)
{
    QStringEncoder enc(codecName(cp));
    if (!enc.isValid())
        return text.toLocal8Bit();
    return enc.encode(text);
}

QString decode(const QByteArray& bytes, CodePage cp)
{
    QStringDecoder dec(codecName(cp));
    if (!dec.isValid())
        return QString::fromLocal8Bit(bytes);
    return dec.decode(bytes);
}

int byteWidth(const QString& text)
{
    int w = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            w += 2;
            ++i;
        } else {
            w += c.unicode() < 0x80 ? 1 : 2;
        }
    }
    return w;
}

QString cutBytes(const QString& text, int bytes)
{
    int w = 0;
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const int cw = c.unicode() < 0x80 ? 1 : 2;
        if (w + cw > bytes)
            break;
        w += cw;
        if (pair)
            ++i;
    }
    return text.left(i);
}

QString padBytes(const QString& text, int bytes)
{
    QString cut = cutBytes(text, bytes);
    return cut + QString(bytes - byteWidth(cut), QLatin1Char(' '));
}

QString padBytesLeft(const QString& text, int bytes)
{
    QString cut = cutBytes(text, bytes);
    return QString(bytes - byteWidth(cut), QLatin1Char(' ')) + cut;
}

QByteArray cutRawBytes(const QByteArray& raw, int bytes)
{
    if (bytes <= 0)
        return QByteArray();
    if (raw.size() <= bytes)
        return raw;
    // Walk character by character: in Big5 and GBK a byte of 0x81..0xFE leads a pair.
    int i = 0;
    while (i < raw.size()) {
        const auto b = static_cast<unsigned char>(raw.at(i));
        const int len = (b >= 0x81 && b <= 0xFE && i + 1 < raw.size()) ? 2 : 1;
        if (i + len > bytes)
            break;
        i += len;
    }
    return raw.left(i);
}

} // namespace rt
