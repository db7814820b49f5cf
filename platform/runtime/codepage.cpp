/*
 * Converts text to and from two double-byte code pages, and measures, cuts and pads it by the
 * bytes it takes there. The width functions step through charAt and ask no codec, so a non-ASCII
 * character the code page lacks still counts 2 although it is written as a single '?'; text passed
 * through withLackingMarked first has the width it is written with. To find lacking characters,
 * single UTF-16 units are looked up in codePageTable, while surrogate pairs, which have no entry
 * there, go through firstUnencodable.
 */
#include "platform/runtime/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <memory>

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
    // Without a codec for the code page the system's local encoding takes over, here and in
    // decode().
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

namespace {

// The length in UTF-16 units and the byte width of the character at `i`.
struct CharAt {
    int units;
    int width;
};
CharAt charAt(const QString& text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return { 2, 2 };
    // A surrogate without its partner lands here too and counts as one unit of width 2.
    return { 1, c.unicode() < 0x80 ? 1 : 2 };
}

} // namespace

int byteWidth(const QString& text)
{
    int w = 0;
    for (qsizetype i = 0; i < text.size();) {
        const CharAt c = charAt(text, i);
        w += c.width;
        i += c.units;
    }
    return w;
}

QString cutBytes(const QString& text, int bytes)
{
    int w = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const CharAt c = charAt(text, i);
        // Stops before the character that would overshoot: "A中" cut to 2 bytes keeps only "A",
        // since 1 + 2 is more than 2.
        if (w + c.width > bytes)
            break;
        w += c.width;
        i += c.units;
    }
    return text.left(i);
}

QString midBytes(const QString& text, int start, int length)
{
    QString out;
    int at = 0;
    for (qsizetype i = 0; i < text.size();) {
        const CharAt c = charAt(text, i);
        // Both ends are tested on whole characters. In "中A" the bytes from 1 on give "A", because
        // 中 begins at 0, before the start.
        if (at >= start && (length < 0 || at + c.width <= start + length))
            out += QStringView(text).mid(i, c.units);
        at += c.width;
        i += c.units;
    }
    return out;
}

QString lastBytes(const QString& text, int length)
{
    // A length beyond the text's width starts at 0 and gives the whole text.
    return midBytes(text, qMax(0, byteWidth(text) - length));
}

QString firstUnencodable(const QString& text, CodePage cp)
{
    QStringEncoder enc(codecName(cp));
    if (!enc.isValid())
        return QString();
    for (qsizetype i = 0; i < text.size();) {
        const CharAt c = charAt(text, i);
        const QStringView one = QStringView(text).mid(i, c.units);
        // ASCII is passed over, so a question mark that really stands in the text is not taken for
        // a lost character.
        if (one.at(0).unicode() >= 0x80) {
            const QByteArray bytes = enc.encode(one);
            // The platform's conversion puts '?' for what the code page lacks.
            if (bytes == "?" || enc.hasError())
                return one.toString();
        }
        i += c.units;
    }
    return QString();
}

namespace {

class CodePageTable {
public:
    explicit CodePageTable(CodePage cp)
        : m_codes(new quint32[0x10000])
    {
        QStringEncoder encoder(codecName(cp));
        for (quint32 c = 0; c < 0x10000; ++c) {
            if (c < 0x80) {
                m_codes[c] = (1u << 16) | c;
                continue;
            }
            const QChar ch { char16_t(c) };
            const QByteArray b = ch.isSurrogate() ? QByteArray() : QByteArray(encoder.encode(QStringView(&ch, 1)));
            // The byte count goes above the code: the bytes A4 40 become 0x2A440. Surrogates were
            // given no bytes, so they fall through to the lacking entry, as does a lone '?'.
            const auto byte = [&b](int i) { return quint32(quint8(b.at(i))); };
            // The conversion puts '?' for what the code page lacks.
            m_codes[c] = b.size() == 2            ? (2u << 16) | (byte(0) << 8) | byte(1)
                : b.size() == 1 && b.at(0) != '?' ? (1u << 16) | byte(0)
                                                  : kLacking | (1u << 16) | '?';
        }
    }
    const quint32* codes() const { return m_codes.get(); }

private:
    std::unique_ptr<quint32[]> m_codes;
};

} // namespace

// The first call builds both tables, whichever code page is asked for, at 65,536 conversions each.
// The pointer stays valid until the program ends, so callers may keep it.
const quint32* codePageTable(CodePage cp)
{
    static const CodePageTable big5(CodePage::Big5);
    static const CodePageTable gbk(CodePage::Gbk);
    return cp == CodePage::Gbk ? gbk.codes() : big5.codes();
}

QString withLackingMarked(const QString& text, CodePage cp)
{
    QString out;
    const QChar* s = text.constData();
    const qsizetype n = text.size();
    const quint32* table = nullptr;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x80) {
            out += s[i];
            continue;
        }
        if (s[i].isHighSurrogate() && i + 1 < n && s[i + 1].isLowSurrogate()) {
            const QString pair(s + i, 2);
            // A lacking pair shrinks to one '?', two units and two bytes of width becoming one of
            // each.
            out += firstUnencodable(pair, cp).isEmpty() ? pair : QStringLiteral("?");
            ++i;
            continue;
        }
        // Fetched at the first character that needs it, so pure ASCII text never causes the tables
        // to be built.
        if (!table)
            table = codePageTable(cp);
        out += (table[c] & kLacking) ? QChar(u'?') : s[i];
    }
    return out;
}

LostCharacters::LostCharacters(CodePage cp)
    : m_cp(cp)
    , m_table(nullptr)
{
}

void LostCharacters::check(const QString& text, int row)
{
    const QChar* s = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x80)
            continue;
        if (s[i].isHighSurrogate() && i + 1 < n && s[i + 1].isLowSurrogate()) {
            // Beyond the Basic Multilingual Plane the conversion itself decides.
            const QString pair(s + i, 2);
            if (!firstUnencodable(pair, m_cp).isEmpty())
                note(pair, row);
            // Steps over the low surrogate, which would otherwise be looked up alone and noted as
            // lacking.
            ++i;
            continue;
        }
        if (!m_table)
            m_table = codePageTable(m_cp);
        if (m_table[c] & kLacking)
            note(QString(s[i]), row);
    }
}

void LostCharacters::note(const QString& character, int row)
{
    // The set answers whether a character was noted before; the list keeps the order. A repeat in
    // a later row leaves the first row number standing.
    if (m_seen.contains(character))
        return;
    m_seen.insert(character);
    m_lost.append({ character, row });
}

QString LostCharacters::listed(int count, const QString& item, const QString& separator, const QString& more) const
{
    QStringList items;
    for (int i = 0; i < count && i < m_lost.size(); ++i)
        items << item.arg(m_lost.at(i).character, QString::number(m_lost.at(i).row));
    QString text = items.join(separator);
    if (m_lost.size() > count)
        text += more.arg(m_lost.size() - count);
    return text;
}

QString padBytes(const QString& text, int bytes)
{
    QString cut = cutBytes(text, bytes);
    // The cut text is never wider than a non-negative `bytes`, so the fill is zero or more: "A中"
    // padded to 2 is cut to "A" and gets one blank.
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
    // The walk has to begin at the first byte, because a second byte may itself lie in the lead
    // range and cannot be told apart on its own. A4 A4 A4 A4 cut to 3 keeps two bytes. A lead byte
    // at the very end of the data counts as a single one.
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
