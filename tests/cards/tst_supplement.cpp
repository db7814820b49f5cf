/*
 * Adds doors ticked in a template to the registered doors of a card, against simulated controllers
 * and a test database. Before a test, init stores one cancelled order with two registered doors
 * and fills the template; the test then ticks doors, calls runSupplement, and compares the tables
 * through lines and the controllers through groupsOn. The simulated site lives as long as the test
 * class, while the prompter is made anew and the database reopened for each run. The order of
 * steps matters: doors are marked in use, the template is filled, and only then can doors be
 * ticked.
 */
#include "cards/orders.h"
#include "cards/supplement.h"
#include "cardsfixture.h"
#include "platform/runtime/codepage.h"
#include "tests/support/programsite.h"

#include <QJsonArray>
#include <QTest>

using namespace cards;
using testsupport::ProgramSite;
using testsupport::SimulatedSite;

// Controller 0000 (type A) holds doors 0000-0003, controller 0002 (type F) doors 0008-0011.
class TestSupplement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_site = std::make_unique<ProgramSite>(
            QList<SimulatedSite::Controller> { SimulatedSite::net(QStringLiteral("0000")),
                SimulatedSite::net(QStringLiteral("0002"), QString(), QStringLiteral("F")) });
        QVERIFY2(m_site->start(), qPrintable(m_site->error()));
    }
    void cleanupTestCase() { m_site.reset(); }
    void init()
    {
        QVERIFY(m_db.open());
        m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
        // The site outlives a single test, so cards sent by an earlier row would otherwise still
        // be on the controllers.
        QVERIFY(m_site->clearCardLists());
        // The first element names std::tuple, which lets the others be plain braces. Doors 0000,
        // 0001, 0002 and 0008 are the four that the template is expected to hold.
        for (const auto& [door, controller, type] : { std::tuple { "0000", "0000", "A" }, { "0001", "0000", "A" },
                 { "0002", "0000", "A" }, { "0008", "0002", "F" } })
            QVERIFY(rt::Database::exec(
                QStringLiteral("UPDATE \"door\" SET \"使用标记\" = 1, \"通讯端口\" = 1, "
                               "\"设备类型\" = ?, \"通讯方式\" = '1', \"ip地址\" = ? WHERE \"门编号\" = ?"),
                { QString::fromLatin1(type), m_site->ip(QString::fromLatin1(controller)), QString::fromLatin1(door) }));
        // An order cancelled in the books, with doors 0000 (group 01) and 0001 (group 02) registered.
        OrderEditor e;
        e.startNew(QStringLiteral("管理員"), QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
        e.chooseCustomer(QStringLiteral("000001"));
        e.chooseCard(QStringLiteral("0001234567"));
        e.order().validity = QDate(2006, 12, 31);
        const QString ip = m_site->ip(QStringLiteral("0000"));
        // Door 0000, controller 0000, group 01, port 001, type A, mode 1, then the address of the
        // simulated controller.
        e.addLine(QStringLiteral("0000000001001A1") + ip);
        e.addLine(QStringLiteral("0001000002001A1") + ip);
        // The flags are set by hand: the tables show both doors as registered while the
        // controllers hold no card yet. The expected groups after a refused state update depend on
        // this difference.
        e.lines()[0].registered = true;
        e.lines()[1].registered = true;
        // Starting from cancelled makes the change of state visible after a successful run, and
        // its absence after a failed one.
        e.order().state = kStateCancelled;
        QVERIFY(e.save());
        // Comes after the door updates above, since the template takes the doors in use at this
        // moment.
        QVERIFY(fillSupplementTemplate());
    }
    void cleanup()
    {
        m_prompter.reset();
        rt::Database::close();
    }
    void templateHoldsTheDoorsInUse();
    void addsDoorsWithTheRegisteredOnes_data();
    void addsDoorsWithTheRegisteredOnes();
    void refusingControllerKeepsTheFlags();
    void refusedWriteKeepsWhatTheControllersHold_data();
    void refusedWriteKeepsWhatTheControllersHold();

private:
    // The door must already be in the template: an UPDATE that matches no row is no error in SQL.
    // A failed check in this helper returns from the helper alone, and the calling test goes on.
    static void tick(const QString& door, const QString& group)
    {
        QVERIFY(rt::Database::exec(
            QStringLiteral("UPDATE \"unityord\" SET \"下发标记\" = 1, \"应用群组\" = ? WHERE \"门编号\" = ?"),
            { group, door }));
    }
    // Gives all lines as door:group:registered, for example 0000:01:1. The inner query sorts by
    // door so that the joined text can be compared as a whole.
    static QString lines()
    {
        return rt::Database::scalar(
            QStringLiteral("SELECT group_concat(\"门编号\" || ':' || \"应用群组\" || ':' || \"注册\", ' ') "
                           "FROM (SELECT * FROM \"order_line_items\" ORDER BY \"门编号\")"))
            .toString();
    }
    // Looks at the first card of the controller, which is enough with one card in play. An empty
    // result means that the controller holds no card.
    QJsonArray groupsOn(const QString& n)
    {
        const QJsonArray cards = m_site->state(n).value(QStringLiteral("cards")).toArray();
        return cards.isEmpty() ? QJsonArray() : cards.at(0).toObject().value(QStringLiteral("groups")).toArray();
    }
    std::unique_ptr<ProgramSite> m_site;
    cardstest::CardsFolder m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
};

void TestSupplement::templateHoldsTheDoorsInUse()
{
    const QList<TemplateRow> rows = templateRows();
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.at(3).door, QStringLiteral("0008"));
    QCOMPARE(rows.at(3).type, QStringLiteral("F"));
    // The order has door 0000 registered with group 01, but the template does not take that over:
    // its rows start with group 00 and unticked.
    QCOMPARE(rows.at(0).group, QStringLiteral("00"));
    QVERIFY(!rows.at(0).sent);
    const QList<SupplementOrder> orders = supplementOrders(QStringLiteral("职务"));
    QCOMPARE(orders.size(), 1);
    // The offsets count bytes of the encoded text, not characters, as Chinese text takes more than
    // one byte per character. The card number fills bytes 66 to 75, the date 77 to 84, and the
    // order number runs from 86 to the end.
    const QByteArray item = rt::encode(supplementItem(orders.at(0)));
    QCOMPARE(item.mid(66, 10), QByteArray("0001234567"));
    QCOMPARE(item.mid(77, 8), QByteArray("20061231"));
    QCOMPARE(item.mid(86), QByteArray("00000001"));
    // Nothing ticked: nothing is written and no controller is called.
    QVERIFY(runSupplement(orders, 0, batchCardPin()).nothingTicked);
    QCOMPARE(lines(), QStringLiteral("0000:01:1 0001:02:1"));
    QVERIFY(groupsOn(QStringLiteral("0000")).isEmpty());
}

// The expected groups follow the door order of the controller. In the first row doors 0000, 0001
// and 0002 give 1, 2 and 5, and door 0003, which has no line, shows 88. The registered doors are
// sent along with the new one.
void TestSupplement::addsDoorsWithTheRegisteredOnes_data()
{
    QTest::addColumn<QStringList>("ticks"); // door:group
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QJsonArray>("sent0000");
    QTest::addColumn<QJsonArray>("sent0002");
    QTest::newRow("new door") << QStringList { "0002:05" } << "0000:01:1 0001:02:1 0002:05:1"
                              << QJsonArray { 1, 2, 5, 88 } << QJsonArray {};
    // Door 0001 already has a line, so the tick changes its group from 02 to 03 and adds no second
    // line.
    QTest::newRow("regroup a registered door")
        << QStringList { "0001:03" } << "0000:01:1 0001:03:1" << QJsonArray { 1, 3, 88, 88 } << QJsonArray {};
    QTest::newRow("two controllers") << QStringList { "0002:05", "0008:07" }
                                     << "0000:01:1 0001:02:1 0002:05:1 0008:07:1" << QJsonArray { 1, 2, 5, 88 }
                                     << QJsonArray { 7, 88, 99, 99 };
}

void TestSupplement::addsDoorsWithTheRegisteredOnes()
{
    QFETCH(QStringList, ticks);
    for (const QString& t : ticks)
        tick(t.section(u':', 0, 0), t.section(u':', 1, 1));
    // The result counts orders, not doors: it is 1 in the row with two ticked doors as well.
    QCOMPARE(runSupplement(supplementOrders(QStringLiteral("用户编号")), 0, batchCardPin()).registered, 1);
    QTEST(lines(), "lines");
    QTEST(groupsOn(QStringLiteral("0000")), "sent0000");
    QTEST(groupsOn(QStringLiteral("0002")), "sent0002");
    const QJsonObject entry
        = m_site->state(QStringLiteral("0000")).value(QStringLiteral("cards")).toArray().at(0).toObject();
    QCOMPARE(entry.value(QStringLiteral("pin")).toString(), QStringLiteral("417305"));
    // Year, month and day of the validity in hexadecimal: 2006-12-31 gives 06, 0C and 1F.
    QCOMPARE(entry.value(QStringLiteral("limit")).toString(), QStringLiteral("060C1F"));
    QCOMPARE(cardstest::field(QStringLiteral("orders"), QStringLiteral("状态"), QStringLiteral("分配编号"),
                 QStringLiteral("00000001"))
                 .toString(),
        kStateRegistered);
    // A successful run also marks the customer and the card as in use, beside the state of the
    // order.
    QVERIFY(cardstest::field(
        QStringLiteral("customer"), QStringLiteral("使用标记"), QStringLiteral("用户编号"), QStringLiteral("000001"))
                .toBool());
    QVERIFY(cardstest::field(
        QStringLiteral("card"), QStringLiteral("使用标记"), QStringLiteral("卡编号"), QStringLiteral("0001234567"))
                .toBool());
    QVERIFY(!cardstest::field(
        QStringLiteral("order_line_items"), QStringLiteral("注册串"), QStringLiteral("门编号"), QStringLiteral("0001"))
                 .toString()
                 .isEmpty());
    QCOMPARE(m_prompter->shown.size(), 0);
}

void TestSupplement::refusingControllerKeepsTheFlags()
{
    // Makes the simulated controller 0000 refuse the call that adds the card.
    QVERIFY(m_site->ok(QStringLiteral("fail 0000 AddList")));
    tick(QStringLiteral("0001"), QStringLiteral("03"));
    tick(QStringLiteral("0002"), QStringLiteral("05"));
    // Door 0001 was registered before and keeps its 1 under the new group 03; door 0002 is new and
    // stays at 0.
    QCOMPARE(runSupplement(supplementOrders(QStringLiteral("用户编号")), 0, batchCardPin()).registered, 0);
    // The lines are written before the call; the refusal leaves their flags as they were.
    QCOMPARE(lines(), QStringLiteral("0000:01:1 0001:03:1 0002:05:0"));
    // The tick names no zone, so the new line gets the all-day one.
    QCOMPARE(cardstest::field(QStringLiteral("order_line_items"), QStringLiteral("时区名"), QStringLiteral("门编号"),
                 QStringLiteral("0002"))
                 .toString(),
        kZoneAllDay);
    QCOMPARE(cardstest::field(QStringLiteral("orders"), QStringLiteral("状态"), QStringLiteral("分配编号"),
                 QStringLiteral("00000001"))
                 .toString(),
        kStateCancelled);
    QVERIFY(!cardstest::field(
        QStringLiteral("card"), QStringLiteral("使用标记"), QStringLiteral("卡编号"), QStringLiteral("0001234567"))
                 .toBool());
    // A refusing controller brings up no message and no beep, unlike a table that refuses a write.
    QCOMPARE(m_prompter->shown.size(), 0);
    QCOMPARE(m_prompter->beeps, 0);
}

void TestSupplement::refusedWriteKeepsWhatTheControllersHold_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QJsonArray>("held0000"); // what controller 0000 holds afterwards
    QTest::newRow("one line insert") << "BEFORE INSERT ON \"order_line_items\" WHEN NEW.\"门编号\" = '0008'"
                                     << "的門[0008]無法保存" << QJsonArray {};
    // Lines are stored in door order here and the first failure ends it, so only 0002 is named.
    QTest::newRow("every line insert") << "BEFORE INSERT ON \"order_line_items\"" << "的門[0002]無法保存"
                                       << QJsonArray {};
    // Both controllers took the card; 0000 goes back to the two doors the tables
    // show registered there, 0002 (nothing registered) loses it.
    QTest::newRow("state update") << "BEFORE UPDATE OF \"状态\" ON \"orders\"" << "的門[0002､0008]的註冊無法保存"
                                  << QJsonArray { 1, 2, 88, 88 };
}

void TestSupplement::refusedWriteKeepsWhatTheControllersHold()
{
    QFETCH(QString, trigger);
    QFETCH(QString, named);
    QFETCH(QJsonArray, held0000);
    // The trigger is created after init has stored its order, because the insert triggers would
    // refuse those lines too. Its head is put in as text since SQL takes no bound parameter there.
    QVERIFY(rt::Database::exec(
        QStringLiteral("CREATE TRIGGER \"refuse\" %1 BEGIN SELECT RAISE(ABORT, '不接受'); END").arg(trigger)));
    tick(QStringLiteral("0002"), QStringLiteral("05"));
    tick(QStringLiteral("0008"), QStringLiteral("07"));
    const RunOutcome outcome = runSupplement(supplementOrders(QStringLiteral("用户编号")), 0, batchCardPin());
    QCOMPARE(outcome.registered, 0);
    QVERIFY(outcome.storeFailed);
    // In the first row door 0002 could have been stored, yet its line is missing as well: the new
    // lines are kept together or not at all.
    QCOMPARE(lines(), QStringLiteral("0000:01:1 0001:02:1"));
    // The controller was empty before the run, so the groups 1 and 2 in the last row come from the
    // tables and not from an earlier card list.
    QCOMPARE(groupsOn(QStringLiteral("0000")), held0000);
    QVERIFY(groupsOn(QStringLiteral("0002")).isEmpty());
    QCOMPARE(cardstest::field(QStringLiteral("orders"), QStringLiteral("状态"), QStringLiteral("分配编号"),
                 QStringLiteral("00000001"))
                 .toString(),
        kStateCancelled);
    // One message covers the order, even when two doors are affected. It begins with the user and
    // then names the doors.
    QCOMPARE(m_prompter->messages().size(), 1);
    QVERIFY2(m_prompter->messages().at(0).startsWith(QStringLiteral("用戶[000001 張三]") + named),
        qPrintable(m_prompter->messages().at(0)));
}

QTEST_GUILESS_MAIN(TestSupplement)
#include "tst_supplement.moc"
