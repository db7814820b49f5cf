/*
 * Checks how a controller is addressed and served, from the fixed-width list items to a run over
 * several controllers. The items are parsed into CommFields, these give the port text, device
 * number and speed, and ControllerExchange opens the connection with them. The run tests call
 * library commands on simulated controllers and check that one failure neither stops the run nor
 * leaves the port open. The site is shared by the whole class, while tests that need stored
 * settings make a temporary program folder first.
 */
#include "devices/exchange.h"
#include "devices/paramtables.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/protect.h"
#include "shell/zq.h"
#include "tests/support/programsite.h"
#include "tests/support/testsupport.h"

#include <QJsonArray>
#include <QTest>

using namespace devices;
using testsupport::ProgramSite;
using testsupport::SimulatedSite;

class TestExchange : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void deviceAddress_data();
    void deviceAddress();
    void controllerAndDoorItems();
    void itemsOfTheDoorsInUse();
    void screenValues();
    void passwordReachesTheLibraryCutToSix_data();
    void passwordReachesTheLibraryCutToSix();
    void variantMessages_data();
    void variantMessages();
    void runGoesOnAfterAFailedOpen();
    void runGoesOnAfterAFailedCommand();

private:
    std::unique_ptr<ProgramSite> m_site;
};

void TestExchange::initTestCase()
{
    // Two network controllers with a serial one between them. They share one password, so a single
    // stored password serves a whole run.
    m_site = std::make_unique<ProgramSite>(QList<SimulatedSite::Controller> {
        SimulatedSite::net(QStringLiteral("0001"), QStringLiteral("123456")),
        SimulatedSite::serial(QStringLiteral("0002"), 7, QStringLiteral("123456")),
        SimulatedSite::net(QStringLiteral("0003"), QStringLiteral("123456")),
    });
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
}

void TestExchange::cleanupTestCase()
{
    m_site.reset();
}

void TestExchange::deviceAddress_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("devNo");
    QTest::addColumn<QByteArray>("portText");
    QTest::addColumn<int>("speed");
    // A serial controller is addressed by its number, the port goes into the text without padding,
    // and the given speed is used.
    QTest::newRow("serial 12 on port 3") << "0" << 3 << "" << true << QByteArray("0012") << QByteArray("COM3") << 9600;
    QTest::newRow("port 12") << "0" << 12 << "" << true << QByteArray("0012") << QByteArray("COM12") << 9600;
    QTest::newRow("port 1") << "0" << 1 << "" << true << QByteArray("0012") << QByteArray("COM1") << 9600;
    // A network controller is addressed by its IP address with the padding blanks removed. The
    // port text is then NET, and 1868 takes the place of the speed.
    QTest::newRow("network") << "1" << 3 << "127.0.0.5      " << true << QByteArray("127.0.0.5") << QByteArray("NET")
                             << 1868;
    // Any mode other than "0" and "1" gives an invalid address with empty fields.
    QTest::newRow("empty mode") << "" << 3 << "" << false << QByteArray() << QByteArray() << 0;
    QTest::newRow("other mode") << "2" << 3 << "" << false << QByteArray() << QByteArray() << 0;
}

void TestExchange::deviceAddress()
{
    QFETCH(QString, mode);
    QFETCH(int, port);
    QFETCH(QString, ip);
    QFETCH(bool, valid);
    // The namespace is needed: inside this class the plain name finds the test slot, which hides
    // the free function.
    const DeviceAddress a = devices::deviceAddress({ QStringLiteral("0012"), mode, port, ip }, 9600);
    QCOMPARE(a.valid, valid);
    // QTEST compares with the column of that name in the current data row, so no QFETCH is needed
    // for it.
    QTEST(a.devNo, "devNo");
    QTEST(a.portText, "portText");
    QTEST(a.speed, "speed");
    if (!valid) {
        // Not even tried: no library call is made for such a controller.
        ControllerExchange e({ QStringLiteral("0012"), mode, port, ip }, 9600);
        QVERIFY(!e.open());
    }
}

void TestExchange::controllerAndDoorItems()
{
    const QString item = controllerItem(QStringLiteral("0007"), QStringLiteral("大門控制器"), QStringLiteral("1"),
                                        QStringLiteral("127.0.0.9"), 4);
    const QByteArray bytes = rt::encode(item);
    // The columns have fixed widths, with a blank between them: number 4, name 18, mode 1, IP
    // address 15, port 3, together 45. They count bytes of the encoded text and not characters, or
    // the Chinese names would shift the columns after them.
    QCOMPARE(bytes.size(), 4 + 1 + 18 + 1 + 1 + 1 + 15 + 1 + 3);
    QCOMPARE(rt::byteWidth(item), int(bytes.size()));
    // Number, blank, name and blank take 4 + 1 + 18 + 1 = 24 bytes, so the mode is at offset 24.
    QCOMPARE(bytes.mid(24, 1), QByteArray("1"));
    QCOMPARE(bytes.right(3), QByteArray("004"));
    const CommFields f = fieldsFromControllerItem(item);
    QCOMPARE(f.number, QStringLiteral("0007"));
    QCOMPARE(f.mode, QStringLiteral("1"));
    // The item pads the address to 15 and the port to three digits; parsing gives both back
    // without the padding.
    QCOMPARE(f.ip, QStringLiteral("127.0.0.9"));
    QCOMPARE(f.port, 4);

    const QString door = doorItem(QStringLiteral("0010"), QStringLiteral("後門"), QStringLiteral("0002"),
                                  QStringLiteral("倉庫"), QStringLiteral("0"), QString(), 12);
    // A door item has the door's number and name in front, so the mode is further along than in a
    // controller item.
    QCOMPARE(rt::encode(door).mid(48, 1), QByteArray("0"));
    const CommFields d = fieldsFromDoorItem(door);
    QCOMPARE(d.number, QStringLiteral("0002")); // door 10 div 4
    QCOMPARE(d.mode, QStringLiteral("0"));
    QCOMPARE(d.port, 12);
    // The item holds two numbers: this one is the door's, while fieldsFromDoorItem() gives the
    // controller's.
    QCOMPARE(doorOfDoorItem(door), QStringLiteral("0010"));
    QCOMPARE(devices::deviceAddress(d, 9600).portText, QByteArray("COM12"));
}

void TestExchange::itemsOfTheDoorsInUse()
{
    testsupport::TempProgramFolder folder;
    // The declared tables are shared by the whole process, so they are cleared before declaring
    // and again at the end. They must be declared before the database is opened.
    rt::Schema::clear();
    declareParameterTables();
    QString error;
    QVERIFY2(rt::Database::open(&error), qPrintable(error));
    // A failed QVERIFY in a lambda leaves only the lambda; the test is marked as failed but runs
    // on.
    auto exec = [](const QString& sql, const QVariantList& binds) { QVERIFY(rt::Database::exec(sql, binds)); };
    // An update is enough because the door rows already exist. One that matches no row is no error
    // either, so the counts below are what proves the rows were found.
    const QString set = QStringLiteral("UPDATE door SET \"使用标记\" = 1, \"通讯方式\" = ?, \"ip地址\" = ?, "
                                       "\"通讯端口\" = ?, \"控制器名称\" = ? WHERE \"门编号\" = ?");
    // The doors are set in falling order, so the checks below show that the lists are sorted. 9
    // div 4 and 8 div 4 are both 2, so these two doors share a controller.
    exec(set, { "1", "127.0.0.9      ", 1, QStringLiteral("大門"), "0009" }); // controller 0002
    exec(set, { "1", "127.0.0.9      ", 1, QStringLiteral("大門"), "0008" });
    exec(set, { "0", "               ", 12, QStringLiteral("倉庫"), "0001" }); // controller 0000
    const QStringList controllers = controllerItemsInUse();
    QCOMPARE(controllers.size(), 2); // each controller once, in number order
    QCOMPARE(fieldsFromControllerItem(controllers.at(0)).number, QStringLiteral("0000"));
    QCOMPARE(fieldsFromControllerItem(controllers.at(0)).port, 12);
    QCOMPARE(fieldsFromControllerItem(controllers.at(1)).ip, QStringLiteral("127.0.0.9"));
    const QStringList doors = doorItemsInUse();
    // Here each door has its own item, so the controller that was listed once above appears twice.
    QCOMPARE(doors.size(), 3);
    QCOMPARE(doorOfDoorItem(doors.at(0)), QStringLiteral("0001"));
    QCOMPARE(doorOfDoorItem(doors.at(2)), QStringLiteral("0009"));
    QCOMPARE(fieldsFromDoorItem(doors.at(2)).number, QStringLiteral("0002"));
    QCOMPARE(fieldsFromDoorItem(doors.at(2)).mode, QStringLiteral("1"));
    // Closed before the temporary folder goes away at the end of the function.
    rt::Database::close();
    rt::Schema::clear();
}

void TestExchange::screenValues()
{
    // A new folder has no stored settings, which the first check relies on.
    testsupport::TempProgramFolder folder;
    DeviceScreenValues clock;
    clock.open();
    QCOMPARE(clock.gnBaudRate, 0); // no BaudRate: speed 0
    QVERIFY(rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("BaudRate"), QStringLiteral("9600")));
    QVERIFY(rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("ReaderId"), QStringLiteral("7")));
    QVERIFY(rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("ComPortId"), QStringLiteral("12")));
    DeviceScreenValues download;
    download.open();
    // open() takes the speed; the default controller is read by this separate call.
    download.readDefaultController();
    QCOMPARE(download.gnBaudRate, 9600);
    QCOMPARE(download.gnDevNo, 7);
    // The number is kept in two forms: 7 as a number and "0007" as the four-digit key.
    QCOMPARE(download.gcSetId, QStringLiteral("0007"));
    QCOMPARE(download.gnPort, QStringLiteral("COM12"));
    // A dialog opened by another screen takes that screen's speed; each keeps its own.
    DeviceScreenValues batch;
    batch.open(download.gnBaudRate);
    QCOMPARE(batch.gnBaudRate, 9600);
    {
        DeviceScreenValues other;
        // Opened and destroyed with another speed in between, to show that the speed belongs to
        // each object and is not shared.
        other.open(2400);
    }
    QCOMPARE(download.gnBaudRate, 9600);
    QCOMPARE(clock.gnBaudRate, 0);
}

void TestExchange::passwordReachesTheLibraryCutToSix_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("protectedForm");
    QTest::addColumn<int>("result");
    // The simulated controller knows six digits, so this row succeeds only if the last two are cut
    // off.
    QTest::newRow("eight digits, protected") << "12345678" << true << 1;
    // A password stored in plain form is read as well as a protected one.
    QTest::newRow("six digits, plain") << "123456" << false << 1;
    // -2 is the library's answer when the password does not match; having no password stored gives
    // the same.
    QTest::newRow("wrong") << "654321" << true << -2;
    QTest::newRow("none") << "" << true << -2;
}

void TestExchange::passwordReachesTheLibraryCutToSix()
{
    QFETCH(QString, stored);
    QFETCH(bool, protectedForm);
    testsupport::TempProgramFolder folder;
    if (protectedForm)
        QVERIFY(rt::iniWriteProtected(QStringLiteral("Defaults"), QStringLiteral("CommMiMa"), stored));
    else
        QVERIFY(rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("CommMiMa"), stored));
    // The password has to be stored before the screen and the exchange are opened, as these carry
    // it to the library.
    DeviceScreenValues screen;
    screen.open();
    ControllerExchange e({ QStringLiteral("0001"), QStringLiteral("1"), 0, m_site->ip(QStringLiteral("0001")) }, 0);
    // Opening succeeds even with a wrong password; only the first command shows whether the
    // controller accepts it.
    QVERIFY(e.open());
    char about[71];
    QTEST(int(ZqReadDevAbout(e.devNo(), about)), "result");
}

void TestExchange::variantMessages_data()
{
    // An index into the array in variantMessages(), so both must keep the same order.
    QTest::addColumn<int>("variant");
    QTest::addColumn<QStringList>("texts"); // open failure, then command failure
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("icon");
    QTest::newRow("standard") << 0 << QStringList { "打開端口錯誤﹗", "與[0007]號控制器通訊失敗﹗" }
                              << QStringList { "錯誤", "通訊錯誤" } << int(rt::MB_ICONEXCLAMATION);
    // The title differs by one character from that of the standard variant, and here a failed open
    // shows the same text as a failed command.
    QTest::newRow("registration") << 1 << QStringList { "與[0007]號控制器通訊失敗﹗", "與[0007]號控制器通訊失敗﹗" }
                                  << QStringList { "通信錯誤", "通信錯誤" } << int(rt::MB_ICONEXCLAMATION);
    // Empty lists: this variant shows no message and gives no beep for either failure.
    QTest::newRow("supplementary") << 2 << QStringList() << QStringList() << 0;
    QTest::newRow("download") << 3 << QStringList { "打開端口錯誤﹗", "對[0007]號控制器下載參數失敗﹗" }
                              << QStringList { "錯誤", "通訊錯誤" } << int(rt::MB_ICONEXCLAMATION);
    // The text has no controller number in it, and the icon is the information sign, not the
    // exclamation mark.
    QTest::newRow("door opening") << 4 << QStringList { "開門失敗﹗", "開門失敗﹗" } << QStringList { "信息", "信息" }
                                  << int(rt::MB_ICONINFORMATION);
    QTest::newRow("editor commands") << 5 << QStringList { "與[0007]號控制器通訊失敗﹗", "與[0007]號控制器通訊失敗﹗" }
                                     << QStringList { "通訊錯誤", "通訊錯誤" } << int(rt::MB_ICONEXCLAMATION);
}

void TestExchange::variantMessages()
{
    QFETCH(int, variant);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, titles);
    QFETCH(int, icon);
    const Variant all[] = { Variant::standard(), Variant::registration(), Variant::supplementary(),
                            Variant::download(), Variant::doorOpening(), Variant::editorCommands() };
    // Has to exist before the messages are shown, so that they are recorded here.
    testsupport::ScriptedPrompter prompter;
    // The number replaces the one in brackets; a text without a place for it stays as it is.
    all[variant].openFailure.show(QStringLiteral("0007"));
    all[variant].commandFailure.show(QStringLiteral("0007"));
    QCOMPARE(prompter.messages(), texts);
    // One beep goes with each message, so a variant without messages is silent too.
    QCOMPARE(prompter.beeps, int(texts.size()));
    for (int i = 0; i < texts.size(); ++i) {
        QCOMPARE(prompter.shown.at(i).title, titles.at(i));
        QCOMPARE(prompter.shown.at(i).type, rt::MB_OK | icon);
    }
}

void TestExchange::runGoesOnAfterAFailedOpen()
{
    testsupport::TempProgramFolder folder;
    QVERIFY(rt::iniWriteProtected(QStringLiteral("Defaults"), QStringLiteral("CommMiMa"), QStringLiteral("123456")));
    testsupport::ScriptedPrompter prompter;
    DeviceScreenValues screen;
    screen.open();
    // The failing controller stands in the middle: the one before it shows that the port is
    // closed, the one after it that the run goes on. The first address has trailing blanks, as a
    // list item would give it.
    const QList<CommFields> items {
        { QStringLiteral("0001"), QStringLiteral("1"), 0, m_site->ip(QStringLiteral("0001")) + QStringLiteral("   ") },
        { QStringLiteral("0002"), QStringLiteral("0"), 200, QString() }, // no such serial port
        { QStringLiteral("0003"), QStringLiteral("1"), 0, m_site->ip(QStringLiteral("0003")) },
    };
    QList<QPair<int, bool>> marks;
    QStringList served;
    const int n = runOverControllers(
        items, 9600, Variant::standard(),
        [&](ControllerExchange& e) {
            served << e.fields().number;
            // The result tells the run whether the controller was served. The command also leaves
            // a card on the controller, which is counted below.
            return ZqAddList(e.devNo(), 555, "x", "", "123456", "190C1F", 1, 2, 3, 4) == 1;
        },
        { [&](int i, bool on) { marks << qMakePair(i, on); } });
    // Counts the controllers served, not those tried. The callback is not called at all for the
    // one that did not open.
    QCOMPARE(n, 2);
    QCOMPARE(served, (QStringList { QStringLiteral("0001"), QStringLiteral("0003") }));
    QCOMPARE(prompter.messages(), QStringList { QStringLiteral("打開端口錯誤﹗") });
    QCOMPARE(prompter.lastMessage()->title, QStringLiteral("錯誤"));
    QCOMPARE(prompter.lastMessage()->type, rt::MB_OK | rt::MB_ICONEXCLAMATION);
    QCOMPARE(prompter.beeps, 1);
    // Each item selected while served and deselected after it, all three ending deselected.
    QCOMPARE(marks, (QList<QPair<int, bool>> { { 0, true }, { 0, false }, { 1, true }, { 1, false }, { 2, true },
                                               { 2, false } }));
    // The third could open only because the first was closed before.
    QCOMPARE(m_site->state(QStringLiteral("0001")).value(QStringLiteral("cards")).toArray().size(), 1);
    // One card each also shows that no controller was served twice.
    QCOMPARE(m_site->state(QStringLiteral("0003")).value(QStringLiteral("cards")).toArray().size(), 1);
    // The port can be opened here only if the run closed the last controller as well.
    QVERIFY(ZqOpenCommPort("NET", 1868) > 0); // nothing left open
    ZqCloseCommPort();
}

void TestExchange::runGoesOnAfterAFailedCommand()
{
    testsupport::TempProgramFolder folder;
    QVERIFY(rt::iniWriteProtected(QStringLiteral("Defaults"), QStringLiteral("CommMiMa"), QStringLiteral("123456")));
    QVERIFY(rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("BaudRate"), QStringLiteral("9600")));
    testsupport::ScriptedPrompter prompter;
    DeviceScreenValues screen;
    screen.open();
    // Only this command fails on controller 1; opening it still works, so the failure comes from
    // inside the callback.
    QVERIFY(m_site->ok(QStringLiteral("fail 1 DelList")));
    const QList<CommFields> items {
        { QStringLiteral("0001"), QStringLiteral("1"), 0, m_site->ip(QStringLiteral("0001")) },
        { QStringLiteral("0002"), QStringLiteral("0"), 7, QString() },
        { QStringLiteral("0003"), QStringLiteral("1"), 0, m_site->ip(QStringLiteral("0003")) },
    };
    QStringList results;
    const int n = runOverControllers(items, screen.gnBaudRate, Variant::registration(), [&](ControllerExchange& e) {
        const int r = ZqDelList(e.devNo(), 999);
        results << QString::number(r);
        // A working controller answers -11 for card 999, which was never added here. That counts
        // as success, since the card is not on the controller either way.
        return r == 1 || r == -11;
    });
    // The site is shared and a failed comparison would end the function, so the failure is lifted
    // before the results are checked.
    QVERIFY(m_site->ok(QStringLiteral("fail 1 off")));
    QCOMPARE(n, 2);
    // All three were asked: the first refused with -5, and the run still went on to the serial one
    // and the second network one.
    QCOMPARE(results, (QStringList { QStringLiteral("-5"), QStringLiteral("-11"), QStringLiteral("-11") }));
    // Only the failed command gives a message; the -11 answers show none.
    QCOMPARE(prompter.messages(), QStringList { QStringLiteral("與[0001]號控制器通訊失敗﹗") });
    QCOMPARE(prompter.lastMessage()->title, QStringLiteral("通信錯誤"));
}

QTEST_GUILESS_MAIN(TestExchange)
#include "tst_exchange.moc"
