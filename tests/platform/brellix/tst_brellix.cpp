#include "platform/brellix/brellix.h"
#include "tests/support/simulatedsite.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

using testsupport::SimulatedSite;

namespace {

// An open connection for one test function, always closed again.
struct Open {
    Open(const char* port, int speed) { result = OpenCommPort(port, speed); }
    ~Open() { CloseCommPort(); }
    int result = 0;
};

QByteArray big5(const QString& s)
{
    QStringEncoder e("Big5");
    return e.encode(s);
}

} // namespace

class TestBrellix : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void openRules_data();
    void openRules();
    void oneConnectionAtATime();
    void clockAndAbout();
    void settings();
    void cardList();
    void titleAndMessages();
    void doorsAlarmAndReset();
    void cardReading();
    void recordTransfer();
    void partialTransferKeepsTheRest();
    void anInterruptedTransferIsSettledNextTime();
    void aHeldTransferKeepsEveryRecordUntilTold();
    void freshConnectionsAreNeverTakenForRepeats();
    void password();
    void silentAndGarbledFailWithinBound_data();
    void silentAndGarbledFailWithinBound();
    void serialBus();
    void codePageConversion();
    void onlyLoopback();

private:
    QByteArray ip(const char* number) { return m_site->ip(QString::fromLatin1(number)).toLatin1(); }
    std::unique_ptr<SimulatedSite> m_site;
};

void TestBrellix::initTestCase()
{
    m_site = std::make_unique<SimulatedSite>(QList<SimulatedSite::Controller> {
        SimulatedSite::net(QStringLiteral("0001")),
        SimulatedSite::net(QStringLiteral("0002"), QStringLiteral("123456")),
        SimulatedSite::net(QStringLiteral("0003"), QString(), QStringLiteral("F")),
        SimulatedSite::serial(QStringLiteral("0012"), 3),
        SimulatedSite::serial(QStringLiteral("0013"), 3),
    });
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
}

void TestBrellix::cleanup()
{
    CloseCommPort();
    SetNetPWD("");
}

void TestBrellix::openRules_data()
{
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<int>("speed");
    QTest::addColumn<bool>("opens");
    QTest::newRow("network") << QByteArray("NET") << 1868 << true;
    QTest::newRow("network without port") << QByteArray("NET") << 0 << false;
    QTest::newRow("bus") << QByteArray("COM3") << 9600 << true;
    QTest::newRow("bus without speed") << QByteArray("COM3") << 0 << false;
    QTest::newRow("leading zero") << QByteArray("COM03") << 9600 << false;
    QTest::newRow("port 0") << QByteArray("COM0") << 9600 << false;
    QTest::newRow("port 256") << QByteArray("COM256") << 9600 << false;
    QTest::newRow("no such device") << QByteArray("COM200") << 9600 << false;
    QTest::newRow("empty") << QByteArray("") << 9600 << false;
    QTest::newRow("other text") << QByteArray("LPT1") << 9600 << false;
}

void TestBrellix::openRules()
{
    QFETCH(QByteArray, port);
    QFETCH(int, speed);
    QFETCH(bool, opens);
    Open open(port.constData(), speed);
    QCOMPARE(open.result > 0, opens);
}

void TestBrellix::oneConnectionAtATime()
{
    QCOMPARE(OpenCommPort("NET", 1868), 1);
    QVERIFY(OpenCommPort("COM3", 9600) <= 0);
    QVERIFY(OpenCommPort("NET", 1868) <= 0);
    char about[71] = {};
    QCOMPARE(ReadDevAbout(ip("0001"), about), 1); // the first connection still works
    CloseCommPort();
    CloseCommPort(); // closing twice is harmless
    QCOMPARE(OpenCommPort("COM3", 9600), 1);
    // A command without an open connection fails.
    CloseCommPort();
    QCOMPARE(ReadDevAbout("0012", about), 0);
}

void TestBrellix::clockAndAbout()
{
    Open open("NET", 1868);
    char about[71];
    std::memset(about, 'x', sizeof about);
    QCOMPARE(ReadDevAbout(ip("0001"), about), 1);
    QVERIFY(std::strlen(about) > 0 && std::strlen(about) <= 70);
    QVERIFY(QByteArray(about).contains("0001"));

    // 2024-03-15, a Friday (weekday 6), 08:45:30.
    QCOMPARE(WriteTime(ip("0001"), "18030F06082D1E"), 1);
    char time[15];
    std::memset(time, 'x', sizeof time);
    QCOMPARE(ReadTime(ip("0001"), time), 1);
    QCOMPARE(std::strlen(time), std::size_t(14));
    QCOMPARE(QByteArray(time).left(10), QByteArray("18030F0608"));
    QVERIFY(QByteArray(time).mid(10, 2) == "2D" || QByteArray(time).mid(10, 2) == "2E");
    QVERIFY(WriteTime(ip("0001"), "18020E06082D1E") == 1); // 14 Feb
    QVERIFY(WriteTime(ip("0001"), "18021E06082D1E") != 1); // 30 Feb
    QVERIFY(WriteTime(ip("0001"), "1803") != 1);
}

void TestBrellix::settings()
{
    Open open("NET", 1868);
    const QByteArray door(2024, 'F');
    QCOMPARE(WriteSetting(ip("0001"), 65, door.constData()), 1);
    QCOMPARE(WriteSetting(ip("0001"), 8, "AA"), 1);
    QCOMPARE(WriteSetting(ip("0001"), 15, "9D"), 1);
    QCOMPARE(WriteSetting(ip("0001"), 32, "11000700"), 1);
    QVERIFY(WriteSetting(ip("0001"), 65, "FF") != 1); // a door record is whole or refused
    QVERIFY(WriteSetting(ip("0001"), 5, "00") != 1); // no such item
    QVERIFY(WriteSetting(ip("0001"), 8, "ZZ") != 1);
    QVERIFY(WriteSetting(ip("0003"), 67, door.constData()) != 1); // a two-door controller has no slot 2
    char back[2049];
    QCOMPARE(ReadSetting(ip("0001"), 65, back), 1);
    QCOMPARE(QByteArray(back), door);
    const QJsonObject s = m_site->state(QStringLiteral("0001")).value(QStringLiteral("settings")).toObject();
    QCOMPARE(s.value(QStringLiteral("8")).toString(), QStringLiteral("AA"));
    QCOMPARE(s.value(QStringLiteral("15")).toString(), QStringLiteral("9D"));
    QCOMPARE(s.value(QStringLiteral("32")).toString(), QStringLiteral("11000700"));
}

void TestBrellix::cardList()
{
    Open open("NET", 1868);
    const QByteArray name = big5(QStringLiteral("陳大文"));
    QCOMPARE(AddList(ip("0001"), 123456789, name.constData(), "A001", "123456", "190C1F", 3, 88, 5, 88), 1);
    QCOMPARE(AddList(ip("0001"), -1, "x", "", "FFFFFF", "000000", 0, 0, 0, 0), 1); // serial 4294967295
    // A card already listed takes the new values.
    QCOMPARE(AddList(ip("0001"), 123456789, name.constData(), "A001", "654321", "190C1F", 1, 2, 99, 99), 1);
    QCOMPARE(AddList(ip("0001"), 7, "x", "", "1234", "190C1F", 1, 2, 3, 4), 1); // a PIN is sent as typed
    for (const char* pin : { "", "1234567", "12a4", "FFFF" })
        QVERIFY2(AddList(ip("0001"), 5, "x", "", pin, "190C1F", 1, 2, 3, 4) != 1, pin);
    QVERIFY(AddList(ip("0001"), 5, "x", "", "123456", "190C1F", 16, 2, 3, 4) != 1); // group 16
    QJsonArray cards = m_site->state(QStringLiteral("0001")).value(QStringLiteral("cards")).toArray();
    QCOMPARE(cards.size(), 3); // by serial
    QCOMPARE(cards.at(0).toObject().value(QStringLiteral("pin")).toString(), QStringLiteral("1234"));
    const QJsonObject c = cards.at(1).toObject();
    QCOMPARE(c.value(QStringLiteral("serial")).toInteger(), 123456789);
    QCOMPARE(c.value(QStringLiteral("pin")).toString(), QStringLiteral("654321"));
    QCOMPARE(QByteArray::fromHex(c.value(QStringLiteral("name")).toString().toLatin1()), name);
    QCOMPARE(c.value(QStringLiteral("groups")).toArray(), (QJsonArray { 1, 2, 99, 99 }));
    QCOMPARE(cards.at(2).toObject().value(QStringLiteral("serial")).toInteger(), 4294967295LL);

    QCOMPARE(DelList(ip("0001"), 123456789), 1);
    QCOMPARE(DelList(ip("0001"), 123456789), -11);
    QCOMPARE(ClearList(ip("0001")), 1);
    QVERIFY(m_site->state(QStringLiteral("0001")).value(QStringLiteral("cards")).toArray().isEmpty());
}

void TestBrellix::titleAndMessages()
{
    Open open("NET", 1868);
    const QByteArray title = big5(QStringLiteral("示範公司"));
    QCOMPARE(SetShowTitle(ip("0001"), title.constData()), 1);
    QCOMPARE(SetShowTitle(ip("0001"), QByteArray(150, 'T').constData()), 1);
    QVERIFY(SetShowTitle(ip("0001"), QByteArray(151, 'T').constData()) != 1);
    QVERIFY(SetShowTitle(ip("0001"), "") != 1);
    QCOMPARE(
        QByteArray::fromHex(m_site->state(QStringLiteral("0001")).value(QStringLiteral("title")).toString().toLatin1()),
        QByteArray(150, 'T'));

    QCOMPARE(SetShowMessage(ip("0001"), "hello", "06030F081E0603141200", -1, 1), 1);
    QCOMPARE(SetShowMessage(ip("0001"), "card", "06030F081E0603141200", 42, 2), 1);
    QVERIFY(SetShowMessage(ip("0001"), "bad", "0603", 42, 3) != 1);
    QCOMPARE(m_site->state(QStringLiteral("0001")).value(QStringLiteral("messages")).toArray().size(), 2);
    QCOMPARE(SetShowMessage(ip("0001"), "", "00010100000001010000", -1, 1), 1); // withdrawn
    const QJsonArray left = m_site->state(QStringLiteral("0001")).value(QStringLiteral("messages")).toArray();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.at(0).toObject().value(QStringLiteral("card")).toInteger(), 42);
}

void TestBrellix::doorsAlarmAndReset()
{
    Open open("NET", 1868);
    QVERIFY(m_site->ok(QStringLiteral("alarm 1 on")));
    int32_t state = 0;
    QCOMPARE(ReadState(ip("0001"), &state), 1);
    QVERIFY(state & 1);
    QCOMPARE(OpenDoor(ip("0001"), 1), 1);
    QCOMPARE(OpenDoor(ip("0001"), 242), 1);
    QVERIFY(OpenDoor(ip("0001"), 7) != 1);
    QVERIFY(OpenDoor(ip("0003"), 242) != 1); // a two-door controller
    QCOMPARE(ClearAlarm(ip("0001")), 1);
    QCOMPARE(ReadState(ip("0001"), &state), 1);
    QCOMPARE(state & 1, 0);
    QVERIFY(state & (16 << 2)); // slot 2 held open
    QVERIFY(state & 2); // the openings and the alarm left records
    const QJsonArray records = m_site->state(QStringLiteral("0001")).value(QStringLiteral("records")).toArray();
    QStringList tags;
    for (const QJsonValue& r : records)
        tags << r.toString().left(12);
    QVERIFY(tags.contains(QStringLiteral("90!ALMALARM!")));
    QVERIFY(tags.contains(QStringLiteral("91!SOFTOPEN!")));
    QVERIFY(tags.contains(QStringLiteral("97!SOFTOPEN!")));
    QVERIFY(tags.contains(QStringLiteral("90!CLRALARM!")));

    QCOMPARE(AddList(ip("0001"), 77, "x", "", "123456", "190C1F", 1, 2, 3, 4), 1);
    QCOMPARE(DevReset(ip("0001")), 1);
    const QJsonObject after = m_site->state(QStringLiteral("0001"));
    QVERIFY(after.value(QStringLiteral("records")).toArray().isEmpty());
    QVERIFY(after.value(QStringLiteral("cards")).toArray().isEmpty());
    QVERIFY(after.value(QStringLiteral("settings")).toObject().isEmpty());
}

void TestBrellix::cardReading()
{
    Open open("NET", 1868);
    int32_t sn = 5;
    QCOMPARE(ReadCardSN(ip("0001"), &sn), 1);
    QCOMPARE(sn, 0); // no card
    QVERIFY(m_site->ok(QStringLiteral("present 1 3000000000")));
    QCOMPARE(ReadCardSN(ip("0001"), &sn), 1);
    QCOMPARE(uint32_t(sn), 3000000000u); // a negative signed value; callers take its absolute value
    QCOMPARE(ReadCardSN(ip("0001"), &sn), 1);
    QCOMPARE(sn, 0); // read once
    QVERIFY(m_site->ok(QStringLiteral("present 1 99")));
    QCOMPARE(StopOpCard(ip("0001")), 1);
    QCOMPARE(ReadCardSN(ip("0001"), &sn), 1);
    QCOMPARE(sn, 0);
}

void TestBrellix::recordTransfer()
{
    Open open("NET", 1868);
    QCOMPARE(DevReset(ip("0001")), 1);
    QCOMPARE(AddList(ip("0001"), 1234567890, "x", "", "123456", "000000", 1, 88, 2, 3), 1);
    QCOMPARE(WriteTime(ip("0001"), "1A0C150209000D"), 1); // 2026-12-21 09:00:13
    const QString listed = m_site->command(QStringLiteral("swipe 1 1234567890 1"));
    const QString refused = m_site->command(QStringLiteral("swipe 1 1234567890 2")); // slot 1: no right
    const QString unknown = m_site->command(QStringLiteral("swipe 1 42 0"));
    QCOMPARE(listed, QStringLiteral("ok 0112345678902612210900"));
    QCOMPARE(refused, QStringLiteral("ok 5212345678902612210900"));
    QCOMPARE(unknown, QStringLiteral("ok 3000000000422612210900"));
    int32_t state = 0;
    QCOMPARE(ReadState(ip("0001"), &state), 1);
    QVERIFY(state & 2);
    int32_t count = -1;
    QCOMPARE(ReadAllRecord(ip("0001"), 0, &count), 1);
    QCOMPARE(count, 3);
    QStringList got;
    char record[23];
    for (int i = 0; i < 3; ++i) {
        std::memset(record, ' ', sizeof record);
        QCOMPARE(ReadRecord(record), 1);
        QCOMPARE(std::strlen(record), std::size_t(22));
        got << QString::fromLatin1(record);
    }
    QCOMPARE(got, (QStringList { listed.mid(3), refused.mid(3), unknown.mid(3) }));
    QVERIFY(ReadRecord(record) != 1); // no more than the count
    QCOMPARE(ReadState(ip("0001"), &state), 1);
    QCOMPARE(state & 2, 0); // the records taken are gone from the controller
    QCOMPARE(ReadAllRecord(ip("0001"), 0, &count), 1);
    QCOMPARE(count, 0);
    QVERIFY(ReadRecord(record) != 1);
    QVERIFY(ReadAllRecord(ip("0001"), 1, &count) != 1); // only record type 0
}

void TestBrellix::partialTransferKeepsTheRest()
{
    QByteArrayList got;
    {
        Open open("NET", 1868);
        QCOMPARE(DevReset(ip("0001")), 1);
        QVERIFY(m_site->ok(QStringLiteral("fill 1 400")));
        int32_t count = 0;
        QCOMPARE(ReadAllRecord(ip("0001"), 0, &count), 1);
        QCOMPARE(count, 400);
        char record[23];
        for (int i = 0; i < 250; ++i) {
            QCOMPARE(ReadRecord(record), 1);
            got << QByteArray(record);
        }
    } // closed holding the 250th: it was never confirmed as kept
    QCOMPARE(m_site->state(QStringLiteral("0001")).value(QStringLiteral("records")).toArray().size(), 151);
    got.removeLast();
    Open open("NET", 1868);
    int32_t count = 0;
    QCOMPARE(ReadAllRecord(ip("0001"), 0, &count), 1);
    QCOMPARE(count, 151);
    char record[23];
    QCOMPARE(ReadRecord(record), 1);
    got << QByteArray(record);
    QCOMPARE(ReadRecord(record), 1); // the first is kept
    // Another command ends the transfer: the record in hand stays in the controller.
    int32_t state = 0;
    QCOMPARE(ReadState(ip("0001"), &state), 1);
    QVERIFY(ReadRecord(record) != 1);
    const QJsonArray left = m_site->state(QStringLiteral("0001")).value(QStringLiteral("records")).toArray();
    QCOMPARE(left.size(), 150);
    for (const QJsonValue& v : left)
        got << v.toString().toLatin1();
    // Every record exactly once, in order.
    QCOMPARE(got.size(), 400);
    for (int i = 0; i < 400; ++i)
        QCOMPARE(got.at(i).mid(2, 10), QByteArray::number(1000000 + i).rightJustified(10, '0'));
}

void TestBrellix::anInterruptedTransferIsSettledNextTime()
{
    QByteArrayList got;
    {
        Open open("NET", 1868);
        QCOMPARE(DevReset(ip("0001")), 1);
        QVERIFY(m_site->ok(QStringLiteral("fill 1 400")));
        int32_t count = 0;
        QCOMPARE(ReadAllRecord(ip("0001"), 0, &count), 1);
        char record[23];
        for (int i = 0; i < 200; ++i) {
            QCOMPARE(ReadRecord(record), 1);
            got << QByteArray(record);
        }
        // Silent from here on: the acknowledgement of what is kept gets no answer.
        QVERIFY(m_site->ok(QStringLiteral("mode 1 silent")));
        QCOMPARE(ReadRecord(record), 1); // the 200th is kept
        got << QByteArray(record);
    }
    QVERIFY(m_site->ok(QStringLiteral("mode 1 normal")));
    Open open("NET", 1868);
    int32_t count = 0;
    QCOMPARE(ReadAllRecord(ip("0001"), 0, &count), 1);
    QCOMPARE(count, 400 - 200); // the settled acknowledgement came first
    char record[23];
    while (ReadRecord(record) == 1)
        got << QByteArray(record);
    got.removeAt(200); // the 201st was in hand, never confirmed, and came again
    QCOMPARE(got.size(), 400);
    for (int i = 0; i < 400; ++i)
        QCOMPARE(got.at(i).mid(2, 10), QByteArray::number(1000000 + i).rightJustified(10, '0'));
    QCOMPARE(m_site->state(QStringLiteral("0001")).value(QStringLiteral("records")).toArray().size(), 0);
}

void TestBrellix::aHeldTransferKeepsEveryRecordUntilTold()
{
    const auto held
        = [&] { return m_site->state(QStringLiteral("0001")).value(QStringLiteral("records")).toArray().size(); };
    Open open("NET", 1868);
    QCOMPARE(DevReset(ip("0001")), 1);
    QCOMPARE(HoldRecords(), 0); // no transfer open
    QVERIFY(m_site->ok(QStringLiteral("fill 1 400")));
    int32_t count = 0;
    QCOMPARE(ReadAllRecord(ip("0001"), 0, &count), 1);
    QCOMPARE(HoldRecords(), 1);
    int32_t store = 0, first = 0;
    QCOMPARE(ReadRecordMark(&store, &first), 1);
    // Every record taken, and the transfer ended: none is confirmed.
    char record[23];
    int taken = 0;
    while (ReadRecord(record) == 1)
        ++taken;
    QCOMPARE(taken, 400);
    int32_t state = 0;
    QCOMPARE(ReadState(ip("0001"), &state), 1);
    QCOMPARE(held(), 400);
    // Told which ones are kept, the controller drops those and no other.
    QCOMPARE(KeepRecords(ip("0001"), store, first + 299), 1);
    QCOMPARE(held(), 100);
    QCOMPARE(ReadAllRecord(ip("0001"), 0, &count), 1);
    QCOMPARE(count, 100);
    QCOMPARE(ReadRecord(record), 1);
    QCOMPARE(QByteArray(record).mid(2, 10), QByteArray("0001000300"));
}

void TestBrellix::freshConnectionsAreNeverTakenForRepeats()
{
    {
        Open open("NET", 1868);
        QCOMPARE(DevReset(ip("0001")), 1);
    }
    // Back to back, every opening a new connection with the same first request.
    int done = 0;
    for (int i = 0; i < 300; ++i) {
        Open open("NET", 1868);
        if (OpenDoor(ip("0001"), 0) == 1)
            ++done;
    }
    QCOMPARE(done, 300);
    const QJsonArray records = m_site->state(QStringLiteral("0001")).value(QStringLiteral("records")).toArray();
    QCOMPARE(records.size(), 300); // 300 doors opened: one software-opening event each
    for (const QJsonValue& v : records)
        QVERIFY(v.toString().startsWith(QLatin1String("90!SOFTOPEN!")));
    // The same on the serial bus, where one line carries every connection.
    {
        Open open("COM3", 9600);
        QCOMPARE(DevReset("0012"), 1);
    }
    done = 0;
    for (int i = 0; i < 50; ++i) {
        Open open("COM3", 9600);
        if (OpenDoor("0012", 1) == 1)
            ++done;
    }
    QCOMPARE(done, 50);
    QCOMPARE(m_site->state(QStringLiteral("0012")).value(QStringLiteral("records")).toArray().size(), 50);
    Open open("COM3", 9600);
    QCOMPARE(DevReset("0012"), 1);
}

void TestBrellix::password()
{
    Open open("NET", 1868);
    char about[71];
    QCOMPARE(SetNetPWD("000000"), 1);
    QCOMPARE(ReadDevAbout(ip("0002"), about), -2);
    QCOMPARE(AddList(ip("0002"), 5, "x", "", "123456", "190C1F", 1, 2, 3, 4), -2);
    QCOMPARE(ReadDevAbout(ip("0001"), about), 1); // no password set there: any is taken
    QCOMPARE(SetNetPWD("1234567"), 1); // only the first six count
    CloseCommPort();
    QCOMPARE(OpenCommPort("NET", 1868), 1); // the password stays over a new opening
    QCOMPARE(ReadDevAbout(ip("0002"), about), 1);
    QVERIFY(m_site->state(QStringLiteral("0002")).value(QStringLiteral("cards")).toArray().isEmpty());
}

void TestBrellix::silentAndGarbledFailWithinBound_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("silent") << QStringLiteral("silent");
    QTest::newRow("garbled") << QStringLiteral("garble");
}

void TestBrellix::silentAndGarbledFailWithinBound()
{
    QFETCH(QString, mode);
    Open open("NET", 1868);
    QVERIFY(m_site->ok(QStringLiteral("mode 1 ") + mode));
    QElapsedTimer timer;
    timer.start();
    char about[71] = {};
    int32_t state = 7;
    QCOMPARE(ReadDevAbout(ip("0001"), about), 0);
    QCOMPARE(ReadState(ip("0001"), &state), 0);
    QCOMPARE(state, 7); // untouched on failure
    // Two commands, two tries of 150 ms each: well under two seconds.
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(m_site->ok(QStringLiteral("mode 1 normal")));
    QCOMPARE(ReadDevAbout(ip("0001"), about), 1);
    // A controller refusing on purpose gives its refusal.
    QVERIFY(m_site->ok(QStringLiteral("fail 1 WriteSetting:32")));
    QVERIFY(WriteSetting(ip("0001"), 32, "11000700") != 1);
    QCOMPARE(WriteSetting(ip("0001"), 31, "11000700"), 1);
    QVERIFY(m_site->ok(QStringLiteral("fail 1 off")));
}

void TestBrellix::serialBus()
{
    Open open("COM3", 9600);
    QCOMPARE(open.result, 1);
    char about[71];
    QCOMPARE(ReadDevAbout("0012", about), 1);
    QVERIFY(QByteArray(about).contains("0012"));
    QCOMPARE(ReadDevAbout("0013", about), 1);
    QVERIFY(QByteArray(about).contains("0013"));
    QCOMPARE(AddList("0013", 99, "x", "", "123456", "190C1F", 1, 2, 3, 4), 1);
    QCOMPARE(m_site->state(QStringLiteral("0013")).value(QStringLiteral("cards")).toArray().size(), 1);
    QVERIFY(m_site->state(QStringLiteral("0012")).value(QStringLiteral("cards")).toArray().isEmpty());
    QCOMPARE(WriteSetting("0012", 65, QByteArray(2024, '0').constData()), 1);
    QVERIFY(m_site->ok(QStringLiteral("swipe 12 99 0")));
    int32_t count = 0;
    QCOMPARE(ReadAllRecord("0012", 0, &count), 1);
    QCOMPARE(count, 1);
    char record[23];
    QCOMPARE(ReadRecord(record), 1);
    QCOMPARE(QByteArray(record).mid(2, 10), QByteArray("0000000099"));
    // Nobody on the bus answers to 0020; a bad address is refused before sending.
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(ReadDevAbout("0020", about), 0);
    QVERIFY(timer.elapsed() < 1500);
    QCOMPARE(ReadDevAbout("255", about), 0);
    QCOMPARE(ReadDevAbout("12a", about), 0);
    // A network address means nothing on a bus.
    QCOMPARE(ReadDevAbout(ip("0001"), about), 0);
    // A silent or garbling controller fails within the bound; its neighbour on the bus still answers.
    for (const char* mode : { "silent", "garble" }) {
        QVERIFY(m_site->ok(QStringLiteral("mode 12 ") + QLatin1String(mode)));
        timer.restart();
        int32_t state = 0;
        QCOMPARE(ReadState("0012", &state), 0);
        QVERIFY(timer.elapsed() < 1500);
        QCOMPARE(ReadState("0013", &state), 1);
    }
    QVERIFY(m_site->ok(QStringLiteral("mode 12 normal")));
    QCOMPARE(ReadDevAbout("0012", about), 1);
}

void TestBrellix::codePageConversion()
{
    const QByteArray source = "ID " + big5(QStringLiteral("陳大文"));
    QByteArray target(source.size() + 1, 'x');
    QCOMPARE(AutoBIG5ToGB(source.constData(), target.data()), 1);
    QStringDecoder gbk("GBK");
    QCOMPARE(QString(gbk.decode(QByteArray(target.constData()))), QStringLiteral("ID 陳大文"));
    QCOMPARE(SetAutoBIG5ToGB(1), 1);
    {
        Open open("NET", 1868);
        QCOMPARE(SetShowTitle(ip("0001"), big5(QStringLiteral("公司")).constData()), 1);
    }
    QCOMPARE(SetAutoBIG5ToGB(0), 1);
    const QByteArray stored = QByteArray::fromHex(
        m_site->state(QStringLiteral("0001")).value(QStringLiteral("title")).toString().toLatin1());
    QStringDecoder gbk2("GBK");
    QCOMPARE(QString(gbk2.decode(stored)), QStringLiteral("公司"));
}

void TestBrellix::onlyLoopback()
{
    Open open("NET", 1868);
    char about[71];
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(ReadDevAbout("192.168.1.10", about), 0);
    QCOMPARE(ReadDevAbout("not an address", about), 0);
    QVERIFY(timer.elapsed() < 100); // refused without trying
    // A loopback address where nothing listens fails within the connection limit.
    QCOMPARE(ReadDevAbout("127.254.254.254", about), 0);
    QVERIFY(timer.elapsed() < 1500);
}

QTEST_GUILESS_MAIN(TestBrellix)
#include "tst_brellix.moc"
