/*
 * Checks the screen that holds new cards in its list and writes them to the stock when it closes,
 * both for a number typed by hand and for cards read at a simulated device. Each test compares the
 * grid with the stored stock while the form is open, then closes and deletes the form and reads
 * the stock again. The forms live on the heap so that their end can be placed before that last
 * check.
 */
#include "cards/forms/newcard.h"
#include "intakefixture.h"
#include "platform/tavrex/issuer.h"
#include "platform/tormic/mjapplication.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace cards;
using intaketest::IntakeFolder;
using intaketest::Script;

class TestNewcard1 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void cleanupTestCase() { tormic::releaseApp(); }
    void typedNumberStaysPendingUntilClosing();
    void cardsReadStayPendingUntilClosing();

private:
    QString cellOfLastRow(FrmNewcard1& form, int column)
    {
        QAbstractItemModel* model = form.findChild<QTableView*>(QStringLiteral("grdCard"))->model();
        return model->index(model->rowCount() - 1, column).data().toString();
    }
    std::unique_ptr<IntakeFolder> m_folder;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
};

void TestNewcard1::init()
{
    m_folder = std::make_unique<IntakeFolder>();
    QVERIFY(m_folder->open());
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
}

void TestNewcard1::cleanup()
{
    m_prompter.reset();
    m_folder.reset();
}

void TestNewcard1::typedNumberStaysPendingUntilClosing()
{
    auto* form = new FrmNewcard1;
    form->show();
    auto* grid = form->findChild<QTableView*>(QStringLiteral("grdCard"));
    // The texts of this screen are in simplified characters, unlike the traditional ones on the
    // buttons of FrmNewcard, so the expected literals cannot be shared between the two tests.
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("卡编号"));
    QCOMPARE(form->findChild<QPushButton*>(QStringLiteral("cmdReadCard"))->text(), QStringLiteral("开始读卡(&I)"));
    QCOMPARE(form->findChild<QCheckBox*>(QStringLiteral("chkOnlyUsed"))->text(), QStringLiteral("只显示已使用的卡号"));
    auto* box = form->findChild<QLineEdit*>(QStringLiteral("txtCardNo"));
    auto* confirm = form->findChild<QPushButton*>(QStringLiteral("cmdConfirm"));
    QCOMPARE(confirm->text(), QStringLiteral("确认"));
    QVERIFY(!box->isReadOnly());
    QTest::keyClicks(box, QStringLiteral("12a3"));
    QCOMPARE(box->text(), QStringLiteral("123")); // digits only

    // With the filter ticked the typed card still goes in; the filter is back afterwards.
    form->findChild<QCheckBox*>(QStringLiteral("chkOnlyUsed"))->setChecked(true);
    confirm->click();
    QCOMPARE(m_prompter->beeps, 1);
    // One of the two seeded cards counts as used, so one row remains under the filter. The typed
    // card is unused and appears once the filter is lifted: two seeded rows plus one make 3.
    QCOMPARE(grid->model()->rowCount(), 1);
    form->findChild<QCheckBox*>(QStringLiteral("chkOnlyUsed"))->setChecked(false);
    QCOMPARE(grid->model()->rowCount(), 3);
    QCOMPARE(cellOfLastRow(*form, 1), QStringLiteral("0000000123"));
    QCOMPARE(intaketest::stock().size(), 2); // pending until the screen closes
    // Confirming again adds neither a row nor a beep, and an empty box adds no row.
    confirm->click();
    QCOMPARE(grid->model()->rowCount(), 3);
    QCOMPARE(m_prompter->beeps, 1);
    box->clear();
    confirm->click();
    QCOMPARE(grid->model()->rowCount(), 3);

    form->close();
    delete form;
    QCOMPARE(intaketest::stock(),
        QStringList({ QStringLiteral("000001 0000000100"), QStringLiteral("000002 0000000200"),
            QStringLiteral("000003 0000000123") }));
    // Closing stores the pending card without asking anything.
    QVERIFY(m_prompter->shown.isEmpty());
}

void TestNewcard1::cardsReadStayPendingUntilClosing()
{
    tavrex::SimulatedIssuer issuer(1);
    QVERIFY(issuer.start());
    QVERIFY(m_folder->attachIssuer(issuer, 12));
    rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("ComPortId"), QStringLiteral("12"));
    rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("BaudRate"), QStringLiteral("9600"));

    auto* form = new FrmNewcard1;
    form->show();
    auto* box = form->findChild<QLineEdit*>(QStringLiteral("txtCardNo"));
    Script script({
        [&] {
            issuer.layCard(4711);
            return true;
        },
        [&] { return box->text() == QLatin1String("0000004711"); },
        [&] {
            // A known card is displayed but adds no row and no beep: the two beeps counted below
            // are one for 4711 and one with the interruption.
            issuer.layCard(200); // in the stock already
            return true;
        },
        [&] { return box->text() == QLatin1String("0000000200"); },
        [&] {
            QTest::keyClick(form, Qt::Key_Escape);
            return true;
        },
    });
    form->findChild<QPushButton*>(QStringLiteral("cmdReadCard"))->click();
    QVERIFY(script.done());
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("用户按键中断!") });
    QCOMPARE(m_prompter->beeps, 2);
    // The stock still holds just the two seeded cards, although 4711 is already the last row of
    // the grid.
    QCOMPARE(intaketest::stock().size(), 2);
    QCOMPARE(cellOfLastRow(*form, 1), QStringLiteral("0000004711"));
    form->close();
    delete form;
    QCOMPARE(intaketest::stock().last(), QStringLiteral("000003 0000004711"));
}

QTEST_MAIN(TestNewcard1)
#include "tst_newcard1.moc"
