/*
 * Runs the batch registration of persons and cards against two simulated controllers and a
 * database that is opened for each test. The door template is stored first with fillTemplate, then
 * runBatch pairs the offered persons with the offered cards and registers each pair on the doors
 * of the template. Results are checked on both sides: in the order tables and in the card lists
 * the controllers report. The site is started once and shared, so its card lists are emptied
 * before each test, while the prompter records the messages and beeps a run produces.
 */
#include "cards/batch.h"
#include "cards/orders.h"
#include "cardsfixture.h"
#include "platform/runtime/protect.h"
#include "platform/tormic/mjsearchreportform.h"
#include "tests/support/programsite.h"

#include <QJsonArray>
#include <QTest>

using namespace cards;
using testsupport::ProgramSite;
using testsupport::SimulatedSite;

class TestBatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Controller 0002 is given type F, so the tests see both kinds of group list: four usable
        // doors on 0000, and on 0002 two doors with 99 in the last two places.
        m_site = std::make_unique<ProgramSite>(
            QList<SimulatedSite::Controller> { SimulatedSite::net(QStringLiteral("0000")),
                SimulatedSite::net(QStringLiteral("0002"), QString(), QStringLiteral("F")) });
        QVERIFY2(m_site->start(), qPrintable(m_site->error()));
    }
    void cleanupTestCase() { m_site.reset(); }
    // Adds three persons and two cards to what the opened folder already holds. The tests count on
    // the totals: five persons and five cards on offer.
    void init()
    {
        QVERIFY(m_db.open());
        m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
        // The controllers outlive a single test, so cards registered by the previous one would
        // still be listed without this.
        QVERIFY(m_site->clearCardLists());
        for (int i = 3; i <= 5; ++i)
            QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO \"customer\"(\"用户编号\", \"用户姓名\") VALUES (?, ?)"),
                                       { QStringLiteral("00000%1").arg(i), QStringLiteral("員工%1").arg(i) }));
        for (int i = 4; i <= 5; ++i)
            QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO \"card\"(\"序号\", \"卡编号\") VALUES (?, ?)"),
                                       { QStringLiteral("00000%1").arg(i), QStringLiteral("000000000%1").arg(i) }));
    }
    void cleanup()
    {
        // m_db is a member and lives as long as the test object, so the database has to be closed
        // here by hand before init opens it again.
        m_prompter.reset();
        rt::Database::close();
    }
    void foldsTheTemplatePerController();
    void pairsAsManyAsTheShorterList();
    void refusingControllerLeavesItsLines();
    void refusedWriteLeavesNoCardOnTheControllers_data();
    void refusedWriteLeavesNoCardOnTheControllers();
    void searchConditionNarrowsThePersons();
    void templateEditsTouchOneDoor();

private:
    // The address is asked from the running site, so rows can be built only after initTestCase has
    // started it.
    TemplateRow row(const QString& door, const QString& controller, const QString& group, const QString& type = "A")
    {
        return { door, controller, group, kZoneAllDay, QString(), 1, type, QStringLiteral("1"), m_site->ip(controller) };
    }
    // Reads the list from the simulated controller itself, which shows what really arrived there,
    // whatever the tables say.
    QJsonArray cards(const QString& n) { return m_site->state(n).value(QStringLiteral("cards")).toArray(); }
    std::unique_ptr<ProgramSite> m_site;
    cardstest::CardsFolder m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
};

// The rows go in with the highest door first, yet the fold comes back in controller order, one row
// for each controller.
void TestBatch::foldsTheTemplatePerController()
{
    QVERIFY(fillTemplate({ row(QStringLiteral("0009"), QStringLiteral("0002"), QStringLiteral("07"), QStringLiteral("F")),
                           row(QStringLiteral("0002"), QStringLiteral("0000"), QStringLiteral("05")),
                           row(QStringLiteral("0001"), QStringLiteral("0000"), QStringLiteral("03")) }));
    const QList<FoldRow> fold = foldTemplate(templateRows());
    QCOMPARE(fold.size(), 2);
    QCOMPARE(fold.at(0).controller, QStringLiteral("0000"));
    // Two characters for each of four doors, 88 where the template has no door. Door 0001 fills
    // the second pair with 03 and door 0002 the third with 05, giving 88 03 05 88.
    QCOMPARE(fold.at(0).groups, QStringLiteral("88030588"));
    QCOMPARE(fold.at(1).controller, QStringLiteral("0002"));
    // Door 0009 is the second door of controller 0002, so 07 lands in the second pair. The fold
    // keeps 88 for the doors a type F controller lacks; the 99 appears only in what is sent.
    QCOMPARE(fold.at(1).groups, QStringLiteral("88078888"));
    QCOMPARE(batchCardPin(), QStringLiteral("417305"));
    // Before this write the built-in PIN applies; afterwards the stored one is returned.
    QVERIFY(rt::iniWriteProtected(QStringLiteral("Defaults"), QStringLiteral("BatchPin"), QStringLiteral("135790")));
    QCOMPARE(batchCardPin(), QStringLiteral("135790"));
    // Without persons there is nothing to pair, so no order may be left behind even though cards
    // are on offer.
    QCOMPARE(runBatch({}, availableCards(), QDate(2026, 12, 31), 0, batchCardPin()).registered, 0);
    QCOMPARE(rt::Database::liveCount(QStringLiteral("orders")), 0);
}

// Three persons meet five cards, so three pairs are made. Each pair gets a line for both template
// doors, which gives the six registered lines counted below.
void TestBatch::pairsAsManyAsTheShorterList()
{
    QVERIFY(fillTemplate({ row(QStringLiteral("0001"), QStringLiteral("0000"), QStringLiteral("03")),
                           row(QStringLiteral("0009"), QStringLiteral("0002"), QStringLiteral("07"), QStringLiteral("F")) }));
    const QList<BatchPerson> persons = availablePersons(QStringLiteral("用户编号"));
    QCOMPARE(persons.size(), 5);
    const QList<BatchCard> offered = availableCards();
    QCOMPARE(offered.size(), 5);
    QList<int> started;
    QCOMPARE(runBatch(persons.mid(0, 3), offered, QDate(2006, 12, 31), 0, batchCardPin(),
                      [&started](int i) { started << i; })
                 .registered,
             3);
    // The callback gets the zero-based index of each pair, in the order in which the pairs are
    // worked through.
    QCOMPARE(started, (QList<int> { 0, 1, 2 }));
    QCOMPARE(rt::Database::liveCount(QStringLiteral("orders")), 3);
    QCOMPARE(rt::Database::scalar(QStringLiteral("SELECT count(*) FROM \"order_line_items\" WHERE \"注册\" = 1")).toInt(), 6);
    QCOMPARE(cards(QStringLiteral("0000")).size(), 3);
    const QJsonObject entry = cards(QStringLiteral("0002")).at(0).toObject();
    // The folded 88078888 as sent to a type F controller: 88 and 7 for its two doors, then 99
    // twice in place of the folded 88.
    QCOMPARE(entry.value(QStringLiteral("groups")).toArray(), (QJsonArray { 88, 7, 99, 99 }));
    QCOMPARE(entry.value(QStringLiteral("pin")).toString(), QStringLiteral("417305"));
    // Year less 2000, month and day, each as two hex digits: 2006/12/31 gives 06, 0C, 1F.
    QCOMPARE(entry.value(QStringLiteral("limit")).toString(), QStringLiteral("060C1F"));
    QCOMPARE(availablePersons(QStringLiteral("用户编号")).size(), 2);
    QCOMPARE(availableCards().size(), 2); // the cards behind the third are offered again
    QVERIFY(cardstest::field(QStringLiteral("customer"), QStringLiteral("使用标记"), QStringLiteral("用户编号"),
                             QStringLiteral("000001")).toBool());
    QCOMPARE(cardstest::field(QStringLiteral("orders"), QStringLiteral("状态"), QStringLiteral("分配编号"),
                              QStringLiteral("00000003")).toString(),
             kStateRegistered);
    QCOMPARE(m_prompter->shown.size(), 0);
}

// One accepting controller is enough for a pair to count as registered; the line of the refusing
// one is stored with its flag at 0.
void TestBatch::refusingControllerLeavesItsLines()
{
    QVERIFY(m_site->ok(QStringLiteral("fail 0002 AddList")));
    QVERIFY(fillTemplate({ row(QStringLiteral("0001"), QStringLiteral("0000"), QStringLiteral("03")),
                           row(QStringLiteral("0009"), QStringLiteral("0002"), QStringLiteral("07"), QStringLiteral("F")) }));
    QCOMPARE(runBatch(availablePersons(QStringLiteral("职务")).mid(0, 1), availableCards(), QDate(), 0, batchCardPin()).registered, 1);
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("與[0002]號控制器通訊失敗﹗") });
    QCOMPARE(m_prompter->beeps, 1);
    QCOMPARE(rt::Database::scalar(QStringLiteral("SELECT group_concat(\"控制器编号\" || ':' || \"注册\") FROM "
                                                 "\"order_line_items\" ORDER BY \"控制器编号\"")).toString(),
             QStringLiteral("0000:1,0002:0"));
    m_prompter->clear();
    // The refusal of 0002 is still in force, so now neither controller takes the card and two
    // messages appear.
    QVERIFY(m_site->ok(QStringLiteral("fail 0000 AddList")));
    QCOMPARE(runBatch(availablePersons(QStringLiteral("用户编号")).mid(0, 1), availableCards(), QDate(), 0, batchCardPin()).registered, 0);
    QCOMPARE(m_prompter->messages().size(), 2);
    // A pair no controller accepted counts as not registered, but its order is stored all the
    // same. Registering a new single order differs here: Registrar stores nothing in that case.
    QCOMPARE(rt::Database::liveCount(QStringLiteral("orders")), 2);
    QCOMPARE(availablePersons(QStringLiteral("用户编号")).size(), 3); // both pairs' persons now have orders
}

// Each row refuses a different write: the second door's line after the first was accepted, the
// first line at once, and the final change of state. Only in the last case is there a card to take
// back from the controllers.
void TestBatch::refusedWriteLeavesNoCardOnTheControllers_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("named"); // what the message names besides the person
    QTest::addColumn<bool>("withdrawn");
    QTest::newRow("one line insert") << "BEFORE INSERT ON \"order_line_items\" WHEN NEW.\"门编号\" = '0009'"
                                     << "的門[0009]無法保存" << false;
    QTest::newRow("every line insert") << "BEFORE INSERT ON \"order_line_items\"" << "的門[0001]無法保存" << false;
    // Both controllers took the card before the order could be marked registered.
    QTest::newRow("state update") << "BEFORE UPDATE OF \"状态\" ON \"orders\"" << "的門[0001､0009]的註冊無法保存"
                                  << true;
}

void TestBatch::refusedWriteLeavesNoCardOnTheControllers()
{
    QFETCH(QString, trigger);
    QFETCH(QString, named);
    QFETCH(bool, withdrawn);
    // RAISE(ABORT) makes SQLite fail the statement with the given text, which the message to the
    // user must then carry.
    QVERIFY(rt::Database::exec(QStringLiteral("CREATE TRIGGER \"refuse\" %1 BEGIN SELECT RAISE(ABORT, '不接受'); END")
                                   .arg(trigger)));
    QVERIFY(fillTemplate({ row(QStringLiteral("0001"), QStringLiteral("0000"), QStringLiteral("03")),
                           row(QStringLiteral("0009"), QStringLiteral("0002"), QStringLiteral("07"), QStringLiteral("F")) }));
    // Two pairs are run to show that a failed store does not end the batch: the second person is
    // tried and reported as well.
    const RunOutcome outcome = runBatch(availablePersons(QStringLiteral("用户编号")).mid(0, 2), availableCards(),
                                        QDate(2026, 12, 31), 0, batchCardPin());
    QCOMPARE(outcome.registered, 0);
    QVERIFY(outcome.storeFailed);
    // Nothing of either pair is kept, on the controllers or in the tables.
    QVERIFY(cards(QStringLiteral("0000")).isEmpty());
    QVERIFY(cards(QStringLiteral("0002")).isEmpty());
    QCOMPARE(rt::Database::liveCount(QStringLiteral("orders")), 0);
    QCOMPARE(rt::Database::liveCount(QStringLiteral("order_line_items")), 0);
    QCOMPARE(availablePersons(QStringLiteral("用户编号")).size(), 5);
    QCOMPARE(availableCards().size(), 5);
    const QStringList messages = m_prompter->messages();
    QCOMPARE(messages.size(), 2);
    QVERIFY2(messages.at(0).startsWith(QStringLiteral("用戶[000001 張三]") + named), qPrintable(messages.at(0)));
    QVERIFY2(messages.at(1).startsWith(QStringLiteral("用戶[000002 李四]") + named), qPrintable(messages.at(1)));
    // The message speaks of withdrawing the card only where the controllers had already taken it.
    QCOMPARE(messages.at(0).contains(QStringLiteral("撤回")), withdrawn);
    QVERIFY(messages.at(0).contains(QStringLiteral("不接受")));
}

// condition() returns the WHERE text and fills binds with its values, so the two must be passed on
// together. Of the five persons, the three added in init match.
void TestBatch::searchConditionNarrowsThePersons()
{
    QVariantList binds;
    const QString where = tormic::MjSearchReportForm::condition(QStringLiteral("用户姓名"), 2, QStringLiteral("員工"), &binds);
    const QList<BatchPerson> found = availablePersons(QStringLiteral("用户编号"), where, binds);
    QCOMPARE(found.size(), 3);
    QCOMPARE(found.at(0).customer, QStringLiteral("000003"));
    // A person who has an order is not offered, whatever the search finds.
    QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO \"orders\"(\"用户编号\", \"用户姓名\", \"卡编号\") VALUES ('000004', '員工4', '0000000004')")));
    QCOMPARE(availablePersons(QStringLiteral("用户编号"), where, binds).size(), 2);
}

// Both setters find their row by door number. Each edit is followed by a look at the other door,
// which must keep its values.
void TestBatch::templateEditsTouchOneDoor()
{
    QVERIFY(fillTemplate({ row(QStringLiteral("0001"), QStringLiteral("0000"), QStringLiteral("03")),
                           row(QStringLiteral("0002"), QStringLiteral("0000"), QStringLiteral("05")) }));
    QVERIFY(setTemplateSent(QStringLiteral("0001"), true));
    QVERIFY(setTemplateGroup(QStringLiteral("0002"), QStringLiteral("09")));
    QList<TemplateRow> rows = templateRows();
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows.at(0).sent);
    QCOMPARE(rows.at(0).group, QStringLiteral("03"));
    QVERIFY(!rows.at(1).sent);
    QCOMPARE(rows.at(1).group, QStringLiteral("09"));
    QVERIFY(setTemplateSent(QStringLiteral("0001"), false));
    QVERIFY(!templateRows().at(0).sent);

    // Makes SQLite refuse updates of the template table, so the setters must return false, fill
    // the error and leave group 03 as it was.
    QVERIFY(rt::Database::exec(QStringLiteral("CREATE TRIGGER unityord_locked BEFORE UPDATE ON \"unityord\" "
                                              "BEGIN SELECT RAISE(ABORT, 'locked'); END")));
    rt::EngineError error;
    QVERIFY(!setTemplateGroup(QStringLiteral("0001"), QStringLiteral("07"), &error));
    QVERIFY(error);
    QVERIFY(!setTemplateSent(QStringLiteral("0001"), true, &error));
    QCOMPARE(templateRows().at(0).group, QStringLiteral("03"));
}

QTEST_GUILESS_MAIN(TestBatch)
#include "tst_batch.moc"
