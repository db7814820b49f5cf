/*
 * Drives the FrmOnline window against simulated controllers. The site is started once for the
 * whole run, while a fresh program folder, database and registry are built around each test.
 * Swipes are injected by text command, travel through the watch into the grid, the text fields,
 * the digit pictures and the raw journal, and are checked there. Arrivals depend on the event
 * loop, so they are awaited with QTRY macros; what must already hold is checked with plain
 * QCOMPARE or QVERIFY.
 */
#include "devices/paramtables.h"
#include "devices/registry.h"
#include "monitor/deviceworker.h"
#include "monitor/forms/online.h"
#include "monitor/forms/picturebox.h"
#include "monitor/tables.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "platform/tormic/mjapplication.h"
#include "shell/schema_people.h"
#include "tests/support/programsite.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

using namespace monitor;
using testsupport::ProgramSite;
using testsupport::SimulatedSite;

class TestOnline : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls initTestCase() and cleanupTestCase() once, and init() and cleanup() around
    // each test slot, so whatever init() builds is never shared between tests.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void watchesShowsAndCountsUntilEscape();
    void resumingKeepsTheListAndReopeningStartsAfresh();
    void escapeActsAtOnceWhileAControllerIsSilent();

private:
    // Matches the type as well as the object name, at any depth below w. A wrong T therefore gives
    // null just as a wrong name does.
    template <typename T> T* child(QWidget& w, const QString& name) { return w.findChild<T*>(name); }
    QString text(QWidget& w, int box) { return child<QLineEdit>(w, QStringLiteral("Text%1").arg(box))->text(); }
    QStringList digitPictures(QWidget& w);

    // Lives for the whole run, since init() needs its address for 0001; the folder and the
    // prompter below are replaced for each test.
    std::unique_ptr<ProgramSite> m_site;
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    // Full path of the card holder's picture. init() stores it in the card's row, and the tests
    // expect Image9 to report the same path.
    QString m_photo;
};

void TestOnline::initTestCase()
{
    // One controller reached over the network and one of type F on serial port 2. The registry
    // entries made in init() have to agree with these.
    m_site = std::make_unique<ProgramSite>(QList<SimulatedSite::Controller> {
        SimulatedSite::net(QStringLiteral("0001")),
        SimulatedSite::serial(QStringLiteral("0002"), 2, QString(), QStringLiteral("F")),
    });
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
}

void TestOnline::cleanupTestCase()
{
    m_site.reset();
    tormic::releaseApp();
}

void TestOnline::init()
{
    m_folder = std::make_unique<testsupport::TempProgramFolder>();
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    // The digit pictures beside the program, as the build puts them.
    const QDir pictures(qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/bitmaps"));
    // An empty listing runs this loop no times and raises no failure here; a missing picture
    // folder would only show up later.
    for (const QString& name : pictures.entryList({ QStringLiteral("*.bmp") })) {
        QFile f(pictures.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(m_folder->write(QStringLiteral("bitmaps/") + name, f.readAll()));
    }
    m_photo = m_folder->file(QStringLiteral("photos/000007.png"));
    QImage photo(30, 40, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    // QImage::save() does not create folders, so the path has to exist first.
    QVERIFY(QDir().mkpath(QFileInfo(m_photo).path()));
    QVERIFY(photo.save(m_photo));

    // The declared tables are state shared by the whole process. They are cleared before being
    // declared again, and all three groups are declared before the database is opened.
    rt::Schema::clear();
    devices::declareParameterTables();
    shell::declarePeopleTables();
    declareMonitorTables();
    QVERIFY(rt::Database::open());
    QVERIFY(rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("BaudRate"), QStringLiteral("9600")));
    devices::Registry r;
    QVERIFY(r.load());
    // Mode "1" goes with an IP address for 0001; 0002 gets port 2 and type F instead, as the
    // simulated site has them.
    QVERIFY(r.setControllerMode(1, QStringLiteral("1")));
    QVERIFY(r.setControllerIp(1, m_site->ip(QStringLiteral("0001"))));
    r.setControllerPort(2, 2);
    QVERIFY(r.setControllerType(2, QStringLiteral("F")));
    r.setControllerName(1, QStringLiteral("大門"));
    // Door 4 is reported with controller 0001, as the text "0004 正門 0001 大門" in the first test
    // shows. Door 8 is the one switched off later to leave 0001 alone.
    r.setDoorName(4, QStringLiteral("正門"));
    QVERIFY(r.setDoorInUse(4, true));
    QVERIFY(r.setDoorInUse(8, true));
    // The setters work on this local registry object; store() is what makes the settings available
    // beyond it.
    QVERIFY(r.store());
    // The card number is held with ten digits, so the swipe of 12345678 finds '0012345678'. The 備註
    // column carries the photo path, bound as a parameter and not pasted into the SQL.
    QVERIFY(rt::Database::exec(
        QStringLiteral("INSERT INTO %1 (\"卡编号\", \"用户编号\", \"用户姓名\", \"部门名称\", \"职务\", \"备注\", \"状态\") "
                       "VALUES ('0012345678', '000007', '張三', '研發部', '工程師', ?, '註冊')")
            .arg(rt::Database::qualified(QStringLiteral("orders"))),
        { m_photo }));
}

void TestOnline::cleanup()
{
    // Runs in the reverse order of init(): the database is closed first and the folder goes last.
    rt::Database::close();
    rt::Schema::clear();
    m_prompter.reset();
    m_folder.reset();
}

// Returns the file names shown by Image1 to Image8 in that order, so list position 3 is Image4.
// The folder is stripped because it differs from run to run.
QStringList TestOnline::digitPictures(QWidget& w)
{
    QStringList digits;
    for (int i = 1; i <= 8; ++i) {
        const QString path = child<PictureBox>(w, QStringLiteral("Image%1").arg(i))->picturePath();
        digits << QFileInfo(path).fileName();
    }
    return digits;
}

// Follows one full watch: start, an entry by a known card, an exit by an unknown one, Esc, then
// browsing the stopped list.
void TestOnline::watchesShowsAndCountsUntilEscape()
{
    std::unique_ptr<FrmOnline> f(FrmOnline::create());
    QVERIFY(f);
    QCOMPARE(f->windowTitle(), QStringLiteral("即時監控"));
    f->show();
    auto* status = child<QLabel>(*f, QStringLiteral("Label0"));
    // The watching text is awaited, as it need not be there when show() returns. Once it is, the
    // buttons and the tree must already be disabled.
    QTRY_COMPARE(status->text(), QStringLiteral("系統正在監控中﹐按<ESC>鍵中斷!"));
    QVERIFY(!child<QPushButton>(*f, QStringLiteral("Command1"))->isEnabled());
    QVERIFY(!child<QPushButton>(*f, QStringLiteral("Command2"))->isEnabled());
    auto* tree = child<QTreeWidget>(*f, QStringLiteral("oleTree"));
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("0001 大門"));
    QVERIFY(!tree->isEnabled());
    QCOMPARE(digitPictures(*f), QStringList(8, QStringLiteral("mybmp0.bmp")));

    // Swipes while the screen watches: an entry of a known card at 0001, an exit at 0002.
    QVERIFY(m_site->ok(QStringLiteral("swipe 1 12345678 0 0")));
    auto* grid = child<QTableWidget>(*f, QStringLiteral("Grid1"));
    // Only the row count is awaited. The fields below are read straight after it, so the window
    // has to fill them in the same step that adds the row.
    QTRY_COMPARE_WITH_TIMEOUT(grid->rowCount(), 1, 10000);
    QCOMPARE(text(*f, 1), QStringLiteral("張三"));
    QCOMPARE(text(*f, 2), QStringLiteral("0012345678"));
    QCOMPARE(text(*f, 3), QStringLiteral("研發部"));
    QCOMPARE(text(*f, 6), QStringLiteral("0004 正門 0001 大門"));
    QCOMPARE(text(*f, 7), QStringLiteral("進門"));
    QCOMPARE(text(*f, 8), QStringLiteral("正常打卡"));
    QCOMPARE(child<PictureBox>(*f, QStringLiteral("Image9"))->picturePath(), m_photo);
    QVERIFY(m_site->ok(QStringLiteral("swipe 2 99 1 0")));
    QTRY_COMPARE_WITH_TIMEOUT(grid->rowCount(), 2, 10000);
    // Card 99 has no row in the orders table. Name and photo must become empty, not keep the
    // values of the previous swipe.
    QCOMPARE(text(*f, 1), QString());
    QCOMPARE(text(*f, 7), QStringLiteral("出門"));
    QCOMPARE(child<PictureBox>(*f, QStringLiteral("Image9"))->picturePath(), QString());
    QCOMPARE(grid->currentRow(), 1);
    // The entry turned Image4 from 0 to 1 and the exit turned Image8 from 0 to 1; read as two
    // groups of four digits, that is 0001 and 0001.
    QCOMPARE(digitPictures(*f),
        (QStringList { "mybmp0.bmp", "mybmp0.bmp", "mybmp0.bmp", "mybmp1.bmp", "mybmp0.bmp", "mybmp0.bmp",
            "mybmp0.bmp", "mybmp1.bmp" }));
    // One beep for each of the two swipes, the unknown card included, and no message box for
    // either.
    QCOMPARE(m_prompter->beeps, 2);
    QVERIFY(m_prompter->messages().isEmpty());

    // Esc stops the run; the tree shows its own images, the buttons come back.
    QTest::keyClick(f.get(), Qt::Key_Escape);
    QTRY_COMPARE(status->text(), QStringLiteral("點擊<繼續監控>按鈕﹐繼續監控!"));
    QVERIFY(f->isVisible());
    QVERIFY(child<QPushButton>(*f, QStringLiteral("Command1"))->isEnabled());
    QVERIFY(child<QPushButton>(*f, QStringLiteral("Command2"))->isEnabled());
    // The item keeps its image number under UserRole + 1. After the stop, 0002, registered as type
    // F, has to be back on ImageF and 0001 on ImageA.
    QCOMPARE(tree->topLevelItem(0)->data(0, Qt::UserRole + 1).toInt(), int(ImageA));
    QCOMPARE(tree->topLevelItem(1)->data(0, Qt::UserRole + 1).toInt(), int(ImageF));

    // Stopped, the list can be browsed.
    grid->setCurrentCell(0, 0);
    QCOMPARE(text(*f, 1), QStringLiteral("張三"));
    QCOMPARE(child<PictureBox>(*f, QStringLiteral("Image9"))->picturePath(), m_photo);
    QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("0004 正門 0001 大門"));
    // The journal is named after the day and starts with a line holding the controller number. The
    // "00" after it is the start of the first record, whose card number is 0012345678.
    QVERIFY(m_folder->read(QStringLiteral("raw/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                           + QStringLiteral(".txt"))
                .startsWith("0001\r\n00"));
}

// Separates two cases: resuming in the same window adds to the list and the counts, while creating
// a new window begins with both empty.
void TestOnline::resumingKeepsTheListAndReopeningStartsAfresh()
{
    {
        // The inner block destroys this window before the second one is created.
        std::unique_ptr<FrmOnline> f(FrmOnline::create());
        f->show();
        QVERIFY(m_site->ok(QStringLiteral("swipe 1 12345678 0 0")));
        auto* grid = child<QTableWidget>(*f, QStringLiteral("Grid1"));
        QTRY_COMPARE_WITH_TIMEOUT(grid->rowCount(), 1, 10000);
        QTest::keyClick(f.get(), Qt::Key_Escape);
        auto* resume = child<QPushButton>(*f, QStringLiteral("Command1"));
        QTRY_VERIFY(resume->isEnabled());
        // A swipe while stopped waits in the controller for the next run.
        QVERIFY(m_site->ok(QStringLiteral("swipe 1 12345678 2 0")));
        // qWait() keeps the event loop running, so a row delivered by mistake would have time to
        // appear before the count is checked.
        QTest::qWait(300);
        QCOMPARE(grid->rowCount(), 1);
        resume->click();
        QVERIFY(!resume->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(grid->rowCount(), 2, 10000);
        // Image4 goes on from 1 to 2, which shows that the count was kept over the stop and not
        // restarted.
        QCOMPARE(digitPictures(*f).mid(0, 4), (QStringList { "mybmp0.bmp", "mybmp0.bmp", "mybmp0.bmp", "mybmp2.bmp" }));
        QTest::keyClick(f.get(), Qt::Key_Escape);
        auto* close = child<QPushButton>(*f, QStringLiteral("Command2"));
        QTRY_VERIFY(close->isEnabled());
        close->click();
        QVERIFY(!f->isVisible());
    }
    // Closing the window leaves both rows live. It is the create() below that marks them deleted,
    // without the window ever being shown.
    QCOMPARE(rt::Database::liveCount(QStringLiteral("online")), 2);
    std::unique_ptr<FrmOnline> again(FrmOnline::create());
    QCOMPARE(child<QTableWidget>(*again, QStringLiteral("Grid1"))->rowCount(), 0);
    QCOMPARE(digitPictures(*again), QStringList(8, QStringLiteral("mybmp0.bmp")));
    // The earlier rows are marked deleted, not gone.
    QCOMPARE(rt::Database::liveCount(QStringLiteral("online")), 0);
    QCOMPARE(rt::Database::recordCount(QStringLiteral("online")), 2);
}

// Checks that stopping, resuming and closing never wait for the controller, and that the exchange
// left behind still finishes cleanly enough for a new watch to use the same controller.
void TestOnline::escapeActsAtOnceWhileAControllerIsSilent()
{
    // 0001 keeps every request waiting three seconds and then gives no answer.
    SimulatedSite slow({ SimulatedSite::net(QStringLiteral("0001")) }, SimulatedSite::Timing { 3000, 50, 0 });
    QVERIFY2(slow.start(), qPrintable(slow.error()));
    // Points controller 1 at the slow site and takes door 8 out of use, so that the watch has only
    // 0001 to ask.
    devices::Registry r;
    QVERIFY(r.load());
    QVERIFY(r.setControllerIp(1, slow.ip(QStringLiteral("0001"))));
    QVERIFY(r.setDoorInUse(8, false));
    QVERIFY(r.store());
    QVERIFY(slow.ok(QStringLiteral("mode 1 silent")));
    const QString journal = m_folder->file(
        QStringLiteral("raw/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt"));

    std::unique_ptr<FrmOnline> f(FrmOnline::create());
    f->show();
    auto* tree = child<QTreeWidget>(*f, QStringLiteral("oleTree"));
    // The current item moving to 0001 is the sign that its exchange has begun; pressing Esc
    // earlier would not test the silent case.
    QTRY_VERIFY(tree->currentItem() == tree->topLevelItem(0));
    // Esc while 0001 holds the exchange: the run stops there and then.
    QTest::keyClick(f.get(), Qt::Key_Escape);
    // A plain QCOMPARE on purpose: a QTRY macro would wait up to five seconds by default, long
    // enough for the three-second exchange to end and hide a blocked stop.
    QCOMPARE(child<QLabel>(*f, QStringLiteral("Label0"))->text(), QStringLiteral("點擊<繼續監控>按鈕﹐繼續監控!"));
    QCOMPARE(tree->topLevelItem(0)->data(0, Qt::UserRole + 1).toInt(), int(ImageA));
    // Resumed and stopped again before that exchange has ended.
    auto* resume = child<QPushButton>(*f, QStringLiteral("Command1"));
    QVERIFY(resume->isEnabled());
    resume->click();
    QCOMPARE(child<QLabel>(*f, QStringLiteral("Label0"))->text(), QStringLiteral("系統正在監控中﹐按<ESC>鍵中斷!"));
    QTest::keyClick(f.get(), Qt::Key_Escape);
    auto* close = child<QPushButton>(*f, QStringLiteral("Command2"));
    QVERIFY(close->isEnabled());
    close->click();
    QVERIFY(!f->isVisible());
    f.reset();
    // The exchange in hand ends on its own thread; the journal is closed after
    // it (and, empty, removed), and the connection is free again.
    QVERIFY(QFile::exists(journal));
    DeviceWorker::waitForReleased();
    QTRY_VERIFY(!QFile::exists(journal));
    QVERIFY(slow.ok(QStringLiteral("mode 1 normal")));
    // A swipe read by a new window proves that the controller can be reached again after the
    // abandoned exchange.
    QVERIFY(slow.ok(QStringLiteral("swipe 1 12345678 0 0")));
    std::unique_ptr<FrmOnline> again(FrmOnline::create());
    again->show();
    QTRY_COMPARE_WITH_TIMEOUT(child<QTableWidget>(*again, QStringLiteral("Grid1"))->rowCount(), 1, 10000);
    QTest::keyClick(again.get(), Qt::Key_Escape);
    QTRY_VERIFY(child<QPushButton>(*again, QStringLiteral("Command2"))->isEnabled());
}

// The class is declared in a .cpp file, so the moc output must be included here for its
// meta-object code to be compiled.
QTEST_MAIN(TestOnline)
#include "tst_online.moc"
