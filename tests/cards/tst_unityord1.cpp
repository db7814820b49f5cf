/*
 * Checks the dialog that adds the ticked doors of a template to orders that already exist. Each
 * test starts with two saved orders and a one-door template whose door is not ticked. Edits in the
 * grid go straight to the unityord table, and a run then adds a line to each chosen order for the
 * ticked door. As in the related dialog, the answer to the confirmation is queued before OK is
 * clicked, and messages, rows and the dialog's result are compared afterwards.
 */
#include "cards/forms/unityord1.h"
#include "cards/orders.h"
#include "cardsfixture.h"
#include "platform/tormic/mjapplication.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

using namespace cards;
using testsupport::child;

class TestUnityord1 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanupTestCase() { tormic::releaseApp(); }
    void init()
    {
        QVERIFY(m_db.open());
        m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
        // Customer 000002 is saved first, so finding 000001 at the top of the list proves that the
        // dialog sorts rather than showing the order of entry.
        for (const QString& customer : { QStringLiteral("000002"), QStringLiteral("000001") }) {
            OrderEditor e;
            e.startNew(QStringLiteral("管理員"), QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
            e.chooseCustomer(customer);
            // Each customer gets a card of their own; the search test relies on this to single out
            // one order by its card number.
            e.chooseCard(
                customer == QStringLiteral("000001") ? QStringLiteral("0001234567") : QStringLiteral("0007654321"));
            QVERIFY(e.save());
        }
        // One door that no connection reaches, so a run fails at once.
        QVERIFY(fillTemplate({ { QStringLiteral("0001"), QStringLiteral("0000"), QStringLiteral("00"), QString(),
            QString(), 1, QStringLiteral("A"), QStringLiteral("9"), QString() } }));
    }
    void cleanup()
    {
        m_prompter.reset();
        rt::Database::close();
    }
    void namedControls();
    void gridEditsGoIntoTheTemplate();
    void runNeedsATickedDoor();
    void searchNarrowsTheOrders();

private:
    // Gives group and download mark as one text, such as 00:0 for the template that init() stores.
    // It reads the database and not the grid, so it shows what has really been written.
    static QString templateRow()
    {
        return rt::Database::scalar(QStringLiteral("SELECT \"应用群组\" || ':' || \"下发标记\" FROM \"unityord\""))
            .toString();
    }
    cardstest::CardsFolder m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
};

void TestUnityord1::namedControls()
{
    FrmUnityord1 dialog(0);
    QCOMPARE(dialog.objectName(), QStringLiteral("frmUnityord1"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("补充注册"));
    auto* source = child<QListWidget>(dialog, "lstSource");
    QCOMPARE(source->count(), 2);
    QVERIFY(source->item(0)->text().startsWith(QStringLiteral("000001")));
    // The tests and the dialog share these object names, so renaming a control breaks the lookup
    // here.
    for (const char* name : { "lstSelected", "cmdAdd", "cmdAddAll", "cmdRemove", "cmdRemoveAll", "cmdCancel",
             "optSort1", "optSort2", "optSort3", "optSort4" })
        QVERIFY2(child<QWidget>(dialog, name), name);
    auto* grid = child<QTableWidget>(dialog, "grdTemplate");
    QCOMPARE(grid->columnCount(), 4);
    QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("下載標記"));
    QCOMPARE(grid->horizontalHeaderItem(3)->text(), QStringLiteral("應用群組"));
    QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("0001"));
    // The 0 at the end of the control names goes with the template's first row, the one row
    // present here.
    QCOMPARE(child<QComboBox>(dialog, "cboGroup0")->count(), 16);
    QCOMPARE(child<QCheckBox>(dialog, "chkSend0")->text(), QStringLiteral("下載"));
    auto* ok = child<QPushButton>(dialog, "cmdOK");
    QVERIFY(!ok->isEnabled());
    source->item(0)->setSelected(true);
    child<QPushButton>(dialog, "cmdAdd")->click();
    QVERIFY(ok->isEnabled());
    // A sort change empties the chosen list.
    child<QRadioButton>(dialog, "optSort2")->click();
    QCOMPARE(child<QListWidget>(dialog, "lstSelected")->count(), 0);
    QCOMPARE(source->count(), 2);
    QVERIFY(!ok->isEnabled());
}

void TestUnityord1::gridEditsGoIntoTheTemplate()
{
    FrmUnityord1 dialog(0);
    QCOMPARE(templateRow(), QStringLiteral("00:0"));
    // Index 7 is stored as the two-digit text 07. No button is clicked: changing the controls
    // alone must update the row.
    child<QComboBox>(dialog, "cboGroup0")->setCurrentIndex(7);
    child<QCheckBox>(dialog, "chkSend0")->setChecked(true);
    QCOMPARE(templateRow(), QStringLiteral("07:1"));
}

void TestUnityord1::runNeedsATickedDoor()
{
    FrmUnityord1 dialog(0);
    child<QPushButton>(dialog, "cmdAddAll")->click();
    m_prompter->answer(rt::ID_YES);
    child<QPushButton>(dialog, "cmdOK")->click();
    // Nothing ticked: the question, then nothing; the dialog stays open.
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("確實要用補充權限模板為選定人員註冊嗎﹖") });
    // QDialog's result is Rejected until something accepts it, so this also holds for a dialog
    // that is still open.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The orders from init() have no lines, so lines found later in this test come from the run.
    QCOMPARE(rt::Database::liveCount(QStringLiteral("order_line_items")), 0);

    child<QCheckBox>(dialog, "chkSend0")->setChecked(true);
    // Clears the first question from the record, so the next comparison covers the second run
    // alone.
    m_prompter->clear();
    m_prompter->answer(rt::ID_YES);
    child<QPushButton>(dialog, "cmdOK")->click();
    // The controller cannot be reached: no message for it, the lines stay unregistered.
    QCOMPARE(m_prompter->messages(),
        (QStringList { QStringLiteral("確實要用補充權限模板為選定人員註冊嗎﹖"), QStringLiteral("補充註冊完成﹗") }));
    // Two chosen orders times one ticked door give two lines. They are kept although the
    // controller did not answer, with the registered mark off.
    QCOMPARE(
        rt::Database::scalar(QStringLiteral("SELECT count(*) FROM \"order_line_items\" WHERE NOT \"注册\"")).toInt(),
        2);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestUnityord1::searchNarrowsTheOrders()
{
    FrmUnityord1 dialog(0);
    // The first order, that of 000001, is chosen and is not among the search results. The search
    // must drop it from the chosen list and not carry it along.
    child<QListWidget>(dialog, "lstSource")->item(0)->setSelected(true);
    child<QPushButton>(dialog, "cmdAdd")->click();
    cardstest::answerSearch(QStringLiteral("卡编号"), QStringLiteral("0007654321"));
    child<QPushButton>(dialog, "cmdSearch")->click();
    auto* source = child<QListWidget>(dialog, "lstSource");
    QCOMPARE(source->count(), 1);
    QVERIFY(source->item(0)->text().startsWith(QStringLiteral("000002")));
    QCOMPARE(child<QListWidget>(dialog, "lstSelected")->count(), 0);
    QVERIFY(!child<QPushButton>(dialog, "cmdOK")->isEnabled());
}

QTEST_MAIN(TestUnityord1)
#include "tst_unityord1.moc"
