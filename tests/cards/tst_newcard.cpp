/*
 * Drives the new-card screen through a whole reading run against a simulated desktop device and
 * checks what is stored, shown and sounded, then does the same for a port that cannot be opened.
 * init() builds the folder, the prompter and the device and writes the settings before a test
 * creates its form. The click on the read button runs the reading inside itself, so a Script
 * prepared beforehand lays the card and presses Escape in the meantime.
 */
#include "cards/forms/newcard.h"
#include "intakefixture.h"
#include "platform/tavrex/issuer.h"
#include "platform/tormic/mjapplication.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace cards;
using intaketest::IntakeFolder;
using intaketest::Script;

// The older new-card screens read at a desktop reader on a serial port: the
// simulated IC device on COM12, at the configured speed, as reader number 3.
class TestNewcard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void cleanupTestCase() { tormic::releaseApp(); }
    void readsAndStoresEachNewCardAtOnce();
    void portThatDoesNotOpen();

private:
    std::unique_ptr<IntakeFolder> m_folder;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    std::unique_ptr<tavrex::SimulatedIssuer> m_issuer;
};

void TestNewcard::init()
{
    m_folder = std::make_unique<IntakeFolder>();
    QVERIFY(m_folder->open());
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    m_issuer = std::make_unique<tavrex::SimulatedIssuer>(1);
    QVERIFY(m_issuer->start());
    // Port 12 has to match ComPortId below, or the form would look for the device elsewhere.
    QVERIFY(m_folder->attachIssuer(*m_issuer, 12));
    rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("ComPortId"), QStringLiteral("12"));
    rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("BaudRate"), QStringLiteral("19200"));
    rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("ReaderId"), QStringLiteral("3"));
}

// The device is attached to the folder, so it goes first and the folder last.
void TestNewcard::cleanup()
{
    m_issuer.reset();
    m_prompter.reset();
    m_folder.reset();
}

void TestNewcard::readsAndStoresEachNewCardAtOnce()
{
    FrmNewcard form;
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("新卡初始化"));
    auto* grid = form.findChild<QTableView*>(QStringLiteral("grdCard"));
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("卡編號"));
    auto* read = form.findChild<QPushButton*>(QStringLiteral("cmdReadCard"));
    QVERIFY(read->isVisible() && read->isEnabled());
    QCOMPARE(read->text(), QStringLiteral("開始讀卡(&I)"));
    auto* cardNo = form.findChild<QLineEdit*>(QStringLiteral("txtCardNo"));
    QVERIFY(cardNo->isReadOnly());

    QStringList storedWhileReading;
    // A step that returns false is tried again and holds back the ones after it; the second step
    // thus waits until the number is displayed.
    Script script({
        [&] {
            // This screen shows the magnitude of the signed serial, 0000000001, and not its low 24
            // bits, which would give 0016777215.
            m_issuer->layCard(0xFFFFFFFF); // the serial -1
            return true;
        },
        [&] { return cardNo->text() == QLatin1String("0000000001"); },
        [&] {
            // Sampled before Escape is pressed, so a third row here proves that the card was
            // stored during the reading and not at its end.
            storedWhileReading = intaketest::stock();
            m_issuer->takeCard();
            return true;
        },
        [&] {
            QTest::keyClick(&form, Qt::Key_Escape);
            return true;
        },
    });
    read->click();
    QVERIFY(script.done());
    QCOMPARE(storedWhileReading.size(), 3);
    QCOMPARE(storedWhileReading.last(), QStringLiteral("000003 0000000001"));
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("用戶按鍵中斷!") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral(" 提示"));
    // One beep for the new card and one with the interruption.
    QCOMPARE(m_prompter->beeps, 2);
    const auto requests = m_issuer->requests();
    QVERIFY(!requests.empty());
    QCOMPARE(int(requests.front().device), 3);
    QCOMPARE(requests.front().baud, 19200);
    QVERIFY(read->isEnabled());
    QCOMPARE(cardNo->text(), QString());
}

void TestNewcard::portThatDoesNotOpen()
{
    rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("ComPortId"), QStringLiteral("250"));
    FrmNewcard form;
    // No Script is needed: the port fails, so the click returns by itself.
    form.findChild<QPushButton*>(QStringLiteral("cmdReadCard"))->click();
    QVERIFY(!form.reading());
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("打開端口錯誤﹗") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("錯誤"));
    QCOMPARE(m_prompter->beeps, 1);
}

QTEST_MAIN(TestNewcard)
#include "tst_newcard.moc"
