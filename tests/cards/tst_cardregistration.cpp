/*
 * Tests registering and cancelling the doors of a single order with Registrar, against three
 * simulated controllers. An order is built in an OrderEditor, a Registrar made for one call works
 * on it, and the outcome is checked in the editor, in the tables and in the controllers' card
 * lists. Many tests continue with the same editor, because cancelling needs an order that was
 * registered before. The site is shared by all tests, while database, prompter and clock are set
 * up anew for each, and answers to questions must be queued before the call that asks them.
 */
#include "cards/registration.h"
#include "cardsfixture.h"
#include "platform/runtime/protect.h"
#include "shell/zq.h"
#include "tests/support/programsite.h"

#include <QJsonArray>
#include <QTest>

using namespace cards;
using testsupport::ProgramSite;
using testsupport::SimulatedSite;

namespace {

// The same card in its two forms: ten padded digits in the tables, a plain number in the
// controller's list. Both must be changed together, or groupsOf finds nothing.
const QString kCard = QStringLiteral("0001234567");
const qint64 kSerial = 1234567;

} // namespace

class TestCardRegistration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void validityText_data();
    void validityText();
    void cardPin_data();
    void cardPin();
    void groupStrings();

    void registerAllSendsOneEntryPerController();
    void fourDigitPinReachesTheController();
    void twoDoorControllerGetsNinetyNine();
    void registerAllGoesOnAfterARefusal();
    void registerAllWhenEveryControllerFailsStoresNothing();
    void registerLineKeepsTheRegisteredDoorsOfItsController();
    void checksRefuseBeforeAnyController_data();
    void checksRefuseBeforeAnyController();
    void cancelLineRewritesThenRemoves();
    void cancelLineOpenFailureKeepsTheLine();
    void cancelAllCountsNotListedAsRemoved();
    void cancelAllWithAFailureKeepsTheOrderRegistered();
    void registerAllTakesTheCardOverFromAnotherOrder();
    void registerAllAnsweredNoChangesNothing();
    void logicalCancelTouchesNoController();

private:
    // Builds a door line by way of the picker's registration string, so the tests get their lines
    // through the same parsing that addLine's input format needs.
    DoorLine line(const QString& door, const QString& controller, const QString& group,
                  const QString& type = QStringLiteral("A")) const;
    // Returns an order that exists only in the editor; nothing is stored until it is registered.
    OrderEditor order(const QString& customer, const QList<DoorLine>& lines, const QString& card = kCard);
    QJsonArray cards(const QString& controller);
    // Collects the groups of every entry for kSerial. An absent card gives an empty list and a
    // doubled one eight numbers, so comparing with four values also proves that there is exactly
    // one entry.
    QList<int> groupsOf(const QString& controller);
    QString orderState(const QString& number) const
    {
        return cardstest::field(QStringLiteral("orders"), QStringLiteral("状态"), QStringLiteral("分配编号"), number)
            .toString();
    }
    bool personInUse(const QString& customer) const
    {
        return cardstest::field(QStringLiteral("customer"), QStringLiteral("使用标记"), QStringLiteral("用户编号"), customer)
            .toBool();
    }
    // Looks at the row of kCard only, whichever card an order was made with.
    QVariant cardField(const QString& f) const
    {
        return cardstest::field(QStringLiteral("card"), f, QStringLiteral("卡编号"), kCard);
    }

    std::unique_ptr<ProgramSite> m_site;
    cardstest::CardsFolder m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    // Supplies the fixed time that the tests expect in the registration and cancellation columns.
    std::unique_ptr<testsupport::TestClock> m_clock;
};

// Started once for the whole class. Controller 0002 is of type F, with two doors; the other two
// are used with four.
void TestCardRegistration::initTestCase()
{
    m_site = std::make_unique<ProgramSite>(QList<SimulatedSite::Controller> {
        SimulatedSite::net(QStringLiteral("0001")),
        SimulatedSite::net(QStringLiteral("0002"), QString(), QStringLiteral("F")),
        SimulatedSite::net(QStringLiteral("0003")),
    });
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
}

void TestCardRegistration::cleanupTestCase()
{
    m_site.reset();
}

// The clock has to exist before order() is called, which reads the time from it. The card lists
// are emptied because the controllers keep running from one test to the next.
void TestCardRegistration::init()
{
    QVERIFY(m_db.open());
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    m_clock = std::make_unique<testsupport::TestClock>();
    QVERIFY(m_site->clearCardLists());
}

void TestCardRegistration::cleanup()
{
    m_prompter.reset();
    m_clock.reset();
    rt::Database::close();
}

DoorLine TestCardRegistration::line(const QString& door, const QString& controller, const QString& group,
                                const QString& type) const
{
    // The address comes from the site, so the line leads to the simulated controller.
    return parseRegistrationString(pickerString(door, controller, group, 1, type, QStringLiteral("1"),
                                                m_site->ip(controller)),
                                   QString());
}

OrderEditor TestCardRegistration::order(const QString& customer, const QList<DoorLine>& lines, const QString& card)
{
    OrderEditor e;
    e.startNew(QStringLiteral("管理員"), m_clock->now());
    e.chooseCustomer(customer);
    e.chooseCard(card);
    e.order().validity = QDate(2025, 12, 31);
    // Sets the lines directly, without going through addLine, so a test can also pass an empty
    // list or a line with an unusable mode.
    e.lines() = lines;
    return e;
}

QJsonArray TestCardRegistration::cards(const QString& controller)
{
    return m_site->state(controller).value(QStringLiteral("cards")).toArray();
}

QList<int> TestCardRegistration::groupsOf(const QString& controller)
{
    QList<int> groups;
    for (const QJsonValue& c : cards(controller))
        if (c.toObject().value(QStringLiteral("serial")).toInteger() == kSerial)
            for (const QJsonValue& g : c.toObject().value(QStringLiteral("groups")).toArray())
                groups << g.toInt();
    return groups;
}

// Year less 2000, month and day as two hex digits each: 2025/12/31 is 25, 12, 31 and so 19, 0C,
// 1F. A null date gives six zeros.
void TestCardRegistration::validityText_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    QTest::newRow("2025/12/31") << QDate(2025, 12, 31) << "190C1F";
    QTest::newRow("2008/01/05") << QDate(2008, 1, 5) << "080105";
    QTest::newRow("2016/10/31") << QDate(2016, 10, 31) << "100A1F";
    QTest::newRow("no date") << QDate() << "000000";
}

void TestCardRegistration::validityText()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    // The qualifier is needed because the test slot of the same name hides the free function. The
    // member function cards() does not get in the way, as a name before :: is looked up among
    // namespaces and types only.
    QCOMPARE(cards::validityText(date), text);
}

// An empty or blank PIN becomes FFFFFF, while a short one is passed on as it is, without padding.
void TestCardRegistration::cardPin_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("pin");
    QTest::newRow("none") << "" << "FFFFFF";
    QTest::newRow("blanks") << "      " << "FFFFFF";
    QTest::newRow("four digits") << "1234" << "1234";
    QTest::newRow("six digits") << "123456" << "123456";
}

void TestCardRegistration::cardPin()
{
    QFETCH(QString, stored);
    QFETCH(QString, pin);
    QCOMPARE(cards::cardPin(stored), pin);
    // The filled values are also written to the protected setting and read back, so
    // configuredCardPin must apply the same rule after the round trip.
    if (!stored.trimmed().isEmpty()) {
        QVERIFY(rt::iniWriteProtected(QStringLiteral("Defaults"), QStringLiteral("InitMiMa"), stored));
        QCOMPARE(configuredCardPin(), pin);
    }
}

// withGroup replaces the two characters at twice the position. Starting from 88 throughout,
// position 0 gives 03888888 and position 2 then gives 03880588.
void TestCardRegistration::groupStrings()
{
    QString s = withGroup(kNoAccess, 0, QStringLiteral("03"));
    s = withGroup(s, 2, QStringLiteral("05"));
    QCOMPARE(s, QStringLiteral("03880588"));
    QCOMPARE(groupNumbers(s, QStringLiteral("A")), (QList<int> { 3, 88, 5, 88 }));
    // For type F the last two numbers become 99, although the string itself has 88 there.
    QCOMPARE(groupNumbers(QStringLiteral("01028888"), QStringLiteral("F")), (QList<int> { 1, 2, 99, 99 }));
    // The number exceeds the largest signed 32-bit value, 2147483647. It must keep its bit pattern
    // and so becomes -1294967296 instead of being cut off or refused.
    QCOMPARE(cardSerial(QStringLiteral("3000000000")), qint32(quint32(3000000000u)));
}

// Three lines on two controllers must lead to two entries. The lines are given with the highest
// door first, so the place of a group has to come from the door number and not from the order of
// the lines.
void TestCardRegistration::registerAllSendsOneEntryPerController()
{
    OrderEditor e = order(QStringLiteral("000001"),
                          { line(QStringLiteral("0012"), QStringLiteral("0003"), QStringLiteral("07")),
                            line(QStringLiteral("0006"), QStringLiteral("0001"), QStringLiteral("05")),
                            line(QStringLiteral("0004"), QStringLiteral("0001"), QStringLiteral("03")) });
    // The Registrar is a temporary; what it changes is found afterwards in e, which it works on
    // directly.
    QVERIFY(Registrar(e, 0, QStringLiteral("FFFFFF")).registerAll());
    QVERIFY(m_prompter->shown.isEmpty());
    // Doors 0004 and 0006 are the first and third of controller 0001, so 03 and 05 go to places 0
    // and 2. The places between and after them stay at 88.
    QCOMPARE(groupsOf(QStringLiteral("0001")), (QList<int> { 3, 88, 5, 88 }));
    QCOMPARE(groupsOf(QStringLiteral("0003")), (QList<int> { 7, 88, 88, 88 }));
    const QJsonObject entry = cards(QStringLiteral("0001")).at(0).toObject();
    QCOMPARE(entry.value(QStringLiteral("limit")).toString(), QStringLiteral("190C1F"));
    QCOMPARE(entry.value(QStringLiteral("pin")).toString(), QStringLiteral("FFFFFF"));
    // The staff number is reported as hex text of its characters and has to be decoded before
    // comparing.
    QCOMPARE(QByteArray::fromHex(entry.value(QStringLiteral("staffNo")).toString().toLatin1()), QByteArray("A001"));

    // Registering also stores the order, so the editor no longer counts it as new and all three
    // lines are in the table with their flag set.
    QVERIFY(!e.isNew());
    QCOMPARE(orderState(e.order().number), kStateRegistered);
    for (const DoorLine& l : e.lines())
        QVERIFY(l.registered);
    QCOMPARE(rt::Database::scalar(QStringLiteral("SELECT count(*) FROM \"order_line_items\" WHERE \"注册\" = 1"))
                 .toInt(),
             3);
    QVERIFY(personInUse(QStringLiteral("000001")));
    QVERIFY(cardField(QStringLiteral("使用标记")).toBool());
    QCOMPARE(cardField(QStringLiteral("注册时间")).toString(), QStringLiteral("2026-12-21 09:00:00"));
}

// Follows a short PIN the whole way, from the protected setting to the controller's entry, where
// it must arrive with no filling.
void TestCardRegistration::fourDigitPinReachesTheController()
{
    QVERIFY(rt::iniWriteProtected(QStringLiteral("Defaults"), QStringLiteral("InitMiMa"), QStringLiteral("1234")));
    OrderEditor e = order(QStringLiteral("000001"), { line(QStringLiteral("0004"), QStringLiteral("0001"), QStringLiteral("03")) });
    QVERIFY(Registrar(e, 0, configuredCardPin()).registerAll());
    QVERIFY(m_prompter->shown.isEmpty());
    QCOMPARE(cards(QStringLiteral("0001")).at(0).toObject().value(QStringLiteral("pin")).toString(), QStringLiteral("1234"));
    QCOMPARE(orderState(e.order().number), kStateRegistered);
}

// Doors 0008 and 0009 are the two doors of controller 0002 and take the first two places; the
// remaining two are 99, not 88.
void TestCardRegistration::twoDoorControllerGetsNinetyNine()
{
    OrderEditor e = order(QStringLiteral("000001"),
                          { line(QStringLiteral("0008"), QStringLiteral("0002"), QStringLiteral("01"), QStringLiteral("F")),
                            line(QStringLiteral("0009"), QStringLiteral("0002"), QStringLiteral("02"), QStringLiteral("F")) });
    QVERIFY(Registrar(e, 0, QStringLiteral("FFFFFF")).registerAll());
    QCOMPARE(groupsOf(QStringLiteral("0002")), (QList<int> { 1, 2, 99, 99 }));
    // Taking one door away rewrites the entry, still with 99 for the absent doors.
    QVERIFY(Registrar(e, 0, QStringLiteral("FFFFFF")).cancelLine(QStringLiteral("0008")));
    // 88 marks a door that exists but is closed to the card, 99 a door the controller does not
    // have. The rewrite must keep them apart.
    QCOMPARE(groupsOf(QStringLiteral("0002")), (QList<int> { 88, 2, 99, 99 }));
}

// A refusal is reported with one message and one beep and does not stop the run. The result is
// still true because 0003 took the card, and the order is stored with the line of 0001 left
// unregistered.
void TestCardRegistration::registerAllGoesOnAfterARefusal()
{
    QVERIFY(m_site->ok(QStringLiteral("fail 0001 AddList")));
    OrderEditor e = order(QStringLiteral("000001"),
                          { line(QStringLiteral("0004"), QStringLiteral("0001"), QStringLiteral("03")),
                            line(QStringLiteral("0012"), QStringLiteral("0003"), QStringLiteral("07")) });
    QVERIFY(Registrar(e, 0, QStringLiteral("FFFFFF")).registerAll());
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("與[0001]號控制器通訊失敗﹗") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("通信錯誤"));
    QCOMPARE(m_prompter->lastMessage()->type, rt::MB_OK | rt::MB_ICONEXCLAMATION);
    QCOMPARE(m_prompter->beeps, 1);
    QVERIFY(cards(QStringLiteral("0001")).isEmpty());
    QCOMPARE(groupsOf(QStringLiteral("0003")), (QList<int> { 7, 88, 88, 88 }));
    QCOMPARE(orderState(e.order().number), kStateRegistered);
    QVERIFY(!e.lines().at(0).registered);
    QVERIFY(e.lines().at(1).registered);
}

// The two controllers fail in different ways: 0001 answers but refuses the card, 0003 cannot be
// opened. Both are reported with a beep.
void TestCardRegistration::registerAllWhenEveryControllerFailsStoresNothing()
{
    QVERIFY(m_site->ok(QStringLiteral("fail 0001 AddList")));
    DoorLine unreachable = line(QStringLiteral("0012"), QStringLiteral("0003"), QStringLiteral("07"));
    unreachable.mode = QStringLiteral("2"); // neither serial nor network: the connection does not open
    OrderEditor e = order(QStringLiteral("000001"),
                          { line(QStringLiteral("0004"), QStringLiteral("0001"), QStringLiteral("03")), unreachable });
    QVERIFY(!Registrar(e, 0, QStringLiteral("FFFFFF")).registerAll());
    QCOMPARE(m_prompter->messages(),
             (QStringList { QStringLiteral("與[0001]號控制器通訊失敗﹗"), QStringLiteral("與[0003]號控制器通訊失敗﹗") }));
    QCOMPARE(m_prompter->beeps, 2);
    // With no controller holding the card, the order stays new, and neither the person nor the
    // card may be marked as in use.
    QVERIFY(e.isNew());
    QCOMPARE(rt::Database::liveCount(QStringLiteral("orders")), 0);
    QVERIFY(!personInUse(QStringLiteral("000001")));
    QVERIFY(!cardField(QStringLiteral("使用标记")).toBool());
}

// A controller keeps one entry for a card, and writing it replaces the groups of all its doors.
// Registering door 0006 must therefore send the group of door 0004 again, or that door would be
// lost.
void TestCardRegistration::registerLineKeepsTheRegisteredDoorsOfItsController()
{
    OrderEditor e = order(QStringLiteral("000001"),
                          { line(QStringLiteral("0004"), QStringLiteral("0001"), QStringLiteral("03")) });
    QVERIFY(Registrar(e, 0, QStringLiteral("FFFFFF")).registerAll());
    QCOMPARE(e.addLine(pickerString(QStringLiteral("0005"), QStringLiteral("0001"), QStringLiteral("09"), 1,
                                    QStringLiteral("A"), QStringLiteral("1"), m_site->ip(QStringLiteral("0001")))),
             OrderEditor::AddResult::Added);
    QCOMPARE(e.addLine(pickerString(QStringLiteral("0006"), QStringLiteral("0001"), QStringLiteral("05"), 1,
                                    QStringLiteral("A"), QStringLiteral("1"), m_site->ip(QStringLiteral("0001")))),
             OrderEditor::AddResult::Added);
    QVERIFY(Registrar(e, 0, QStringLiteral("FFFFFF")).registerLine(QStringLiteral("0006")));
    // Door 0005 was added with group 09 but not registered, so its place is still 88.
    QCOMPARE(groupsOf(QStringLiteral("0001")), (QList<int> { 3, 88, 5, 88 }));
    QVERIFY(e.lines().at(0).registered);
    QVERIFY(!e.lines().at(1).registered);
    QVERIFY(e.lines().at(2).registered);
    QCOMPARE(rt::Database::liveCount(QStringLiteral("order_line_items")), 3); // stored with the order
}

// The checks cover a missing person, a card reported lost and an order without doors. The first
// and last share one message; the lost card is tested with person and door present, so that
// nothing else can cause the refusal.
void TestCardRegistration::checksRefuseBeforeAnyController_data()
{
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("withLines");
    QTest::addColumn<QString>("message");
    const QString required = QStringLiteral("所有的發卡過程都必須具有用戶姓名､卡號和門號。");
    QTest::newRow("no person") << "" << "" << true << required;
    QTest::newRow("lost") << "000001" << "掛失" << true << "〔0001234567〕號卡已掛失﹐不能再註冊﹗";
    QTest::newRow("no lines") << "000001" << "" << false << required;
}

void TestCardRegistration::checksRefuseBeforeAnyController()
{
    QFETCH(QString, customer);
    QFETCH(QString, state);
    QFETCH(bool, withLines);
    QFETCH(QString, message);
    QList<DoorLine> lines;
    if (withLines)
        lines << line(QStringLiteral("0004"), QStringLiteral("0001"), QStringLiteral("03"));
    OrderEditor e = order(customer, lines);
    // Sets the state directly in the editor, since the order has not been stored.
    e.order().state = state;
    QVERIFY(!Registrar(e, 0, QStringLiteral("FFFFFF")).registerAll());
    QVERIFY(!Registrar(e, 0, QStringLiteral("FFFFFF")).registerLine(QStringLiteral("0004")));
    // One message from each of the two register calls, which shows that both make the same checks.
    QCOMPARE(m_prompter->messages(), (QStringList { message, message }));
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("信息"));
    // Emptied so that the next check sees just the cancel calls. Those refuse an order that is not
    // registered without saying anything.
    m_prompter->clear();
    QVERIFY(!Registrar(e, 0, QStringLiteral("FFFFFF")).cancelAll());
    QVERIFY(!Registrar(e, 0, QStringLiteral("FFFFFF")).cancelLine(QStringLiteral("0004")));
    QVERIFY(m_prompter->shown.isEmpty());
    QVERIFY(cards(QStringLiteral("0001")).isEmpty());
    QVERIFY(e.isNew());
}

// The result of cancelLine tells whether the order is still registered: true while another door
// remains, false once the last one is gone. False is therefore no sign of failure here.
void TestCardRegistration::cancelLineRewritesThenRemoves()
{
    OrderEditor e = order(QStringLiteral("000001"),
                          { line(QStringLiteral("0004"), QStringLiteral("0001"), QStringLiteral("03")),
                            line(QStringLiteral("0006"), QStringLiteral("0001"), QStringLiteral("05")) });
    QVERIFY(Registrar(e, 0, QStringLiteral("FFFFFF")).registerAll());
    // One of two doors: the entry is rewritten with 88 there; other doors stay registered.
    QVERIFY(Registrar(e, 0, QStringLiteral("FFFFFF")).cancelLine(QStringLiteral("0004")));
    QCOMPARE(groupsOf(QStringLiteral("0001")), (QList<int> { 88, 88, 5, 88 }));
    QCOMPARE(orderState(e.order().number), kStateRegistered);
    QVERIFY(!e.lines().at(0).registered);
    QVERIFY(personInUse(QStringLiteral("000001")));
    // The last registered door: the card leaves the controller and the order is cancelled.
    QVERIFY(!Registrar(e, 0, QStringLiteral("FFFFFF")).cancelLine(QStringLiteral("0006")));
    QVERIFY(cards(QStringLiteral("0001")).isEmpty());
    QCOMPARE(orderState(e.order().number), kStateCancelled);
    QVERIFY(!personInUse(QStringLiteral("000001")));
    QVERIFY(!cardField(QStringLiteral("使用标记")).toBool());
    // Cancelling the last door also releases person and card and records the time on the card,
    // taken from the test clock.
    QCOMPARE(cardField(QStringLiteral("注销时间")).toString(), QStringLiteral("2026-12-21 09:00:00"));
    QVERIFY(m_prompter->shown.isEmpty());
}

// The line may lose its flag only when the controller has really been changed. Here it cannot be
// opened, so line, entry and order stay as they were, and the result is true because the order is
// still registered.
void TestCardRegistration::cancelLineOpenFailureKeepsTheLine()
{
    OrderEditor e = order(QStringLiteral("000001"),
                          { line(QStringLiteral("0004"), QStringLiteral("0001"), QStringLiteral("03")),
                            line(QStringLiteral("0012"), QStringLiteral("0003"), QStringLiteral("07")) });
    QVERIFY(Registrar(e, 0, QStringLiteral("FFFFFF")).registerAll());
    e.lines()[1].mode = QStringLiteral("9");
    QVERIFY(Registrar(e, 0, QStringLiteral("FFFFFF")).cancelLine(QStringLiteral("0012")));
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("與[0003]號控制器通訊失敗﹗") });
    QCOMPARE(m_prompter->beeps, 1);
    QVERIFY(e.lines().at(1).registered);
    QCOMPARE(groupsOf(QStringLiteral("0003")), (QList<int> { 7, 88, 88, 88 }));
    QCOMPARE(orderState(e.order().number), kStateRegistered);
}

// A card that is already gone from a controller has to count as removed; otherwise the order could
// not be cancelled any more.
void TestCardRegistration::cancelAllCountsNotListedAsRemoved()
{
    OrderEditor e = order(QStringLiteral("000001"),
                          { line(QStringLiteral("0004"), QStringLiteral("0001"), QStringLiteral("03")),
                            line(QStringLiteral("0012"), QStringLiteral("0003"), QStringLiteral("07")) });
    QVERIFY(Registrar(e, 0, QStringLiteral("FFFFFF")).registerAll());
    // A direct connection to 0003, past the Registrar, so that tables and editor still believe the
    // card is there. It is closed again before the Registrar makes its own connection.
    devices::ControllerExchange exchange({ QStringLiteral("0003"), QStringLiteral("1"), 0, m_site->ip(QStringLiteral("0003")) }, 0);
    QVERIFY(exchange.open());
    QCOMPARE(ZqDelList(exchange.devNo(), qint32(kSerial)), 1); // removed behind the program's back
    exchange.close();
    // False again means that no registered door is left and the order is cancelled, not that
    // something went wrong.
    QVERIFY(!Registrar(e, 0, QStringLiteral("FFFFFF")).cancelAll());
    QVERIFY(m_prompter->shown.isEmpty());
    QVERIFY(cards(QStringLiteral("0001")).isEmpty());
    QCOMPARE(orderState(e.order().number), kStateCancelled);
    QCOMPARE(rt::Database::scalar(QStringLiteral("SELECT count(*) FROM \"order_line_items\" WHERE \"注册\" = 1"))
                 .toInt(),
             0);
    QVERIFY(!personInUse(QStringLiteral("000001")));
}

// Neither removal succeeds: 0001 answers but refuses, 0003 does not open. Both controllers are
// tried, both lines keep their flag, and the order stays registered with its person in use.
void TestCardRegistration::cancelAllWithAFailureKeepsTheOrderRegistered()
{
    OrderEditor e = order(QStringLiteral("000001"),
                          { line(QStringLiteral("0004"), QStringLiteral("0001"), QStringLiteral("03")),
                            line(QStringLiteral("0012"), QStringLiteral("0003"), QStringLiteral("07")) });
    QVERIFY(Registrar(e, 0, QStringLiteral("FFFFFF")).registerAll());
    QVERIFY(m_site->ok(QStringLiteral("fail 0001 DelList")));
    e.lines()[1].mode = QStringLiteral("9"); // 0003 cannot be opened
    QVERIFY(Registrar(e, 0, QStringLiteral("FFFFFF")).cancelAll());
    QCOMPARE(m_prompter->messages(),
             (QStringList { QStringLiteral("與[0001]號控制器通訊失敗﹗"), QStringLiteral("與[0003]號控制器通訊失敗﹗") }));
    QCOMPARE(m_prompter->beeps, 1); // the open failure comes without a beep
    QCOMPARE(orderState(e.order().number), kStateRegistered);
    QVERIFY(personInUse(QStringLiteral("000001")));
    QVERIFY(e.lines().at(0).registered);
    QVERIFY(e.lines().at(1).registered);
}

// Both orders use kCard, so registering the second one first asks whether to replace the earlier
// registration.
void TestCardRegistration::registerAllTakesTheCardOverFromAnotherOrder()
{
    OrderEditor earlier = order(QStringLiteral("000002"),
                                { line(QStringLiteral("0012"), QStringLiteral("0003"), QStringLiteral("07")) });
    QVERIFY(Registrar(earlier, 0, QStringLiteral("FFFFFF")).registerAll());
    OrderEditor e = order(QStringLiteral("000001"),
                          { line(QStringLiteral("0004"), QStringLiteral("0001"), QStringLiteral("03")) });
    // The answer must be waiting before registerAll is called, because the question is asked
    // inside it.
    m_prompter->answer(rt::ID_YES);
    QVERIFY(Registrar(e, 0, QStringLiteral("FFFFFF")).registerAll());
    QCOMPARE(m_prompter->messages(),
             QStringList { QStringLiteral("[0001234567]號卡已註冊。如果您想再次註冊﹐那麼\n當前的註冊將覆蓋原先的註冊。"
                                          "您是否想繼續﹖") });
    QCOMPARE(m_prompter->lastMessage()->type, rt::MB_YESNO | rt::MB_ICONQUESTION);
    // Yes cancels the earlier order completely: its state, its person and the entry on controller
    // 0003, which the new order does not use at all.
    QCOMPARE(orderState(earlier.order().number), kStateCancelled);
    QVERIFY(!personInUse(QStringLiteral("000002")));
    QVERIFY(cards(QStringLiteral("0003")).isEmpty());
    QCOMPARE(orderState(e.order().number), kStateRegistered);
    QVERIFY(personInUse(QStringLiteral("000001")));
    QCOMPARE(groupsOf(QStringLiteral("0001")), (QList<int> { 3, 88, 88, 88 }));

    // The order itself holds the card: it is cancelled whole and registered again.
    m_prompter->answer(rt::ID_YES);
    QVERIFY(Registrar(e, 0, QStringLiteral("FFFFFF")).registerAll());
    QCOMPARE(orderState(e.order().number), kStateRegistered);
    QCOMPARE(groupsOf(QStringLiteral("0001")), (QList<int> { 3, 88, 88, 88 }));
}

// No has to end the call before anything is changed: the earlier order keeps its entry and state,
// nothing is sent to 0001, and the new order remains unstored.
void TestCardRegistration::registerAllAnsweredNoChangesNothing()
{
    OrderEditor earlier = order(QStringLiteral("000002"),
                                { line(QStringLiteral("0012"), QStringLiteral("0003"), QStringLiteral("07")) });
    QVERIFY(Registrar(earlier, 0, QStringLiteral("FFFFFF")).registerAll());
    OrderEditor e = order(QStringLiteral("000001"),
                          { line(QStringLiteral("0004"), QStringLiteral("0001"), QStringLiteral("03")) });
    m_prompter->answer(rt::ID_NO);
    QVERIFY(!Registrar(e, 0, QStringLiteral("FFFFFF")).registerAll());
    QCOMPARE(orderState(earlier.order().number), kStateRegistered);
    QCOMPARE(groupsOf(QStringLiteral("0003")), (QList<int> { 7, 88, 88, 88 }));
    QVERIFY(cards(QStringLiteral("0001")).isEmpty());
    QVERIFY(e.isNew());
}

// A logical cancel changes the records alone and leaves the controller's entry in place.
void TestCardRegistration::logicalCancelTouchesNoController()
{
    OrderEditor e = order(QStringLiteral("000001"),
                          { line(QStringLiteral("0004"), QStringLiteral("0001"), QStringLiteral("03")),
                            line(QStringLiteral("0005"), QStringLiteral("0001"), QStringLiteral("04")) });
    // Registers one of the two lines, so that cancelling it leaves the order without a registered
    // door and the whole order becomes cancelled.
    QVERIFY(Registrar(e, 0, QStringLiteral("FFFFFF")).registerLine(QStringLiteral("0004")));
    // Marks the card as lost in the table, so the later check that the mark is cleared has
    // something to show.
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE \"card\" SET \"挂失标记\" = 1")));
    // First the question is answered with No, which must leave the line registered; the second
    // call, with Yes, then starts from the same state.
    m_prompter->answer(rt::ID_NO);
    Registrar(e, 0, QStringLiteral("FFFFFF")).logicalCancel(QStringLiteral("0004"));
    QVERIFY(e.lines().at(0).registered);
    m_prompter->answer(rt::ID_YES);
    Registrar(e, 0, QStringLiteral("FFFFFF")).logicalCancel(QStringLiteral("0004"));
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("警告"));
    QVERIFY(!e.lines().at(0).registered);
    QCOMPARE(orderState(e.order().number), kStateCancelled);
    QVERIFY(!cardField(QStringLiteral("挂失标记")).toBool());
    QVERIFY(!cardField(QStringLiteral("使用标记")).toBool());
    QVERIFY(!personInUse(QStringLiteral("000001")));
    // Group 3 is still there for door 0004, although order, card and person have been released in
    // the tables.
    QCOMPARE(groupsOf(QStringLiteral("0001")), (QList<int> { 3, 88, 88, 88 })); // still on the controller
}

QTEST_GUILESS_MAIN(TestCardRegistration)
#include "tst_cardregistration.moc"
