/*
 * Checks the card reader's hex conversions through one table: a row names a conversion, gives its
 * input as text and states the text expected back. conversions_data() fills the table, and Qt Test
 * then runs conversions() once per row, which picks the function by name, turns its result into
 * text and compares. A refused input is reported as the word "error", after the code and source of
 * the exception have been checked. Rows share no state, so their order is free.
 */
#include "cardreader/hexcodec.h"

#include "platform/com/com.h"

#include <QTest>

using namespace ostrel;

class TstHexCodec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void conversions_data()
    {
        QTest::addColumn<QString>("conversion");
        // Numbers travel as decimal text and byte arrays as hex digits, so one string column
        // serves conversions whose parameters differ in type.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected"); // bytes as hex, or "error" for a refusal

        QTest::newRow("byte 10") << "byteToHex"
                                 << "10"
                                 << "0A";
        QTest::newRow("byte 255") << "byteToHex"
                                  << "255"
                                  << "FF";
        QTest::newRow("bytes 00 AB") << "bytesToHex"
                                     << "00AB"
                                     << "00AB";
        QTest::newRow("no bytes") << "bytesToHex"
                                  << ""
                                  << "";
        QTest::newRow("long 0") << "longToHex"
                                << "0"
                                << "00000000";
        // The width is fixed at eight digits: 26 is 1A and gets six leading zeros.
        QTest::newRow("long 26") << "longToHex"
                                 << "26"
                                 << "0000001A";
        QTest::newRow("long 305419896") << "longToHex"
                                        << "305419896"
                                        << "12345678";
        QTest::newRow("long max") << "longToHex"
                                  << "2147483647"
                                  << "7FFFFFFF";
        // A negative value is written as its 32-bit two's complement, so -1 gives eight F digits
        // and no sign.
        QTest::newRow("long -1") << "longToHex"
                                 << "-1"
                                 << "FFFFFFFF";
        // hexToBytes appends the XOR of the bytes it read as a check byte: 0A xor 1B is 11. Digits
        // of either case are read.
        QTest::newRow("mixed case pairs") << "hexToBytes"
                                          << "0a1B"
                                          << "0A1B11";
        // With nothing to combine the check byte is 00, so the result is one byte long and not
        // empty.
        QTest::newRow("empty text") << "hexToBytes"
                                    << ""
                                    << "00";
        // The C has no partner and is dropped. AB is then the one data byte, and the XOR of a
        // single byte is that byte, hence AB twice.
        QTest::newRow("odd digit ignored") << "hexToBytes"
                                           << "ABC"
                                           << "ABAB";
        // A missing second digit is tolerated, but a complete pair holding a non-hex character is
        // refused with an exception.
        QTest::newRow("non-hex pair") << "hexToBytes"
                                      << "0G"
                                      << "error";
        QTest::newRow("blank in pair") << "hexToBytes"
                                       << "0 "
                                       << "error";
        QTest::newRow("digit f") << "hexDigitValue"
                                 << "f"
                                 << "15";
        // 255 marks text that is no hex digit. Real digits end at 15, so the mark can't be
        // mistaken for a value.
        QTest::newRow("digit G") << "hexDigitValue"
                                 << "G"
                                 << "255";
        QTest::newRow("no digit") << "hexDigitValue"
                                  << ""
                                  << "255";
        // Empty text passes as hex, so a caller that needs digits has to test for emptiness
        // itself.
        QTest::newRow("hex empty") << "isHexText"
                                   << ""
                                   << "true";
        QTest::newRow("hex 12ab") << "isHexText"
                                  << "12ab"
                                  << "true";
        QTest::newRow("hex with blank") << "isHexText"
                                        << "12 ab"
                                        << "false";
        QTest::newRow("hex with Chinese") << "isHexText"
                                          << "12中"
                                          << "false";
        // Five letters give six bytes, because a closing 00 is added; empty text therefore still
        // gives 00.
        QTest::newRow("text MODEL") << "textToHex"
                                    << "MODEL"
                                    << "4D4F44454C00";
        QTest::newRow("text empty") << "textToHex"
                                    << ""
                                    << "00";
        QTest::newRow("to 00") << "hexToText"
                               << "414200"
                               << "AB";
        // The first 00 ends the text and 42 43 behind it are left out. Without a 00 the end of the
        // input ends the text.
        QTest::newRow("stops at 00") << "hexToText"
                                     << "41004243"
                                     << "A";
        QTest::newRow("no 00") << "hexToText"
                               << "4142"
                               << "AB";
        QTest::newRow("odd digit") << "hexToText"
                                   << "414"
                                   << "A";
    }

    void conversions()
    {
        QFETCH(QString, conversion);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QString actual;
        try {
            // The name in the row has to match one of these strings exactly; otherwise no
            // conversion runs and actual stays empty.
            if (conversion == "byteToHex")
                actual = byteToHex(quint8(input.toInt()));
            else if (conversion == "bytesToHex")
                actual = bytesToHex(QByteArray::fromHex(input.toLatin1()));
            else if (conversion == "longToHex")
                actual = longToHex(input.toInt());
            else if (conversion == "hexToBytes")
                actual = QString::fromLatin1(hexToBytes(input).toHex().toUpper());
            else if (conversion == "hexDigitValue")
                actual = QString::number(hexDigitValue(input));
            else if (conversion == "isHexText")
                actual = isHexText(input) ? "true" : "false";
            else if (conversion == "textToHex")
                actual = textToHex(input);
            else if (conversion == "hexToText")
                actual = hexToText(input);
        } catch (const com::ComError& e) {
            QCOMPARE(e.code(), com::CTL_E_ILLEGALFUNCTIONCALL);
            QCOMPARE(e.source(), QStringLiteral("Ostrel"));
            // Reached once both checks above hold, since a failing QCOMPARE leaves the test
            // function.
            actual = "error";
        }
        QCOMPARE(actual, expected);
    }
};

QTEST_GUILESS_MAIN(TstHexCodec)
#include "tst_hexcodec.moc"
