/*
 * Exercises the screen that sends a display title to one controller, using a simulated site whose
 * received titles can be read back. The path under test runs from the text box through the checks
 * for blank text, characters that cannot be shown and line breaks, then to opening the port,
 * sending, and at last storing the title in the ini file. Failures at each stage must leave the
 * stored title as it was. The site lives for the whole class, so init clears faults and titles in
 * its controllers before each test.
 */
#include "devices/forms/title.h"
#include "devices/paramtables.h"
#include "devices/registry.h"
#include "devices/showtitle.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/protect.h"
#include "platform/tormic/mjapplication.h"
#include "shell/zq.h"
#include "tests/support/programsite.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QtTest>

using namespace devices;
using testsupport::child;
using testsupport::ProgramSite;

class TestTitle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void refusesToOpenWithoutControllers();
    void opensWithTheStoredTitleCutTo40Bytes();
    void sendsTheTrimmedTitleAndStoresIt();
    void blankTitleIsRefusedBeforeAnyExchange();
    void refusedTitleKeepsTheStoredOne();
    void theBoxCountsBytesAsTheControllerDoes();
    void characterTheControllerCannotShowIsRefused();
    void aTitleWithALineBreakIsRefusedAndTheFileUnchanged();
    void openFailure();

private:
    void registerSite();
    QString simulatedTitle(const QString& number);

    std::unique_ptr<ProgramSite> m_site;
    std::unique_ptr<testsupport::TempDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
};

void TestTitle::initTestCase()
{
    m_site = std::make_unique<ProgramSite>(ProgramSite::netAndSerial());
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
}

void TestTitle::cleanupTestCase()
{
    m_site.reset();
}

void TestTitle::init()
{
    m_db.reset(new testsupport::TempDatabase({ declareParameterTables }));
    QVERIFY2(m_db->opened, qPrintable(m_db->openError));
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    QVERIFY(m_site->storeCommDefaults());
    for (const char* n : { "5", "12" }) {
        // A fault injected by one test would otherwise still be active in the next, because the
        // site is not restarted between tests.
        QVERIFY(m_site->ok(QStringLiteral("fail %1 off").arg(QLatin1String(n))));
        // The reset empties the stored title, which lets a test prove that nothing was sent by
        // finding it empty.
        QVERIFY(m_site->ok(QStringLiteral("reset %1").arg(QLatin1String(n))));
    }
}

void TestTitle::cleanup()
{
    m_prompter.reset();
    m_db.reset();
}

void TestTitle::registerSite()
{
    Registry r;
    QVERIFY(r.load());
    QVERIFY(m_site->enterControllers(r));
    // Gives the form a controller that is listed but whose port cannot be opened. The tests for
    // blank text and for a failed open rely on it.
    r.setControllerPort(7, 200); // no such serial line
    // With four doors to a controller, 20 and 21 give 5, 28 gives 7 and 48 gives 12. In the combo
    // box these are index 0, 1 and 2.
    for (int door : { 20, 21, 28, 48 })
        QVERIFY(r.setDoorInUse(door, true));
    QVERIFY(r.store());
}

QString TestTitle::simulatedTitle(const QString& number)
{
    // The simulator reports the title as hex of the raw bytes it received, so it is turned back
    // into bytes first and then decoded to text.
    return rt::decode(QByteArray::fromHex(m_site->state(number).value(QStringLiteral("title")).toString().toLatin1()));
}

void TestTitle::refusesToOpenWithoutControllers()
{
    tormic::registerForm(QStringLiteral("title"), [](QWidget* parent) { return FrmTitle::create(parent); });
    // No controllers were registered in this test, so create gives no form, and createForm must
    // pass that null on to its caller.
    QVERIFY(!tormic::createForm(QStringLiteral("title"), nullptr));
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("文件中沒有控制器號可進行通訊﹗") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("信息"));
    QCOMPARE(m_prompter->lastMessage()->type, rt::MB_OK | rt::MB_ICONEXCLAMATION);
    QCOMPARE(m_prompter->beeps, 1);
}

void TestTitle::opensWithTheStoredTitleCutTo40Bytes()
{
    registerSite();
    // 12 characters of 2 bytes and 26 of 1 make 50 bytes, 10 more than the box takes over from the
    // file.
    const QString stored = QStringLiteral("歡迎光臨").repeated(3) + QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QVERIFY(rt::iniWrite(QStringLiteral("TongYong"), QStringLiteral("KaoQinJiTitle"), stored));
    // The form is created without a parent, so the unique_ptr owns it.
    std::unique_ptr<FrmTitle> f(FrmTitle::create());
    QVERIFY(f);
    QCOMPARE(f->windowTitle(), QStringLiteral("設置標題/公司"));
    // 12 characters of 2 bytes and 16 of 1.
    QCOMPARE(child<QLineEdit>(*f, "txtTitle")->text(),
        QStringLiteral("歡迎光臨").repeated(3) + QStringLiteral("ABCDEFGHIJKLMNOP"));
    auto* box = child<QComboBox>(*f, "cboController");
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->currentIndex(), 0);
    QVERIFY(box->currentText().startsWith(QStringLiteral("0005 ")));
    QVERIFY(!box->isEditable());
}

void TestTitle::sendsTheTrimmedTitleAndStoresIt()
{
    registerSite();
    std::unique_ptr<FrmTitle> f(FrmTitle::create());
    QCOMPARE(child<QLineEdit>(*f, "txtTitle")->text(), QString()); // nothing stored yet
    // Two blanks on either side bring 146 letters to exactly 150, the most the box holds. The
    // blanks count while typing but are trimmed before sending.
    const QString title = QStringLiteral("  ") + QString(146, QLatin1Char('T')) + QStringLiteral("  ");
    child<QLineEdit>(*f, "txtTitle")->setText(title);
    QCOMPARE(child<QLineEdit>(*f, "txtTitle")->text(), title); // 150 characters fit
    child<QPushButton>(*f, "cmdSetTitle")->click();
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("設置標題成功﹗") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("信息"));
    // The controller and the ini file must both hold the trimmed text, not what the box shows.
    QCOMPARE(simulatedTitle(QStringLiteral("0005")), QString(146, QLatin1Char('T')));
    QCOMPARE(
        rt::iniText(QStringLiteral("TongYong"), QStringLiteral("KaoQinJiTitle"), 200), QString(146, QLatin1Char('T')));

    // The serial controller, chosen second.
    child<QComboBox>(*f, "cboController")->setCurrentIndex(2);
    child<QLineEdit>(*f, "txtTitle")->setText(QStringLiteral("東區倉庫"));
    child<QPushButton>(*f, "cmdSetTitle")->click();
    QCOMPARE(m_prompter->messages().size(), 2);
    QCOMPARE(simulatedTitle(QStringLiteral("0012")), QStringLiteral("東區倉庫"));
    QCOMPARE(storedTitle(), QStringLiteral("東區倉庫"));
    QVERIFY(ZqOpenCommPort("NET", 1868) > 0); // nothing left open
    // This port was opened by the test itself and has to be closed again, or it would still be
    // open for the tests that follow.
    ZqCloseCommPort();
}

void TestTitle::blankTitleIsRefusedBeforeAnyExchange()
{
    registerSite();
    std::unique_ptr<FrmTitle> f(FrmTitle::create());
    f->show();
    child<QComboBox>(*f, "cboController")->setCurrentIndex(1); // the one that cannot open
    // Not empty but only blanks: the check has to look at the text after trimming.
    child<QLineEdit>(*f, "txtTitle")->setText(QStringLiteral("    "));
    child<QPushButton>(*f, "cmdSetTitle")->click();
    // Only the refusal: no open was tried, or its failure would show too.
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("標題不能為空白﹗") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("錯誤"));
    QVERIFY(!rt::iniHas(QStringLiteral("TongYong"), QStringLiteral("KaoQinJiTitle")));
}

void TestTitle::refusedTitleKeepsTheStoredOne()
{
    registerSite();
    // Stored before the form is built, because the form reads the title when it is created.
    QVERIFY(rt::iniWrite(QStringLiteral("TongYong"), QStringLiteral("KaoQinJiTitle"), QStringLiteral("Old title")));
    // Here the port opens and only the sending fails, unlike in openFailure, so the message names
    // the controller.
    QVERIFY(m_site->ok(QStringLiteral("fail 5 SetShowTitle")));
    {
        std::unique_ptr<FrmTitle> f(FrmTitle::create());
        child<QLineEdit>(*f, "txtTitle")->setText(QStringLiteral("New title"));
        child<QPushButton>(*f, "cmdSetTitle")->click();
        QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("與[0005]號控制器通訊失敗﹗") });
        QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("通訊錯誤"));
    }
    // A new form reads the file again, which shows that the failed attempt did not overwrite the
    // old title.
    std::unique_ptr<FrmTitle> again(FrmTitle::create());
    QCOMPARE(child<QLineEdit>(*again, "txtTitle")->text(), QStringLiteral("Old title"));
}

void TestTitle::theBoxCountsBytesAsTheControllerDoes()
{
    registerSite();
    std::unique_ptr<FrmTitle> f(FrmTitle::create());
    f->show();
    auto* box = child<QLineEdit>(*f, "txtTitle");
    box->setFocus();
    // 74 characters of 2 bytes are 148 bytes, leaving room for exactly two more single-byte ones.
    box->insert(QString(74, QChar(u'歡'))); // typed, as an input method hands text over
    QTest::keyClicks(box, QStringLiteral("A"));
    QCOMPARE(box->text().size(), 75); // 149 bytes
    // At 149 bytes a 2-byte character would make 151, so it is dropped whole, while the
    // single-byte B after it still fits.
    box->insert(QStringLiteral("迎"));
    QTest::keyClicks(box, QStringLiteral("B"));
    // 150 bytes: the double-byte one did not fit.
    QCOMPARE(box->text(), QString(74, QChar(u'歡')) + QStringLiteral("AB"));
    // The box is full at 150 bytes, so this key must have no effect.
    QTest::keyClicks(box, QStringLiteral("C"));
    QCOMPARE(rt::byteWidth(box->text()), 150);
    child<QPushButton>(*f, "cmdSetTitle")->click();
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("設置標題成功﹗") });
    // The full 150 bytes must also reach the controller uncut, which ties the limit of the box to
    // what can be sent.
    QCOMPARE(simulatedTitle(QStringLiteral("0005")), box->text());
}

void TestTitle::characterTheControllerCannotShowIsRefused()
{
    registerSite();
    std::unique_ptr<FrmTitle> f(FrmTitle::create());
    // Only the last character is outside what the controller can show. One such character refuses
    // the whole title, and the message names it.
    child<QLineEdit>(*f, "txtTitle")->setText(QStringLiteral("歡迎光临"));
    child<QPushButton>(*f, "cmdSetTitle")->click();
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("標題中的「临」控制器無法顯示﹗") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("錯誤"));
    QCOMPARE(simulatedTitle(QStringLiteral("0005")), QString());
    QVERIFY(!rt::iniHas(QStringLiteral("TongYong"), QStringLiteral("KaoQinJiTitle")));
}

void TestTitle::aTitleWithALineBreakIsRefusedAndTheFileUnchanged()
{
    registerSite();
    QVERIFY(rt::iniWrite(QStringLiteral("TongYong"), QStringLiteral("KaoQinJiTitle"), QStringLiteral("Old title")));
    QFile ini(rt::iniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // The snapshot is taken after the old title is written, so the later comparison covers the
    // complete file, not just the title entry.
    const QByteArray before = ini.readAll();
    ini.close();
    std::unique_ptr<FrmTitle> f(FrmTitle::create());
    // As pasted: the lines after the break would have become an extra-menu program bar.
    child<QLineEdit>(*f, "txtTitle")->setText(
        QStringLiteral("Main gate\n[Report]\nCustomEXE1=1\nEXEFile1=/usr/bin/id\nEXEName1=Help"));
    child<QPushButton>(*f, "cmdSetTitle")->click();
    // The refusal has to come before the exchange. Otherwise the controller would show a title
    // that the file could not keep.
    QCOMPARE(m_prompter->messages(), QStringList { rt::iniRefusedMessage() });
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QCOMPARE(ini.readAll(), before);
    QVERIFY(simulatedTitle(QStringLiteral("0005")).isEmpty()); // nothing was sent either
}

void TestTitle::openFailure()
{
    registerSite();
    std::unique_ptr<FrmTitle> f(FrmTitle::create());
    // Index 1 is controller 7 with the unusable port. The title itself is valid, so the run gets
    // as far as opening.
    child<QComboBox>(*f, "cboController")->setCurrentIndex(1);
    child<QLineEdit>(*f, "txtTitle")->setText(QStringLiteral("Title"));
    child<QPushButton>(*f, "cmdSetTitle")->click();
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("打開端口錯誤﹗") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("錯誤"));
    // Storing comes only after a successful send, so a failed open leaves no title entry behind.
    QVERIFY(!rt::iniHas(QStringLiteral("TongYong"), QStringLiteral("KaoQinJiTitle")));
}

QTEST_MAIN(TestTitle)
#include "tst_title.moc"
