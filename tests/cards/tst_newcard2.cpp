/*
 * Exercises the new-card screen that picks its reading device by the ReadType setting, against a
 * simulated controller site and a simulated issuer, and checks the layout of all three new-card
 * screens. init() opens a folder, installs a prompter that records messages and binds the
 * controller library; cleanup() takes these down after the form. Settings and rows a test needs
 * are written before its form exists. The click on a read button returns only when the reading has
 * ended, so a Script prepared before it presents the cards and presses Escape.
 */
#include "cards/forms/newcard.h"
#include "cards/forms/newcard2.h"
#include "intakefixture.h"
#include "platform/tavrex/issuer.h"
#include "platform/tormic/mjapplication.h"
#include "shell/zq.h"
#include "tests/support/simulatedsite.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace cards;
using intaketest::IntakeFolder;
using intaketest::Script;
using testsupport::SimulatedSite;

namespace {

QString sequenceOf(const QString& number)
{
    return rt::Database::scalar(QStringLiteral("SELECT \"序号\" FROM \"card\" WHERE \"卡编号\" = ?"), { number }).toString();
}

} // namespace

class TestNewcard2 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void cleanupTestCase() { tormic::releaseApp(); }
    void buttonByReadType_data();
    void buttonByReadType();
    void readsNewCardsAtTheReaderController();
    void readerControllerPortFailure();
    void readsAtTheIcIssuerAndLeavesTheControllerLibraryBound();
    void descriptionTypedIsStoredOnClosing();
    void cardIssueButtonByLevel_data();
    void cardIssueButtonByLevel();
    void everyScreenShowsAllItsColumnsAndTimesWithoutSeconds_data();
    void everyScreenShowsAllItsColumnsAndTimesWithoutSeconds();

private:
    // Shown at once, because isVisible() on a button is false as long as its window is hidden.
    // Call it once per test: m_form is overwritten, and cleanup() deletes the last form only.
    FrmNewcard2* open()
    {
        m_form = new FrmNewcard2;
        m_form->show();
        return m_form;
    }
    QPushButton* button(int n) { return m_form->findChild<QPushButton*>(QStringLiteral("cmdReadCard%1").arg(n)); }
    QLineEdit* cardNo() { return m_form->findChild<QLineEdit*>(QStringLiteral("txtCardNo")); }
    QTableView* grid() { return m_form->findChild<QTableView*>(QStringLiteral("grdCard")); }
    // Serves as a Script step that is done as soon as the key is sent. The lambda looks at m_form
    // when it runs, not when it is made.
    std::function<bool()> escape()
    {
        return [this] {
            QTest::keyClick(m_form, Qt::Key_Escape);
            return true;
        };
    }

    std::unique_ptr<IntakeFolder> m_folder;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    FrmNewcard2* m_form = nullptr;
};

void TestNewcard2::init()
{
    m_folder = std::make_unique<IntakeFolder>();
    QVERIFY(m_folder->open());
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    // Bound before any form exists: the controller tests read through this library, and the issuer
    // test checks that it is still bound afterwards.
    QVERIFY(shell::bindZq(qEnvironmentVariable("VARNEL_PROGRAM_DIR") + QStringLiteral("/libbrellix.so")));
}

void TestNewcard2::cleanup()
{
    // Deleting null does nothing, which covers tests that never call open() or that delete the
    // form themselves. The form goes first, while the library, the prompter and the folder are
    // still there.
    delete m_form;
    m_form = nullptr;
    shell::releaseZq();
    m_prompter.reset();
    m_folder.reset();
}

// Each known read type shows its own button; a missing or unknown one shows none. Zero can stand
// for none because the buttons are counted from 1.
void TestNewcard2::buttonByReadType_data()
{
    QTest::addColumn<QString>("readType");
    QTest::addColumn<int>("visible"); // 0: none
    QTest::newRow("missing") << QString() << 0;
    QTest::newRow("4") << "4" << 0;
    QTest::newRow("reader controller") << "1" << 1;
    QTest::newRow("ID issuer") << "2" << 2;
    QTest::newRow("IC issuer") << "3" << 3;
}

void TestNewcard2::buttonByReadType()
{
    QFETCH(QString, readType);
    QFETCH(int, visible);
    if (!readType.isEmpty())
        rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("ReadType"), readType);
    // QFile::copy() does not overwrite, so this relies on init() giving each row a folder of its
    // own.
    QVERIFY(QFile::copy(qEnvironmentVariable("VARNEL_PROGRAM_DIR") + QStringLiteral("/libtavrex.so"),
                        m_folder->folder->file(QStringLiteral("libtavrex.so"))));
    open();
    QCOMPARE(m_form->windowTitle(), QStringLiteral("新卡初始化"));
    for (int n = 1; n <= 3; ++n) {
        QCOMPARE(button(n)->isVisible(), n == visible);
        QCOMPARE(button(n)->isEnabled(), n == visible);
        QCOMPARE(button(n)->text(), QStringLiteral("開始讀卡(&I)"));
    }
    // The list and its filter work without a reading device.
    QCOMPARE(grid()->model()->rowCount(), 2);
    m_form->findChild<QCheckBox*>(QStringLiteral("chkOnlyUsed"))->setChecked(true);
    QCOMPARE(grid()->model()->rowCount(), 1);
    QVERIFY(m_prompter->shown.isEmpty());
}

void TestNewcard2::readsNewCardsAtTheReaderController()
{
    SimulatedSite site({ SimulatedSite::net(QStringLiteral("0002")) });
    QVERIFY2(site.start(), qPrintable(site.error()));
    rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("ReadType"), QStringLiteral("1"));
    // The 2 here, the site number 0002 and the 2 in the present commands below must name the same
    // reader.
    QVERIFY(IntakeFolder::setReader(2, QStringLiteral("1"), site.ip(QStringLiteral("0002"))));
    open();
    auto* onlyUsed = m_form->findChild<QCheckBox*>(QStringLiteral("chkOnlyUsed"));
    onlyUsed->setChecked(true);
    QCOMPARE(grid()->model()->rowCount(), 1);

    int rowsWhileReading = -1;
    QString statusWhileReading;
    Script script({
        [&] {
            statusWhileReading = m_form->findChild<QLabel*>(QStringLiteral("lblStatus"))->text();
            rowsWhileReading = grid()->model()->rowCount(); // the filter is lifted
            // 4294967295 is the serial -1, whose number is 0000000001. Serial 1 two steps later
            // gives that same number, which is why it counts as the same card.
            return site.ok(QStringLiteral("present 2 4294967295"));
        },
        [&] { return cardNo()->text() == QLatin1String("0000000001"); },
        [&] { return site.ok(QStringLiteral("present 2 1")); }, // the same card again
        [&] { return site.ok(QStringLiteral("present 2 200")); }, // a card in the stock
        [&] { return cardNo()->text() == QLatin1String("0000000200"); },
        escape(),
    });
    button(1)->click();
    QVERIFY(script.done());
    QCOMPARE(statusWhileReading, QStringLiteral("按<ESC>鍵中斷!"));
    QCOMPARE(rowsWhileReading, 2);
    // Read with the form still open: the new card is stored at once, unlike in FrmNewcard1, while
    // the repeated card and card 200 add nothing.
    QCOMPARE(intaketest::stock(), QStringList({ QStringLiteral("000001 0000000100"), QStringLiteral("000002 0000000200"),
                                                QStringLiteral("000003 0000000001") }));
    QCOMPARE(m_prompter->beeps, 2); // one for the new card, one with the interruption
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("用戶按鍵中斷!") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral(" 提示"));
    QCOMPARE(m_prompter->lastMessage()->type, rt::MB_OK | rt::MB_ICONEXCLAMATION);
    // Afterwards: idle, the filter back.
    QVERIFY(!m_form->reading());
    QVERIFY(button(1)->isEnabled());
    QCOMPARE(cardNo()->text(), QString());
    QCOMPARE(m_form->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(), QString());
    QVERIFY(onlyUsed->isChecked());
    QCOMPARE(grid()->model()->rowCount(), 1);
}

void TestNewcard2::readerControllerPortFailure()
{
    rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("ReadType"), QStringLiteral("1"));
    // The serial mode goes by the port number, here 250, so the address stays empty.
    QVERIFY(IntakeFolder::setReader(1, QStringLiteral("0"), QStringLiteral(""), 250));
    open();
    button(1)->click();
    QVERIFY(!m_form->reading());
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("打開端口錯誤﹗") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("錯誤"));
    QCOMPARE(m_prompter->beeps, 1);
    QVERIFY(button(1)->isEnabled());
}

void TestNewcard2::readsAtTheIcIssuerAndLeavesTheControllerLibraryBound()
{
    SimulatedSite site({ SimulatedSite::net(QStringLiteral("0001")) });
    QVERIFY2(site.start(), qPrintable(site.error()));
    tavrex::SimulatedIssuer issuer(1);
    QVERIFY(issuer.start());
    QVERIFY(m_folder->attachIssuer(issuer, 12));
    rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("ReadType"), QStringLiteral("3"));
    rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("ComPortId"), QStringLiteral("12"));
    open();
    QVERIFY(m_prompter->shown.isEmpty());
    Script script({
        [&] {
            issuer.layCard(0x12345678); // left on the device: reported pass after pass
            return true;
        },
        [&] { return cardNo()->text() == QLatin1String("0003430008"); },
        [&] { return issuer.requests().size() > 4; },
        escape(),
    });
    button(3)->click();
    QVERIFY(script.done());
    QCOMPARE(sequenceOf(QStringLiteral("0003430008")), QStringLiteral("000003"));
    // The wait for more than four requests gives the card left on the device further passes. It
    // must still be stored once and beep once; the second beep belongs to the interruption.
    QCOMPARE(intaketest::stock().size(), 3);
    QCOMPARE(m_prompter->beeps, 2);
    const auto requests = issuer.requests();
    QCOMPARE(requests.front().data, tavrex::Bytes({ 1, 20 }));
    QCOMPARE(requests.front().baud, 9600);
    // The form ends here and not in cleanup(), so that its closing is over before the controller
    // is used below. Clearing m_form keeps cleanup() from deleting it twice.
    m_form->close();
    delete m_form;
    m_form = nullptr;

    // Every later exchange reaches the controller library.
    devices::ControllerExchange e({ QStringLiteral("0001"), QStringLiteral("1"), 0, site.ip(QStringLiteral("0001")) }, 0);
    QVERIFY(e.open());
    char about[71];
    // The answer 1 shows that the call still goes through the library bound in init(), after the
    // issuer library has come and gone.
    QCOMPARE(ZqReadDevAbout(e.devNo(), about), 1);
    e.close();
}

void TestNewcard2::descriptionTypedIsStoredOnClosing()
{
    open();
    QAbstractItemModel* model = grid()->model();
    const int description = 2; // 序号, 卡编号, 卡描述 ...
    QCOMPARE(model->headerData(description, Qt::Horizontal).toString(), QStringLiteral("卡描述"));
    QVERIFY(model->flags(model->index(0, description)) & Qt::ItemIsEditable);
    QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(model->setData(model->index(1, description), QStringLiteral("訪客卡")));
    // Closing alone has to store the text, since the form is deleted only in cleanup(). For the
    // same reason the form must not delete itself when it closes.
    m_form->close();
    QCOMPARE(rt::Database::scalar(QStringLiteral("SELECT \"卡描述\" FROM \"card\" WHERE \"卡编号\" = '0000000200'")).toString(),
             QStringLiteral("訪客卡"));
}

void TestNewcard2::cardIssueButtonByLevel_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("afterwards");
    QTest::newRow("二級操作") << "二級操作" << true;
    QTest::newRow("三級操作") << "三級操作" << false;
}

void TestNewcard2::cardIssueButtonByLevel()
{
    QFETCH(QString, level);
    QFETCH(bool, afterwards);
    tormic::oApp().setOperator(QStringLiteral("001"), level);
    auto* quick = tormic::oApp().oQuickToolBar();
    // The application object outlives the rows, so the button is first put in a known state. It
    // must be off while the screen is open; closing brings it back on for 二級操作 and leaves it off
    // for 三級操作.
    quick->setButtonEnabled(QStringLiteral("cmdSendCard"), afterwards);
    open();
    QVERIFY(!quick->buttonEnabled(QStringLiteral("cmdSendCard")));
    m_form->close();
    QCOMPARE(quick->buttonEnabled(QStringLiteral("cmdSendCard")), afterwards);
}

void TestNewcard2::everyScreenShowsAllItsColumnsAndTimesWithoutSeconds_data()
{
    QTest::addColumn<QString>("screen");
    QTest::newRow("newcard2") << "newcard2";
    QTest::newRow("newcard") << "newcard";
    QTest::newRow("newcard1") << "newcard1";
}

void TestNewcard2::everyScreenShowsAllItsColumnsAndTimesWithoutSeconds()
{
    QFETCH(QString, screen);
    // Written before the form loads its rows. 04:28:42 has to come out as 04:28, so the seconds
    // are cut and not rounded.
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE \"card\" SET \"注册时间\" = '2026-12-27 04:28:42', "
                                              "\"注销时间\" = '2026-12-28 09:15:07' WHERE \"卡编号\" = '0000000100'")));
    // Declared before the form, which is its child: the form is then destroyed first and leaves
    // its parent, instead of being deleted by both the parent and the unique_ptr.
    QWidget main;
    main.setGeometry(60, 40, 700, 520); // within the offscreen screen of 800 x 600
    main.show();
    // The cast gives the outer choice a common pointer type. The inner pair needs none, which
    // holds only while one of those two classes derives from the other.
    std::unique_ptr<QWidget> form(screen == QLatin1String("newcard2") ? static_cast<QWidget*>(new FrmNewcard2(&main))
            : screen == QLatin1String("newcard")                      ? new FrmNewcard(&main)
                                                                      : new FrmNewcard1(&main));
    form->show();
    auto* view = form->findChild<QTableView*>(QStringLiteral("grdCard"));
    QAbstractItemModel* model = view->model();
    int shown = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (view->isColumnHidden(c))
            continue;
        ++shown;
        const QHeaderView* header = view->horizontalHeader();
        // The right edge of a visible column must lie inside the viewport, so that no column needs
        // scrolling to be seen.
        QVERIFY2(header->sectionViewportPosition(c) + header->sectionSize(c) <= view->viewport()->width(),
            qPrintable(model->headerData(c, Qt::Horizontal).toString()));
        const QString heading = model->headerData(c, Qt::Horizontal).toString();
        // The heading may be in traditional or simplified characters, depending on the screen, so
        // both spellings are tried.
        if (heading.endsWith(QStringLiteral("時間")) || heading.endsWith(QStringLiteral("时间"))) {
            QCOMPARE(model->index(0, c).data().toString(),
                heading.startsWith(QStringLiteral("註冊")) || heading.startsWith(QStringLiteral("注册"))
                    ? QStringLiteral("2026/12/27 04:28")
                    : QStringLiteral("2026/12/28 09:15"));
            QCOMPARE(model->index(1, c).data().toString(), QString()); // never registered
        }
    }
    // The count guards the loop above, which would pass without checking anything if all columns
    // were hidden.
    QCOMPARE(shown, 6);
    // Placed as the program's dialogs are: over the middle of the main window.
    QVERIFY2((form->frameGeometry().center() - main.frameGeometry().center()).manhattanLength() <= 2,
        qPrintable(QStringLiteral("%1,%2").arg(form->x()).arg(form->y())));
}

QTEST_MAIN(TestNewcard2)
#include "tst_newcard2.moc"
