/*
 * Checks two halves of the raw journal: decoding one stored line into a record, and keeping the
 * day file those lines are appended to. The decoding tests are pure calls that need no folder. The
 * file tests each set up a temporary program folder and a fixed clock first, because
 * openrawjournal() takes the place and the day of its file from them, then open, put lines or
 * batches, close, and compare the whole file byte for byte.
 */
#include "monitor/journal.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QtTest>
#include <cerrno>

using namespace monitor;

// QtTest calls a slot named after another with _data at the end first and then runs the plain slot
// once per row, so the two names must match. Each file test builds its own folder, so no test
// depends on what another has written.
class TestJournal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesCardRecords_data();
    void decodesCardRecords();
    void decodesEventRecords_data();
    void decodesEventRecords();
    void skipsLinesThatAreNoRecord_data();
    void skipsLinesThatAreNoRecord();
    void dateAndTimeOfARecord();

    void writesLinesWithCrLfIntoTheFileOfTheDayItStarted();
    void appendsToAFileWithContentAndNeverChangesIt();
    void anUnfinishedLineIsCutOffAndAFailedWriteTakenBack();
    void aBatchIsWrittenWholeOrNotAtAll();
    void twoWritersOfOneDayAppendWithoutOverwriting();
    void anEmptyRunLeavesNoFileBehind();
    void aJournalThatCannotBeOpenedSaysWhy();
};

// A card line is type, reader digit, ten characters of card number, then yyMMdd and hhmm. The rows
// fix how the door follows: door = controller * 4 + reader / 2, with even readers entering and odd
// ones leaving. Reader 5 of controller 0002 gives 2 * 4 + 2 = 10, an exit. The type digit alone
// selects the text.
void TestJournal::decodesCardRecords_data()
{
    QTest::addColumn<QString>("controller");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("door");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("text");
    QTest::newRow("reader 5 is an exit of slot 2") << "0002"
                                                   << "0500012345672403150805"
                                                   << "0010"
                                                   << "出門"
                                                   << "正常打卡";
    QTest::newRow("reader 4 is an entry of slot 2") << "0002"
                                                    << "0400012345672403150805"
                                                    << "0010"
                                                    << "進門"
                                                    << "正常打卡";
    QTest::newRow("reader 0, controller 0") << "0000"
                                            << "1000000000012403150805"
                                            << "0000"
                                            << "進門"
                                            << "首卡常開";
    // The upper end of the numbering: 254 * 4 + 7 / 2 = 1019, still padded to four digits.
    QTest::newRow("reader 7, last controller") << "0254"
                                               << "7712345678902403150805"
                                               << "1019"
                                               << "出門"
                                               << "黑卡記錄";
    QTest::newRow("card with PIN") << "0001"
                                   << "6212345678902403150805"
                                   << "0005"
                                   << "進門"
                                   << "打卡+密碼";
    // Characters after the 22nd must change nothing, so the eight X here are ignored. Reader 3 of
    // controller 0001 lies in slot 1, which gives door 5.
    QTest::newRow("thirty characters read from 22") << "0001"
                                                    << "3312345678902403150805XXXXXXXX"
                                                    << "0005"
                                                    << "出門"
                                                    << "未註冊卡";
    QTest::newRow("anti-passback") << "0003"
                                   << "2112345678902403150805"
                                   << "0012"
                                   << "出門"
                                   << "潛回禁止";
    QTest::newRow("expired") << "0003"
                             << "4012345678902403150805"
                             << "0012"
                             << "進門"
                             << "過期無效";
    QTest::newRow("outside time zone") << "0003"
                                       << "5212345678902403150805"
                                       << "0013"
                                       << "進門"
                                       << "時區之外";
}

void TestJournal::decodesCardRecords()
{
    QFETCH(QString, controller);
    QFETCH(QString, line);
    QFETCH(QString, door);
    QFETCH(QString, direction);
    QFETCH(QString, text);
    const auto d = decoderawrecord(controller, line);
    // QVERIFY returns from the function when it fails, so the dereferences below are reached with
    // a record present.
    QVERIFY(d);
    QCOMPARE(d->kind, RecordKind::Card);
    // The raw parts are compared with slices of the input rather than with extra columns. The card
    // number stays text, because a number would lose the leading zeros of a card such as
    // 0001234567.
    QCOMPARE(d->type, line.left(1));
    QCOMPARE(d->readerDigit, line.mid(1, 1));
    QCOMPARE(d->cardOrTag, line.mid(2, 10));
    QCOMPARE(d->door, door);
    QCOMPARE(d->direction, direction);
    QCOMPARE(d->eventText, text);
}

// For most tags the digit is the slot, so digit 1 under controller 0002 is door 2 * 4 + 1 = 9. A
// soft opening codes the kind of opening and the slot together: 0 and 6 are timed openings of
// slots 0 and 3, while 3, 7 and 8 are permanent openings of slots 1, 2 and 3.
void TestJournal::decodesEventRecords_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("door");
    QTest::addColumn<QString>("text");
    // All under controller 0002 (doors 0008 to 0011).
    QTest::newRow("soft opening digit 6") << "96!SOFTOPEN!2403150805"
                                          << "0011"
                                          << "軟件限時開門";
    // Digit 4 concerns the controller as a whole, so the door must be empty and not 0012, which
    // would belong to the next controller.
    QTest::newRow("soft opening digit 4: no door") << "94!SOFTOPEN!2403150805"
                                                   << ""
                                                   << "軟件緊急開門";
    QTest::newRow("soft opening digit 0") << "90!SOFTOPEN!2403150805"
                                          << "0008"
                                          << "軟件限時開門";
    QTest::newRow("soft opening digit 3") << "93!SOFTOPEN!2403150805"
                                          << "0009"
                                          << "軟件永遠開門";
    QTest::newRow("soft opening digit 7") << "97!SOFTOPEN!2403150805"
                                          << "0010"
                                          << "軟件永遠開門";
    QTest::newRow("soft opening digit 8") << "98!SOFTOPEN!2403150805"
                                          << "0011"
                                          << "軟件永遠開門";
    // Here the tag overrides the digit: slot 1 would be door 0009, yet the door stays empty.
    QTest::newRow("clear alarm: no door whatever the digit") << "93!CLRALARM!2403150805"
                                                             << ""
                                                             << "清除報警";
    QTest::newRow("tamper alarm: no door whatever the digit") << "92!ALMALARM!2403150805"
                                                              << ""
                                                              << "防撬報警";
    QTest::newRow("password opening of slot 2") << "92!PASSWORD!2403150805"
                                                << "0010"
                                                << "密碼開門";
    QTest::newRow("duress") << "91!DURESSIN!2403150805"
                            << "0009"
                            << "脅迫密碼開門";
    QTest::newRow("forced door") << "90!DOOR-ALM!2403150805"
                                 << "0008"
                                 << "闖入報警";
    QTest::newRow("door left open") << "93!OPEN-ALM!2403150805"
                                    << "0011"
                                    << "不關門報警";
    QTest::newRow("button") << "91!BOTTONOP!2403150805"
                            << "0009"
                            << "按鈕開門";
    QTest::newRow("fire") << "90!FIRE-ALM!2403150805"
                          << "0008"
                          << "火警報警";
    // Kept, with no text, at the door of its digit.
    QTest::newRow("unknown tag") << "91!WHATEVER!2403150805"
                                 << "0009"
                                 << "";
    // A digit with no meaning for a soft opening falls back to the plain sum 8 + 9 = 17, although
    // that door lies outside the four of the controller. The missing text is what marks the record
    // as not understood.
    QTest::newRow("soft opening digit 9") << "99!SOFTOPEN!2403150805"
                                          << "0017"
                                          << "";
}

// The controller is fixed, so every expected door can be worked out from base 8.
void TestJournal::decodesEventRecords()
{
    QFETCH(QString, line);
    QFETCH(QString, door);
    QFETCH(QString, text);
    const auto d = decoderawrecord(QStringLiteral("0002"), line);
    QVERIFY(d);
    QCOMPARE(d->kind, RecordKind::Event);
    QCOMPARE(d->type, QStringLiteral("9"));
    QCOMPARE(d->cardOrTag, line.mid(2, 10));
    QCOMPARE(d->door, door);
    QCOMPARE(d->eventText, text);
    // The second character of an event is no reader, so it must not appear as one, and no
    // direction may be derived from it.
    QVERIFY(d->readerDigit.isEmpty());
    QVERIFY(d->direction.isEmpty());
}

// Each row spoils one thing in an otherwise good line, so a row that fails points to the check
// that is missing. The date must exist in the calendar, not merely have numbers within range:
// 240229 is accepted elsewhere in this class, 230229 is refused here.
void TestJournal::skipsLinesThatAreNoRecord_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("30 February") << "0012345678902402301200";
    QTest::newRow("31 April") << "0012345678902404311200";
    QTest::newRow("month 00") << "0012345678902400151200";
    QTest::newRow("month 13") << "0012345678902413151200";
    QTest::newRow("day 00") << "0012345678902403001200";
    QTest::newRow("29 February of 2023") << "0012345678902302291200";
    QTest::newRow("hour 24") << "0012345678902403152400";
    QTest::newRow("minute 60") << "0012345678902403151260";
    // This blank is the last character of the minute, and in the next row it is the first.
    // QString::toInt skips surrounding white space and would read 0 from both, so a plain
    // conversion is not a sufficient check.
    QTest::newRow("blank in the minute") << "001234567890240315120 ";
    QTest::newRow("blank in the hour") << "00123456789024031512 0";
    QTest::newRow("sign in the hour") << "0012345678902403151+00";
    // One character short of a record. Longer lines are allowed, shorter ones are not.
    QTest::newRow("21 characters") << "001234567890240315120";
    QTest::newRow("type 8") << "8012345678902403151200";
    QTest::newRow("type letter") << "A012345678902403151200";
    QTest::newRow("type blank") << " 012345678902403151200";
    QTest::newRow("letters in the date") << "00123456789024O3151200";
}

void TestJournal::skipsLinesThatAreNoRecord()
{
    QFETCH(QString, line);
    QVERIFY(!decoderawrecord(QStringLiteral("0001"), line));
}

// The two-digit year is counted from 2000: 240229 becomes 29 February 2024, and 000101 becomes 1
// January 2000 instead of 1900. The time is kept as text with its leading zero and also joined
// with the date, with the seconds set to 0.
void TestJournal::dateAndTimeOfARecord()
{
    const auto leap = decoderawrecord(QStringLiteral("0001"), QStringLiteral("0012345678902402292359"));
    QVERIFY(leap);
    QCOMPARE(leap->date, QDate(2024, 2, 29));
    QCOMPARE(leap->time, QStringLiteral("23:59"));
    QCOMPARE(leap->dateTime, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 0)));
    const auto early = decoderawrecord(QStringLiteral("0001"), QStringLiteral("0012345678900001010805"));
    QVERIFY(early);
    QCOMPARE(early->date, QDate(2000, 1, 1));
    QCOMPARE(early->time, QStringLiteral("08:05"));
    // The last day a two-digit year can express must still be accepted; the century it gets is not
    // checked here.
    QVERIFY(decoderawrecord(QStringLiteral("0001"), QStringLiteral("0012345678909912310000")));
}

void TestJournal::writesLinesWithCrLfIntoTheFileOfTheDayItStarted()
{
    testsupport::TempProgramFolder folder;
    // The clock has to stand before the journal is opened, since the file name is fixed at that
    // moment. Thirty seconds before midnight, two minutes are enough to change the day.
    testsupport::TestClock clock(QDateTime(QDate(2024, 3, 4), QTime(23, 59, 30)));
    RawJournal j = openrawjournal();
    QVERIFY2(j.isOpen(), qPrintable(j.error));
    QCOMPARE(j.name, folder.file(QStringLiteral("raw/20240304.txt")));
    QVERIFY(putrawline(j, "0001"));
    // The run goes on past midnight in the file of the day it started.
    clock.advanceMinute(2);
    QVERIFY(putrawline(j, "0012345678902403042359"));
    QVERIFY(putrawline(j, "0012345678902403050001"));
    closerawjournal(j);
    // The lines were passed without line ends, so each CR LF in the file comes from putrawline().
    QCOMPARE(folder.read(QStringLiteral("raw/20240304.txt")),
        QByteArray("0001\r\n0012345678902403042359\r\n0012345678902403050001\r\n"));
    QVERIFY(!QFile::exists(folder.file(QStringLiteral("raw/20240305.txt"))));
}

namespace {

// A program folder whose journal of 4 March 2024 holds an earlier batch.
struct EarlierJournal {
    // Members are initialised in the order of declaration. The folder must exist and the earlier
    // bytes must be filled before the initialiser of written uses both, so these lines cannot be
    // rearranged freely.
    testsupport::TempProgramFolder folder;
    testsupport::TestClock clock { QDateTime(QDate(2024, 3, 4), QTime(9, 0)) };
    const QByteArray earlier { "0003\r\n0012345678902403040800\r\n" };
    // A constructor cannot report through QVERIFY, so the result is kept for the test to check
    // before it relies on the earlier content.
    bool written = folder.write(QStringLiteral("raw/20240304.txt"), earlier);
    QByteArray journal() const { return folder.read(QStringLiteral("raw/20240304.txt")); }
};

} // namespace

void TestJournal::appendsToAFileWithContentAndNeverChangesIt()
{
    EarlierJournal site;
    QVERIFY(site.written);
    const QByteArray& earlier = site.earlier;
    // An opening with nothing written is the risky case: closing removes a file that stayed empty,
    // and it must not take one that already held lines.
    RawJournal empty = openrawjournal();
    QVERIFY(empty.isOpen());
    closerawjournal(empty);
    QCOMPARE(site.journal(), earlier);
    RawJournal j = openrawjournal();
    QVERIFY(putrawline(j, "0001"));
    closerawjournal(j);
    QCOMPARE(site.journal(), earlier + "0001\r\n");
}

void TestJournal::anUnfinishedLineIsCutOffAndAFailedWriteTakenBack()
{
    testsupport::TempProgramFolder folder;
    testsupport::TestClock clock(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
    // A writer stopped in the middle of a record: the half line would swallow the next controller line.
    QVERIFY(folder.write(QStringLiteral("raw/20240304.txt"), "0003\r\n0012345678902403040800\r\n00123456"));
    // The file holds 6 + 24 + 8 = 38 bytes, and the last 8 have no line end. They must go before
    // anything is appended, or the next line would read 001234560001.
    RawJournal j = openrawjournal();
    QVERIFY(j.isOpen());
    QVERIFY(putrawline(j, "0001"));
    // A file-size limit that lets only part of the next line through.
    bool written = false;
    {
        // The file is now 30 + 6 = 36 bytes, so the limit is 46. The next line needs 22 + 2 = 24
        // bytes and can get only 10 of them onto the disk. The block ends the limit before the
        // next write.
        testsupport::FileSizeLimit limit(rlim_t(j.file->size() + 10));
        written = putrawline(j, "0012345678902403040801");
    }
    QVERIFY(!written);
    QCOMPARE(j.error, qt_error_string(EFBIG)); // the system's reason
    // The same journal must remain usable after a failure. Had the 10 bytes stayed, 0002 would be
    // glued to them and the controller line lost.
    QVERIFY(putrawline(j, "0002"));
    closerawjournal(j);
    QCOMPARE(folder.read(QStringLiteral("raw/20240304.txt")),
        QByteArray("0003\r\n0012345678902403040800\r\n0001\r\n0002\r\n"));
}

// A batch is a controller line with its records, already carrying line ends. A part of it would
// look like a complete, shorter answer, so a failure must undo all of it and not just the broken
// last line.
void TestJournal::aBatchIsWrittenWholeOrNotAtAll()
{
    EarlierJournal site;
    QVERIFY(site.written);
    const QByteArray& earlier = site.earlier;
    RawJournal j = openrawjournal();
    const QByteArray batch("0001\r\n0012345678902403040801\r\n0012345678902403040802\r\n");
    // Room for the controller line and one record and a half.
    bool written = false;
    {
        // The earlier content is 30 bytes, so the limit is 30 + 42 = 72, while the batch needs 54
        // and would end at 84. The cut falls inside the second record, after two complete lines
        // that must be removed as well.
        testsupport::FileSizeLimit limit(rlim_t(earlier.size() + 6 + 24 + 12));
        written = putrawbatch(j, batch);
    }
    QVERIFY(!written);
    QCOMPARE(j.error, qt_error_string(EFBIG));
    QCOMPARE(site.journal(), earlier);
    // Repeating the whole batch after the failure must give each line once, which holds only if
    // nothing of the first attempt remained.
    QVERIFY(putrawbatch(j, batch));
    closerawjournal(j);
    QCOMPARE(site.journal(), earlier + batch);
}

void TestJournal::twoWritersOfOneDayAppendWithoutOverwriting()
{
    testsupport::TempProgramFolder folder;
    testsupport::TestClock clock(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
    // Both journals are opened while the file is empty. A writer that kept its own position would
    // start at 0 and overwrite the 30 bytes of the other, so each write has to go to the current
    // end of the file.
    RawJournal first = openrawjournal();
    RawJournal second = openrawjournal();
    QVERIFY(putrawbatch(first, "0001\r\n0012345678902403040801\r\n"));
    QVERIFY(putrawbatch(second, "0002\r\n0012345678902403040802\r\n"));
    QVERIFY(putrawline(first, "0003"));
    closerawjournal(first);
    closerawjournal(second);
    QCOMPARE(folder.read(QStringLiteral("raw/20240304.txt")),
        QByteArray("0001\r\n0012345678902403040801\r\n0002\r\n0012345678902403040802\r\n0003\r\n"));
}

// Opening creates the file at once, so a run without records has to remove it again on closing.
// The folder stays.
void TestJournal::anEmptyRunLeavesNoFileBehind()
{
    testsupport::TempProgramFolder folder;
    testsupport::TestClock clock(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
    RawJournal j = openrawjournal();
    QVERIFY(j.isOpen());
    QVERIFY(QFile::exists(folder.file(QStringLiteral("raw/20240304.txt"))));
    closerawjournal(j);
    QVERIFY(!QFile::exists(folder.file(QStringLiteral("raw/20240304.txt"))));
    QVERIFY(QFileInfo(folder.file(QStringLiteral("raw"))).isDir());
}

// With the name raw taken by a plain file, no day file can be created. The failure must arrive as
// a closed journal with a reason.
void TestJournal::aJournalThatCannotBeOpenedSaysWhy()
{
    testsupport::TempProgramFolder folder;
    testsupport::TestClock clock(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
    // A file where the folder should be.
    QVERIFY(folder.write(QStringLiteral("raw"), "not a folder"));
    RawJournal j = openrawjournal();
    QVERIFY(!j.isOpen());
    QVERIFY(!j.error.isEmpty());
    // Putting and closing are still allowed on a journal that failed to open: the first reports
    // failure, the second leaves what is on the disk alone.
    QVERIFY(!putrawline(j, "0001"));
    closerawjournal(j);
    QCOMPARE(folder.read(QStringLiteral("raw")), QByteArray("not a folder"));
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
