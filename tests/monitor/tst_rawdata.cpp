/*
 * Drives the FrmRawdata window, which offers controllers, moves the chosen ones to a second list
 * and reads their stored records into the day's journal. Records are placed in the simulated
 * controllers first; the window is then operated through its buttons, and the messages, the
 * journal text and the progress bar are checked. The clock is replaced, so the journal's name is
 * fixed and the redraw rate can be measured without real time passing.
 */
#include "devices/paramtables.h"
#include "devices/registry.h"
#include "monitor/forms/rawdata.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/protect.h"
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjprogress.h"
#include "tests/support/programsite.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"
#include "tests/support/windowclick.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace monitor;
using testsupport::child;
using testsupport::ProgramSite;

class TestRawdata : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void opensWithTheControllersOfTheDoorsInUse();
    void collectsTheChosenControllersIntoTodaysJournal();
    void nothingToOfferTellsTheOperator();
    void theBarIsRedrawnAtMostAboutThirtyTimesASecond();

private:
    void registerSite(bool withDoors);

    // The site outlives the tests; the database, prompter and clock are rebuilt for each one.
    std::unique_ptr<ProgramSite> m_site;
    std::unique_ptr<testsupport::TempDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    std::unique_ptr<testsupport::TestClock> m_clock;
};

void TestRawdata::initTestCase()
{
    m_site = std::make_unique<ProgramSite>(ProgramSite::netAndSerial());
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
}

void TestRawdata::cleanupTestCase()
{
    m_site.reset();
    tormic::releaseApp();
}

void TestRawdata::init()
{
    m_db.reset(new testsupport::TempDatabase({ devices::declareParameterTables }));
    QVERIFY2(m_db->opened, qPrintable(m_db->openError));
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    // A fixed date makes the journal name predictable: 15 March 2024 gives raw/20240315.txt.
    m_clock = std::make_unique<testsupport::TestClock>(QDateTime(QDate(2024, 3, 15), QTime(13, 45, 30)));
    QVERIFY(m_site->storeCommDefaults());
}

void TestRawdata::cleanup()
{
    // Torn down in the reverse order of init().
    m_clock.reset();
    m_prompter.reset();
    m_db.reset();
}

// Registers the site's controllers with three doors in use or with none. By default a failing
// QVERIFY returns only from this helper: the test is marked failed, but its body runs on.
void TestRawdata::registerSite(bool withDoors)
{
    QVERIFY(m_site->registerSite(withDoors ? QList<int> { 21, 22, 48 } : QList<int> {}));
}

void TestRawdata::opensWithTheControllersOfTheDoorsInUse()
{
    registerSite(true);
    FrmRawdata f;
    f.show();
    QCOMPARE(f.objectName(), QStringLiteral("frmRawdata"));
    QCOMPARE(f.windowTitle(), QStringLiteral("讀取原始數據"));
    QCOMPARE(child<QLabel>(f, "Label3")->text(), QStringLiteral("可用控制器﹕"));
    QCOMPARE(child<QLabel>(f, "Label4")->text(), QStringLiteral("選定控制器﹕"));
    auto* source = child<QListWidget>(f, "lstSource");
    // Three doors give two entries, as 21 and 22 share a controller. The numbers fit a whole
    // division by 4: 21 / 4 and 22 / 4 give 5, and 48 / 4 gives 12.
    QCOMPARE(source->count(), 2);
    QVERIFY(source->item(0)->text().startsWith(QStringLiteral("0005 ")));
    QVERIFY(source->item(1)->text().startsWith(QStringLiteral("0012 ")));
    QCOMPARE(child<QListWidget>(f, "lstSelected")->count(), 0);
    // Nothing has been chosen yet, so reading cannot be started.
    QVERIFY(!child<QPushButton>(f, "cmdOK")->isEnabled());
    QVERIFY(!child<tormic::MjProgressBar>(f, "Mjprogressbar1")->isVisible());
    QVERIFY(m_prompter->messages().isEmpty());
}

void TestRawdata::collectsTheChosenControllersIntoTodaysJournal()
{
    registerSite(true);
    QVERIFY(m_site->ok(QStringLiteral("record 5 0012345678902403150801")));
    // This record is not purely numeric; it has to reach the journal unchanged like the others.
    QVERIFY(m_site->ok(QStringLiteral("record 5 92!PASSWORD!2403150802")));
    QVERIFY(m_site->ok(QStringLiteral("record 12 0312345678902403150803")));
    FrmRawdata f;
    f.show();
    child<QPushButton>(f, "cmdAddAll")->click();
    QVERIFY(child<QPushButton>(f, "cmdOK")->isEnabled());
    // The message and the journal are checked straight after the click, so the whole reading has
    // to be over by the time click() returns.
    child<QPushButton>(f, "cmdOK")->click();
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("讀取機內信息完成﹗") });
    // Records are grouped under a line with their controller's number, in the order of the list,
    // and each line ends in CR LF.
    QCOMPARE(m_db->folder.read(QStringLiteral("raw/20240315.txt")),
        QByteArray("0005\r\n0012345678902403150801\r\n92!PASSWORD!2403150802\r\n0012\r\n0312345678902403150803\r\n"));
    // The bar keeps the last controller that had records; no item stays marked.
    auto* bar = child<tormic::MjProgressBar>(f, "Mjprogressbar1");
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->lblTitle->text(), QStringLiteral("[0012]號機正在讀取中..."));
    // Controller 12 held a single record, hence 1 of 1; the two records of controller 5 are not
    // added to it.
    QCOMPARE(bar->done(), 1);
    QCOMPARE(bar->total(), 1);
    auto* chosen = child<QListWidget>(f, "lstSelected");
    QCOMPARE(chosen->count(), 2);
    QVERIFY(chosen->selectedItems().isEmpty());

    // Straight away again: nothing left in the controllers, the journal unchanged.
    m_prompter->clear();
    child<QPushButton>(f, "cmdOK")->click();
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("機內沒有信息存在﹗") });
    // Five line ends are the two controller lines plus the three records, so the second reading
    // added not even a controller line.
    QCOMPARE(m_db->folder.read(QStringLiteral("raw/20240315.txt")).count("\r\n"), 5);
}

// With no door in use no controller is offered; the window still opens, but says so and keeps its
// buttons disabled.
void TestRawdata::nothingToOfferTellsTheOperator()
{
    registerSite(false);
    FrmRawdata f;
    f.show();
    // Runs the event loop until the window is active, which gives the message time to be raised
    // after show().
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("可用控制器選項為空﹗") });
    QCOMPARE(m_prompter->shown.at(0).title, QStringLiteral("信息窗口"));
    QVERIFY(!child<QPushButton>(f, "cmdOK")->isEnabled());
    QVERIFY(!child<QPushButton>(f, "cmdAddAll")->isEnabled());
}

void TestRawdata::theBarIsRedrawnAtMostAboutThirtyTimesASecond()
{
    // A clock whose monotonic count moves 1 ms each time it is read.
    class TickingClock : public testsupport::TestClock {
    public:
        using TestClock::TestClock;
        qint64 monotonicMs() const override { return m_ticks += 1; }

    private:
        // Mutable because monotonicMs() is const and still has to advance the count.
        mutable qint64 m_ticks = 0;
    };
    // The old clock is destroyed first; assigning straight away would build the new one while the
    // old one was still alive.
    m_clock.reset();
    m_clock = std::make_unique<TickingClock>(QDateTime(QDate(2024, 3, 15), QTime(13, 45, 30)));
    registerSite(true);
    QVERIFY(m_site->ok(QStringLiteral("fill 5 1000")));
    FrmRawdata f;
    f.show();
    // Paint events reach only an exposed window, so without this wait the count could stay low for
    // the wrong reason.
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    auto* bar = child<tormic::MjProgressBar>(f, "Mjprogressbar1");
    // Each repaint of the bar is one paint event of its progress bar.
    testsupport::PaintCounter counter;
    bar->bar->installEventFilter(&counter);
    testsupport::clickThroughWindow(child<QPushButton>(f, "cmdAddAll"));
    testsupport::clickThroughWindow(child<QPushButton>(f, "cmdOK"));
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("讀取機內信息完成﹗") });
    // About 100 reports of 1000 records came, one clock read (1 ms) each: at
    // most a few repaints, where one per hundredth would be a hundred.
    QVERIFY2(counter.paints <= 6, qPrintable(QString::number(counter.paints)));
    QCOMPARE(bar->done(), 1000);
    QCOMPARE(bar->total(), 1000);
    // What was held back is on the bar already, drawn with the next painting.
    QCOMPARE(bar->bar->value(), 100);
}

QTEST_MAIN(TestRawdata)
#include "tst_rawdata.moc"
