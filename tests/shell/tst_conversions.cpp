/*
 * Checks the conversions between decimal, hexadecimal and binary with one table of rows for each
 * direction: number to text, text to number and text to text. A row names its function as text and
 * the test body picks the call by comparing that name; the last branch takes whatever is left, so
 * a newly tested function needs a branch of its own.
 */
#include "shell/conversions.h"

#include <QtTest>

using namespace shell;

class TestConversions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void numberToText_data();
    void numberToText();
    void textToNumber_data();
    void textToNumber();
    void textToText_data();
    void textToText();
};

void TestConversions::numberToText_data()
{
    QTest::addColumn<QString>("fn");
    QTest::addColumn<quint64>("value");
    QTest::addColumn<QString>("expected");
    // dectohex keeps the low two digits and dectohex8 and dectobin8 the low eight, but they pad
    // only when something was cut: 300 is hex 12C and gives 2C, 256 gives 00, yet 10 gives plain
    // A. dectobin does not cut at 256. hexByte and hex8 pad small values too, so 10 becomes 0A.
    const struct {
        const char* fn;
        quint64 v;
        const char* out;
    } rows[] = {
        {"dectohex", 0, "0"},         {"dectohex", 9, "9"},          {"dectohex", 10, "A"},
        {"dectohex", 16, "10"},       {"dectohex", 255, "FF"},       {"dectohex", 256, "00"},
        {"dectohex", 300, "2C"},      {"dectohex8", 0, "0"},         {"dectohex8", 4294967295ULL, "FFFFFFFF"},
        {"dectohex8", 4294967296ULL, "00000000"},                    {"dectobin", 0, "0"},
        {"dectobin", 1, "1"},         {"dectobin", 5, "101"},        {"dectobin", 256, "100000000"},
        {"dectobin8", 255, "11111111"}, {"dectobin8", 256, "00000000"}, {"dectobin8", 2, "10"},
        {"hexByte", 10, "0A"},        {"hex8", 26, "0000001A"},
    };
    for (const auto& r : rows)
        QTest::addRow("%s(%llu)", r.fn, r.v) << QString::fromLatin1(r.fn) << r.v << QString::fromLatin1(r.out);
}

void TestConversions::numberToText()
{
    QFETCH(QString, fn);
    QFETCH(quint64, value);
    QFETCH(QString, expected);
    QString got;
    if (fn == QLatin1String("dectohex"))
        got = dectohex(value);
    else if (fn == QLatin1String("dectohex8"))
        got = dectohex8(value);
    else if (fn == QLatin1String("dectobin"))
        got = dectobin(value);
    else if (fn == QLatin1String("dectobin8"))
        got = dectobin8(value);
    else if (fn == QLatin1String("hexByte"))
        got = hexByte(value);
    else
        got = hex8(value);
    QCOMPARE(got, expected);
}

void TestConversions::textToNumber_data()
{
    QTest::addColumn<QString>("fn");
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint64>("expected");
    // hextodec trims outer blanks, but a blank between digits or a letter such as G counts as
    // digit 0: "1 A" is 1*256 + 0*16 + 10 = 266, and "G1" is 1.
    const struct {
        const char* fn;
        const char* in;
        quint64 v;
    } rows[] = {
        {"hextodec", "FF", 255},  {"hextodec", "ff", 255},        {"hextodec", " 1A ", 26},
        {"hextodec", "1 A", 266}, {"hextodec", "G1", 1},          {"hextodec", "FFFFFFFF", 4294967295ULL},
        {"hextodec", "", 0},      {"bintodec", "101", 5},         {"bintodec", " 101 ", 5},
        {"bintodec", "", 0},
    };
    for (const auto& r : rows)
        QTest::addRow("%s('%s')", r.fn, r.in) << QString::fromLatin1(r.fn) << QString::fromLatin1(r.in) << r.v;
}

void TestConversions::textToNumber()
{
    QFETCH(QString, fn);
    QFETCH(QString, text);
    QFETCH(quint64, expected);
    QCOMPARE(fn == QLatin1String("hextodec") ? hextodec(text) : bintodec(text), expected);
}

void TestConversions::textToText_data()
{
    QTest::addColumn<QString>("fn");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("hextobin A5") << "hextobin" << "A5" << "10100101";
    QTest::newRow("hextobin 0F") << "hextobin" << "0F" << "00001111";
    QTest::newRow("hextobin g") << "hextobin" << "g" << "0000";
    // Unlike hextodec, hextobin does not trim: the leading blank becomes four zero bits of its
    // own.
    QTest::newRow("hextobin blank 1") << "hextobin" << " 1" << "00000001";
    QTest::newRow("hextobin empty") << "hextobin" << "" << "";
    QTest::newRow("bintohex 1") << "bintohex" << "1" << "1";
    QTest::newRow("bintohex 101") << "bintohex" << "101" << "5";
    QTest::newRow("bintohex A5") << "bintohex" << "10100101" << "A5";
    // Groups of four are taken from the right, 1 and 1111, so a short leading group still gives a
    // digit.
    QTest::newRow("bintohex five ones") << "bintohex" << "11111" << "1F";
    // 48 bits do not fit a 32-bit number, so the text must be converted without passing through
    // one.
    QTest::newRow("bintohex 48 flags") << "bintohex" << QString(48, QLatin1Char('1')) << QString(12, QLatin1Char('F'));
    QTest::newRow("bintohex blank and letter unset") << "bintohex" << "1 x1" << "9";
    QTest::newRow("bintohex empty") << "bintohex" << "" << "0";
}

void TestConversions::textToText()
{
    QFETCH(QString, fn);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(fn == QLatin1String("hextobin") ? hextobin(text) : bintohex(text), expected);
}

// No widgets are used, so the test runs without a display.
QTEST_GUILESS_MAIN(TestConversions)
#include "tst_conversions.moc"
