/*
 * Runs Exchange against a link that lives in memory, so that lost, late, damaged and foreign
 * replies can be produced at will. The link decodes each request with the real parser, asks the
 * test's `answer` for the reply bytes and hands them out chunk by chunk through receive. The tests
 * then compare the status, the data and the number of sends. Short waits keep the silent cases
 * quick. A last test covers the settings file that supplies port paths and timing.
 */
#include "platform/brellix/config.h"
#include "platform/brellix/exchange.h"

#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QTest>
#include <deque>
#include <functional>

using namespace brellix;

namespace {

// A controller at the machine's edge played in the test: every request that is
// sent gets whatever `answer` makes of it, as bytes in chunks.
class ScriptedLink : public Transport {
public:
    // An empty list means silence, and an empty chunk means the connection closed at that point.
    // `attempt` counts all sends on this link from 0, not the tries of one request.
    std::function<std::vector<Bytes>(const Frame& request, int attempt)> answer;
    int sent = 0;
    QList<uint8_t> sequences;

    // Each call must bring a whole valid frame. Anything else counts as a failed send and is
    // neither recorded nor answered.
    bool send(const uint8_t* data, std::size_t size, int) override
    {
        Frame f;
        std::size_t used = 0;
        if (parseFrame(data, size, f, used) != ParseResult::Complete)
            return false;
        sequences << f.sequence;
        for (Bytes& chunk : answer(f, sent++))
            m_pending.push_back(std::move(chunk));
        return true;
    }
    // Hands out at most one chunk a call, so a test decides where the stream is split. The result
    // is the number of bytes, 0 when the time is up and -1 when the connection is closed.
    int receive(uint8_t* data, std::size_t size, int timeoutMs) override
    {
        if (m_pending.empty()) {
            QTest::qSleep(timeoutMs); // nothing comes: the wait runs out
            return 0;
        }
        Bytes chunk = std::move(m_pending.front());
        m_pending.pop_front();
        if (chunk.empty())
            return -1; // the connection closed
        const std::size_t n = std::min(size, chunk.size());
        std::copy(chunk.begin(), chunk.begin() + std::ptrdiff_t(n), data);
        return int(n);
    }
    void discardInput() override { m_pending.clear(); }

private:
    std::deque<Bytes> m_pending;
};

// Sequence, address and connection come from the request, so changing a copy of the request first
// is enough to forge a reply that belongs to something else.
Bytes reply(const Frame& request, int8_t status, const Bytes& data = {})
{
    return encodeFrame(makeReply(request, status, data));
}

} // namespace

class TestExchange : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void replies_data();
    void replies();
    void repeatKeepsTheSequenceNumber();
    void postedRequestsTakeTheirOwnReplies();
    void settingsFile();
};

void TestExchange::replies_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("tries");
    // kind: what the link plays back on the first try; the second try answers properly.
    QTest::newRow("answered") << 0 << 1 << 1;
    QTest::newRow("answered in pieces") << 1 << 1 << 1;
    QTest::newRow("noise, then the reply") << 2 << 1 << 1;
    QTest::newRow("an old sequence number, then the reply") << 3 << 1 << 1;
    // A reply that does not match is passed over rather than reported, so the wait runs out and
    // the request is sent a second time.
    QTest::newRow("another address only") << 4 << 1 << 2;
    QTest::newRow("bad check") << 5 << 1 << 2;
    QTest::newRow("silence") << 6 << 1 << 2;
    QTest::newRow("half a frame") << 7 << 1 << 2;
    // A refusal is still a valid answer: its negative status goes to the caller and nothing is
    // repeated.
    QTest::newRow("refusal passed on") << 8 << -11 << 1;
    // Status 0 with a single send: a closed connection ends the exchange although one repeat is
    // still allowed.
    QTest::newRow("connection closed") << 9 << 0 << 1;
    QTest::newRow("reply without status") << 10 << 1 << 2;
    QTest::newRow("the reply of another connection only") << 11 << 1 << 2;
}

void TestExchange::replies()
{
    QFETCH(int, kind);
    ScriptedLink link;
    link.answer = [kind](const Frame& req, int attempt) -> std::vector<Bytes> {
        const Bytes good = reply(req, StatusDone, { 'o', 'k' });
        if (attempt > 0)
            return { good };
        switch (kind) {
        // The cut after four bytes falls behind the sequence number, before the command has
        // arrived.
        case 1: return { Bytes(good.begin(), good.begin() + 4), Bytes(good.begin() + 4, good.end()) };
        case 2: {
            // The 0xA5 followed by FF FF looks like a frame of 65535 bytes. It has to be skipped
            // at once, or the good reply behind it would be waited past.
            Bytes noisy = { 0x00, 0xA5, 0xFF, 0xFF, 0x13 };
            noisy.insert(noisy.end(), good.begin(), good.end());
            return { noisy };
        }
        case 3: {
            Frame old = req;
            // The exchange starts at sequence 41, so this reply carries 40, like a late answer to
            // the request before.
            old.sequence = uint8_t(req.sequence - 1);
            return { reply(old, StatusDone), good };
        }
        case 4: {
            Frame other = req;
            other.address = uint8_t(req.address + 1);
            return { reply(other, StatusDone) };
        }
        case 5: {
            Bytes bad = good;
            // Changes a connection byte and leaves the checksum alone, so the frame fails its
            // check.
            bad[7] ^= 0x01;
            return { bad };
        }
        case 6: return {};
        case 7: return { Bytes(good.begin(), good.begin() + 5) };
        case 8: return { reply(req, StatusNotListed) };
        case 9: return { Bytes() };
        case 10: {
            // Built by hand because makeReply puts a status into the payload. Header and checksum
            // are right here, and only the missing status makes the reply unusable.
            Frame empty;
            empty.connection = req.connection;
            empty.sequence = req.sequence;
            empty.command = uint8_t(req.command | kReplyFlag);
            empty.address = req.address;
            return { encodeFrame(empty) };
        }
        case 11: {
            Frame other = req;
            other.connection = req.connection + 1;
            return { reply(other, StatusDone) };
        }
        default: return { good };
        }
    };
    Timing timing;
    timing.replyMs = 60;
    timing.byteMs = 30;
    // One repeat means two sends at most, which is the highest number in the `tries` column.
    timing.repeats = 1;
    Exchange exchange(link, timing, 0xC0FFEE, 41);
    Bytes data;
    QElapsedTimer timer;
    timer.start();
    const int status = exchange.transact(CmdReadDevAbout, 12, "123456", {}, data);
    QTEST(status, "status");
    QTEST(link.sent, "tries");
    if (status == 1)
        QCOMPARE(data, (Bytes { 'o', 'k' }));
    // Two silent tries need little more than 120 ms, so a second is ample unless the exchange
    // waits far beyond its timing.
    QVERIFY(timer.elapsed() < 1000);
}

void TestExchange::repeatKeepsTheSequenceNumber()
{
    ScriptedLink link;
    link.answer = [](const Frame&, int) { return std::vector<Bytes> {}; };
    Timing timing;
    timing.replyMs = 20;
    timing.byteMs = 10;
    timing.repeats = 2;
    // Starting at 255 makes the second request show the wrap of the eight bit number to 0.
    Exchange exchange(link, timing, 9, 255);
    Bytes data;
    QCOMPARE(exchange.transact(CmdReadState, 3, "", {}, data), 0);
    QCOMPARE(exchange.transact(CmdReadState, 3, "", {}, data), 0);
    // Three tries of the same request, then the next request with the next number.
    QCOMPARE(link.sequences, (QList<uint8_t> { 255, 255, 255, 0, 0, 0 }));
}

void TestExchange::postedRequestsTakeTheirOwnReplies()
{
    // The second request's reply comes first, then the first's; a third request
    // may not go out while two are on their way.
    ScriptedLink link;
    // The link's answer holds this by reference and fills it on the first send, so that the second
    // send can answer both requests.
    Frame first;
    link.answer = [&](const Frame& req, int attempt) -> std::vector<Bytes> {
        if (attempt == 0) {
            first = req;
            return {};
        }
        // Both replies are queued in reverse order, and the data byte 1 or 2 tells which request
        // each belongs to.
        return { reply(req, StatusDone, { 2 }), reply(first, StatusDone, { 1 }) };
    };
    Timing timing;
    timing.replyMs = 200;
    timing.byteMs = 30;
    timing.repeats = 0;
    Exchange exchange(link, timing, 5);
    QCOMPARE(exchange.depth(), std::size_t(2));
    QVERIFY(exchange.post(CmdReadRecords, 1, "", { 0xA }));
    QVERIFY(exchange.post(CmdReadRecords, 1, "", { 0xB }));
    // With a depth of 2 the third post is refused outright; the count of sends below shows that it
    // never reached the link.
    QVERIFY(!exchange.post(CmdReadRecords, 1, "", { 0xC }));
    Bytes data;
    QCOMPARE(exchange.transact(CmdReadState, 1, "", {}, data), 0); // not while replies are owed
    QCOMPARE(exchange.outstanding(), std::size_t(2));
    // Results come back in the order of posting. The second request's reply arrives first and so
    // has to be kept until the first one has been handed out.
    QCOMPARE(exchange.finish(data), 1);
    QCOMPARE(data, Bytes { 1 });
    QCOMPARE(exchange.finish(data), 1);
    QCOMPARE(data, Bytes { 2 });
    QCOMPARE(link.sent, 2); // each went out once
    QVERIFY(!exchange.posted());
}

void TestExchange::settingsFile()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    // The lower case key, the blanks around the equals sign and the comment behind the value must
    // all be accepted.
    file.write("; the library's settings\n[Ports]\nCOM3=/dev/pts/9\ncom12 = /dev/ttyUSB0 ; a comment\nCOM0=/x\n"
               "[Timing]\nReplyMs=250\nRepeats=99\nByteMs=oops\n[Network]\nLoopbackOnly=0\n");
    file.close();
    const Config c = loadConfig(file.fileName().toStdString());
    QCOMPARE(c.portPath(3), std::string("/dev/pts/9"));
    QCOMPARE(c.portPath(12), std::string("/dev/ttyUSB0"));
    // A port that is not listed falls back to the serial device numbered one lower, so COM1 is
    // ttyS0 and COM255 is ttyS254.
    QCOMPARE(c.portPath(1), std::string("/dev/ttyS0"));
    QCOMPARE(c.portPath(255), std::string("/dev/ttyS254"));
    QCOMPARE(c.timing.replyMs, 250);
    QCOMPARE(c.timing.repeats, 10); // held to its limit
    QCOMPARE(c.timing.byteMs, Timing().byteMs); // not a number: the default
    QVERIFY(!c.loopbackOnly);
    // A missing file is no error: the defaults apply, and they keep the library on loopback.
    QCOMPARE(loadConfig("/nonexistent/brellix.ini").timing.replyMs, Timing().replyMs);
    QVERIFY(loadConfig("/nonexistent/brellix.ini").loopbackOnly);
}

QTEST_GUILESS_MAIN(TestExchange)
#include "tst_exchange.moc"
