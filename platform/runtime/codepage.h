#pragma once

#include <QByteArray>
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

// Cuts raw code-page bytes to at most `bytes` without leaving half of a double-byte character.
QByteArray cutRawBytes(const QByteArray& raw, int bytes);

} // namespace rt
