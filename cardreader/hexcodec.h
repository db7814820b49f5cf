#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Hexadecimal text of the card-reader control: two upper-case digits per byte in
// line order, 32-bit values as 8 digits with the most significant byte first,
// texts as their single-byte codes followed by 00.
namespace ostrel {

// Two upper-case digits ("0A" for 10).
QString byteToHex(quint8 value);
// Two digits per byte, in order; empty for no bytes.
QString bytesToHex(const QByteArray& bytes);
// Exactly 8 digits, most significant first; a negative value gives its 32-bit
// two's complement (-1 gives FFFFFFFF), which a signed read gives back.
QString longToHex(qint32 value);
// The bytes of the text's digit pairs (a trailing odd digit is ignored) followed
// by their XOR as check byte. A pair that is not two hexadecimal digits is
// refused with the control's argument error (com::CTL_E_ILLEGALFUNCTIONCALL).
QByteArray hexToBytes(const QString& text);
// 0-15 for a hexadecimal digit of either case, 255 for anything else or no character.
int hexDigitValue(QStringView character);
// True when every character is 0-9, A-F or a-f; true for empty text.
bool isHexText(const QString& text);
// Hex of the text's single-byte codes, then "00".
QString textToHex(const QString& text);
// Text of the digit pairs up to the first 00 pair (the whole text without one).
QString hexToText(const QString& hex);
// XOR of the bytes (0 for none).
quint8 xorOf(const QByteArray& bytes);

} // namespace ostrel
