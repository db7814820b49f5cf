#pragma once

#include <QByteArray>
#include <QString>

namespace rt {

// The configuration file's name and its path in the program's folder.
inline constexpr const char* INIFILE = "MENJIN.INI";
QString iniPath();

// Private-profile reading with the platform's rules: section and key matched
// without regard to case; a missing file, section or key gives `def`; the value
// (blanks around it removed, one pair of surrounding quotes removed) is copied
// into `buffer` as code-page bytes, at most size - 1 of them, then a NUL. The
// result is the number of bytes copied. A cut never splits a double-byte character.
// `buffer` is resized to at least `size` bytes.
int getPrivStr(const QString& section, const QString& key, const QString& def, QByteArray& buffer,
               int size, const QString& path);

// True when `text` may stand in the file as a section, key or value: it holds
// no line break (CR or LF) and no NUL, which would end its line early and let
// the rest be read as further keys or sections.
bool iniAcceptable(const QString& text);
// What a screen tells the operator when it refuses a text that is not acceptable.
QString iniRefusedMessage();
// For the screens that write what the operator typed or picked: true when
// `text` is acceptable; otherwise beeps, shows iniRefusedMessage() (exclamation
// icon, title "提示") and gives false.
bool iniCheck(const QString& text);

// Private-profile writing: replaces the key's line, or adds the key at the end of
// its section, or adds the section at the end of the file, keeping every other
// line as it was. Creates the file when it is missing. False, with the file
// unchanged, when the section, key or value is not acceptable (iniAcceptable)
// or the file could not be written.
bool writePrivStr(const QString& section, const QString& key, const QString& value, const QString& path);

// How the screens read a key: a buffer of `readSize` blanks and a NUL, size
// readSize + 1; the text up to the first NUL, trimmed.
QString iniText(const QString& section, const QString& key, int readSize, const QString& path = iniPath());
// The 80-byte buffer without NUL that two readers pass: at most 79 bytes, trimmed.
QString iniText80(const QString& section, const QString& key, const QString& path = iniPath());
// A key read as a number: the leading decimal digits of its text; 0 without any.
qint64 iniNumber(const QString& section, const QString& key, int readSize, const QString& path = iniPath());
// True when the key is present with a non-empty value (the readers that keep their default on 0).
bool iniHas(const QString& section, const QString& key, const QString& path = iniPath());
bool iniWrite(const QString& section, const QString& key, const QString& value, const QString& path = iniPath());

// The leading decimal digits of `text` (after leading blanks) as a number; 0 without any.
qint64 leadingNumber(const QString& text);

// `n` in decimal digits with zeros in front up to `width` characters (at most
// 20), a minus sign first, as printf's "%0*lld" writes it, into `out` (room for
// 21 characters) without a NUL; returns the number of characters.
int zeroPadded(qint64 n, int width, char* out);

} // namespace rt
