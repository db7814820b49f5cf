/*
 * Runs the data maintenance on real SQLite files in a temporary program folder and checks what is
 * packed, what is moved aside and what the operator is told. init() declares alpha, comeinfo and
 * zlate before each row, and the walk takes them in that order: alpha shows what happens before
 * the swipe records, zlate what happens after. The tests mark rows deleted, damage a file or hold
 * a table, then start dataweihu(), menuMaintenance() or the splash screen. They compare the
 * returned report with the files and with what ScriptedPrompter recorded.
 */
#include "platform/runtime/database.h"
#include "platform/runtime/progfolder.h"
#include "shell/forms/qianyan.h"
#include "shell/maintenance.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

void declareTables()
{
    // The schema is shared by the whole process, so it is emptied first; otherwise each init()
    // would declare the same tables on top of the earlier ones.
    rt::Schema::clear();
    rt::TableDecl a;
    a.name = QStringLiteral("alpha");
    a.col(QStringLiteral("名称"), QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    rt::Schema::declare(a);
    shell::declareComeinfo();
    rt::TableDecl late; // a separate file listed after the swipe records
    late.name = QStringLiteral("zlate");
    late.file = QStringLiteral("zlate");
    late.col(QStringLiteral("名称"), QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    rt::Schema::declare(late);
}

// Three rows, the second marked deleted.
void fill(const QString& table)
{
    for (const char* n : { "一", "二", "三" })
        QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO %1(%2) VALUES (?)")
                                       .arg(rt::Database::qualified(table), rt::q(QStringLiteral("名称"))),
            { QString::fromUtf8(n) }));
    rt::Cursor c(table);
    QVERIFY(c.gotoRecord(2));
    // remove() only marks the row: the table then has three records, two of them live, until it is
    // packed.
    QVERIFY(c.remove());
}

bool packed(const QString& table)
{
    // recordCount() includes rows marked deleted and liveCount() does not. After fill() that is 3
    // against 2, after packing 2 against 2. An empty table counts as packed too.
    return rt::Database::recordCount(table) == rt::Database::liveCount(table);
}

// A spare swipe-record file with one row, made as the engine makes it.
void writeSpare(const testsupport::TempProgramFolder& folder)
{
    // The spare lies one folder below the live data/comeinfo.db, under the same name. SQLite
    // creates the file but not its folder, hence mkpath().
    const QString path = folder.file(QStringLiteral("data/data/comeinfo.db"));
    QDir().mkpath(QFileInfo(path).path());
    {
        // The inner block ends the life of db and q before removeDatabase(), which Qt requires: a
        // connection must not be removed while objects still use it. The connection has its own
        // name to stay apart from others.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("spare"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE comeinfo(\"卡编号\" TEXT NOT NULL DEFAULT '', "
                                      "\"用户编号\" TEXT NOT NULL DEFAULT '')")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO comeinfo VALUES ('0000000001', '000001')")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("spare"));
}

} // namespace

class TestMaintenance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { declareTables(); }
    void cleanupTestCase() { rt::Schema::clear(); }
    void healthyStartPacksEveryTable();
    void damagedSwipeFileIsReplacedAndTheWalkStops();
    void damagedSwipeFileWithoutSpareStays();
    void swipeTableInUseIsOnlySkipped();
    void splashStaysThreeSeconds();
    void menuRunShowsItsTexts_data();
    void menuRunShowsItsTexts();
    void menuRunReportsWhatValidationFound();
};

void TestMaintenance::healthyStartPacksEveryTable()
{
    testsupport::TempProgramFolder folder;
    testsupport::ScriptedPrompter prompter;
    QVERIFY(rt::Database::open());
    fill(QStringLiteral("alpha"));
    fill(QStringLiteral("zlate"));
    // A report left from an earlier run must be gone after a run that finds no problems.
    folder.write(QStringLiteral("validdbc.txt"), "old report");
    // A step a later subsystem adds runs after the walk, on the open database.
    // (Steps stay for the whole run: what it writes outlives this function.)
    auto seenByStep = std::make_shared<qint64>(-1);
    // The step shares ownership of the counter, as it can be called again after this function
    // ends. The -1 tells a step that never ran from one that found an empty table.
    shell::addStartupStep([seenByStep] { *seenByStep = rt::Database::recordCount(QStringLiteral("alpha")); });
    const shell::MaintenanceReport r = shell::dataweihu();
    QCOMPARE(*seenByStep, qint64(2)); // the marked row already packed away
    QVERIFY(r.opened);
    QVERIFY(r.problems.isEmpty());
    QCOMPARE(r.maintained, QStringList({ "alpha", "comeinfo", "zlate" }));
    QVERIFY(rt::Database::isOpen());
    QVERIFY(packed(QStringLiteral("alpha")));
    QVERIFY(packed(QStringLiteral("zlate")));
    QCOMPARE(rt::Database::liveCount(QStringLiteral("alpha")), qint64(2));
    QVERIFY(!QFile::exists(shell::validationReportPath()));
    QVERIFY(prompter.shown.isEmpty());
}

void TestMaintenance::damagedSwipeFileIsReplacedAndTheWalkStops()
{
    testsupport::TempProgramFolder folder;
    testsupport::TestClock clock(QDateTime(QDate(2026, 12, 21), QTime(23, 59, 58)));
    testsupport::ScriptedPrompter prompter;
    QVERIFY(rt::Database::open());
    fill(QStringLiteral("alpha"));
    fill(QStringLiteral("zlate"));
    // Closed first, so that the file can be overwritten without an open connection on it.
    rt::Database::close();
    const QByteArray garbage(4096, 'x');
    folder.write(QStringLiteral("data/comeinfo.db"), garbage);
    // SQLite takes a journal beside a database as belonging to it and may roll it back into that
    // file, so this one must not be left next to the spare.
    folder.write(QStringLiteral("data/comeinfo.db-journal"), "stale");
    writeSpare(folder);

    const shell::MaintenanceReport r = shell::dataweihu();
    QVERIFY(r.comeinfoDamaged);
    QVERIFY(r.comeinfoReplaced);
    QCOMPARE(r.maintained, QStringList { "alpha" });
    // The damaged file is kept under a dated name; no journal of it stays beside the spare.
    QCOMPARE(QFileInfo(r.movedAside).fileName(), QStringLiteral("comeinfo.db.damaged-20261221-235958"));
    QCOMPARE(folder.read(QStringLiteral("data/comeinfo.db.damaged-20261221-235958")), garbage);
    QVERIFY(!QFile::exists(folder.file(QStringLiteral("data/comeinfo.db-journal"))));
    // The spare stands in its place, and the tables after it wait for the next run.
    QVERIFY(rt::Database::isOpen());
    QVERIFY(rt::Database::damagedFiles().isEmpty());
    QCOMPARE(rt::Database::liveCount(QStringLiteral("comeinfo")), qint64(1));
    QVERIFY(packed(QStringLiteral("alpha")));
    QVERIFY(!packed(QStringLiteral("zlate")));
    QCOMPARE(prompter.messages().size(), 1);
    QVERIFY(prompter.messages().first().contains(QStringLiteral("comeinfo.db.damaged-20261221-235958")));
}

void TestMaintenance::damagedSwipeFileWithoutSpareStays()
{
    testsupport::TempProgramFolder folder;
    testsupport::ScriptedPrompter prompter;
    QVERIFY(rt::Database::open());
    rt::Database::close();
    folder.write(QStringLiteral("data/comeinfo.db"), QByteArray(2048, 'x'));
    const shell::MaintenanceReport r = shell::dataweihu();
    QVERIFY(r.comeinfoDamaged);
    QVERIFY(!r.comeinfoReplaced);
    QCOMPARE(folder.read(QStringLiteral("data/comeinfo.db")), QByteArray(2048, 'x'));
    QCOMPARE(prompter.messages().size(), 1);
    QVERIFY(prompter.messages().first().contains(QStringLiteral("沒有可替換的備份")));
}

void TestMaintenance::swipeTableInUseIsOnlySkipped()
{
    testsupport::TempProgramFolder folder;
    testsupport::ScriptedPrompter prompter;
    // A usable spare is there, so the unchanged swipe file below is due to the table merely being
    // in use, not to a lack of anything to replace it with.
    writeSpare(folder);
    QVERIFY(rt::Database::open());
    fill(QStringLiteral("zlate"));
    rt::TableUse held(QStringLiteral("comeinfo"), false);
    const shell::MaintenanceReport r = shell::dataweihu();
    QVERIFY(!r.comeinfoDamaged);
    QVERIFY(!r.comeinfoReplaced);
    QCOMPARE(r.maintained, QStringList({ "alpha", "zlate" }));
    QVERIFY(packed(QStringLiteral("zlate")));
    QVERIFY(prompter.shown.isEmpty());
    QVERIFY(QDir(folder.file(QStringLiteral("data"))).entryList({ "*damaged*" }, QDir::Files).isEmpty());
}

void TestMaintenance::splashStaysThreeSeconds()
{
    testsupport::TempProgramFolder folder;
    // Shortly before midnight: the minimum time is elapsed time, not the time of day.
    testsupport::TestClock clock(QDateTime(QDate(2026, 12, 21), QTime(23, 59, 59)));
    testsupport::ScriptedPrompter prompter;
    const qint64 start = clock.monotonicMs();
    shell::FrmQianyan splash;
    splash.run();
    // Measured on the test clock. The upper limit catches a splash that adds its three seconds to
    // the maintenance time instead of counting that time in.
    const qint64 shown = clock.monotonicMs() - start;
    QVERIFY2(shown >= 3000 && shown < 3100, qPrintable(QString::number(shown)));
    QVERIFY(!splash.isVisible());
    QVERIFY(splash.report().opened);
    QVERIFY(!splash.report().maintained.isEmpty());
    QCOMPARE(splash.findChild<QLabel*>(QStringLiteral("lblProduct"))->text(), QStringLiteral("VARNEL"));
    QCOMPARE(splash.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(), QStringLiteral("9.0"));
}

void TestMaintenance::menuRunShowsItsTexts_data()
{
    QTest::addColumn<bool>("withTables");
    QTest::newRow("no table") << false;
    QTest::newRow("three tables") << true;
}

void TestMaintenance::menuRunShowsItsTexts()
{
    QFETCH(bool, withTables);
    // Undoes what init() declared, so the run has no table to walk.
    if (!withTables)
        rt::Schema::clear();
    testsupport::TempProgramFolder folder;
    testsupport::ScriptedPrompter prompter;
    QVERIFY(rt::Database::open());
    if (withTables)
        fill(QStringLiteral("alpha"));
    const shell::MaintenanceReport r = shell::menuMaintenance();
    QStringList waits;
    QList<int> ms;
    for (const auto& s : prompter.shown) {
        QCOMPARE(s.kind, QStringLiteral("wait"));
        waits << s.text;
        ms << s.type;
    }
    // For waits the prompter's type holds the time in milliseconds. Two texts come from
    // validation, then one for each table, then the closing one: with three tables 2000, 2000,
    // 1000, 1000, 1000, 3000, without tables 2000, 2000, 3000.
    QStringList expected { QStringLiteral("正在檢驗數據有效性..."), QStringLiteral("數據有效") };
    QList<int> expectedMs { 2000, 2000 };
    for (int i = 0; i < (withTables ? 3 : 0); ++i) {
        expected << QStringLiteral("正在維護數據...");
        expectedMs << 1000;
    }
    expected << QStringLiteral("數據維護完成");
    expectedMs << 3000;
    QCOMPARE(waits, expected);
    QCOMPARE(ms, expectedMs);
    if (withTables)
        QVERIFY(packed(QStringLiteral("alpha")));
    QVERIFY(!QFile::exists(shell::validationReportPath()));
    QVERIFY(rt::Database::isOpen());
}

void TestMaintenance::menuRunReportsWhatValidationFound()
{
    testsupport::TempProgramFolder folder;
    testsupport::ScriptedPrompter prompter;
    QVERIFY(rt::Database::open());
    rt::Database::close();
    folder.write(QStringLiteral("data/zlate.db"), QByteArray(2048, 'x'));
    // Opening must succeed although the file of zlate is unreadable, or validation could not get
    // as far as reporting it.
    QVERIFY(rt::Database::open());
    rt::TableUse held(QStringLiteral("alpha"), false);
    const shell::MaintenanceReport r = shell::menuMaintenance();
    QVERIFY(!r.problems.isEmpty());
    QStringList texts;
    for (const auto& s : prompter.shown)
        texts << s.text;
    QVERIFY(!texts.contains(QStringLiteral("數據有效")));
    // Two separate messages: the first names the table validation found damaged, the second the
    // one skipped because `held` keeps it in use.
    QCOMPARE(prompter.messages().size(), 2);
    QVERIFY(prompter.messages().at(0).startsWith(QStringLiteral("數據檢驗發現問題")));
    QVERIFY(prompter.messages().at(0).contains(QStringLiteral("zlate")));
    QVERIFY(prompter.messages().at(1).contains(QStringLiteral("alpha")));
    QCOMPARE(r.skipped, QStringList { "alpha" });
    // Nothing is replaced from a spare by the menu's run.
    QCOMPARE(folder.read(QStringLiteral("data/zlate.db")), QByteArray(2048, 'x'));
}

QTEST_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
