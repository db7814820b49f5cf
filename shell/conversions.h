#pragma once

#include <QString>

// Conversions between whole numbers, hexadecimal text and binary text, for
// building and taking apart the device strings. Pure functions.
namespace shell {

QString dectohex(quint64 value);   // at most 2 upper-case digits, no leading zero (256 -> "00")
QString dectohex8(quint64 value);  // at most 8 digits
quint64 hextodec(const QString& hex);   // trimmed; a non-hex character counts as 0 and keeps its place
QString hextobin(const QString& hex);   // 4 binary digits per character, no trimming
QString bintohex(const QString& bin);   // padded on the left to a multiple of 4; empty gives "0"
QString dectobin(quint64 value);        // unbounded, no leading zero
QString dectobin8(quint64 value);       // at most 8 digits
quint64 bintodec(const QString& bin);   // trimmed; weighted by powers of 2

// The callers' common forms: a byte as 2 digits, a 32-bit number as 8.
QString hexByte(quint64 value);
QString hex8(quint64 value);

} // namespace shell
