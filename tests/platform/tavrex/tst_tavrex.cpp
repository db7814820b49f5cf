/*
 * Tests the card reader library from two sides: the frame coding through decode and encode, and
 * the exported functions of libtavrex.so against a simulated device. A device test starts a
 * SimulatedIssuer, has it write a configuration for a COM number and names that file in
 * TAVREX_CONFIG before opening the port. The calls then go in order: select a kind, open, set the
 * time, read, close. The loaded library is shared by all tests, so each one selects its kind
 * again.
 */
#include "platform/tavrex/issuer.h"
#include "platform/tavrex/protocol.h"

#include <QLibrary>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrex;

namespace {

// The library's functions, reached by name as the program reaches them.
struct Library {
    // Without VARNEL_PROGRAM_DIR the path becomes /libtavrex.so, and loading then normally fails.
    QLibrary lib { qEnvironmentVariable("VARNEL_PROGRAM_DIR") + QStringLiteral("/libtavrex.so") };
    int32_t (*select)(int32_t) = nullptr;
    int32_t (*open)(const char*, int32_t) = nullptr;
    int32_t (*timeOver)(int32_t, int32_t, int32_t) = nullptr;
    int32_t (*read)(int32_t, int32_t, int32_t, int32_t*) = nullptr;
    void (*close)(int32_t) = nullptr;
    bool load()
    {
        if (!lib.load())
            return false;
        // The decltype casts take the signature from the member, so it is written down once.
        // resolve gives null for a name that is not exported, and the return below turns that into
        // a failed load.
        select = reinterpret_cast<decltype(select)>(lib.resolve("SelectDevType"));
        open = reinterpret_cast<decltype(open)>(lib.resolve("OpenCommPort"));
        timeOver = reinterpret_cast<decltype(timeOver)>(lib.resolve("SetTimeOver"));
        read = reinterpret_cast<decltype(read)>(lib.resolve("ReadCardSN"));
        close = reinterpret_cast<decltype(close)>(lib.resolve("CloseCommPort"));
        return select && open && timeOver && read && close;
    }
};

} // namespace

class TestTavrex : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void frames_data();
    void frames();
    void readsTheCardOnTheDevice_data();
    void readsTheCardOnTheDevice();
    void refusalsAndFailures();

private:
    Library m_lib;
    QTemporaryDir m_dir;
};

void TestTavrex::initTestCase()
{
    // When this fails, Qt Test runs none of the other tests, so they can call the function
    // pointers without checking them.
    QVERIFY2(m_lib.load(), qPrintable(m_lib.lib.errorString()));
}

void TestTavrex::frames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("outcome"); // Parse
    // The valid frame. The next two rows change one byte of it each, ce to cf and the final 03 to
    // 04.
    QTest::newRow("read request") << QByteArray::fromHex("02fe310100ce03") << int(Parse::Complete);
    QTest::newRow("bad check") << QByteArray::fromHex("02fe310100cf03") << int(Parse::Bad);
    QTest::newRow("no end byte") << QByteArray::fromHex("02fe310100ce04") << int(Parse::Bad);
    // The beginning of the valid frame, so the answer is to wait for more and not to reject it.
    QTest::newRow("short") << QByteArray::fromHex("02fe3101") << int(Parse::NeedMore);
    QTest::newRow("no start byte") << QByteArray::fromHex("fe310100ce03") << int(Parse::Bad);
    // As many bytes as the short row, but the last one, 21, is refused at once without waiting for
    // the rest.
    QTest::newRow("too long") << QByteArray::fromHex("02fe3121") << int(Parse::Bad);
}

void TestTavrex::frames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, outcome);
    const Bytes in(bytes.begin(), bytes.end());
    Frame frame;
    size_t used = 0;
    QCOMPARE(int(decode(in, frame, used)), outcome);
    if (outcome == int(Parse::Complete)) {
        QCOMPARE(used, size_t(in.size()));
        // Encoding the decoded frame has to give back the same bytes.
        QCOMPARE(encode(frame), in);
    }
}

void TestTavrex::readsTheCardOnTheDevice_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("baud");
    QTest::newRow("IC at 9600") << 1 << 9600;
    QTest::newRow("ID at 19200") << 9 << 19200;
}

void TestTavrex::readsTheCardOnTheDevice()
{
    QFETCH(int, kind);
    QFETCH(int, baud);
    SimulatedIssuer issuer(kind);
    QVERIFY(issuer.start());
    const QByteArray ini = m_dir.filePath(QStringLiteral("tavrex.ini")).toLocal8Bit();
    // The 12 is the port number that COM12 refers to when the port is opened below.
    QVERIFY(issuer.writeConfig(ini.toStdString(), 12));
    qputenv("TAVREX_CONFIG", ini);

    QCOMPARE(m_lib.select(kind), 1);
    const int32_t hdc = m_lib.open("COM12", baud);
    QVERIFY(hdc > 0);
    QCOMPARE(m_lib.timeOver(hdc, 254, 20), 1);
    // A recognisable value: a read that finds no card returns 0 and must leave it untouched.
    int32_t sn = 77;
    QCOMPARE(m_lib.read(hdc, 254, 0, &sn), 0); // nothing on the device
    QCOMPARE(sn, 77);
    issuer.layCard(0x87654321u);
    QCOMPARE(m_lib.read(hdc, 254, 0, &sn), 1);
    // The top bit of this number is set, so it is negative as int32_t and is compared unsigned.
    QCOMPARE(uint32_t(sn), 0x87654321u);
    QCOMPARE(m_lib.read(hdc, 254, 0, &sn), 1); // a card left on it is reported again
    m_lib.close(hdc);

    const auto requests = issuer.requests();
    // One time setting and three reads. Selecting, opening and closing send nothing to the device.
    QCOMPARE(requests.size(), size_t(4));
    QCOMPARE(int(requests[0].command), int(CmdSetTimeOut));
    QCOMPARE(requests[0].data, Bytes({ uint8_t(kind), 20 }));
    QCOMPARE(int(requests[1].device), 254);
    QCOMPARE(int(requests[1].command), int(CmdReadCardSN));
    QCOMPARE(requests[1].baud, baud);
    qunsetenv("TAVREX_CONFIG");
}

void TestTavrex::refusalsAndFailures()
{
    SimulatedIssuer issuer(1);
    QVERIFY(issuer.start());
    const QByteArray ini = m_dir.filePath(QStringLiteral("tavrex.ini")).toLocal8Bit();
    QVERIFY(issuer.writeConfig(ini.toStdString(), 3));
    qputenv("TAVREX_CONFIG", ini);

    QCOMPARE(m_lib.select(5), 0);
    QCOMPARE(m_lib.open("COM4", 9600), -1); // no such device
    QCOMPARE(m_lib.open("COM", 9600), -1);
    QCOMPARE(m_lib.open("COM3", 12345), -1);
    int32_t sn = 0;
    // An unknown handle gives 0, the same as no card, while a device that does not answer gives a
    // negative result below.
    QCOMPARE(m_lib.read(99, 254, 0, &sn), 0); // unknown handle
    m_lib.close(99);

    // An ID device kind against an IC device: refused.
    QCOMPARE(m_lib.select(9), 1);
    // Opening succeeds despite the wrong kind, as nothing has been sent yet; the refusal comes
    // with the time setting, which carries the kind.
    int32_t hdc = m_lib.open("COM3", 19200);
    QVERIFY(hdc > 0);
    QCOMPARE(m_lib.timeOver(hdc, 254, 20), 0);
    m_lib.close(hdc);

    // A device that stops answering: no card, with a failure result.
    QCOMPARE(m_lib.select(1), 1);
    hdc = m_lib.open("COM3", 9600);
    QCOMPARE(m_lib.timeOver(hdc, 254, 20), 1);
    issuer.layCard(5);
    issuer.setSilent(true);
    QVERIFY(m_lib.read(hdc, 254, 0, &sn) < 0);
    issuer.setSilent(false);
    // The same handle works again once the device answers, without reopening the port.
    QCOMPARE(m_lib.read(hdc, 254, 0, &sn), 1);
    QCOMPARE(sn, 5);
    m_lib.close(hdc);
    qunsetenv("TAVREX_CONFIG");
}

QTEST_MAIN(TestTavrex)
#include "tst_tavrex.moc"
