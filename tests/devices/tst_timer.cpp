/*
 * Exercises the clock-setting screen against a simulated site: doors are put in use, the form's
 * lists and buttons are worked as a user would, and the result is read back from the simulated
 * controllers. The site is started once and shared by the tests, so before each one the clocks of
 * controllers 5 and 12 are put back to a 2019 time, while the database, prompter and PC clock are
 * built anew. A test calls registerSite before it builds the form, because the offered list
 * depends on the doors in use.
 */
#include "devices/forms/timer.h"
#include "devices/paramtables.h"
#include "devices/registry.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/protect.h"
#include "tests/support/programsite.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QCheckBox>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace devices;
using testsupport::child;
using testsupport::ProgramSite;

class TestTimer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void opensWithTheControllersOfTheDoorsInUse();
    void setsTheChosenClocksWithTheScreensPassword();
    void readsFirstWhileTicked();
    void nothingToOfferDisablesTheRun();

private:
    void registerSite(bool withDoors);
    QDateTime simulatedClock(const QString& number);

    std::unique_ptr<ProgramSite> m_site;
    std::unique_ptr<testsupport::TempDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    std::unique_ptr<testsupport::TestClock> m_clock;
};

void TestTimer::initTestCase()
{
    m_site = std::make_unique<ProgramSite>(ProgramSite::netAndSerial());
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
}

void TestTimer::cleanupTestCase()
{
    m_site.reset();
}

void TestTimer::init()
{
    m_db.reset(new testsupport::TempDatabase({ declareParameterTables }));
    QVERIFY2(m_db->opened, qPrintable(m_db->openError));
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    // The form is expected to send exactly this time, so the tests compare the controllers' clocks
    // with it to the second.
    m_clock = std::make_unique<testsupport::TestClock>(QDateTime(QDate(2024, 3, 15), QTime(13, 45, 30)));
    QVERIFY(m_site->storeCommDefaults());
    // The simulated controllers outlive a single test. Without this reset, a clock set by an
    // earlier test would already hold the expected 2024 time.
    for (const char* n : {"5", "12"})
        QVERIFY(m_site->ok(QStringLiteral("clock %1 2019-07-01T08:00:00").arg(QLatin1String(n))));
}

void TestTimer::cleanup()
{
    m_clock.reset();
    m_prompter.reset();
    m_db.reset();
}

void TestTimer::registerSite(bool withDoors)
{
    // Four doors belong to a controller: 21 / 4 and 22 / 4 both give 5, and 48 / 4 gives 12. Three
    // doors therefore yield two controllers.
    QVERIFY(m_site->registerSite(withDoors ? QList<int> { 21, 22, 48 } : QList<int> {}));
}

QDateTime TestTimer::simulatedClock(const QString& number)
{
    const QJsonObject s = m_site->state(number);
    // The moment of setting plus the offset gives the time that was written, not the running time,
    // so an exact comparison holds however long the test takes.
    return QDateTime::fromMSecsSinceEpoch(s.value(QStringLiteral("clockSetAtMs")).toInteger()
                                          + s.value(QStringLiteral("clockOffsetMs")).toInteger());
}

void TestTimer::opensWithTheControllersOfTheDoorsInUse()
{
    registerSite(true);
    FrmTimer f;
    f.show();
    QCOMPARE(f.windowTitle(), QStringLiteral("設置時鐘"));
    auto* source = child<QListWidget>(f, "lstSource");
    QVERIFY(source);
    QCOMPARE(source->count(), 2);
    // One item per controller, whichever of its doors are in use.
    QVERIFY(source->item(0)->text().startsWith(QStringLiteral("0005 0005#控制器")));
    QVERIFY(source->item(1)->text().startsWith(QStringLiteral("0012 0012#控制器")));
    QVERIFY(source->item(1)->text().endsWith(QStringLiteral(" 0 ") + QString(15, QLatin1Char(' ')) + QStringLiteral(" 003")));
    QVERIFY(child<QCheckBox>(f, "chkReadFirst")->isChecked());
    // Nothing has been moved to lstSelected yet. The run becomes possible once that list has
    // items.
    QVERIFY(!child<QPushButton>(f, "cmdOK")->isEnabled());
    QVERIFY(m_prompter->messages().isEmpty());
}

void TestTimer::setsTheChosenClocksWithTheScreensPassword()
{
    registerSite(true);
    FrmTimer f;
    f.show();
    child<QPushButton>(f, "cmdAddAll")->click();
    QVERIFY(child<QPushButton>(f, "cmdOK")->isEnabled());
    // Unticked, the run asks no question, hence the empty message list after the click.
    child<QCheckBox>(f, "chkReadFirst")->setChecked(false);
    child<QPushButton>(f, "cmdOK")->click();
    QVERIFY(m_prompter->messages().isEmpty());
    const QDateTime pc(QDate(2024, 3, 15), QTime(13, 45, 30));
    QCOMPARE(simulatedClock(QStringLiteral("0005")), pc);
    QCOMPARE(simulatedClock(QStringLiteral("0012")), pc);
    // The chosen list keeps its items, none left marked; the screen stays open.
    auto* chosen = child<QListWidget>(f, "lstSelected");
    QCOMPARE(chosen->count(), 2);
    QVERIFY(chosen->selectedItems().isEmpty());
    QVERIFY(f.isVisible());
}

void TestTimer::readsFirstWhileTicked()
{
    registerSite(true);
    FrmTimer f;
    f.show();
    auto* source = child<QListWidget>(f, "lstSource");
    source->item(1)->setSelected(true);
    child<QPushButton>(f, "cmdAdd")->click();
    // The answer must be in place before the click, since the question comes up while cmdOK is
    // being handled.
    m_prompter->answer(rt::ID_YES);
    child<QPushButton>(f, "cmdOK")->click();
    QCOMPARE(m_prompter->messages().size(), 1);
    QVERIFY(m_prompter->messages().first().startsWith(QStringLiteral("[0012]號機內時間為﹕2019年07月01日 星期一 08時")));
    QCOMPARE(simulatedClock(QStringLiteral("0012")), QDateTime(QDate(2024, 3, 15), QTime(13, 45, 30)));
    // Controller 5 stayed in the source list, so its clock must still show the day set in init.
    QCOMPARE(simulatedClock(QStringLiteral("0005")).date(), QDate(2019, 7, 1));
}

void TestTimer::nothingToOfferDisablesTheRun()
{
    registerSite(false);
    FrmTimer f;
    f.show();
    // Waiting lets the event loop run until the window is active, before the message about the
    // empty list is looked for.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QCOMPARE(child<QListWidget>(f, "lstSource")->count(), 0);
    QVERIFY(!child<QPushButton>(f, "cmdOK")->isEnabled());
    QVERIFY(m_prompter->messages().contains(QStringLiteral("可用控制器選項為空﹗")));
}

QTEST_MAIN(TestTimer)
#include "tst_timer.moc"
