/*
 * Drives Link against a scripted serial device and checks the bytes on the wire, their parity, the
 * time limits and the errors raised. Host hands Link its port, clock, speed and slave number.
 * Replies are queued with afterHex(), which takes the number of bytes Link must write before the
 * reply comes and, optionally, a delay. Waiting runs on the test clock, so limits are compared to
 * the millisecond without real waiting. Many tests call sendAddress() first and then clearLog(),
 * which keeps the address byte out of the written bytes they compare.
 */
#include "cardreader/errors.h"
#include "cardreader/link.h"
#include "cardreader/testing/scriptedserial.h"

#include "tests/support/testsupport.h"

#include <QTest>

using namespace ostrel;

namespace {

// The link's owner: a scripted device on a test clock, slave 0 at 9600.
class Host : public LinkHost {
public:
    Host()
        : port(&clock)
    {
    }
    SerialComponent& serial() override { return port; }
    rt::Clock& linkClock() override { return clock; }
    QString baudRate() const override { return QStringLiteral("9600"); }
    quint8 slave() const override { return address; }
    void showLampsRed() override { ++lampsRed; }
    // Nothing has to run between polls here: the replies come from the script and the time from
    // the test clock.
    void yieldToHost() override { }

    // Stays declared before port: members are built in this order and destroyed in reverse, so the
    // clock exists for as long as the port that was given its address.
    testsupport::TestClock clock;
    ScriptedSerial port;
    quint8 address = 0;
    // Counts calls, so a test can tell that the lamps were reset at least once.
    int lampsRed = 0;
};

// A wall clock that jumps back an hour at every poll; waits must not notice.
class JumpingClock : public testsupport::TestClock {
public:
    void sleepMs(int ms) override
    {
        // The monotonic time has to move on by the sleep, or a wait on this clock would never
        // reach its limit; the wall clock is then set back separately.
        advanceMs(ms);
        setNow(now().addSecs(-3600));
    }
};

// Runs f and gives the plain number of the error it raised, or 0 if it raised none. Subtracting
// interfaceError(0) removes the common base: 0x800407D3 less 0x80040000 is 0x7D3, which is 2003.
int commCode(const std::function<void()>& f)
{
    try {
        f();
    } catch (const com::ComError& e) {
        return int(e.code() - com::interfaceError(0));
    }
    return 0;
}

} // namespace

class TstLink : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addressByteGoesWithMarkParityThenFrameWithSpace()
    {
        Host h;
        Link link(h);
        link.sendAddress(0);
        link.sendFrame(QStringLiteral("01"), QString());
        // 00 is the address. In the frame, 02 counts the bytes after it, 01 is the command and the
        // last 01 is the check byte, the XOR of what lies between length and check.
        QCOMPARE(h.port.writtenHex(), QStringLiteral("00 02 01 01"));
        // One letter per written byte: mark for the address, space for the three frame bytes. The
        // port is left on space parity, as the settings below show.
        QCOMPARE(h.port.writtenParities(), QStringLiteral("MSSS"));
        QVERIFY(h.port.isOpen());
        QCOMPARE(h.port.settings(), QStringLiteral("9600,S,8,1"));
    }

    void textCommandModelForSlaveZero_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("result");
        QTest::newRow("ACK") << "26" << true;
        QTest::newRow("NAK") << "35" << false;
        QTest::newRow("other byte") << "00" << false;
    }

    void textCommandModelForSlaveZero()
    {
        QFETCH(QString, answer);
        QFETCH(bool, result);
        Host h;
        // The answer is held back until 11 bytes are written: one address byte and ten frame
        // bytes.
        h.port.afterHex(11, answer);
        Link link(h);
        QCOMPARE(link.sendTextCommand(QStringLiteral("04"), QStringLiteral("MODEL"), kReplyMs), result);
        // 09 counts the nine bytes that follow it. The text ends with 00, and 4B is the XOR of 04,
        // 00, the five letters and the closing 00.
        QCOMPARE(h.port.writtenHex(), QStringLiteral("00 09 04 00 4D 4F 44 45 4C 00 4B"));
        QCOMPARE(h.port.writtenParities(), QStringLiteral("MSSSSSSSSSS"));
        QVERIFY(!h.port.isOpen());
        QVERIFY(h.lampsRed > 0);
    }

    void replyFrameDropsItsCheckByte()
    {
        Host h;
        // The XOR of 01 to 07 is 00, so the eighth byte is a valid check byte. The 7 passed to
        // receiveFrame() counts the data without it.
        h.port.afterHex(0, "01 02 03 04 05 06 07 00");
        Link link(h);
        link.sendAddress(0);
        h.port.clearLog();
        QCOMPARE(link.receiveFrame(7, kReplyMs), QStringLiteral("01020304050607"));
        QCOMPARE(h.port.writtenHex(), QStringLiteral("26"));
        QVERIFY(h.port.isOpen());
    }

    void badFrameIsAnsweredWithNakAndTheRepeatAccepted()
    {
        Host h;
        Link link(h);
        link.sendAddress(0);
        h.port.clearLog();
        // AA xor 55 is FF, so the first frame fails its check and draws 35, the second passes and
        // draws 26. The count of 1 makes the repeat wait for that 35.
        h.port.afterHex(0, "AA 55 00").afterHex(1, "AA 55 FF");
        QCOMPARE(link.receiveFrame(2, kReplyMs), QStringLiteral("AA55"));
        QCOMPARE(h.port.writtenHex(), QStringLiteral("35 26"));
    }

    void thirdBadFrameIsError2000WithThePortClosed()
    {
        Host h;
        Link link(h);
        link.sendAddress(0);
        h.port.clearLog();
        // Three bad frames are the limit: the third still gets its 35, then the error follows and
        // no fourth attempt is awaited.
        h.port.afterHex(0, "AA 55 00").afterHex(1, "AA 55 00").afterHex(1, "AA 55 00");
        QCOMPARE(commCode([&] { link.receiveFrame(2, kReplyMs); }), 2000);
        QCOMPARE(h.port.writtenHex(), QStringLiteral("35 35 35"));
        QVERIFY(!h.port.isOpen());
    }

    void incompleteFrameIsError2001AfterTheWholeLimit()
    {
        Host h;
        Link link(h);
        link.sendAddress(0);
        // A bad frame at once, the repeat only half: the limit covers both attempts.
        h.port.afterHex(0, "AA 55 00").afterHex(1, "AA", 1000);
        // Time is taken before the first attempt, so the exact comparison below would fail if the
        // repeat were given a fresh limit.
        const qint64 start = h.clock.monotonicMs();
        QCOMPARE(commCode([&] { link.receiveFrame(2, kReplyMs); }), 2001);
        QCOMPARE(h.clock.monotonicMs() - start, qint64(kReplyMs));
        QVERIFY(!h.port.isOpen());
    }

    void silentDeviceIsError2003AfterItsLimit()
    {
        Host h;
        Link link(h);
        link.sendAddress(0);
        const qint64 start = h.clock.monotonicMs();
        try {
            link.receiveByte(kReplyMs);
            QFAIL("no error");
        } catch (const com::ComError& e) {
            // The full number is compared here once, 2003 on top of the interface error base;
            // commCode() strips that base in the other tests.
            QCOMPARE(quint32(e.code()), 0x800407D3u);
            QCOMPARE(e.description(), QStringLiteral("接受一字符超时错误."));
            QCOMPARE(e.source(), QStringLiteral("Ostrel"));
        }
        QCOMPARE(h.clock.monotonicMs() - start, qint64(kReplyMs));
        QVERIFY(!h.port.isOpen());
    }

    void byteAfterTheLimitCountsAsMissing_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("code");
        // The limit itself is already too late: a byte 5 ms before it is accepted, one arriving
        // exactly on it raises 2003.
        QTest::newRow("just in time") << kReplyMs - 5 << 0;
        QTest::newRow("at the limit") << kReplyMs << 2003;
    }

    void byteAfterTheLimitCountsAsMissing()
    {
        QFETCH(int, delayMs);
        QFETCH(int, code);
        Host h;
        Link link(h);
        link.sendAddress(0);
        h.port.afterHex(0, "26", delayMs);
        QCOMPARE(commCode([&] { link.receiveByte(kReplyMs); }), code);
    }

    void waitAcrossAWallClockJumpEndsAtItsLimit()
    {
        Host h;
        JumpingClock jumping;
        jumping.setNow(QDateTime(QDate(2026, 12, 21), QTime(23, 59, 59)));
        // The port has to run on the same jumping clock as the link, because the sleeps of the
        // link are what moves its time.
        ScriptedSerial port(&jumping);
        // Replaces the clock and port that Host would hand out; the two inherited ones stay idle
        // in this test.
        struct JumpHost : Host {
            rt::Clock* c;
            ScriptedSerial* p;
            rt::Clock& linkClock() override { return *c; }
            SerialComponent& serial() override { return *p; }
        } jh;
        // Both pointers start without a value, so they are set before a Link gets hold of this
        // host.
        jh.c = &jumping;
        jh.p = &port;
        Link link(jh);
        link.sendAddress(0);
        const qint64 start = jumping.monotonicMs();
        QCOMPARE(commCode([&] { link.receiveByte(kReplyMs); }), 2003);
        QCOMPARE(jumping.monotonicMs() - start, qint64(kReplyMs));
    }

    void sizedReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("acks");
        // Two checked parts in one reply: size 05 with its check byte 05, then five data bytes
        // with 01, the XOR of 01 to 05. Each part is acknowledged with 26. The script sends both
        // at once, so the second must survive the first acknowledgement.
        QTest::newRow("five bytes") << "05 05 01 02 03 04 05 01"
                                    << "0102030405"
                                    << "26 26";
        // A size of 0 still has a second part, made of the check byte 00 alone, and so draws two
        // acknowledgements.
        QTest::newRow("empty") << "00 00 00"
                               << ""
                               << "26 26";
    }

    void sizedReplies()
    {
        QFETCH(QString, reply);
        QFETCH(QString, hex);
        QFETCH(QString, acks);
        Host h;
        Link link(h);
        link.sendAddress(0);
        h.port.clearLog();
        h.port.afterHex(0, reply);
        QCOMPARE(link.receiveSizedFrame(), hex);
        QCOMPARE(h.port.writtenHex(), acks);
    }

    void rawBlockIsRepeatedWithTheSameCheckByte_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("sends");
        QTest::addColumn<int>("code");
        // Only 35 leads to a repeat, up to three sends in total. Another byte ends the attempt
        // with false, and silence raises 2003 instead of repeating.
        QTest::newRow("NAK NAK ACK") << QStringList { "35", "35", "26" } << true << 3 << 0;
        QTest::newRow("NAK three times") << QStringList { "35", "35", "35" } << false << 3 << 0;
        QTest::newRow("other byte") << QStringList { "00" } << false << 1 << 0;
        QTest::newRow("silence") << QStringList {} << false << 1 << 2003;
    }

    void rawBlockIsRepeatedWithTheSameCheckByte()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, result);
        QFETCH(int, sends);
        QFETCH(int, code);
        Host h;
        Link link(h);
        link.sendAddress(0);
        h.port.clearLog();
        for (const QString& a : answers)
            h.port.afterHex(3, a);
        // Keeps this value when the call throws, which is why the silence row expects false as
        // well as a code.
        bool acked = false;
        QCOMPARE(commCode([&] { acked = link.sendBytesAcked(QByteArray::fromHex("4131"), 2); }), code);
        QCOMPARE(acked, result);
        QStringList expected;
        // The block has no length byte: 41 and 31 are followed by 70, their XOR, and a repeat is
        // byte for byte the same.
        for (int i = 0; i < sends; ++i)
            expected << QStringLiteral("41 31 70");
        QCOMPARE(h.port.writtenHex(), expected.join(' '));
    }

    void oversizedFrameIsOverflowWithNothingWritten()
    {
        // The largest frame: length, command, 253 data bytes and check make 256 bytes, with a
        // length byte of 255. One data byte more would need 256 there, which doesn't fit.
        QCOMPARE(buildFrame(QStringLiteral("01"), QString(253 * 2, QLatin1Char('0'))).size(), 256);
        Host h;
        Link link(h);
        link.sendAddress(0);
        h.port.clearLog();
        try {
            link.sendFrame(QStringLiteral("01"), QString(254 * 2, QLatin1Char('0')));
            QFAIL("no error");
        } catch (const com::ComError& e) {
            QCOMPARE(quint32(e.code()), 0x800A0006u);
        }
        // The size has to be checked before the first write, or the device would be left with part
        // of a frame.
        QVERIFY(h.port.written().isEmpty());
    }

    void errorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("2000") << 2000 << "接收字符串效验错误.";
        QTest::newRow("2001") << 2001 << "接收字符串超时错误.";
        QTest::newRow("2002") << 2002 << "联机子机回应错误.";
        QTest::newRow("2003") << 2003 << "接受一字符超时错误.";
        QTest::newRow("2004") << 2004 << "联机子机回应命令错误.";
        QTest::newRow("2005") << 2005 << "子机地址范围0到255.";
        QTest::newRow("2006") << 2006 << "接收回应信号错误.";
        QTest::newRow("2007") << 2007 << "发生范围错误";
        // An unlisted code gets the general text but keeps its own number, here 1999.
        QTest::newRow("other") << 1999 << "系统不知名错误.";
    }

    void errorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        try {
            raiseCommError(code);
        } catch (const com::ComError& e) {
            QCOMPARE(e.code(), com::interfaceError(code));
            QCOMPARE(e.description(), text);
            QCOMPARE(e.source(), QStringLiteral("Ostrel"));
        }
    }
};

QTEST_GUILESS_MAIN(TstLink)
#include "tst_link.moc"
