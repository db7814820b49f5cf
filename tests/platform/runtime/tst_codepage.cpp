/*
 * Checks the helpers that measure, cut, pad and encode text by its bytes in a Chinese code page,
 * along with the helpers that build and find paths in the program folder. Text built by padBytes
 * is read back with midBytes and lastBytes, so all of them must count bytes alike. Characters a
 * code page lacks are found by firstUnencodable and gathered by LostCharacters, and the result is
 * compared with what encode writes for them. The path tests cover joining by text alone and lookup
 * among real files in a temporary folder.
 */
#include "platform/runtime/codepage.h"
#include "platform/runtime/progfolder.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QtTest>

using namespace rt;

class TestCodePage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void widths_data();
    void widths();
    void rawCutKeepsPairs();
    void bytePositionsCountAsWidthsDo();
    void charactersTheCodePageLacks();
    void lostCharactersAreNamedOnceWithTheirFirstRow();
    void paths_data();
    void paths();
    void namesResolveWithoutRegardToCase();
};

// Here bytes is the limit given to the cut and the padding, while width is that of the whole text.
// For 張三豐, 6 bytes wide with a limit of 5, the third character would end at byte 6, so the cut
// keeps 4 bytes and the padding adds one blank.
void TestCodePage::widths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("cut");
    QTest::addColumn<QString>("padded");
    QTest::newRow("ascii") << "abc" << 2 << 3 << "ab" << "ab";
    QTest::newRow("chinese even") << "張三" << 4 << 4 << "張三" << "張三";
    QTest::newRow("chinese odd cut") << "張三豐" << 5 << 6 << "張三" << "張三 ";
    QTest::newRow("mixed") << "A張B" << 3 << 4 << "A張" << "A張";
    QTest::newRow("short padded") << "A" << 4 << 1 << "A" << "A   ";
    // A character outside the Basic Multilingual Plane is one character of two bytes.
    QTest::newRow("outside the BMP") << "𠮷野家" << 3 << 6 << "𠮷" << "𠮷 ";
}

void TestCodePage::widths()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QFETCH(int, width);
    QFETCH(QString, cut);
    QFETCH(QString, padded);
    QCOMPARE(byteWidth(text), width);
    QCOMPARE(cutBytes(text, bytes), cut);
    QCOMPARE(padBytes(text, bytes), padded);
    // Whatever the text, the padded result fills the limit exactly, which keeps fixed columns
    // aligned.
    QCOMPARE(byteWidth(padBytes(text, bytes)), bytes);
}

void TestCodePage::rawCutKeepsPairs()
{
    const QByteArray big5 = encode(QStringLiteral("A門禁"));
    QCOMPARE(big5.size(), 5);
    // The text takes 1 + 2 + 2 bytes, so a limit of 4 falls inside the last pair and the cut goes
    // back to 3.
    QCOMPARE(cutRawBytes(big5, 4), big5.left(3));
    QCOMPARE(decode(cutRawBytes(big5, 5)), QStringLiteral("A門禁"));
    QCOMPARE(decode(encode(QStringLiteral("门禁"), CodePage::Gbk), CodePage::Gbk), QStringLiteral("门禁"));
}

void TestCodePage::bytePositionsCountAsWidthsDo()
{
    // What padBytes laid out, midBytes finds at the same byte positions.
    const QString item = QStringLiteral("0001 ") + padBytes(QStringLiteral("𠮷野家A"), 18) + QStringLiteral(" 1 003");
    QCOMPARE(byteWidth(item), 5 + 18 + 6);
    QCOMPARE(midBytes(item, 0, 4), QStringLiteral("0001"));
    QCOMPARE(midBytes(item, 5, 18), QStringLiteral("𠮷野家A") + QString(11, QLatin1Char(' ')));
    QCOMPARE(midBytes(item, 24, 1), QStringLiteral("1"));
    QCOMPARE(lastBytes(item, 3), QStringLiteral("003"));
    // A character straddling either end is left out.
    QCOMPARE(midBytes(QStringLiteral("A𠮷B"), 2, 1), QString());
    // A is byte 0, 𠮷 bytes 1 and 2, and B byte 3, so starting at 1 takes both characters whole.
    QCOMPARE(midBytes(QStringLiteral("A𠮷B"), 1, 3), QStringLiteral("𠮷B"));
}

void TestCodePage::charactersTheCodePageLacks()
{
    QCOMPARE(firstUnencodable(QStringLiteral("門禁 ABC?")), QString());
    // Both 们 and 的 follow encodable text, and the answer is the first character that Big5 lacks.
    QCOMPARE(firstUnencodable(QStringLiteral("門禁们的")), QStringLiteral("们"));
    QCOMPARE(firstUnencodable(QStringLiteral("A𠮷B")), QStringLiteral("𠮷"));
    QCOMPARE(firstUnencodable(QStringLiteral("门禁们"), CodePage::Gbk), QString());
}

void TestCodePage::lostCharactersAreNamedOnceWithTheirFirstRow()
{
    LostCharacters big5(CodePage::Big5);
    big5.check(QStringLiteral("張三 ABC?"), 1); // a '?' of its own is no loss
    QVERIFY(big5.isEmpty());
    big5.check(QStringLiteral("Zoë 김㐀"), 2);
    big5.check(QStringLiteral("们 ë 𠮷"), 5);
    QStringList found;
    for (const LostCharacters::Lost& l : big5.characters())
        found << QStringLiteral("%1@%2").arg(l.character).arg(l.row);
    // Order is that of first appearance. The ë met again in row 5 adds no entry and keeps row 2.
    QCOMPARE(found, (QStringList { "ë@2", "김@2", "㐀@2", "们@5", "𠮷@5" }));
    // With a limit of 2, the three characters left over are given as a number through the last
    // pattern; with a limit of 5 nothing remains and that pattern is not used.
    QCOMPARE(big5.listed(2, QStringLiteral("%1(%2)"), QStringLiteral(", "), QStringLiteral(" +%1")),
        QStringLiteral("ë(2), 김(2) +3"));
    QCOMPARE(big5.listed(5, QStringLiteral("%1(%2)"), QStringLiteral(", "), QStringLiteral(" +%1")),
        QStringLiteral("ë(2), 김(2), 㐀(2), 们(5), 𠮷(5)"));
    // What the writers make of them.
    QCOMPARE(encode(QStringLiteral("Zoë 김㐀")), QByteArray("Zo? ??"));

    LostCharacters gbk(CodePage::Gbk);
    gbk.check(QStringLiteral("门禁們 Zoë"), 1);
    // GBK holds both the simplified 门 and the traditional 們, so ë is the one loss.
    QCOMPARE(gbk.characters().size(), 1);
    QCOMPARE(gbk.characters().first().character, QStringLiteral("ë"));
}

// A join puts exactly one separator between the parts, whichever side already has one, and turns
// backslashes into slashes.
void TestCodePage::paths_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("joined");
    QTest::newRow("plain") << "/opt/varnel" << "data/menjin.db" << "/opt/varnel/data/menjin.db";
    QTest::newRow("trailing separator") << "/opt/varnel/" << "MENJIN.INI" << "/opt/varnel/MENJIN.INI";
    QTest::newRow("root") << "/" << "MENJIN.INI" << "/MENJIN.INI";
    QTest::newRow("backslashes") << "/opt/varnel" << "raw\\20261221.txt" << "/opt/varnel/raw/20261221.txt";
    QTest::newRow("leading separator") << "/opt/varnel" << "/data" << "/opt/varnel/data";
}

void TestCodePage::paths()
{
    QFETCH(QString, folder);
    QFETCH(QString, relative);
    QFETCH(QString, joined);
    QCOMPARE(joinPath(folder, relative), joined);
}

void TestCodePage::namesResolveWithoutRegardToCase()
{
    testsupport::TempProgramFolder folder;
    folder.write(QStringLiteral("bitmaps/Splash.JPG"), "x");
    QCOMPARE(progPath(QStringLiteral("BITMAPS/splash.jpg")), folder.file(QStringLiteral("bitmaps/Splash.JPG")));
    QCOMPARE(findInSearchPath(QStringLiteral("SPLASH.jpg")), folder.file(QStringLiteral("bitmaps/Splash.JPG")));
    // No such file exists, so the path comes back as asked for, which lets a caller create it.
    QCOMPARE(progPath(QStringLiteral("data/new.db")), folder.file(QStringLiteral("data/new.db")));
    QCOMPARE(folderOfProgram(QStringLiteral("/opt/varnel/varnel")), QStringLiteral("/opt/varnel"));
    // A program directly under the root gives "/" and not an empty folder.
    QCOMPARE(folderOfProgram(QStringLiteral("/varnel")), QStringLiteral("/"));
}

// Nothing here draws, so the tests run without a display.
QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
