/*
 * Takes the order screen through building, saving, browsing and changing an order, and checks the
 * texts, buttons and edit flags at each stage. The dialogs that the screen would open are replaced
 * by callbacks for picking doors, adding a person and opening the batch and supplement screens,
 * while a prompter records the messages and supplies the answers. Orders that must exist
 * beforehand are stored with storeOrder() before screen() builds the form. An answer has to be
 * queued before the call that asks the question.
 */
#include "cards/forms/ordentry.h"
#include "cards/batch.h"
#include "cardsfixture.h"
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjifcombo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace cards;
using testsupport::child;

class TestOrdentry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanupTestCase() { tormic::releaseApp(); }
    void init()
    {
        // The tests count on starting without orders: the first one saved is expected to get the
        // number 00000001.
        QVERIFY(m_db.open());
        m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    }
    void cleanup()
    {
        m_prompter.reset();
        rt::Database::close();
    }
    void emptyTableLetsThePersonBeChosen();
    void newOrderIsBuiltAndStored();
    void storedOrderIsReadOnlyButTakesLines();
    void selectionEnablesTheSingleButtons();
    void hiddenCodeRevealsLogicalCancel_data();
    void hiddenCodeRevealsLogicalCancel();
    void unknownPersonIsAddedOnYes();
    void unknownPersonAnsweredNoIsRefused();
    void failedRegistrationStoresNothing();
    void batchButtonFillsTheTemplateAndShowsTheFirstOrder();
    void supplementButtonOffersEveryDoorInUse();

private:
    // Returns null when Init() fails. The picker hands out the picks one at a time and then empty
    // text, which the screen takes as a cancelled choice. The queue is shared because the callback
    // outlives this function.
    std::unique_ptr<FrmOrderentry> screen(const QStringList& picks = {})
    {
        auto s = std::make_unique<FrmOrderentry>();
        auto queue = std::make_shared<QStringList>(picks);
        s->setDoorPicker([queue](QWidget*) { return queue->isEmpty() ? QString() : queue->takeFirst(); });
        if (!s->Init())
            return nullptr;
        return s;
    }
    static bool enabled(QWidget& w, const char* name) { return child<QWidget>(w, name)->isEnabled(); }
    // Qt emits activated() for a choice made by the user, not for setCurrentIndex(), so the signal
    // is sent by hand to make the screen react.
    static void choose(QWidget& w, const char* combo, const QString& value)
    {
        auto* c = child<QComboBox>(w, combo);
        const int i = c->findData(value);
        QVERIFY(i >= 0);
        c->setCurrentIndex(i);
        Q_EMIT c->activated(i);
    }
    // A stored order of person 000001 with card 0001234567 and two lines.
    void storeOrder(const QString& state)
    {
        OrderEditor e;
        e.startNew(QStringLiteral("管理員"), QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
        e.chooseCustomer(QStringLiteral("000001"));
        e.chooseCard(QStringLiteral("0001234567"));
        // The text begins with the door number, 0004, followed by the controller number, 0001. The
        // tests below meet these parts again in the grid's door column and in the message about a
        // failed controller.
        e.addLine(QStringLiteral("0004000103001A0"));
        e.addLine(QStringLiteral("0005000104001A0"));
        // In a registered order the first line is registered and the second is not, so one order
        // offers both kinds. In any other state both lines are unregistered.
        e.lines()[0].registered = state == kStateRegistered;
        e.order().state = state;
        QVERIFY(e.save());
    }
    cardstest::CardsFolder m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
};

void TestOrdentry::emptyTableLetsThePersonBeChosen()
{
    auto s = screen();
    QVERIFY(s);
    QCOMPARE(s->windowTitle(), QStringLiteral("註冊/註銷"));
    QCOMPARE(s->objectName(), QStringLiteral("frmorderentry"));
    QVERIFY(enabled(*s, "cboCustomer_ID"));
    QVERIFY(!enabled(*s, "Command2"));
    QVERIFY(!enabled(*s, "Command3"));
    // The screen has not been shown, so isVisible() would be false for any button; isVisibleTo()
    // tells whether this one would appear with the screen.
    QVERIFY(!child<QPushButton>(*s, "Command1")->isVisibleTo(s.get()));
    QCOMPARE(child<QComboBox>(*s, "cboCard_ID")->count(), 3);
    QCOMPARE(s->initmima, QStringLiteral("FFFFFF"));
    QCOMPARE(s->aErrorMsg[1], QStringLiteral("所有的發卡過程都必須具有用戶姓名､卡號和門號。"));
}

void TestOrdentry::newOrderIsBuiltAndStored()
{
    // Both picks start with door 0004 and differ further on, so the refusal of the second shows
    // that the door number alone decides what counts as a duplicate.
    auto s = screen({ QStringLiteral("0004000103001A0"), QStringLiteral("0004000107001A0") });
    QVERIFY(s->addnew());
    auto* person = child<tormic::MjIfCombo>(*s, "cboCustomer_ID");
    person->setEditText(QStringLiteral("000002"));
    // Setting the text does not fill in the person; this call looks the number up and brings the
    // name and the department.
    QVERIFY(s->leavePersonList());
    QCOMPARE(child<QLineEdit>(*s, "txtCustomerName")->text(), QStringLiteral("李四"));
    QCOMPARE(child<QLineEdit>(*s, "Text3")->text(), QStringLiteral("研發"));
    choose(*s, "cboCard_ID", QStringLiteral("0007654321"));
    QCOMPARE(child<QLineEdit>(*s, "Text4")->text(), QStringLiteral("000002"));
    s->GridPop(1);
    QCOMPARE(child<QTableWidget>(*s, "grdLineItems")->rowCount(), 1);
    s->GridPop(1); // the same door again
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("門號不能重複選擇﹗") });
    QCOMPARE(child<QTableWidget>(*s, "grdLineItems")->rowCount(), 1);
    // Both picks are used up by now, so the picker returns empty text.
    s->GridPop(1); // the picker cancelled: nothing changes
    QCOMPARE(child<QTableWidget>(*s, "grdLineItems")->rowCount(), 1);

    QVERIFY(s->Save());
    QCOMPARE(child<QLineEdit>(*s, "txtOrder_ID")->text(), QStringLiteral("00000001"));
    QCOMPARE(cardstest::field(QStringLiteral("orders"), QStringLiteral("用户姓名"), QStringLiteral("分配编号"),
                              QStringLiteral("00000001")).toString(),
             QStringLiteral("李四"));
    QCOMPARE(cardstest::field(QStringLiteral("order_line_items"), QStringLiteral("时区名"), QStringLiteral("分配编号"),
                              QStringLiteral("00000001")).toString(),
             QStringLiteral("全天候"));
    // Stored with an empty state: read-only, the person fixed, the batch buttons offered.
    QVERIFY(!s->lAllowEdits);
    QVERIFY(!enabled(*s, "cboCustomer_ID"));
    QVERIFY(!enabled(*s, "cboCard_ID"));
    QVERIFY(enabled(*s, "Command2"));
}

void TestOrdentry::storedOrderIsReadOnlyButTakesLines()
{
    storeOrder(kStateRegistered);
    auto s = screen({ QStringLiteral("0006000105001A0") });
    QCOMPARE(child<QLineEdit>(*s, "Text1")->text(), QStringLiteral("註冊"));
    QVERIFY(!s->lAllowEdits);
    QVERIFY(!s->lAllowDelete);
    QVERIFY(!enabled(*s, "txtYouXiao"));
    QVERIFY(!enabled(*s, "edtMemo"));
    auto* grid = child<QTableWidget>(*s, "grdLineItems");
    QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("√"));
    s->GridPop(1);
    QCOMPARE(grid->rowCount(), 3);
    // The registered line stays; the unregistered one goes after Yes.
    grid->setCurrentCell(0, 0);
    // Even Yes does not remove a registered line, so the count stays at 3.
    m_prompter->answer(rt::ID_YES);
    s->GridPop(2);
    QCOMPARE(m_prompter->messages().last(), QStringLiteral("您必須首先註銷這一行條款﹐才能進行刪除﹖"));
    QCOMPARE(grid->rowCount(), 3);
    grid->setCurrentCell(1, 0);
    m_prompter->answer(rt::ID_NO);
    s->GridPop(2);
    QCOMPARE(grid->rowCount(), 3);
    // No cell is chosen again, because after No row 1 is still current. Removing door 0005 then
    // moves door 0006 up into row 1.
    m_prompter->answer(rt::ID_YES);
    s->GridPop(2);
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("0006"));
}

void TestOrdentry::selectionEnablesTheSingleButtons()
{
    storeOrder(kStateRegistered);
    storeOrder(kStateCancelled);
    auto s = screen();
    auto* grid = child<QTableWidget>(*s, "grdLineItems");
    QVERIFY(!enabled(*s, "cmdSingleRegister"));
    QVERIFY(!enabled(*s, "cmdSingleMoveoff"));
    grid->setCurrentCell(0, 1);
    QVERIFY(!enabled(*s, "cmdSingleRegister"));
    QVERIFY(enabled(*s, "cmdSingleMoveoff"));
    grid->setCurrentCell(1, 1);
    QVERIFY(enabled(*s, "cmdSingleRegister"));
    QVERIFY(!enabled(*s, "cmdSingleMoveoff"));
    // Moving to another order drops the selection, so both buttons are off although order 00000002
    // has two lines.
    s->next();
    QCOMPARE(child<QLineEdit>(*s, "txtOrder_ID")->text(), QStringLiteral("00000002"));
    QVERIFY(!enabled(*s, "cmdSingleRegister"));
    QVERIFY(!enabled(*s, "cmdSingleMoveoff"));
    QVERIFY(s->lAllowEdits); // a cancelled order may be edited again
    QVERIFY(s->lAllowDelete);
}

// Characters that are not in the code are skipped, but repeating one that is spoils the entry.
void TestOrdentry::hiddenCodeRevealsLogicalCancel_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("revealed");
    QTest::newRow("the code") << "tuk4692" << true;
    QTest::newRow("other keys between") << "txuyk!4692" << true;
    QTest::newRow("a character twice") << "ttuk4692" << false;
}

void TestOrdentry::hiddenCodeRevealsLogicalCancel()
{
    QFETCH(QString, typed);
    QFETCH(bool, revealed);
    storeOrder(kStateRegistered);
    auto s = screen();
    auto* grid = child<QTableWidget>(*s, "grdLineItems");
    s->show();
    grid->setFocus();
    QTest::keyClicks(grid, typed);
    QCOMPARE(child<QPushButton>(*s, "Command1")->isVisibleTo(s.get()), revealed);
    // A spoilt entry stays spoilt on this screen: typing the full code afterwards must not reveal
    // the button.
    if (!revealed) {
        QTest::keyClicks(grid, QStringLiteral("tuk4692"));
        QVERIFY(!child<QPushButton>(*s, "Command1")->isVisibleTo(s.get()));
    }
}

void TestOrdentry::unknownPersonIsAddedOnYes()
{
    auto s = screen();
    QString asked;
    // Takes the place of the dialog for a new person: it stores a row under the number asked for
    // and reports whether that worked. leavePersonList() can then find the person and fill in the
    // name as for a known number.
    s->setPersonAdder([&asked](const QString& number, QWidget*) {
        asked = number;
        return rt::Database::exec(QStringLiteral("INSERT INTO \"customer\"(\"用户编号\", \"用户姓名\") VALUES (?, ?)"),
                                  { number, QStringLiteral("王五") });
    });
    QVERIFY(s->addnew());
    child<tormic::MjIfCombo>(*s, "cboCustomer_ID")->setEditText(QStringLiteral("000009"));
    m_prompter->answer(rt::ID_YES);
    QVERIFY(s->leavePersonList());
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("您想添加這個新用戶到用戶基本檔案文件中嗎﹖") });
    QCOMPARE(asked, QStringLiteral("000009"));
    QCOMPARE(child<QLineEdit>(*s, "txtCustomerName")->text(), QStringLiteral("王五"));
    QCOMPARE(s->editor().order().customer, QStringLiteral("000009"));
}

void TestOrdentry::unknownPersonAnsweredNoIsRefused()
{
    auto s = screen();
    bool called = false;
    // The assignment is also the return value, so this adder would report success if it were
    // called.
    s->setPersonAdder([&called](const QString&, QWidget*) { return called = true; });
    QVERIFY(s->addnew());
    auto* person = child<tormic::MjIfCombo>(*s, "cboCustomer_ID");
    person->setEditText(QStringLiteral("000009"));
    m_prompter->answer(rt::ID_NO);
    QVERIFY(!s->leavePersonList());
    QVERIFY(!called);
    // A dialog closed without storing clears the typed text.
    called = false;
    // The adder is reached this time without typing again, so the earlier No must have left 000009
    // in the box; a false result is what clears it.
    s->setPersonAdder([&called](const QString&, QWidget*) {
        called = true;
        return false;
    });
    m_prompter->answer(rt::ID_YES);
    QVERIFY(!s->leavePersonList());
    QVERIFY(called);
    QCOMPARE(person->currentText(), QString());
}

void TestOrdentry::failedRegistrationStoresNothing()
{
    auto s = screen({ QStringLiteral("0004000103001A9") }); // a mode that never opens
    QVERIFY(s->addnew());
    child<tormic::MjIfCombo>(*s, "cboCustomer_ID")->setEditText(QStringLiteral("000001"));
    QVERIFY(s->leavePersonList());
    choose(*s, "cboCard_ID", QStringLiteral("0001234567"));
    s->GridAddItem();
    // The order has not been saved before this click. After the failure there must be no row in
    // orders, and the screen keeps the new order with its one line so that the user can go on with
    // it.
    child<QPushButton>(*s, "cmdRegister")->click();
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("與[0001]號控制器通訊失敗﹗") });
    QCOMPARE(m_prompter->beeps, 1);
    QCOMPARE(rt::Database::liveCount(QStringLiteral("orders")), 0);
    QVERIFY(s->editor().isNew());
    QCOMPARE(child<QTableWidget>(*s, "grdLineItems")->rowCount(), 1);
}

void TestOrdentry::batchButtonFillsTheTemplateAndShowsTheFirstOrder()
{
    storeOrder(kStateCancelled);
    storeOrder(kStateRegistered);
    auto s = screen();
    s->last();
    QCOMPARE(child<QLineEdit>(*s, "txtOrder_ID")->text(), QStringLiteral("00000002"));
    // Filled in while the opener runs, to show that the template is ready by then. The 2 expected
    // is the number of lines in the order shown; the lines of both orders would make 4, and -1
    // would mean that the opener was not called.
    int templateRows = -1;
    s->setBatchOpener([&templateRows](const QDate&, int, QWidget*) {
        templateRows = int(rt::Database::scalar(QStringLiteral("SELECT count(*) FROM \"unityord\"")).toInt());
    });
    QVERIFY(enabled(*s, "Command2"));
    child<QPushButton>(*s, "Command2")->click();
    QCOMPARE(templateRows, 2);
    // The screen stood on 00000002 before the click, so this shows that it went back to the first
    // order.
    QCOMPARE(child<QLineEdit>(*s, "txtOrder_ID")->text(), QStringLiteral("00000001"));
}

void TestOrdentry::supplementButtonOffersEveryDoorInUse()
{
    storeOrder(kStateRegistered);
    // The doors are marked before the screen is built. The stored order has lines for 0004 and
    // 0005, so the result shows that the template is filled from the marked doors and not from the
    // order.
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE \"door\" SET \"使用标记\" = 1 WHERE \"门编号\" IN ('0003', '0009')")));
    auto s = screen();
    QString templateDoors;
    s->setSupplementOpener([&templateDoors](int, QWidget*) {
        templateDoors = rt::Database::scalar(QStringLiteral("SELECT group_concat(\"门编号\" || \"应用群组\" || \"下发标记\") "
                                                            "FROM \"unityord\""))
                            .toString();
    });
    QVERIFY(enabled(*s, "Command3"));
    child<QPushButton>(*s, "Command3")->click();
    // Each entry joins the door number, the group and the mark, so door 0003 gives 0003 followed
    // by 000.
    QCOMPARE(templateDoors, QStringLiteral("0003000,0009000"));
}

QTEST_MAIN(TestOrdentry)
#include "tst_ordentry.moc"
