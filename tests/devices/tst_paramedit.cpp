/*
 * Drives the parameter editor's logic from both ends: a simulated site stands for the controllers,
 * and a scripted prompter answers the message boxes and records them. The site starts once and
 * keeps its device state between tests, while the database and the prompter are new for each test.
 * The setup before a test therefore lifts leftover silence and forced failures, stores the
 * controller and door rows, and then resets the devices. A command test loads an option state for
 * one controller, runs one command and compares its result, the message shown and the simulator's
 * state.
 */
#include "devices/paramedit.h"
#include "devices/paramtables.h"
#include "devices/registry.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/protect.h"
#include "shell/zq.h"
#include "tests/support/programsite.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace devices;
using testsupport::ProgramSite;
using testsupport::SimulatedSite;

// The editor's logic: its tree, its state and the device commands, against the
// controller simulator: 0001 on the network (doors 4, 5, 6 in use), 0002 of
// type "F" on serial port 3 (doors 8, 9), 0003 on the network, silent on demand.
class TestParamedit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void treeTellsControllersFromDoorsByPicture();
    void stateFollowsTheControllersRow();
    void codeListsStoreTheirCodes();
    void softwareOpeningSendsSlotOrHoldCode_data();
    void softwareOpeningSendsSlotOrHoldCode();
    void softwareOpeningFailsWithItsOwnMessage();
    void versionInfoShowsTheSystemsName();
    void unreachableNetworkControllerIsNamedByNumber();
    void clearAlarmClearsIt();
    void resetNeedsQuestionAndPassword_data();
    void resetNeedsQuestionAndPassword();
    void resetIsNotSentToASilentController();
    void aRefusedResetIsAFailure();
    void emergencyOpenHoldsEveryDoorInUse();
    void emergencyOpenCountsAnUnreachableControllersDoors();
    void emergencyOpenAnsweredNoSendsNothing();

private:
    OptionState stateOf(int controller, const QString& door = QString());
    // Door states as the simulator holds them, indexed by slot: 0 closed, 1 opened for a time, 2
    // held open.
    QJsonArray doorsOf(const QString& number) { return m_site->state(number).value(QStringLiteral("doors")).toArray(); }

    // Lives from initTestCase() to cleanupTestCase(), so what a test does to a device outlasts
    // that test until init() undoes it.
    std::unique_ptr<ProgramSite> m_site;
    std::unique_ptr<testsupport::TempDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
};

void TestParamedit::initTestCase()
{
    // The password given to each simulated controller is the one init() passes to ZqSetNetPWD(),
    // so the two must change together.
    m_site = std::make_unique<ProgramSite>(QList<SimulatedSite::Controller> {
        SimulatedSite::net(QStringLiteral("0001"), QStringLiteral("135790")),
        SimulatedSite::serial(QStringLiteral("0002"), 3, QStringLiteral("135790"), QStringLiteral("F")),
        SimulatedSite::net(QStringLiteral("0003"), QStringLiteral("135790")),
    });
    // A failure here makes Qt Test skip the test functions, which could not work without the
    // simulator.
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
}

void TestParamedit::cleanupTestCase()
{
    m_site.reset();
}

// Runs before each test, and its order matters: the simulator must answer normally and the rows
// must be stored before the devices can be reached for their reset. A failed check here keeps the
// test itself from running.
void TestParamedit::init()
{
    m_db.reset(new testsupport::TempDatabase({ declareParameterTables }));
    QVERIFY2(m_db->opened, qPrintable(m_db->openError));
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    ZqSetNetPWD("135790");
    // Tests leave controllers silent or with a forced failure and rely on this loop to put that
    // right; without it the resets below would fail for them.
    for (const char* n : { "1", "2", "3" }) {
        QVERIFY(m_site->ok(QStringLiteral("mode %1 normal").arg(QLatin1String(n))));
        QVERIFY(m_site->ok(QStringLiteral("fail %1 off").arg(QLatin1String(n))));
    }
    Registry r;
    QVERIFY(r.load());
    // Controllers 1 and 3 get communication mode "1", the network. Controller 2 is left at the
    // table's initial mode "0", serial, and needs a port instead of an address.
    for (int c : { 1, 3 }) {
        QVERIFY(r.setControllerMode(c, QStringLiteral("1")));
        QVERIFY(r.setControllerIp(c, m_site->ip(numberKey(c))));
    }
    QVERIFY(r.setControllerType(2, QStringLiteral("F")));
    r.setControllerPort(2, 3);
    // Each controller owns four consecutive door numbers: door 6 is 6 / 4 = 1 with remainder 2, so
    // controller 1, slot 2; door 12 is controller 3, slot 0. Six doors are in use, the count that
    // the tree test expects.
    for (int d : { 4, 5, 6, 8, 9, 12 })
        QVERIFY(r.setDoorInUse(d, true));
    QVERIFY(r.store());
    // Every controller back to its factory state: doors closed, no records.
    for (int c : { 1, 2, 3 }) {
        // The connection fields come from the stored controller row by way of stateOf(), so this
        // loop must follow r.store().
        ControllerExchange exchange(stateOf(c).controllerFields(), 9600);
        QVERIFY(exchange.open());
        QCOMPARE(ZqDevReset(exchange.devNo()), 1);
    }
}

void TestParamedit::cleanup()
{
    m_prompter.reset();
    m_db.reset();
}

// Builds the state the editor would hold with a node selected. An empty door means that the
// controller itself is selected, and doorMode follows from that; the connection fields are filled
// in by loadController().
OptionState TestParamedit::stateOf(int controller, const QString& door)
{
    OptionState s;
    s.gnBaudRate = 9600;
    s.nodedoorid = door;
    s.doorMode = !door.isEmpty();
    s.loadController(controller);
    return s;
}

// Writes each node as number:picture, so one comparison covers the order, the numbers and the
// pictures. Door 0006 sits in slot 2 and so shows picture 3 + 2 = 5.
void TestParamedit::treeTellsControllersFromDoorsByPicture()
{
    const QList<EditorNode> tree = editorTree();
    QStringList seen;
    for (const EditorNode& n : tree)
        seen << QStringLiteral("%1:%2").arg(n.number()).arg(n.picture);
    // Controllers: 1 for type "F", 2 for "A"; doors 3 + slot, each below its controller.
    QCOMPARE(seen,
        QStringList({ "0001:2", "0004:3", "0005:4", "0006:5", "0002:1", "0008:3", "0009:4", "0003:2", "0012:3" }));
    QCOMPARE(tree.at(1).parent, tree.at(0).key);
    QVERIFY(!tree.at(1).isController());
    QCOMPARE(doorsInUseCount(), 6);
    // Whole division by four gives the controller, for doors not in use as well: 13 / 4 = 3, and
    // the last door, 1019 / 4 = 254.
    QCOMPARE(controllerOfDoor(QStringLiteral("0013")), QStringLiteral("0003"));
    QCOMPARE(controllerOfDoor(QStringLiteral("1019")), QStringLiteral("0254"));
}

void TestParamedit::stateFollowsTheControllersRow()
{
    const OptionState net = stateOf(1, QStringLiteral("0006"));
    QCOMPARE(net.nodesetid, QStringLiteral("0001"));
    QCOMPARE(net.cnettype, QStringLiteral("1"));
    QCOMPARE(net.cip, m_site->ip(QStringLiteral("0001"))); // trimmed of its padding
    QCOMPARE(net.slot(), 2);
    QCOMPARE(net.shouquanDoor(), QStringLiteral("0006"));
    const OptionState serial = stateOf(2);
    QCOMPARE(serial.cnettype, QStringLiteral("0"));
    QCOMPARE(serial.ncommport, 3);
    // With no door selected, shouquanDoor() gives "9999" rather than a door number.
    QCOMPARE(serial.shouquanDoor(), QStringLiteral("9999"));
}

// Checks the step from a stored code to its place in a list, the password rule, and the writing of
// single door fields.
void TestParamedit::codeListsStoreTheirCodes()
{
    QCOMPARE(
        controlTypeCodes().at(codeIndex(controlTypeCodes(), QStringLiteral("03"))).text, QStringLiteral("防潛回管制"));
    // The list runs from "00", so a code's index equals its number; an unlisted or blank code
    // gives -1, which must not be used as an index.
    QCOMPARE(codeIndex(doorSensorCodes(), QStringLiteral("04")), 4);
    QCOMPARE(codeIndex(doorSensorCodes(), QStringLiteral("05")), -1);
    QCOMPARE(codeIndex(exitButtonCodes(), QStringLiteral("  ")), -1);
    QCOMPARE(entryModeCodes().last().text, QStringLiteral("刷卡加密碼"));
    // An empty password is accepted, as are six digits with a leading zero; seven digits or a
    // letter are refused.
    QVERIFY(isDoorPassword(QString()));
    QVERIFY(isDoorPassword(QStringLiteral("012345")));
    QVERIFY(!isDoorPassword(QStringLiteral("1234567")));
    QVERIFY(!isDoorPassword(QStringLiteral("12a4")));
    QVERIFY(storeDoorField(13, QStringLiteral("门类型"), QStringLiteral("03")));
    QCOMPARE(doorField(13, QStringLiteral("门类型")).toString(), QStringLiteral("03"));
    rt::EngineError error;
    // The table's own rule refuses 255, and the field must still hold its initial 5 afterwards.
    QVERIFY(!storeDoorField(13, QStringLiteral("开门时间"), 255, &error));
    QCOMPARE(error.number, int(rt::ERR_FIELD_RULE));
    QCOMPARE(doorField(13, QStringLiteral("开门时间")).toInt(), 5);
}

void TestParamedit::softwareOpeningSendsSlotOrHoldCode_data()
{
    QTest::addColumn<int>("controller");
    QTest::addColumn<QString>("door");
    QTest::addColumn<bool>("hold");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("stateAfter"); // the simulator's door state: 1 timed, 2 held
    // A held opening is sent as 240 plus the slot, a timed one as the bare slot. Door 6 is slot 2,
    // hence 242 or 2; door 9 is slot 1 of controller 2, hence 241.
    QTest::newRow("network door 0006 held (242)") << 1 << "0006" << true << 2 << 2;
    QTest::newRow("network door 0006 timed (2)") << 1 << "0006" << false << 2 << 1;
    QTest::newRow("serial door 0009 held (241)") << 2 << "0009" << true << 1 << 2;
}

void TestParamedit::softwareOpeningSendsSlotOrHoldCode()
{
    QFETCH(int, controller);
    QFETCH(QString, door);
    QFETCH(bool, hold);
    QFETCH(int, slot);
    QFETCH(int, stateAfter);
    const QString number = numberKey(controller);
    QVERIFY(softwareOpenDoor(stateOf(controller, door), hold));
    // Reads the result from the simulator, so a success message without a moved door would not
    // pass.
    QCOMPARE(doorsOf(number).at(slot).toInt(), stateAfter);
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("開門成功﹗") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("信息"));
    QCOMPARE(m_prompter->lastMessage()->type, int(rt::MB_ICONINFORMATION));
    QCOMPARE(m_prompter->beeps, 1);
}

void TestParamedit::softwareOpeningFailsWithItsOwnMessage()
{
    // A serial controller on a port that does not exist: the open fails.
    OptionState s = stateOf(2, QStringLiteral("0008"));
    // Changes only the loaded state, not the stored row, so later states of controller 2 still get
    // port 3.
    s.ncommport = 77;
    QVERIFY(!softwareOpenDoor(s, true));
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("開門失敗﹗") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("信息"));
    // A refused command reads the same.
    m_prompter->clear();
    // Here the connection opens and the command is refused, unlike the case above; both must end
    // in the same message, and the door must stay closed.
    QVERIFY(m_site->ok(QStringLiteral("fail 1 OpenDoor")));
    QVERIFY(!softwareOpenDoor(stateOf(1, QStringLiteral("0004")), false));
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("開門失敗﹗") });
    QCOMPARE(doorsOf(QStringLiteral("0001")).at(0).toInt(), 0);
}

void TestParamedit::versionInfoShowsTheSystemsName()
{
    // Covers one network and one serial controller. The messages are cleared in each round because
    // the comparison expects exactly one.
    for (int c : { 1, 2 }) {
        m_prompter->clear();
        QVERIFY(showVersionInfo(stateOf(c)));
        QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("Varnel Access Control System") });
        QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("設備廠商及版本信息"));
        QCOMPARE(m_prompter->beeps, 1);
    }
}

void TestParamedit::unreachableNetworkControllerIsNamedByNumber()
{
    QVERIFY(m_site->ok(QStringLiteral("mode 3 silent")));
    QVERIFY(!showVersionInfo(stateOf(3)));
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("與[0003]號控制器通訊失敗﹗") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("通訊錯誤"));
    QCOMPARE(m_prompter->lastMessage()->type, int(rt::MB_ICONEXCLAMATION));
    // A controller without a communication mode is a connection that did not open.
    m_prompter->clear();
    OptionState s = stateOf(1);
    // With no mode there is no way to choose a connection, and this has to be reported as a
    // communication failure with the controller's number.
    s.cnettype.clear();
    QVERIFY(!clearControllerAlarm(s));
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("與[0001]號控制器通訊失敗﹗") });
}

void TestParamedit::clearAlarmClearsIt()
{
    // Raises the alarm first, so that the later check proves a change and not just the initial
    // state.
    QVERIFY(m_site->ok(QStringLiteral("alarm 2 on")));
    QVERIFY(clearControllerAlarm(stateOf(2)));
    QVERIFY(!m_site->state(QStringLiteral("0002")).value(QStringLiteral("alarm")).toBool());
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("清除報警成功﹗") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("信息"));
}

void TestParamedit::resetNeedsQuestionAndPassword_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("password");
    QTest::addColumn<bool>("reset");
    // The first row would accept the password, which shows that a No alone stops the reset.
    QTest::newRow("No") << int(rt::ID_NO) << true << false;
    QTest::newRow("password refused") << int(rt::ID_YES) << false << false;
    QTest::newRow("confirmed") << int(rt::ID_YES) << true << true;
}

void TestParamedit::resetNeedsQuestionAndPassword()
{
    QFETCH(int, answer);
    QFETCH(bool, password);
    QFETCH(bool, reset);
    // Leaves at least one record on the device; otherwise an empty list afterwards would prove
    // nothing.
    QVERIFY(m_site->ok(QStringLiteral("swipe 1 1234567890 0")));
    const int records = m_site->state(QStringLiteral("0001")).value(QStringLiteral("records")).toArray().size();
    QVERIFY(records > 0);
    m_prompter->answer(answer);
    int asked = 0;
    // The lambda stands for the password dialog and counts its calls: it must run once after a Yes
    // and not at all after a No.
    QCOMPARE(resetController(stateOf(1),
                 [&] {
                     ++asked;
                     return password;
                 }),
        reset);
    QCOMPARE(asked, answer == rt::ID_YES ? 1 : 0);
    QCOMPARE(m_prompter->shown.first().text,
        QStringLiteral("清除設備﹐將清除所有記錄數據和所有名單﹐並且所有參數恢復為出廠設置。\n確定要清除嗎﹖"));
    QCOMPARE(m_prompter->shown.first().title, QStringLiteral("警告"));
    QCOMPARE(m_prompter->shown.first().type, int(rt::MB_YESNO + rt::MB_ICONQUESTION + rt::MB_DEFBUTTON2));
    const int after = m_site->state(QStringLiteral("0001")).value(QStringLiteral("records")).toArray().size();
    if (reset) {
        QCOMPARE(after, 0);
        QCOMPARE(m_prompter->messages().last(), QStringLiteral("清除設備成功﹗"));
    } else {
        QCOMPARE(after, records);
        // The question is the sole message: neither a No nor a refused password adds another.
        QCOMPARE(m_prompter->messages().size(), 1);
    }
}

// Yes and a good password are not enough when the controller does not answer: the swiped record
// must survive. The count is exactly 1 because init() emptied the device.
void TestParamedit::resetIsNotSentToASilentController()
{
    QVERIFY(m_site->ok(QStringLiteral("swipe 3 1234567890 0")));
    QVERIFY(m_site->ok(QStringLiteral("mode 3 silent")));
    m_prompter->answer(rt::ID_YES);
    QVERIFY(!resetController(stateOf(3), [] { return true; }));
    QCOMPARE(m_prompter->messages().last(), QStringLiteral("與[0003]號控制器通訊失敗﹗"));
    QVERIFY(m_site->ok(QStringLiteral("mode 3 normal")));
    QCOMPARE(m_site->state(QStringLiteral("0003")).value(QStringLiteral("records")).toArray().size(), 1);
}

// The controller can be reached but refuses the command. That is reported like a lost connection,
// without the success message, and the record stays.
void TestParamedit::aRefusedResetIsAFailure()
{
    QVERIFY(m_site->ok(QStringLiteral("swipe 1 1234567890 0")));
    QVERIFY(m_site->ok(QStringLiteral("fail 1 DevReset")));
    m_prompter->answer(rt::ID_YES);
    QVERIFY(!resetController(stateOf(1), [] { return true; }));
    QVERIFY(m_site->ok(QStringLiteral("fail 1 off")));
    QCOMPARE(m_prompter->messages().last(), QStringLiteral("與[0001]號控制器通訊失敗﹗"));
    QVERIFY(!m_prompter->messages().contains(QStringLiteral("清除設備成功﹗")));
    QCOMPARE(m_site->state(QStringLiteral("0001")).value(QStringLiteral("records")).toArray().size(), 1);
}

void TestParamedit::emergencyOpenHoldsEveryDoorInUse()
{
    m_prompter->answer(rt::ID_YES);
    QCOMPARE(emergencyOpenAll(9600), 0);
    QCOMPARE(m_prompter->shown.first().text, QStringLiteral("緊急開門﹐將永遠打開全部門點。確定要繼續嗎﹖"));
    QCOMPARE(m_prompter->messages().last(), QStringLiteral("全部開門成功﹗"));
    // Slot 3 is door 7, which is not in use, so it stays closed while doors 4, 5 and 6 are held.
    QCOMPARE(doorsOf(QStringLiteral("0001")), QJsonArray({ 2, 2, 2, 0 }));
    // Type "F": slots 0 and 1 only, codes 240 and 241.
    QCOMPARE(doorsOf(QStringLiteral("0002")), QJsonArray({ 2, 2, 0, 0 }));
    QCOMPARE(doorsOf(QStringLiteral("0003")), QJsonArray({ 2, 0, 0, 0 }));
}

void TestParamedit::emergencyOpenCountsAnUnreachableControllersDoors()
{
    QVERIFY(m_site->ok(QStringLiteral("mode 1 silent")));
    m_prompter->answer(rt::ID_YES);
    // The result counts the doors that could not be opened: doors 4, 5 and 6 of the silent
    // controller. The other two controllers must still be served after that failure.
    QCOMPARE(emergencyOpenAll(9600), 3);
    QCOMPARE(m_prompter->messages().size(), 2); // the question and the one summary
    QCOMPARE(m_prompter->messages().last(), QStringLiteral("部份開門失敗﹗"));
    QCOMPARE(doorsOf(QStringLiteral("0002")), QJsonArray({ 2, 2, 0, 0 }));
    QCOMPARE(doorsOf(QStringLiteral("0003")), QJsonArray({ 2, 0, 0, 0 }));
}

void TestParamedit::emergencyOpenAnsweredNoSendsNothing()
{
    m_prompter->answer(rt::ID_NO);
    // A No gives -1, which keeps it apart from 0, the result when no door failed.
    QCOMPARE(emergencyOpenAll(9600), -1);
    QCOMPARE(m_prompter->messages().size(), 1);
    QCOMPARE(doorsOf(QStringLiteral("0001")), QJsonArray({ 0, 0, 0, 0 }));
}

// Runs on a QCoreApplication, without a window system. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestParamedit)
#include "tst_paramedit.moc"
