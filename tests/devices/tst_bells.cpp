/*
 * Checks, row by row, the eight-digit hexadecimal text in which a bell is kept, and the reading of
 * time boxes. The digits are four bytes: a flag byte with the on bit at the top and seven weekday
 * bits below it, then hour, minute and seconds. The tests go from decoding and encoding to the
 * functions that change one part of the text and hand back a new one, then to the typed times.
 * They share no state, so their order does not matter.
 */
#include "devices/bells.h"
#include "devices/timesegments.h"

#include <QtTest>

using namespace devices;

class TestBells : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodeAndEncode_data();
    void decodeAndEncode();
    void pageStepsOnOneBell();
    void optionsKeepThePageOnFlag_data();
    void optionsKeepThePageOnFlag();
    void timeEntryCheck_data();
    void timeEntryCheck();
    void typedTimeReadsBothPairs_data();
    void typedTimeReadsBothPairs();
};

void TestBells::decodeAndEncode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("days"); // bit 0 Sunday .. bit 6 Saturday
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<QString>("time");
    QTest::newRow("initial bell") << "7F000010" << false << 0x7F << 0 << 0 << 16 << "7F000010"
                                  << "00:00";
    // BE is 1011 1110: bit 7 switches the bell on and the remaining 3E sets bits 1 to 5, Monday to
    // Friday. 08, 1E and 05 are 8, 30 and 5.
    QTest::newRow("weekdays 08:30 5 s") << "BE081E05" << true << 0x3E << 8 << 30 << 5 << "BE081E05"
                                        << "08:30";
    QTest::newRow("17:30 is 11 1E") << "FF111E10" << true << 0x7F << 17 << 30 << 16 << "FF111E10"
                                    << "17:30";
    QTest::newRow("Monday and Friday 30 s") << "A208001E" << true << 0x22 << 8 << 0 << 30 << "A208001E"
                                            << "08:00";
    QTest::newRow("99 seconds is 63") << "00173B63" << false << 0 << 23 << 59 << 99 << "00173B63"
                                      << "23:59";
    // Blanks around the text and the case of its digits do not matter on reading. Encoding writes
    // capitals, so this text does not come back unchanged.
    QTest::newRow("lower case and blanks") << " ff111e10 " << true << 0x7F << 17 << 30 << 16 << "FF111E10"
                                           << "17:30";
    // A short text is filled with zeros on the right, so a lone 8 is the high digit of the flag
    // byte: 80, on with no weekday.
    QTest::newRow("missing digits read 0") << "8" << true << 0 << 0 << 0 << 0 << "80000000"
                                           << "00:00";
    QTest::newRow("empty") << "" << false << 0 << 0 << 0 << 0 << "00000000"
                           << "00:00";
}

void TestBells::decodeAndEncode()
{
    QFETCH(QString, text);
    const Bell b = decodeBell(text);
    // QTEST compares with the named column of the current row and leaves the slot at the first
    // mismatch.
    QTEST(b.on, "on");
    QTEST(b.days, "days");
    QTEST(b.hour, "hour");
    QTEST(b.minute, "minute");
    QTEST(b.seconds, "seconds");
    QTEST(encodeBell(b), "encoded");
    QTEST(bellTimeText(text), "time");
}

// The controller page's steps on bell 01 in the order an operator takes them.
void TestBells::pageStepsOnOneBell()
{
    QString bell = kDefaultBell;
    bell = bellWithOn(bell, true);
    QCOMPARE(bell, QStringLiteral("FF000010"));
    // 17 and 30 go in as 11 and 1E; the last two digits, 10 for 16 seconds, stay.
    bell = bellWithTime(bell, 17, 30);
    QCOMPARE(bell, QStringLiteral("FF111E10"));
    bell = bellWithOn(bell, false);
    QCOMPARE(bell, QStringLiteral("7F111E10"));
    QCOMPARE(bellTimeText(bell), QStringLiteral("17:30"));
    // A refused time stores 00:00 with it; flags and duration stay.
    bell = bellWithTime(QStringLiteral("FF111E10"), 0, 0);
    QCOMPARE(bell, QStringLiteral("FF000010"));
    // While typing, an hour out of range is written as its hexadecimal value until the box is left.
    QCOMPARE(bellWithTime(QStringLiteral("FF111E10"), 25, 0), QStringLiteral("FF190010"));
}

void TestBells::optionsKeepThePageOnFlag_data()
{
    QTest::addColumn<bool>("pageOn");
    QTest::addColumn<QString>("returned");
    QTest::addColumn<QString>("stored");
    // The returned weekdays, time and duration are kept, but the on bit is replaced by the page's:
    // 22 plus 80 gives A2.
    QTest::newRow("on page, off returned") << true << "22081E1E"
                                           << "A2081E1E";
    QTest::newRow("off page, on returned") << false << "FF081E05"
                                           << "7F081E05";
    QTest::newRow("cancelled dialog, on") << true << "7F000010"
                                          << "FF000010";
    QTest::newRow("no weekdays") << false << "80000000"
                                 << "00000000";
}

void TestBells::optionsKeepThePageOnFlag()
{
    QFETCH(bool, pageOn);
    QFETCH(QString, returned);
    QTEST(bellAfterOptions(pageOn, returned), "stored");
}

void TestBells::timeEntryCheck_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing typed") << "  :  " << true << "00:00";
    QTest::newRow("colon alone") << ":" << true << "00:00";
    // A blank is an absent digit, not a zero in its place: "8 " is 8, not 80.
    QTest::newRow("hour padded") << "8 :30" << true << "08:30";
    QTest::newRow("both padded") << " 7: 5" << true << "07:05";
    QTest::newRow("last minute") << "23:59" << true << "23:59";
    QTest::newRow("empty hour") << "  :45" << true << "00:45";
    QTest::newRow("hour 24") << "24:00" << false << "00:00";
    QTest::newRow("hour 25") << "25:00" << false << "00:00";
    // A refused entry shows 00:00 as a whole; the valid hour 12 is not kept.
    QTest::newRow("minute 60") << "12:60" << false << "00:00";
    QTest::newRow("minute 99") << "00:99" << false << "00:00";
}

void TestBells::timeEntryCheck()
{
    QFETCH(QString, box);
    // The bell time boxes use the one time-entry check of every time box.
    const TimeEntry entry = checkTimeEntry(box);
    QTEST(entry.accepted, "accepted");
    QTEST(entry.text, "shown");
}

void TestBells::typedTimeReadsBothPairs_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::newRow("full") << "17:30" << 17 << 30;
    QTest::newRow("half typed") << "1 :  " << 1 << 0;
    QTest::newRow("empty") << "  :  " << 0 << 0;
    QTest::newRow("minute only") << "  : 5" << 0 << 5;
}

void TestBells::typedTimeReadsBothPairs()
{
    QFETCH(QString, box);
    // Both start at -1, which no row expects, so an output left unwritten makes the comparison
    // fail.
    int hour = -1;
    int minute = -1;
    typedTime(box, &hour, &minute);
    QTEST(hour, "hour");
    QTEST(minute, "minute");
}

// A QCoreApplication is enough here, as no test creates a widget.
QTEST_GUILESS_MAIN(TestBells)
#include "tst_bells.moc"
