/*
 * Checks the dialog that registers chosen persons with chosen cards according to a template of
 * doors. Every test starts from the fixture's data and a one-door template, moves entries from the
 * available lists to the chosen ones and watches the state of the OK button. The run tests queue
 * the answer to the confirmation question before clicking OK, then compare the recorded messages,
 * the stored orders and the dialog's result. Sorting and searching are checked for what they do to
 * the chosen lists.
 */
#include "cards/forms/unityord.h"
#include "cards/orders.h"
#include "cardsfixture.h"
#include "platform/tormic/mjapplication.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

using namespace cards;
using testsupport::child;

class TestUnityord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanupTestCase() { tormic::releaseApp(); }
    void init()
    {
        QVERIFY(m_db.open());
        m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
        // The template must be filled before a test constructs the dialog, which shows it as the
        // single row of grdTemplate. The third value, 03, is the group.
        QVERIFY(fillTemplate({ { QStringLiteral("0001"), QStringLiteral("0000"), QStringLiteral("03"), kZoneAllDay,
                                 QString(), 1, QStringLiteral("A"), QStringLiteral("9"), QString() } }));
    }
    void cleanup()
    {
        m_prompter.reset();
        rt::Database::close();
    }
    void confirmNeedsAPersonAndACard();
    void sortChangeEmptiesTheChosenPersonsOnly();
    void runMakesOrdersAndCloses();
    void refusedWriteGivesNoCompletion();
    void searchNarrowsTheAvailablePersons();

private:
    // Takes whatever entry is first at the moment of the call, so the source list must not be
    // empty. Repeated calls walk down the list, because a moved entry leaves it.
    static void moveFirst(QWidget& w, const char* source, const char* add)
    {
        child<QListWidget>(w, source)->item(0)->setSelected(true);
        child<QPushButton>(w, add)->click();
    }
    cardstest::CardsFolder m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
};

void TestUnityord::confirmNeedsAPersonAndACard()
{
    FrmUnityord dialog(QDate(2026, 12, 31), 0);
    QCOMPARE(child<QListWidget>(dialog, "lstSource")->count(), 2);
    QCOMPARE(child<QListWidget>(dialog, "lstSource1")->count(), 3);
    QCOMPARE(child<QTableWidget>(dialog, "grdTemplate")->rowCount(), 1);
    QVERIFY(!child<QPushButton>(dialog, "cmdOK")->isEnabled());
    moveFirst(dialog, "lstSource", "cmdAdd");
    // A person alone is not enough; OK needs an entry in both chosen lists.
    QVERIFY(!child<QPushButton>(dialog, "cmdOK")->isEnabled());
    moveFirst(dialog, "lstSource1", "cmdAdd1");
    QVERIFY(child<QPushButton>(dialog, "cmdOK")->isEnabled());
}

void TestUnityord::sortChangeEmptiesTheChosenPersonsOnly()
{
    FrmUnityord dialog(QDate(2026, 12, 31), 0);
    moveFirst(dialog, "lstSource", "cmdAdd");
    moveFirst(dialog, "lstSource1", "cmdAdd1");
    child<QRadioButton>(dialog, "optSort4")->click();
    QCOMPARE(child<QListWidget>(dialog, "lstSelected")->count(), 0);
    // The chosen person goes back to the available list, so the count is 2 again, while the chosen
    // card stays.
    QCOMPARE(child<QListWidget>(dialog, "lstSource")->count(), 2);
    QCOMPARE(child<QListWidget>(dialog, "lstSelected1")->count(), 1);
    QVERIFY(!child<QPushButton>(dialog, "cmdOK")->isEnabled());
}

void TestUnityord::runMakesOrdersAndCloses()
{
    FrmUnityord dialog(QDate(2026, 12, 31), 0);
    // Two persons but one card are chosen, and a person needs a card, so the run can make one
    // order.
    child<QPushButton>(dialog, "cmdAddAll")->click();
    moveFirst(dialog, "lstSource1", "cmdAdd1");
    // Answering No must write nothing and leave the dialog usable, since the same dialog is
    // confirmed again below.
    m_prompter->answer(rt::ID_NO);
    child<QPushButton>(dialog, "cmdOK")->click();
    QCOMPARE(rt::Database::liveCount(QStringLiteral("orders")), 0);
    m_prompter->answer(rt::ID_YES);
    child<QPushButton>(dialog, "cmdOK")->click();
    // One pair; the template's controller cannot be reached, so the order stays unregistered.
    QCOMPARE(rt::Database::liveCount(QStringLiteral("orders")), 1);
    // The question appears twice, once for each click. The failed controller is reported but does
    // not stop the run, so the completion message still follows.
    QCOMPARE(m_prompter->messages(),
             (QStringList { QStringLiteral("確實要用權限模板為選定人員註冊嗎﹖"), QStringLiteral("確實要用權限模板為選定人員註冊嗎﹖"),
                            QStringLiteral("與[0000]號控制器通訊失敗﹗"), QStringLiteral("統一註冊完成﹗") }));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestUnityord::refusedWriteGivesNoCompletion()
{
    // The trigger makes the database reject any order line, which stands for a write failure in
    // the middle of a run.
    QVERIFY(rt::Database::exec(QStringLiteral("CREATE TRIGGER \"refuse\" BEFORE INSERT ON \"order_line_items\" "
                                              "BEGIN SELECT RAISE(ABORT, '不接受'); END")));
    FrmUnityord dialog(QDate(2026, 12, 31), 0);
    moveFirst(dialog, "lstSource", "cmdAdd");
    moveFirst(dialog, "lstSource1", "cmdAdd1");
    m_prompter->answer(rt::ID_YES);
    child<QPushButton>(dialog, "cmdOK")->click();
    const QStringList messages = m_prompter->messages();
    // The two messages are the question and the refusal; the completion text must not follow.
    QCOMPARE(messages.size(), 2);
    QVERIFY2(messages.at(1).startsWith(QStringLiteral("用戶[000001 張三]的門[0001]無法保存")), qPrintable(messages.at(1)));
    // No order may remain without its lines, although the trigger guards the line table and not
    // the orders table.
    QCOMPARE(rt::Database::liveCount(QStringLiteral("orders")), 0);
    // The dialog closes as accepted even after the refused write.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestUnityord::searchNarrowsTheAvailablePersons()
{
    FrmUnityord dialog(QDate(2026, 12, 31), 0);
    moveFirst(dialog, "lstSource", "cmdAdd");
    moveFirst(dialog, "lstSource1", "cmdAdd1");
    auto* search = child<QPushButton>(dialog, "cmdSearch");
    QCOMPARE(search->text(), QStringLiteral("尋找"));
    // The answer to the search is arranged before the click that needs it.
    cardstest::answerSearch(QStringLiteral("用户姓名"), QStringLiteral("李四"));
    search->click();
    auto* source = child<QListWidget>(dialog, "lstSource");
    QCOMPARE(source->count(), 1);
    QVERIFY(source->item(0)->text().startsWith(QStringLiteral("000002 李四")));
    // A search with a hit empties the chosen persons, as a sort change does, but keeps the chosen
    // cards. That disables OK again.
    QCOMPARE(child<QListWidget>(dialog, "lstSelected")->count(), 0);
    QCOMPARE(child<QListWidget>(dialog, "lstSelected1")->count(), 1);
    QVERIFY(!child<QPushButton>(dialog, "cmdOK")->isEnabled());
    // A search that finds nobody leaves both lists as they are.
    moveFirst(dialog, "lstSource", "cmdAdd");
    cardstest::answerSearch(QStringLiteral("用户姓名"), QStringLiteral("王五"));
    search->click();
    // The available list is empty because its one person was just moved, not because of the
    // search; the chosen count of 1 is what shows that nothing was reset.
    QCOMPARE(source->count(), 0);
    QCOMPARE(child<QListWidget>(dialog, "lstSelected")->count(), 1);
}

QTEST_MAIN(TestUnityord)
#include "tst_unityord.moc"
