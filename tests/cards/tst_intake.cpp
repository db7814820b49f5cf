/*
 * Checks how raw card serials become ten-digit card numbers, how a new card gets its place in the
 * stock, and how a reading session behaves at a reader controller and at a desktop issuer. The
 * number and stock checks call free functions directly; the session checks run start(), then
 * readOnce() per poll, then finish(), against simulated devices. The numbers expected from
 * readOnce() follow the same conversion rules, so a change in a conversion shows up in both
 * groups. The issuer sessions need TAVREX_CONFIG set and the library bound first.
 */
#include "cards/intake.h"
#include "intakefixture.h"
#include "platform/tavrex/issuer.h"
#include "tests/support/programsite.h"

#include <QSqlQuery>
#include <QTest>

using namespace cards;
using intaketest::IntakeFolder;

class TestIntake : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void controllerCardNumbers_data();
    void controllerCardNumbers();
    void issuerCardNumbers_data();
    void issuerCardNumbers();
    void newCardsGetTheNextSequenceNumber();
    void readingAtTheReaderController();
    void readingAtTheIssuer();
    void issuerThatRefusesTheTimeOutIsClosed();
};

// The expected number is the magnitude of the signed serial, padded with zeros to ten digits, so
// -1 gives 0000000001. The lowest int is the edge case: its magnitude, 2147483648, does not fit in
// an int and has to be worked out in a wider or unsigned type.
void TestIntake::controllerCardNumbers_data()
{
    QTest::addColumn<int>("serial");
    QTest::addColumn<QString>("number");
    QTest::newRow("-1") << -1 << "0000000001";
    QTest::newRow("lowest") << int(0x80000000u) << "2147483648";
    QTest::newRow("positive") << 1234567 << "0001234567";
    QTest::newRow("highest") << 2147483647 << "2147483647";
}

void TestIntake::controllerCardNumbers()
{
    QFETCH(int, serial);
    QFETCH(QString, number);
    QCOMPARE(cardNumberFromControllerSerial(serial), number);
}

// Only the low 24 bits count: 0x12345678 keeps 0x345678, which is 3430008. So -1 becomes 0xFFFFFF,
// or 16777215, and the lowest int, with just its top bit set, becomes zero. Different serials can
// therefore share one number.
void TestIntake::issuerCardNumbers_data()
{
    QTest::addColumn<int>("serial");
    QTest::addColumn<QString>("number");
    QTest::newRow("12345678") << 0x12345678 << "0003430008";
    QTest::newRow("-1") << -1 << "0016777215";
    QTest::newRow("lowest") << int(0x80000000u) << "0000000000";
}

void TestIntake::issuerCardNumbers()
{
    QFETCH(int, serial);
    QFETCH(QString, number);
    QCOMPARE(cardNumberFromIssuerSerial(serial), number);
}

void TestIntake::newCardsGetTheNextSequenceNumber()
{
    IntakeFolder f;
    QVERIFY(f.open());
    QVERIFY(cardInStock(QStringLiteral("0000000100")));
    // The lookup compares the padded text, so 100 without its zeros is not found.
    QVERIFY(!cardInStock(QStringLiteral("100")));
    QVERIFY(appendCard(QStringLiteral("0000000300")));
    QCOMPARE(intaketest::stock(), QStringList({ QStringLiteral("000001 0000000100"), QStringLiteral("000002 0000000200"),
                                                QStringLiteral("000003 0000000300") }));
    // A gap left by a removed card is filled first.
    QVERIFY(rt::Database::exec(QStringLiteral("DELETE FROM \"card\" WHERE \"序号\" = '000002'")));
    QVERIFY(rt::Database::pack(QStringLiteral("card")));
    QVERIFY(appendCard(QStringLiteral("0000000400")));
    QCOMPARE(intaketest::stock(), QStringList({ QStringLiteral("000001 0000000100"), QStringLiteral("000002 0000000400"),
                                                QStringLiteral("000003 0000000300") }));
}

void TestIntake::readingAtTheReaderController()
{
    testsupport::ProgramSite site({ testsupport::ProgramSite::net(QStringLiteral("0003")) });
    QVERIFY2(site.start(), qPrintable(site.error()));
    ControllerReading reading({ QStringLiteral("0003"), QStringLiteral("1"), 0, site.ip(QStringLiteral("0003")) }, 0);
    QCOMPARE(reading.start(), CardReading::Start::Started);
    QCOMPARE(reading.readOnce(), std::nullopt); // no card presented
    // The serial is given as an unsigned number; 4294967295 has the bits of -1 and so reads back
    // as 0000000001.
    QVERIFY(site.ok(QStringLiteral("present 3 4294967295")));
    QCOMPARE(reading.readOnce(), std::optional<QString>(QStringLiteral("0000000001")));
    reading.interrupt();
    reading.finish();
    // A mode other than serial and network does not open.
    ControllerReading odd({ QStringLiteral("0003"), QStringLiteral("2"), 0, site.ip(QStringLiteral("0003")) }, 0);
    QCOMPARE(odd.start(), CardReading::Start::PortFailed);
}

void TestIntake::readingAtTheIssuer()
{
    testsupport::TempProgramFolder folder;
    tavrex::SimulatedIssuer issuer(1);
    QVERIFY(issuer.start());
    const QString ini = folder.file(QStringLiteral("tavrex.ini"));
    // The settings tie the simulated device to port 12, so COM11 below fails to open while COM12
    // reaches it.
    QVERIFY(issuer.writeConfig(ini.toStdString(), 12));
    qputenv("TAVREX_CONFIG", ini.toLocal8Bit());
    IssuerLibrary library;
    QVERIFY(library.bind(qEnvironmentVariable("VARNEL_PROGRAM_DIR") + QStringLiteral("/libtavrex.so")));

    IssuerReading wrongPort(library, 1, QStringLiteral("COM11"));
    QCOMPARE(wrongPort.start(), CardReading::Start::PortFailed);
    // The port is right this time, but the device was made as kind 1, so asking it as kind 5 gives
    // Refused rather than PortFailed.
    IssuerReading wrongKind(library, 5, QStringLiteral("COM12"));
    QCOMPARE(wrongKind.start(), CardReading::Start::Refused);

    IssuerReading reading(library, 1, QStringLiteral("COM12"));
    QCOMPARE(reading.start(), CardReading::Start::Started);
    QCOMPARE(reading.readOnce(), std::nullopt);
    issuer.layCard(0x12345678);
    QCOMPARE(reading.readOnce(), std::optional<QString>(QStringLiteral("0003430008")));
    reading.finish();
    // The log is taken after finish(), so back() is the last request of the whole session, closing
    // included.
    const auto requests = issuer.requests();
    QCOMPARE(requests.front().data, tavrex::Bytes({ 1, 20 }));
    QCOMPARE(int(requests.back().device), 254);
    QCOMPARE(requests.back().data, tavrex::Bytes({ 0 }));
    QCOMPARE(requests.back().baud, 9600);
    qunsetenv("TAVREX_CONFIG");
}

void TestIntake::issuerThatRefusesTheTimeOutIsClosed()
{
    testsupport::TempProgramFolder folder;
    tavrex::SimulatedIssuer issuer(9); // an ID device asked as an IC device refuses
    QVERIFY(issuer.start());
    const QString ini = folder.file(QStringLiteral("tavrex.ini"));
    QVERIFY(issuer.writeConfig(ini.toStdString(), 2));
    qputenv("TAVREX_CONFIG", ini.toLocal8Bit());
    IssuerLibrary library;
    QVERIFY(library.bind(qEnvironmentVariable("VARNEL_PROGRAM_DIR") + QStringLiteral("/libtavrex.so")));
    {
        // This reading ends with its scope, before the second one below asks for the same port.
        IssuerReading reading(library, 1, QStringLiteral("COM2"));
        QCOMPARE(reading.start(), CardReading::Start::Refused);
        reading.finish();
    }
    // The port was closed: a new reading of the right kind opens it again.
    IssuerReading reading(library, 9, QStringLiteral("COM2"));
    QCOMPARE(reading.start(), CardReading::Start::Started);
    reading.finish();
    // Unbound, nothing reaches a device.
    library.release();
    IssuerReading unbound(library, 9, QStringLiteral("COM2"));
    QCOMPARE(unbound.start(), CardReading::Start::Refused);
    qunsetenv("TAVREX_CONFIG");
}

QTEST_MAIN(TestIntake)
#include "tst_intake.moc"
