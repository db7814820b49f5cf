#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

namespace rt {

enum class CodePage { Big5, Gbk };

// Text in a double-byte code page and back. Characters the code page lacks
// become '?', as the platform's own conversion does.
QByteArray encode(const QString& text, CodePage cp = CodePage::Big5);
QString decode(const QByteArray& bytes, CodePage cp = CodePage::Big5);

// Width in bytes of the double-byte code page, as it encodes every character it
// holds: 1 per ASCII character, 2 per other character (one outside the Basic
// Multilingual Plane, a surrogate pair, is one character). Every width, cut, pad
// and byte position below counts this way.
int byteWidth(const QString& text);
// The longest head of `text` whose byte width is at most `bytes`; never splits a character.
QString cutBytes(const QString& text, int bytes);
// `text` cut to `bytes` and padded with blanks on the right to exactly `bytes`
// (one blank short when a double-byte character would straddle the end, then padded).
QString padBytes(const QString& text, int bytes);
// Same, padded on the left.
QString padBytesLeft(const QString& text, int bytes);
// The characters that stand at bytes [start, start + length) of `text` (from 0;
// length -1: to the end); a character straddling either end is left out.
QString midBytes(const QString& text, int start, int length = -1);
// The last `length` bytes of `text`, as midBytes counts them.
QString lastBytes(const QString& text, int length);

// The first character of `text` (one or two UTF-16 units) that the code page
// cannot hold, which encode() would turn into '?'; empty when it holds them all.
QString firstUnencodable(const QString& text, CodePage cp = CodePage::Big5);

// `text` with every character the code page lacks as '?', as encode() writes it,
// so that widths counted on the result match the bytes written.
QString withLackingMarked(const QString& text, CodePage cp = CodePage::Big5);

// The code page's bytes of every character of the Basic Multilingual Plane, learnt
// once from the platform's conversion, so that text is encoded by lookup: entry c
// holds the code in its low 16 bits (a single byte below 0x100), the byte count in
// bits 16 to 23, and kLacking when the code page lacks the character (the code is
// then '?', as the conversion makes it; so it is for a lone surrogate).
inline constexpr quint32 kLacking = 1u << 24;
const quint32* codePageTable(CodePage cp);

// What writing text in a code page loses: every character the code page lacks
// (which encode() and the spreadsheet writer turn into '?'), each noted once with
// the row it first stood in, in the order found.
class LostCharacters {
public:
    explicit LostCharacters(CodePage cp = CodePage::Big5);
    // Notes the characters of `text`, written in row `row`, that the code page lacks.
    void check(const QString& text, int row);
    bool isEmpty() const { return m_lost.isEmpty(); }
    struct Lost {
        QString character; // one character: one or two UTF-16 units
        int row;
    };
    const QList<Lost>& characters() const { return m_lost; }
    // The first `count` characters, each as `item` with %1 the character and %2
    // its row, joined by `separator`; then, when there are more, `more` with %1
    // the number of the others.
    QString listed(int count, const QString& item, const QString& separator, const QString& more) const;

private:
    void note(const QString& character, int row);
    CodePage m_cp;
    const quint32* m_table;
    QList<Lost> m_lost;
    QSet<QString> m_seen;
};

// Cuts raw code-page bytes to at most `bytes` without leaving half of a double-byte character.
QByteArray cutRawBytes(const QByteArray& raw, int bytes);

} // namespace rt
