#pragma once

#include <QByteArray>
#include <QString>

namespace rt {

enum class CodePage { Big5, Gbk };

// Text in a double-byte code page and back. Characters the code page lacks
// become '?', as the platform's own conversion does.
QByteArray encode(const QString& text, CodePage cp = CodePage::Big5);
QString decode(const QByteArray& bytes, CodePage cp = CodePage::Big5);

// Width in bytes of the double-byte code page: 1 per ASCII character, 2 per other.
int byteWidth(const QString& text);
// The longest head of `text` whose byte width is at most `bytes`; never splits a character.
QString cutBytes(const QString& text, int bytes);
// `text` cut to `bytes` and padded with blanks on the right to exactly `bytes`
// (one blank short when a double-byte character would straddle the end, then padded).
QString padBytes(const QString& text, int bytes);
// Same, padded on the left.
QString padBytesLeft(const QString& text, int bytes);

// Cuts raw code-page bytes to at most `bytes` without leaving half of a double-byte character.
QByteArray cutRawBytes(const QByteArray& raw, int bytes);

} // namespace rt
