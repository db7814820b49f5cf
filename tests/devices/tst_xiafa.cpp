/*
 * Drives the parameter download form against a running test site and checks what its controllers
 * hold afterwards. The site is started once for the whole run, while database, prompter and clock
 * are made anew for each test. A test first stores its registrations, then constructs and shows
 * the form, clicks its buttons by object name, and compares the list widgets, the status label,
 * the prompter's messages and the settings the site reports as JSON. Commands to the site go
 * through ok(), which also arms and lifts refusals.
 */
#include "devices/download.h"
#include "devices/forms/xiafa.h"
#include "devices/paramtables.h"
#include "devices/registry.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/protect.h"
#include "tests/support/programsite.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace devices;
using testsupport::child;
using testsupport::ProgramSite;

// The site outlives a single test, so whatever a test changes in it reaches the next one unless it
// is undone there or in init().
class TestXiaFa : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void opensWithTheDoorsInUse();
    void downloadsTheChosenDoors();
    void aRefusedMiddleItemFailsTheController();
    void namesOutsideTheBmpDoNotShiftTheItems();
    void nothingToOfferDisablesTheRun();

private:
    void registerSite(bool withDoors);

    std::unique_ptr<ProgramSite> m_site;
    std::unique_ptr<testsupport::TempDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    std::unique_ptr<testsupport::TestClock> m_clock;
};

void TestXiaFa::initTestCase()
{
    m_site = std::make_unique<ProgramSite>(ProgramSite::netAndSerial());
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
}

void TestXiaFa::cleanupTestCase()
{
    m_site.reset();
}

// The clock stands at 1 June 2023, which is why a test that leaves it alone expects door records
// built for 2023.
void TestXiaFa::init()
{
    // Uses reset(new ...) because the braced list of table declarations cannot be deduced through
    // make_unique's forwarded arguments.
    m_db.reset(new testsupport::TempDatabase({ declareParameterTables }));
    QVERIFY2(m_db->opened, qPrintable(m_db->openError));
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    m_clock = std::make_unique<testsupport::TestClock>(QDateTime(QDate(2023, 6, 1), QTime(10, 0)));
    QVERIFY(m_site->storeCommDefaults());
    // Reset takes the bare numbers 5 and 12, while state() is asked for the same controllers as
    // 0005 and 0012.
    for (const char* n : { "5", "12" })
        QVERIFY(m_site->ok(QStringLiteral("reset %1").arg(QLatin1String(n))));
}

void TestXiaFa::cleanup()
{
    m_clock.reset();
    m_prompter.reset();
    m_db.reset();
}

// The doors are given out of order on purpose: the form must list them ascending, 0020 first and
// 0048 last. Without doors the list is empty, the case of nothing to offer.
void TestXiaFa::registerSite(bool withDoors)
{
    QVERIFY(m_site->registerSite(withDoors ? QList<int> { 48, 21, 20 } : QList<int> {}));
}

void TestXiaFa::opensWithTheDoorsInUse()
{
    registerSite(true);
    FrmXiaFa f;
    f.show();
    QCOMPARE(f.objectName(), QStringLiteral("frmXiaFa"));
    QCOMPARE(f.windowTitle(), QStringLiteral("下載門/控制器參數"));
    QVERIFY(!f.isModal());
    auto* source = child<QListWidget>(f, "lstSource");
    QCOMPARE(source->count(), 3);
    // The item text is the door number followed by its name. Items are checked at their ends,
    // which leaves the text between free.
    QVERIFY(source->item(0)->text().startsWith(QStringLiteral("0020 0020#门")));
    QVERIFY(source->item(2)->text().startsWith(QStringLiteral("0048 ")));
    QVERIFY(source->item(2)->text().endsWith(QStringLiteral(" 003")));
    QCOMPARE(child<QListWidget>(f, "lstSelected")->count(), 0);
    // The run button depends on the chosen list: it is disabled while that is empty, and the next
    // test finds it enabled after cmdAddAll.
    QVERIFY(!child<QPushButton>(f, "cmdOK")->isEnabled());
    QCOMPARE(child<QLabel>(f, "Label1")->text(), QString());
    QVERIFY(m_prompter->messages().isEmpty());
}

void TestXiaFa::downloadsTheChosenDoors()
{
    registerSite(true);
    // Opened on New Year's Eve, run after midnight: the holidays are the new year's.
    m_clock->setNow(QDateTime(QDate(2023, 12, 31), QTime(23, 58)));
    // One holiday falls in each year, so a door record built for 2023 instead of 2024 has
    // different holidays to draw on.
    QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO \"holiday1\"(\"门编号\", \"日期\", \"类型\") "
                                              "VALUES ('0020', '2024-01-01', '03'), ('0020', '2023-01-02', '05')")));
    FrmXiaFa f;
    f.show();
    // Three minutes after 23:58 is 00:01 on 1 January 2024, with the form already open. A year
    // remembered from opening would give 2023 records and fail below.
    m_clock->advanceMinute(3);
    child<QPushButton>(f, "cmdAddAll")->click();
    QVERIFY(child<QPushButton>(f, "cmdOK")->isEnabled());
    child<QPushButton>(f, "cmdOK")->click();
    QVERIFY2(m_prompter->messages().isEmpty(), qPrintable(m_prompter->messages().join(u'|')));
    // A setting the controller never took comes back as an empty string, because absent JSON
    // values convert to empty ones, so the comparison fails plainly.
    auto setting = [this](const char* number, int type) {
        return m_site->state(QString::fromLatin1(number))
            .value(QStringLiteral("settings"))
            .toObject()
            .value(QString::number(type))
            .toString();
    };
    // Keys 65 and up count the doors within one controller: doors 20 and 21 fill 65 and 66 of
    // 0005, and door 48 starts again at 65 on 0012.
    QCOMPARE(setting("0005", 65), buildDoorRecord(20, 2024));
    // A fixed literal at characters 792 to 795. The comparison above takes its expected value from
    // buildDoorRecord() itself and so would not notice a change inside that function.
    QCOMPARE(setting("0005", 65).mid(792, 4), QStringLiteral("03FF"));
    QCOMPARE(setting("0005", 66), buildDoorRecord(21, 2024));
    QCOMPARE(setting("0012", 65), buildDoorRecord(48, 2024));
    QCOMPARE(setting("0012", 32), QStringLiteral("7F000010"));
    // The status line shows the last door's outcome; both lists stay; nothing left marked.
    QCOMPARE(child<QLabel>(f, "Label1")->text(), QStringLiteral("對[0012]號控制器下載參數完成﹗"));
    auto* chosen = child<QListWidget>(f, "lstSelected");
    QCOMPARE(chosen->count(), 3);
    QVERIFY(chosen->selectedItems().isEmpty());
    QVERIFY(f.isVisible());
}

void TestXiaFa::aRefusedMiddleItemFailsTheController()
{
    registerSite(true);
    // Controller 0012 (door 48, the last chosen) refuses its relay item, the eighth of 29.
    QVERIFY(m_site->ok(QStringLiteral("fail 12 WriteSetting:10")));
    FrmXiaFa f;
    f.show();
    child<QPushButton>(f, "cmdAddAll")->click();
    child<QPushButton>(f, "cmdOK")->click();
    // Lifted before the comparisons, because a failing QCOMPARE leaves the test at once and the
    // site lives on into the next one.
    QVERIFY(m_site->ok(QStringLiteral("fail 12 off")));
    QCOMPARE(child<QLabel>(f, "Label1")->text(), QStringLiteral("對[0012]號控制器下載參數失敗﹗"));
    // The door record was taken, and the items after the refused one were still sent.
    const QJsonObject settings = m_site->state(QStringLiteral("0012")).value(QStringLiteral("settings")).toObject();
    QCOMPARE(settings.value(QStringLiteral("65")).toString(), buildDoorRecord(48, 2023));
    QCOMPARE(settings.value(QStringLiteral("32")).toString(), QStringLiteral("7F000010"));
    // The other controller's run is unaffected.
    QCOMPARE(m_site->state(QStringLiteral("0005")).value(QStringLiteral("settings")).toObject().value(
                 QStringLiteral("32")).toString(),
        QStringLiteral("7F000010"));
}

// QString counts UTF-16 units and such a character takes two, so the first name below has five
// characters but six units. Item texts carry names, and a field found by counting past one would
// be off by one unit for each such character.
void TestXiaFa::namesOutsideTheBmpDoNotShiftTheItems()
{
    // Hong Kong names: 𠮷 lies outside the Basic Multilingual Plane.
    Registry r;
    QVERIFY(r.load());
    QVERIFY(r.setControllerMode(5, QStringLiteral("1")));
    QVERIFY(r.setControllerIp(5, m_site->ip(QStringLiteral("0005"))));
    r.setControllerName(5, QStringLiteral("𠮷野家大廈"));
    r.setControllerPort(12, 3);
    r.setControllerName(12, QStringLiteral("𠮷𠮷𠮷"));
    r.setDoorName(48, QStringLiteral("𠮷門"));
    for (int door : { 48, 20 })
        QVERIFY(r.setDoorInUse(door, true));
    // The form is not handed this registry, so the registrations must be stored before it is
    // constructed.
    QVERIFY(r.store());
    FrmXiaFa f;
    f.show();
    child<QPushButton>(f, "cmdAddAll")->click();
    child<QPushButton>(f, "cmdOK")->click();
    QVERIFY2(m_prompter->messages().isEmpty(), qPrintable(m_prompter->messages().join(u'|')));
    QCOMPARE(child<QLabel>(f, "Label1")->text(), QStringLiteral("對[0012]號控制器下載參數完成﹗"));
    for (const char* number : { "0005", "0012" }) {
        const QJsonObject settings
            = m_site->state(QString::fromLatin1(number)).value(QStringLiteral("settings")).toObject();
        // Comparing the length is enough to show that a whole record arrived under key 65; a
        // missing one would have length 0.
        QCOMPARE(settings.value(QStringLiteral("65")).toString().size(), kDoorRecordLength);
    }
}

void TestXiaFa::nothingToOfferDisablesTheRun()
{
    registerSite(false);
    FrmXiaFa f;
    f.show();
    // Runs the event loop until the window is active, so that anything the form does on activation
    // is done before the checks.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QCOMPARE(child<QListWidget>(f, "lstSource")->count(), 0);
    QVERIFY(!child<QPushButton>(f, "cmdOK")->isEnabled());
    QVERIFY(m_prompter->messages().contains(QStringLiteral("可用控制器選項為空﹗")));
    // Calling last() needs a non-empty list, which the check above has just established.
    QCOMPARE(m_prompter->shown.last().title, QStringLiteral("信息窗口"));
}

// Supplies main() with an application object fit for widgets. The moc include follows the class
// because Q_OBJECT is used in a source file.
QTEST_MAIN(TestXiaFa)
#include "tst_xiafa.moc"
