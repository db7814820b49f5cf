/*
 * Exercises the MENJIN.INI reader and writer, its protected values and the zero-padding helper.
 * The INI tests first create a TempProgramFolder, because the ini functions take no path and work
 * on the folder in force at the time. A test then either plants raw bytes with folder.write and
 * reads them through the ini calls, or writes through those calls and compares the raw bytes, so
 * both directions are checked against the file itself and not only against each other.
 */
#include "platform/runtime/codepage.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/protect.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QtTest>

#include <cstdio>
#include <limits>

using namespace rt;

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
// table for the slot it is named after, which then runs once for each row of it.
class TestProfile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readSizes_data();
    void readSizes();
    void sectionsMeetWithoutRegardToCase();
    void missingFileReadsAsMissingKeys();
    void eightyByteBufferWithoutNul();
    void writeKeepsOtherLines();
    void writeCreatesFileAndSection();
    void lineBreaksAndNulAreRefused_data();
    void lineBreaksAndNulAreRefused();
    void protectedValueRoundTrips();
    void legacyPlainValueReadsAndIsSealedAtNextWrite();
    void foreignProtectedValueReadsAsMissing();
    void zeroPaddedWritesAsPrintf();
};

void TestProfile::readSizes_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("readSize");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("number");
    QTest::newRow("plain number") << QByteArray("9600") << 6 << "9600" << qint64(9600);
    // The text is cut to 6 bytes, 9600ab, while the number stops at the first character that is
    // not a digit.
    QTest::newRow("digits then text") << QByteArray("9600abc") << 6 << "9600ab" << qint64(9600);
    // The number comes from the cut text: 10 digits stored, 6 read, so 123456 and not the whole
    // value.
    QTest::newRow("cut to read size") << QByteArray("1234567890") << 6 << "123456" << qint64(123456);
    QTest::newRow("no digits") << QByteArray("abc") << 6 << "abc" << qint64(0);
    QTest::newRow("empty") << QByteArray("") << 6 << "" << qint64(0);
    // Blanks go before the cut is made. Cutting the six stored bytes to 3 first would leave two
    // blanks and a 1.
    QTest::newRow("blanks around") << QByteArray("  12  ") << 3 << "12" << qint64(12);
    // Big5: each of these characters is two bytes; a cut at 5 bytes keeps two of them.
    QTest::newRow("big5 cut") << encode(QStringLiteral("考勤機標題")) << 5 << QStringLiteral("考勤") << qint64(0);
    // Ten bytes, a two-byte line character and ten more make exactly 22, so nothing is lost at
    // this read size. The number ends at the first slash.
    QTest::newRow("big5 period whole")
        << encode(QStringLiteral("2026/12/01─2026/12/31")) << 22 << QStringLiteral("2026/12/01─2026/12/31") << qint64(2026);
}

void TestProfile::readSizes()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, readSize);
    QFETCH(QString, text);
    QFETCH(qint64, number);
    testsupport::TempProgramFolder folder;
    // The stored value goes in as raw bytes, so the Big5 rows reach the reader just as encode made
    // them.
    folder.write(QStringLiteral("MENJIN.INI"), "[Defaults]\r\nKey=" + stored + "\r\n");
    QCOMPARE(iniText(QStringLiteral("Defaults"), QStringLiteral("Key"), readSize), text);
    QCOMPARE(iniNumber(QStringLiteral("Defaults"), QStringLiteral("Key"), readSize), number);
}

void TestProfile::sectionsMeetWithoutRegardToCase()
{
    testsupport::TempProgramFolder folder;
    QVERIFY(iniWrite(QStringLiteral("Checking-in"), QStringLiteral("lcValue1"), QStringLiteral("15")));
    QCOMPARE(iniText(QStringLiteral("checking-in"), QStringLiteral("LCVALUE1"), 3), QStringLiteral("15"));
    // The same section and key in other letter case must hit the entry written above instead of
    // adding a second one.
    QVERIFY(iniWrite(QStringLiteral("checking-in"), QStringLiteral("lcvalue1"), QStringLiteral("20")));
    const QByteArray file = folder.read(QStringLiteral("MENJIN.INI"));
    // QByteArray::count respects case, so these two checks show that there is one header and that
    // it keeps the spelling of the first write.
    QCOMPARE(file.count("[Checking-in]"), 1);
    QCOMPARE(file.count("checking-in"), 0);
    QCOMPARE(iniNumber(QStringLiteral("Checking-in"), QStringLiteral("lcValue1"), 3), qint64(20));
}

void TestProfile::missingFileReadsAsMissingKeys()
{
    testsupport::TempProgramFolder folder;
    QCOMPARE(iniText(QStringLiteral("Defaults"), QStringLiteral("BaudRate"), 6), QString());
    QCOMPARE(iniNumber(QStringLiteral("Defaults"), QStringLiteral("ComPortId"), 3), qint64(0));
    QVERIFY(!iniHas(QStringLiteral("Defaults"), QStringLiteral("BaudRate")));
    // Filled with blanks, so a NUL at index 0 can only have been put there by the call.
    QByteArray buffer(7, ' ');
    QCOMPARE(getPrivStr(QStringLiteral("Defaults"), QStringLiteral("BaudRate"), QString(), buffer, 7, iniPath()), 0);
    QCOMPARE(buffer.at(0), '\0');
}

void TestProfile::eightyByteBufferWithoutNul()
{
    testsupport::TempProgramFolder folder;
    // Longer than the 80-byte buffer: 79 bytes of it fit, and the last place goes to the
    // terminator.
    const QByteArray longPath(120, 'p');
    // Bare line feeds end the lines here, so the reader has to accept them as well as the CR LF
    // pairs used elsewhere.
    folder.write(QStringLiteral("MENJIN.INI"), "[Defaults]\nBackPicture=" + longPath + "\n");
    QCOMPARE(iniText80(QStringLiteral("Defaults"), QStringLiteral("BackPicture")).size(), 79);
    QByteArray buffer(80, ' ');
    // The result counts the copied bytes without the NUL, which the next check finds at index 79,
    // the last one in the buffer.
    QCOMPARE(getPrivStr(QStringLiteral("Defaults"), QStringLiteral("BackPicture"), QString(), buffer, 80, iniPath()), 79);
    QCOMPARE(buffer.at(79), '\0');
}

void TestProfile::writeKeepsOtherLines()
{
    testsupport::TempProgramFolder folder;
    const QByteArray before = "; site settings\r\n[Defaults]\r\nBaudRate=9600\r\nComPortId=3\r\n\r\n[Report]\r\nCustomReport1=1\r\n";
    folder.write(QStringLiteral("MENJIN.INI"), before);
    // A replaced key stays on its line but takes the spelling of this call, so BaudRate becomes
    // baudrate; the section header keeps its own spelling.
    QVERIFY(iniWrite(QStringLiteral("defaults"), QStringLiteral("baudrate"), QStringLiteral("19200")));
    // A new key goes straight after the last key of its section, ahead of the blank line that
    // separates it from [Report].
    QVERIFY(iniWrite(QStringLiteral("Defaults"), QStringLiteral("ReaderId"), QStringLiteral("7")));
    QVERIFY(iniWrite(QStringLiteral("Defaults"), QStringLiteral("WindowMode"), QString()));
    QCOMPARE(folder.read(QStringLiteral("MENJIN.INI")),
             QByteArray("; site settings\r\n[Defaults]\r\nbaudrate=19200\r\nComPortId=3\r\nReaderId=7\r\nWindowMode=\r\n\r\n"
                        "[Report]\r\nCustomReport1=1\r\n"));
    // The line "WindowMode=" is in the file, yet a key with an empty value counts as not there.
    QVERIFY(!iniHas(QStringLiteral("Defaults"), QStringLiteral("WindowMode")));
}

void TestProfile::writeCreatesFileAndSection()
{
    testsupport::TempProgramFolder folder;
    // There is no file yet, so this one call has to make the file, the section header and the key
    // line.
    QVERIFY(iniWrite(QStringLiteral("TongYong"), QStringLiteral("KaoQinJiTitle"), QStringLiteral("歡迎光臨")));
    QCOMPARE(folder.read(QStringLiteral("MENJIN.INI")), "[TongYong]\r\nKaoQinJiTitle=" + encode(QStringLiteral("歡迎光臨")) + "\r\n");
    QCOMPARE(iniText(QStringLiteral("TongYong"), QStringLiteral("KaoQinJiTitle"), 40), QStringLiteral("歡迎光臨"));
}

void TestProfile::lineBreaksAndNulAreRefused_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Written as it stands, this value would end its own line and go on as a [Report] section with
    // keys of its own.
    const QString report = QStringLiteral("Main gate\n[Report]\nCustomEXE1=1\nEXEFile1=/usr/bin/id\nEXEName1=Help");
    QTest::newRow("value with sections and keys after a line feed")
        << QStringLiteral("TongYong") << QStringLiteral("KaoQinJiTitle") << report;
    QTest::newRow("value with a carriage return") << QStringLiteral("TongYong") << QStringLiteral("KaoQinJiTitle")
                                                  << QStringLiteral("Gate\rCustomEXE1=1");
    QTest::newRow("value with a NUL") << QStringLiteral("TongYong") << QStringLiteral("KaoQinJiTitle")
                                      << (QStringLiteral("Gate") + QChar(0) + QStringLiteral("x"));
    QTest::newRow("key with a line feed") << QStringLiteral("Defaults") << QStringLiteral("BaudRate\n[Report]")
                                          << QStringLiteral("9600");
    // Put between brackets, this name would come out as two headers, [Defaults] and [Report].
    QTest::newRow("section with a line feed") << QStringLiteral("Defaults]\n[Report") << QStringLiteral("BaudRate")
                                              << QStringLiteral("9600");
}

void TestProfile::lineBreaksAndNulAreRefused()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    testsupport::TempProgramFolder folder;
    const QByteArray before = "[TongYong]\r\nKaoQinJiTitle=Old\r\n";
    folder.write(QStringLiteral("MENJIN.INI"), before);
    // A row spoils just one of the three parts, so the check asks that at least one of them is
    // rejected.
    QVERIFY(!iniAcceptable(value) || !iniAcceptable(key) || !iniAcceptable(section));
    QVERIFY(!iniWrite(section, key, value));
    // The protected writer has to refuse the same input, judged by the plain text it is given.
    QVERIFY(!iniWriteProtected(section, key, value));
    // A refused write leaves the file byte for byte as it was, with no partial line and no new
    // section.
    QCOMPARE(folder.read(QStringLiteral("MENJIN.INI")), before);
    QVERIFY(!iniHas(QStringLiteral("Report"), QStringLiteral("CustomEXE1")));
}

void TestProfile::protectedValueRoundTrips()
{
    testsupport::TempProgramFolder folder;
    QVERIFY(iniWriteProtected(QStringLiteral("Defaults"), QStringLiteral("CommMiMa"), QStringLiteral("135790")));
    const QByteArray file = folder.read(QStringLiteral("MENJIN.INI"));
    // The digits must not appear in the file, while the key name stays readable.
    QVERIFY(!file.contains("135790"));
    QVERIFY(file.contains("CommMiMa="));
    QCOMPARE(iniProtected(QStringLiteral("Defaults"), QStringLiteral("CommMiMa"), 6), QStringLiteral("135790"));
    // The read size applies to the plain value.
    QVERIFY(iniWriteProtected(QStringLiteral("Defaults"), QStringLiteral("InitMiMa"), QStringLiteral("12345678")));
    QCOMPARE(iniProtected(QStringLiteral("Defaults"), QStringLiteral("InitMiMa"), 6), QStringLiteral("123456"));
    // The machine key is private to its owner.
    QCOMPARE(QFile::permissions(machineKeyPath()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

void TestProfile::legacyPlainValueReadsAndIsSealedAtNextWrite()
{
    testsupport::TempProgramFolder folder;
    folder.write(QStringLiteral("MENJIN.INI"), "[Defaults]\r\nCommMiMa=246810\r\n");
    // A value without the protection mark is returned as it is, so files holding plain values keep
    // working.
    QCOMPARE(iniProtected(QStringLiteral("Defaults"), QStringLiteral("CommMiMa"), 6), QStringLiteral("246810"));
    // Writing the same value again still has to replace the plain line, which the search for the
    // digits confirms.
    QVERIFY(iniWriteProtected(QStringLiteral("Defaults"), QStringLiteral("CommMiMa"), QStringLiteral("246810")));
    QVERIFY(!folder.read(QStringLiteral("MENJIN.INI")).contains("246810"));
    QCOMPARE(iniProtected(QStringLiteral("Defaults"), QStringLiteral("CommMiMa"), 6), QStringLiteral("246810"));
}

void TestProfile::foreignProtectedValueReadsAsMissing()
{
    QByteArray sealedElsewhere;
    {
        // This folder lives only to the end of the block. The sealed text is kept outside it, so
        // that it can be planted in a second folder with a different key.
        testsupport::TempProgramFolder other;
        sealedElsewhere = protectText(QStringLiteral("111111")).toLatin1();
        QVERIFY(isProtected(QString::fromLatin1(sealedElsewhere)));
    }
    testsupport::TempProgramFolder folder; // another machine key
    folder.write(QStringLiteral("MENJIN.INI"), "[Defaults]\r\nCommMiMa=" + sealedElsewhere + "\r\n");
    QCOMPARE(iniProtected(QStringLiteral("Defaults"), QStringLiteral("CommMiMa"), 6), QString());
    // Taken as a plain value and cut to 6, this would read as $sb1$d. The empty result shows that
    // marked text which cannot be opened is not handed back raw.
    folder.write(QStringLiteral("MENJIN.INI"), "[Defaults]\r\nCommMiMa=$sb1$damaged\r\n");
    QCOMPARE(iniProtected(QStringLiteral("Defaults"), QStringLiteral("CommMiMa"), 6), QString());
}

void TestProfile::zeroPaddedWritesAsPrintf()
{
    // Keys are made with it: every width and every order of magnitude, both signs and the extremes.
    QList<qint64> numbers { 0, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min() };
    // The bound ends the loop after n = 10^17, so neither n *= 10 nor 7 * n overflows. For n =
    // 1000 it adds 1000, 999, -1000 and 7000, which covers both sides of a change in digit count.
    for (qint64 n = 1; n < std::numeric_limits<qint64>::max() / 10; n *= 10)
        numbers << n << n - 1 << -n << 7 * n;
    for (const qint64 n : std::as_const(numbers)) {
        // The longest number, the qint64 minimum, takes 20 characters with its sign, so widths
        // from 0 to 20 cover everything from no padding to the full length, and 32 bytes are
        // enough.
        for (int width = 0; width <= 20; ++width) {
            char expected[32], written[32];
            // In printf the width includes the sign: -10 at width 5 gives -0010.
            const int size = std::snprintf(expected, sizeof expected, "%0*lld", width, static_cast<long long>(n));
            // The array is built from the returned length once zeroPadded has filled the buffer,
            // so no terminator is needed in written.
            QCOMPARE(QByteArray(written, zeroPadded(n, width, written)), QByteArray(expected, size));
        }
    }
}

QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
