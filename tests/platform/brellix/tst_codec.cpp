/*
 * Checks the frame codec from both ends: the exact bytes encodeFrame lays out, and what parseFrame
 * makes of whole, short, damaged and noisy input. The checksum is also compared with a plain bit
 * by bit calculation. The last test joins the two halves by encoding a request and its reply into
 * one stream and scanning them out again, as a receiver would. That scan depends on the parser's
 * contract: a result and a count of bytes to drop before the next call.
 */
#include "platform/brellix/codec.h"

#include <QTest>

using namespace brellix;

// QtTest needs ParseResult known to the meta type system before it can be a data column and be
// read back by QFETCH.
Q_DECLARE_METATYPE(brellix::ParseResult)

class TestCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void goldenRequest();
    void malformed_data();
    void malformed();
    void roundTripAndScan();
};

static QByteArray hex(const Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())).toHex(' ').toUpper();
}

void TestCodec::goldenRequest()
{
    // ReadState to bus address 12 on connection 0x01020304, sequence 7, password "1234".
    const Bytes frame = encodeFrame(makeRequest(0x01020304, 7, CmdReadState, 12, "1234", {}));
    // The length 0D 00 is sent low byte first and counts the 13 bytes between itself and the
    // checksum: sequence, command, address, four of connection and six of password padded with
    // zeros. The last two bytes are copied from the frame itself, so this comparison says nothing
    // about them; the checks below do.
    QCOMPARE(hex(frame),
             QByteArray("A5 0D 00 07 25 0C 04 03 02 01 31 32 33 34 00 00 ") + hex({ frame[16], frame[17] }));
    QCOMPARE(frame.size(), std::size_t(18));
    // The checksum covers the length and the body, bytes 1 to 15, but not the start byte, and is
    // stored low byte first.
    const uint16_t crc = crc16(frame.data() + 1, 15);
    QCOMPARE(frame[16], uint8_t(crc & 0xFF));
    QCOMPARE(frame[17], uint8_t(crc >> 8));
    // The check of the standard test text, and the same as bit by bit for every length and start.
    const char* nine = "123456789";
    QCOMPARE(crc16(reinterpret_cast<const uint8_t*>(nine), 9), uint16_t(0x29B1));
    Bytes data(700); // long enough for the wide path's every stage
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 37 + 11);
    // Nine starts shift the data through different alignments, and steps of 7 bring the size
    // through every remainder of a division by 8 or 16.
    for (std::size_t start = 0; start < 9; ++start) {
        for (std::size_t size = 0; start + size <= data.size(); size += 7) {
            uint16_t bitwise = 0xFFFF;
            for (std::size_t i = start; i < start + size; ++i) {
                bitwise ^= uint16_t(data[i]) << 8;
                for (int bit = 0; bit < 8; ++bit)
                    bitwise = (bitwise & 0x8000) ? uint16_t((bitwise << 1) ^ 0x1021) : uint16_t(bitwise << 1);
            }
            QCOMPARE(crc16(data.data() + start, size), bitwise);
        }
    }
}

void TestCodec::malformed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ParseResult>("result");
    QTest::addColumn<int>("consumed");
    const Bytes good = encodeFrame(makeRequest(77, 1, CmdReadTime, 3, "", {}));
    const QByteArray g(reinterpret_cast<const char*>(good.data()), qsizetype(good.size()));
    QByteArray badCheck = g;
    badCheck[badCheck.size() - 1] = char(badCheck.at(badCheck.size() - 1) ^ 1);
    QByteArray badBody = g;
    // Byte 6 is the lowest connection byte, so 77 becomes 13 while the checksum stays that of the
    // old body.
    badBody[6] = char(badBody.at(6) ^ 0x40);
    QByteArray tooLong = g;
    tooLong[1] = char(0xFF);
    tooLong[2] = char(0xFF);
    QByteArray tooShortLength = g;
    // A length of 2 cannot hold even the sequence, command, address and connection, which take 7
    // bytes.
    tooShortLength[1] = 2;
    tooShortLength[2] = 0;
    QTest::newRow("good") << g << ParseResult::Complete << int(g.size());
    // Nothing is consumed here, so the caller can keep the bytes and append what arrives next.
    QTest::newRow("short") << g.left(g.size() - 1) << ParseResult::NeedMore << 0;
    QTest::newRow("noise before") << (QByteArray("\x01\x02", 2) + g) << ParseResult::Garbage << 2;
    // Only the start byte is given up, because a real frame may begin anywhere after it.
    QTest::newRow("bad check") << badCheck << ParseResult::Garbage << 1;
    QTest::newRow("bad body") << badBody << ParseResult::Garbage << 1;
    QTest::newRow("length beyond limit") << tooLong << ParseResult::Garbage << 1;
    QTest::newRow("length below header") << tooShortLength << ParseResult::Garbage << 1;
}

void TestCodec::malformed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ParseResult, result);
    QFETCH(int, consumed);
    Frame f;
    // The odd starting value shows that parseFrame sets the count even when it is 0.
    std::size_t used = 99;
    QCOMPARE(parseFrame(reinterpret_cast<const uint8_t*>(bytes.constData()), std::size_t(bytes.size()), f, used),
             result);
    QCOMPARE(int(used), consumed);
}

void TestCodec::roundTripAndScan()
{
    Writer w;
    w.u32(0xFFFFFFFF).u8(5).text("名字").fixed("ab", 4);
    const Frame request = makeRequest(0xDEADBEEF, 200, CmdAddList, kNetAddress, "654321", w.bytes);
    const Frame reply = makeReply(request, StatusNotListed);
    // After the 0x00 is dropped, 0x10 and the next frame's 0xA5 read as a length of 0xA510. The
    // parser has to refuse it: waiting for that many bytes would end the loop below with nothing
    // found.
    Bytes stream = { 0x00, kStart, 0x10 }; // noise with a false start
    for (const Frame* f : { &request, &reply }) {
        const Bytes b = encodeFrame(*f);
        stream.insert(stream.end(), b.begin(), b.end());
    }
    QList<Frame> found;
    while (!stream.empty()) {
        Frame f;
        std::size_t used = 0;
        const ParseResult r = parseFrame(stream.data(), stream.size(), f, used);
        if (r == ParseResult::NeedMore)
            break;
        // Each result other than NeedMore must consume at least one byte, or this loop would not
        // end.
        stream.erase(stream.begin(), stream.begin() + std::ptrdiff_t(used));
        if (r == ParseResult::Complete)
            found << f;
    }
    QCOMPARE(found.size(), 2);
    QCOMPARE(requestPassword(found[0]), std::string("654321"));
    // The password sits at the front of a request's payload, so reading the arguments starts
    // behind it.
    Reader r(found[0].payload, kArgumentsOffset);
    uint32_t sn = 0;
    uint8_t n = 0;
    std::string name, fixed;
    QVERIFY(r.u32(sn) && r.u8(n) && r.text(name) && r.fixed(fixed, 4));
    QCOMPARE(sn, 0xFFFFFFFFu);
    QCOMPARE(name, std::string("名字"));
    QCOMPARE(fixed, std::string("ab"));
    // Reading past the last argument has to fail, which also shows that the four reads used up the
    // payload exactly.
    QVERIFY(!r.u8(n));
    QCOMPARE(found[1].command, uint8_t(CmdAddList | kReplyFlag));
    QCOMPARE(found[1].connection, 0xDEADBEEFu);
    // The status is the first payload byte and is signed: -11 travels as 0xF5.
    QCOMPARE(int8_t(found[1].payload[0]), int8_t(StatusNotListed));
}

QTEST_GUILESS_MAIN(TestCodec)
#include "tst_codec.moc"
