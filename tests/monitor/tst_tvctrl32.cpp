/*
 * Drives the FrmTvctrl32 screen, which watches one controller and takes a camera picture when a
 * card is swiped. The settings written before each test choose the controller, the test camera and
 * the window mode, and create() reads them, so they must be in place before it is called. One test
 * has create() refuse to open; the other follows a swipe from the simulated controller to the text
 * fields and the filed picture, then opens a dialog and leaves with Esc.
 */
#include "devices/paramtables.h"
#include "devices/registry.h"
#include "monitor/forms/picturebox.h"
#include "monitor/forms/tvctrl32.h"
#include "monitor/tables.h"
#include "platform/capture/testcamera.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "platform/tormic/mjapplication.h"
#include "shell/schema_people.h"
#include "tests/support/programsite.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace monitor;
using testsupport::ProgramSite;
using testsupport::SimulatedSite;

class TestTvctrl32 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void aReaderIdWithoutControllerKeepsTheScreenShut();
    void watchesShowsTheLastSwipeAndClosesOnEscape();

private:
    // Shared by both tests, while the database and the prompter are made anew for each.
    std::unique_ptr<ProgramSite> m_site;
    std::unique_ptr<testsupport::TempDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
};

void TestTvctrl32::initTestCase()
{
    m_site = std::make_unique<ProgramSite>(
        QList<SimulatedSite::Controller> { SimulatedSite::net(QStringLiteral("0002")) });
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
}

void TestTvctrl32::cleanupTestCase()
{
    m_site.reset();
    tormic::releaseApp();
}

void TestTvctrl32::init()
{
    m_db.reset(new testsupport::TempDatabase(
        { devices::declareParameterTables, shell::declarePeopleTables, declareMonitorTables }));
    QVERIFY2(m_db->opened, qPrintable(m_db->openError));
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    devices::Registry r;
    QVERIFY(r.load());
    // Controller 2 is the only one simulated, and door 8 is its door in use, as the text expected
    // in Text6 shows.
    QVERIFY(r.setControllerMode(2, QStringLiteral("1")));
    QVERIFY(r.setControllerIp(2, m_site->ip(QStringLiteral("0002"))));
    r.setControllerName(2, QStringLiteral("車庫"));
    r.setDoorName(8, QStringLiteral("車庫入口"));
    QVERIFY(r.setDoorInUse(8, true));
    QVERIFY(r.store());
    // Makes the screen use capture::TestCamera; the cast in the second test relies on it.
    QVERIFY(rt::iniWrite(QStringLiteral("Camera"), QStringLiteral("TestCamera"), QStringLiteral("1")));
    // The default for both tests, naming the controller to watch. The first test overwrites it
    // with a number that has none.
    QVERIFY(rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("ReaderId"), QStringLiteral("2")));
    // "Preview" is the setting that the second test expects back as window mode 2.
    QVERIFY(rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("WindowMode"), QStringLiteral("Preview")));
}

void TestTvctrl32::cleanup()
{
    m_prompter.reset();
    m_db.reset();
}

// Reader 300 has no controller, so create() must return null after one beep and one message. The
// message shows the number padded to four digits, 300 becoming [0300].
void TestTvctrl32::aReaderIdWithoutControllerKeepsTheScreenShut()
{
    QVERIFY(rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("ReaderId"), QStringLiteral("300")));
    QVERIFY(!FrmTvctrl32::create());
    QCOMPARE(m_prompter->messages().size(), 1);
    QVERIFY2(m_prompter->messages().at(0).contains(QStringLiteral("[0300]")), qPrintable(m_prompter->messages().at(0)));
    QCOMPARE(m_prompter->beeps, 1);
}

void TestTvctrl32::watchesShowsTheLastSwipeAndClosesOnEscape()
{
    // Card 77 is stored padded to ten digits. No 備註 value is given, so there is no photo path and
    // Image1 is expected to stay empty.
    QVERIFY(rt::Database::exec(
        QStringLiteral("INSERT INTO %1 (\"卡编号\", \"用户编号\", \"用户姓名\", \"部门名称\", \"职务\", \"状态\") "
                       "VALUES ('0000000077', '000077', '王五', '財務部', '會計', '註冊')")
            .arg(rt::Database::qualified(QStringLiteral("orders")))));
    std::unique_ptr<FrmTvctrl32> f(FrmTvctrl32::create());
    QVERIFY(f);
    QCOMPARE(f->objectName(), QStringLiteral("frmTvctrl32"));
    QCOMPARE(f->windowTitle(), QStringLiteral("影像監控"));
    QCOMPARE(f->windowmode(), 2);
    QVERIFY(f->findChild<QWidget*>(QStringLiteral("Olecontrol1")));
    QVERIFY(f->findChild<QLabel*>(QStringLiteral("Label9"))->text() == QStringLiteral("按<ESC>鍵退出圖象監控!"));
    f->show();
    // The cast gives null for any other camera class, so the check below also proves that the
    // setting took effect.
    auto* camera = qobject_cast<capture::TestCamera*>(f->camera());
    QVERIFY(camera);
    // Watching begins some time after show(); the swipe is sent only once it has.
    QTRY_VERIFY(f->watch()->watching());
    QVERIFY(camera->isConnected());

    // A swipe of a known card now, by the controller's clock.
    QVERIFY(m_site->ok(QStringLiteral("swipe 2 77 0 0")));
    auto* name = f->findChild<QLineEdit*>(QStringLiteral("Text1"));
    QTRY_COMPARE_WITH_TIMEOUT(name->text(), QStringLiteral("王五"), 10000);
    QCOMPARE(f->findChild<QLineEdit*>(QStringLiteral("Text6"))->text(), QStringLiteral("0008 車庫入口 0002 車庫"));
    QCOMPARE(f->findChild<QLineEdit*>(QStringLiteral("Text7"))->text(), QStringLiteral("進門"));
    // Image2 shows the picture just taken. Its file lies in a picture folder and its name begins
    // with the holder's user number, 000077, not with the card number.
    const QString filed = f->findChild<PictureBox*>(QStringLiteral("Image2"))->picturePath();
    QVERIFY2(filed.contains(QStringLiteral("/picture/")) && filed.endsWith(QStringLiteral(".jpg")), qPrintable(filed));
    QVERIFY(QFileInfo(filed).fileName().startsWith(QStringLiteral("000077")));
    QCOMPARE(f->findChild<PictureBox*>(QStringLiteral("Image1"))->picturePath(), QString());
    // One swipe, one snapshot.
    QCOMPARE(camera->snapshots(), 1);

    // Home opens the video properties; the watch goes on once it is closed.
    QString dialogShown;
    // The timer is started before the key is pressed: a modal dialog may run its own event loop
    // inside keyClick(), and the timer still fires there to close it.
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // The screen itself can be the active modal widget, and rejecting it would end the
            // watch under test.
            if (dialog != f.get()) {
                dialogShown = dialog->objectName();
                dialog->reject();
            }
        }
    });
    closer.start(50);
    QTest::keyClick(f.get(), Qt::Key_Home);
    QTRY_COMPARE(dialogShown, QStringLiteral("dlgVideoProperty"));
    // Stopped so that it cannot reject a dialog that appears later.
    closer.stop();
    QVERIFY(f->watch()->watching());

    // Esc: the camera is disconnected, the operator told, the screen closed.
    QTest::keyClick(f.get(), Qt::Key_Escape);
    // Unlike FrmOnline, where Esc leaves the window open, this screen closes itself. The generous
    // limit leaves time for the watch to wind down.
    QTRY_VERIFY_WITH_TIMEOUT(!f->isVisible(), 10000);
    QVERIFY(!camera->isConnected());
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("用戶按鍵中斷!") });
}

QTEST_MAIN(TestTvctrl32)
#include "tst_tvctrl32.moc"
