/*
 * Checks the stored time segments and zones of the doors, and the clean-up of a typed time. Each
 * door owns a block of 32 segments and one of 64 zones, and a row's record number follows from the
 * door and its number within the block. The tests read rows, change and store them, then read
 * again to see that the change arrived and that a neighbouring door kept its values. They need a
 * fresh database each time, since they expect initial values and store edits.
 */
#include "devices/paramtables.h"
#include "devices/timesegments.h"
#include "platform/runtime/database.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QtTest>

using namespace devices;

class TestTimesegments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void timeEntryCheck_data();
    void timeEntryCheck();
    void blocksAreTheDoorsOwn();
    void spanSearchStaysInTheBlockAndMatchesExactly();
    void storedSegmentKeepsAnEndBeforeItsStart();

private:
    std::unique_ptr<testsupport::TempDatabase> m_db;
};

void TestTimesegments::init()
{
    m_db.reset(new testsupport::TempDatabase({ declareParameterTables }));
    QVERIFY2(m_db->opened, qPrintable(m_db->openError));
}

void TestTimesegments::cleanup()
{
    m_db.reset();
}

void TestTimesegments::timeEntryCheck_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("shown");
    // Blanks around the colon count as zeros, so an untouched entry is accepted as midnight.
    QTest::newRow("nothing typed") << ":" << true << "00:00";
    QTest::newRow("blank positions only") << "  :  " << true << "00:00";
    // The position left blank is the second one, yet the digit is taken as units: "8 " becomes 08,
    // not 80.
    QTest::newRow("one-digit hour") << "8 :30" << true << "08:30";
    QTest::newRow("one-digit minute") << "12:5 " << true << "12:05";
    QTest::newRow("hour only") << "7:" << true << "07:00";
    QTest::newRow("last minute of the day") << "23:59" << true << "23:59";
    QTest::newRow("midnight") << "00:00" << true << "00:00";
    // A refused entry also yields 00:00, the same text as a valid midnight, so only the accepted
    // flag tells the two apart.
    QTest::newRow("hour 24") << "24:00" << false << "00:00";
    QTest::newRow("minute 60") << "23:60" << false << "00:00";
    QTest::newRow("99:99") << "99:99" << false << "00:00";
}

void TestTimesegments::timeEntryCheck()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, shown);
    const TimeEntry e = checkTimeEntry(typed);
    QCOMPARE(e.accepted, accepted);
    QCOMPARE(e.text, shown);
}

void TestTimesegments::blocksAreTheDoorsOwn()
{
    const QList<Segment> last = doorSegments(1019);
    QCOMPARE(last.size(), 32);
    // Record numbers start at 1, so segment 00 of door 1019 is 32 * 1019 + 1 = 32609.
    QCOMPARE(last.first().recno, 32 * 1019 + 1);
    QCOMPARE(last.last().number, QStringLiteral("31"));
    QCOMPARE(last.last().end, QStringLiteral("23:59"));
    QCOMPARE(last.first().note, QStringLiteral("禁止通行"));
    QVERIFY(isFixedSegment(QStringLiteral("00")) && isFixedSegment(QStringLiteral("31")));
    QVERIFY(!isFixedSegment(QStringLiteral("01")));
    const QList<Zone> zones = doorZones(7);
    QCOMPARE(zones.size(), 64);
    // Zone 05 of door 7 is record 64 * 7 + 5 + 1 = 454.
    QCOMPARE(zones.at(5).recno, 64 * 7 + 6);
    QCOMPARE(zones.at(5).segments[0], QStringLiteral("31"));
    QCOMPARE(zones.last().segments[0], QStringLiteral("00"));
    QVERIFY(storeZoneField(zones.at(5).recno, QStringLiteral("第二组"), QStringLiteral("07")));
    QCOMPARE(doorZones(7).at(5).segments[1], QStringLiteral("07"));
    // The same zone of the next door lies 64 records further on and must not have changed.
    QCOMPARE(doorZones(8).at(5).segments[1], QStringLiteral("00"));
}

void TestTimesegments::spanSearchStaysInTheBlockAndMatchesExactly()
{
    Segment s = doorSegments(3).at(7);
    s.start = QStringLiteral("08:00");
    s.end = QStringLiteral("12:00");
    QVERIFY(storeSegment(s));
    // The number is looked up within one door's block: door 3 shows the edit, while door 4 still
    // has the initial span for its own 07.
    QCOMPARE(segmentSpan(3, QStringLiteral("07")), QStringLiteral("08:00-12:00"));
    QCOMPARE(segmentSpan(4, QStringLiteral("07")), QStringLiteral("00:00-00:00"));
    QCOMPARE(segmentSpan(3, QStringLiteral("31")), QStringLiteral("00:00-23:59"));
    // A number typed without its leading zero, or empty, names no segment.
    QCOMPARE(segmentSpan(3, QStringLiteral("7")), QString());
    QCOMPARE(segmentSpan(3, QString()), QString());
}

void TestTimesegments::storedSegmentKeepsAnEndBeforeItsStart()
{
    // A span that runs past midnight is stored as typed: 22:00 to 06:00 is neither refused nor
    // swapped.
    Segment s = doorSegments(0).at(1);
    s.start = QStringLiteral("22:00");
    s.end = QStringLiteral("06:00");
    s.note = QStringLiteral("夜班");
    QVERIFY(storeSegment(s));
    const Segment back = doorSegments(0).at(1);
    QCOMPARE(back.start, QStringLiteral("22:00"));
    QCOMPARE(back.end, QStringLiteral("06:00"));
    QCOMPARE(back.note, QStringLiteral("夜班"));
}

QTEST_GUILESS_MAIN(TestTimesegments)
#include "tst_timesegments.moc"
