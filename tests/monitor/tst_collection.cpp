/*
 * Runs collectRecords() against simulated controllers and checks the day's journal, the messages
 * shown and the records each controller still holds. The rule behind the tests is an order: a
 * batch is written and synced before its controller is told to let go of it, so an interruption
 * neither loses nor repeats a record. A test loads records by commands to the site, builds
 * controller items with netItem() and serialItem(), and passes them with a CollectionRun whose
 * callbacks log progress. The interruption tests then collect a second time and import the journal
 * to compare the swipes one by one. The program has its own main() because the kill test starts
 * this same executable again as the collector to be killed.
 */
#include "devices/exchange.h"
#include "monitor/collection.h"
#include "monitor/journalimport.h"
#include "platform/runtime/diskwrite.h"
#include "platform/runtime/progfolder.h"
#include "shell/zq.h"
#include "tests/monitor/monitorfixture.h"
#include "tests/support/simulatedsite.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QtTest>
#include <cerrno>
#include <cstdio>

using namespace monitor;
using testsupport::SimulatedSite;

// Site, program folder, prompter and clock belong to one test; the library bound in initTestCase()
// serves the whole run.
class TestCollection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void recordsLandInTheJournalInOrderUnderTheirController();
    void eachBatchIsSyncedOnceBeforeItsControllerIsTold();
    void aLargeBatchReportsItsProgressEachHundredth();
    void aControllerThatFailsGetsItsMessageAndTheRunGoesOn();
    void whenNoControllerCanBeReadTheEndNamesEachFailure();
    void controllersWithoutRecordsLeaveNoLineAndNoFile();
    void aTransferThatEndsAtOnceKeepsTheControllerLine();
    void aJournalThatCannotBeOpenedFetchesNothing();
    void aFileSizeLimitPartWayLosesAndRepeatsNothing();
    void aTransferInterruptedByTheControllerLosesAndRepeatsNothing();
    void aCollectorKilledPartWayLosesAndRepeatsNothing_data();
    void aCollectorKilledPartWayLosesAndRepeatsNothing();

private:
    QString netItem(const QString& number) const;
    QString serialItem(const QString& number, int port) const;
    int heldRecords(const QString& number);
    // The imported swipes, "controller|card" each, sorted.
    QStringList importedSwipes();
    QByteArray golden(const QString& name) const;

    std::unique_ptr<SimulatedSite> m_site;
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    std::unique_ptr<testsupport::TestClock> m_clock;
};

// Needs VARNEL_PROGRAM_DIR in the environment. When the binding fails, Qt Test runs none of the
// test functions.
void TestCollection::initTestCase()
{
    QVERIFY(shell::bindZq(qEnvironmentVariable("VARNEL_PROGRAM_DIR") + QStringLiteral("/libbrellix.so")));
}

void TestCollection::cleanupTestCase()
{
    shell::releaseZq();
}

// The controllers cover both kinds of link: 0001 and 0003 on the network, 0002 on serial port 2.
// The fixed date is why the tests look for raw/20240304.txt.
void TestCollection::init()
{
    // A fresh site per test: each starts with no records held.
    m_site = std::make_unique<SimulatedSite>(QList<SimulatedSite::Controller> {
        SimulatedSite::net(QStringLiteral("0001")),
        SimulatedSite::serial(QStringLiteral("0002"), 2),
        SimulatedSite::net(QStringLiteral("0003")),
    });
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
    m_folder = std::make_unique<testsupport::TempProgramFolder>();
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    // A run started a minute before midnight writes into the file of its day.
    m_clock = std::make_unique<testsupport::TestClock>(QDateTime(QDate(2024, 3, 4), QTime(23, 59)));
}

// Releases in the reverse of the order in init(), so the site goes last.
void TestCollection::cleanup()
{
    m_clock.reset();
    m_prompter.reset();
    m_folder.reset();
    m_site.reset();
}

// A network item has mode "1" and the address the running site gave that controller, so it can be
// built only after init() has started the site.
QString TestCollection::netItem(const QString& number) const
{
    return devices::controllerItem(
        number, number + QStringLiteral("#控制器"), QStringLiteral("1"), m_site->ip(number), 1);
}

// A serial item has mode "0", no address and the port that matters. The port need not be served:
// the failure tests pass 250 for a controller 0009 the site does not have.
QString TestCollection::serialItem(const QString& number, int port) const
{
    return devices::controllerItem(number, number + QStringLiteral("#控制器"), QStringLiteral("0"), QString(), port);
}

// Asks the simulator for its present state and collects nothing, so it can be called in the middle
// of a run, as the sync observer does. A reply without a record list counts as 0.
int TestCollection::heldRecords(const QString& number)
{
    return int(m_site->state(number).value(QStringLiteral("records")).toArray().size());
}

// Gives an empty array when the file cannot be opened. A caller should rule that out first, or an
// absent fixture could pass for an empty journal.
QByteArray TestCollection::golden(const QString& name) const
{
    QFile f(qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/tests/monitor/data/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestCollection::recordsLandInTheJournalInOrderUnderTheirController()
{
    for (const char* r : { "0012345678902403040801", "0112345678902403040802", "92!PASSWORD!2403040803" })
        QVERIFY(m_site->ok(QStringLiteral("record 1 %1").arg(QLatin1String(r))));
    QVERIFY(m_site->ok(QStringLiteral("record 2 0700000000422403041730")));
    // Held by a controller that is left out of the run, to show that collecting from the others
    // does not touch it.
    QVERIFY(m_site->ok(QStringLiteral("record 3 0012345678902403040900")));

    QList<QPair<int, bool>> marks;
    QStringList titles;
    QList<int> updates;
    // The callbacks are optional: other tests set just the ones they watch, or none.
    CollectionRun run;
    run.baudRate = 9600;
    run.select = [&](int i, bool on) { marks << qMakePair(i, on); };
    run.progressStart
        = [&](const QString& title, int count) { titles << QStringLiteral("%1/%2").arg(title).arg(count); };
    run.progressUpdate = [&](int read) { updates << read; };
    int completed = 0;
    run.progressComplete = [&] { ++completed; };
    const CollectionResult result
        = collectRecords({ netItem(QStringLiteral("0001")), serialItem(QStringLiteral("0002"), 2) }, run);

    QCOMPARE(result.records, 4);
    QVERIFY(!result.writeFailed);
    const QByteArray expected = golden(QStringLiteral("collected_20240304.txt"));
    QVERIFY(!expected.isEmpty());
    QCOMPARE(m_folder->read(QStringLiteral("raw/20240304.txt")), expected);
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("讀取機內信息完成﹗") });
    QCOMPARE(m_prompter->shown.at(0).title, QStringLiteral("信息"));
    QCOMPARE(m_prompter->shown.at(0).type, rt::MB_OK + rt::MB_ICONEXCLAMATION);
    QCOMPARE(m_prompter->beeps, 0);
    QCOMPARE(titles,
        (QStringList { QStringLiteral("[0001]號機正在讀取中.../3"), QStringLiteral("[0002]號機正在讀取中.../1") }));
    // The count starts again with each controller: 1, 2, 3 for 0001, then 1 for 0002.
    QCOMPARE(updates, (QList<int> { 1, 2, 3, 1 }));
    QCOMPARE(completed, 2);
    QCOMPARE(marks, (QList<QPair<int, bool>> { { 0, true }, { 0, false }, { 1, true }, { 1, false } }));
    // Taken over: the collected controllers hold nothing more; the one not chosen keeps its record.
    QCOMPARE(heldRecords(QStringLiteral("0001")), 0);
    QCOMPARE(heldRecords(QStringLiteral("0002")), 0);
    QCOMPARE(heldRecords(QStringLiteral("0003")), 1);

    // A second run of the day appends after the first.
    QVERIFY(m_site->ok(QStringLiteral("record 1 0212345678902403042358")));
    // The new batch gets a controller line of its own although 0001 already has one in the file:
    // batches are appended, not merged.
    collectRecords({ netItem(QStringLiteral("0001")) }, run);
    QCOMPARE(m_folder->read(QStringLiteral("raw/20240304.txt")), expected + "0001\r\n0212345678902403042358\r\n");
}

void TestCollection::eachBatchIsSyncedOnceBeforeItsControllerIsTold()
{
    for (const char* r : { "0012345678902403040801", "0112345678902403040802", "92!PASSWORD!2403040803" })
        QVERIFY(m_site->ok(QStringLiteral("record 1 %1").arg(QLatin1String(r))));
    QVERIFY(m_site->ok(QStringLiteral("record 2 0700000000422403041730")));
    const QString journal = m_folder->file(QStringLiteral("raw/20240304.txt"));
    // What each sync was asked for, and at each sync of the journal what it
    // held and how many records each controller still had.
    QStringList synced;
    QList<QByteArray> journalAtSync;
    QList<QPair<int, int>> heldAtSync;
    // The observer is called from inside the collection. What it reads there is the state at the
    // moment of the sync, which could not be reconstructed after the run.
    rt::setSyncObserver([&](const QString& path) {
        // Paths are kept relative so that the temporary folder's name stays out of the comparison.
        synced << QDir(m_folder->path()).relativeFilePath(path);
        if (path == journal) {
            journalAtSync << m_folder->read(QStringLiteral("raw/20240304.txt"));
            heldAtSync << qMakePair(heldRecords(QStringLiteral("0001")), heldRecords(QStringLiteral("0002")));
        }
    });
    CollectionRun run;
    run.baudRate = 9600;
    const CollectionResult result
        = collectRecords({ netItem(QStringLiteral("0001")), serialItem(QStringLiteral("0002"), 2) }, run);
    // The observer refers to local variables of this test, so it is removed before the first
    // comparison that could leave the function.
    rt::setSyncObserver({});
    QCOMPARE(result.records, 4);
    // Per batch its transfer mark, then the journal once; the first batch
    // lays out the marks' file first (the file and its folder).
    const QStringList batch { QStringLiteral("raw/transfers.txt"), QStringLiteral("raw/20240304.txt") };
    QCOMPARE(synced, (QStringList { QStringLiteral("raw/transfers.txt.part"), QStringLiteral("raw") } + batch + batch));
    // Each batch is on disk whole while its controller still holds it; the first
    // controller was told once its batch was synced, before the second batch.
    const QByteArray expected = golden(QStringLiteral("collected_20240304.txt"));
    QCOMPARE(journalAtSync.size(), 2);
    // The first batch is 78 bytes: the controller line "0001" with CR LF makes 6, and each of the
    // three records has 22 characters plus CR LF, 24 in all.
    QCOMPARE(journalAtSync.at(0), expected.left(6 + 3 * 24));
    QCOMPARE(journalAtSync.at(1), expected);
    QCOMPARE(heldAtSync, (QList<QPair<int, int>> { { 3, 1 }, { 0, 1 } }));
    QCOMPARE(heldRecords(QStringLiteral("0001")), 0);
    QCOMPARE(heldRecords(QStringLiteral("0002")), 0);
}

// A hundredth of 251 rounds down to 2, so the bar moves at 2, 4, up to 250, and once more at 251
// to finish: 126 updates. A batch of three, as in the first test, reports each record.
void TestCollection::aLargeBatchReportsItsProgressEachHundredth()
{
    QVERIFY(m_site->ok(QStringLiteral("fill 1 251")));
    QList<int> updates;
    CollectionRun run;
    run.baudRate = 9600;
    run.progressUpdate = [&](int read) { updates << read; };
    QCOMPARE(collectRecords({ netItem(QStringLiteral("0001")) }, run).records, 251);
    // Every second record of 251, and the last.
    QList<int> expected;
    for (int n = 2; n <= 250; n += 2)
        expected << n;
    QCOMPARE(updates, expected << 251);
}

// Covers two failures that come before any record is transferred. Neither leaves a line in the
// journal, which begins with 0003, and each beeps once, while the completion message does not
// beep.
void TestCollection::aControllerThatFailsGetsItsMessageAndTheRunGoesOn()
{
    QVERIFY(m_site->ok(QStringLiteral("record 3 0012345678902403040900")));
    QVERIFY(m_site->ok(QStringLiteral("record 1 0012345678902403040901")));
    QVERIFY(m_site->ok(QStringLiteral("fail 1 ReadAllRecord")));
    CollectionRun run;
    run.baudRate = 9600;
    // A serial port the simulator does not serve, a controller that refuses the
    // request, and one that delivers.
    const CollectionResult result = collectRecords(
        { serialItem(QStringLiteral("0009"), 250), netItem(QStringLiteral("0001")), netItem(QStringLiteral("0003")) },
        run);
    QCOMPARE(result.records, 1);
    QCOMPARE(m_prompter->messages(),
        (QStringList { QStringLiteral("打開端口錯誤﹗"), QStringLiteral("與[0001]號控制器通訊失敗﹗"),
            QStringLiteral("讀取機內信息完成﹗") }));
    QCOMPARE(m_prompter->shown.at(0).title, QStringLiteral("錯誤"));
    QCOMPARE(m_prompter->shown.at(1).title, QStringLiteral("通訊錯誤"));
    QCOMPARE(m_prompter->beeps, 2);
    QCOMPARE(m_folder->read(QStringLiteral("raw/20240304.txt")), QByteArray("0003\r\n0012345678902403040900\r\n"));
    QCOMPARE(heldRecords(QStringLiteral("0001")), 1);
}

// With nothing collected the closing message lists the failure of each controller ahead of the
// text for no records, one per line. As the test before shows, a run that collected something
// closes with the plain completion text instead.
void TestCollection::whenNoControllerCanBeReadTheEndNamesEachFailure()
{
    QVERIFY(m_site->ok(QStringLiteral("fail 1 ReadAllRecord")));
    CollectionRun run;
    run.baudRate = 9600;
    collectRecords({ serialItem(QStringLiteral("0009"), 250), netItem(QStringLiteral("0001")) }, run);
    QCOMPARE(m_prompter->messages(),
        (QStringList { QStringLiteral("打開端口錯誤﹗"), QStringLiteral("與[0001]號控制器通訊失敗﹗"),
            QStringLiteral("[0009]號控制器打開端口錯誤﹗\n與[0001]號控制器通訊失敗﹗\n機內沒有信息存在﹗") }));
    QCOMPARE(m_prompter->shown.at(2).title, QStringLiteral("信息"));
    QCOMPARE(m_prompter->beeps, 2);
}

void TestCollection::controllersWithoutRecordsLeaveNoLineAndNoFile()
{
    CollectionRun run;
    run.baudRate = 9600;
    int started = 0;
    // Must stay at 0: progress is not started for a controller that reports no records.
    run.progressStart = [&](const QString&, int) { ++started; };
    const CollectionResult result
        = collectRecords({ netItem(QStringLiteral("0001")), serialItem(QStringLiteral("0002"), 2) }, run);
    QCOMPARE(result.records, 0);
    QCOMPARE(started, 0);
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("機內沒有信息存在﹗") });
    QCOMPARE(m_prompter->beeps, 0);
    QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("raw/20240304.txt"))));

    // A day's file with batches in it keeps them untouched.
    QVERIFY(m_folder->write(QStringLiteral("raw/20240304.txt"), "0003\r\n0012345678902403040900\r\n"));
    collectRecords({ netItem(QStringLiteral("0001")) }, run);
    QCOMPARE(m_folder->read(QStringLiteral("raw/20240304.txt")), QByteArray("0003\r\n0012345678902403040900\r\n"));
}

// Here the controller answers the request for its records but refuses the first transfer. That is
// later than a refused ReadAllRecord, which leaves no trace in the journal; by now the batch has
// begun, so its controller line is kept.
void TestCollection::aTransferThatEndsAtOnceKeepsTheControllerLine()
{
    QVERIFY(m_site->ok(QStringLiteral("record 1 0012345678902403040801")));
    QVERIFY(m_site->ok(QStringLiteral("record 1 0012345678902403040802")));
    QVERIFY(m_site->ok(QStringLiteral("fail 1 ReadRecord")));
    CollectionRun run;
    run.baudRate = 9600;
    QList<int> updates;
    int completed = 0;
    run.progressUpdate = [&](int read) { updates << read; };
    run.progressComplete = [&] { ++completed; };
    const CollectionResult result = collectRecords({ netItem(QStringLiteral("0001")) }, run);
    QCOMPARE(result.records, 0);
    QVERIFY(result.transferFailed);
    // The controller's failure is told, and no completion text follows it; the
    // batch holds the controller line only.
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("與[0001]號控制器通訊失敗﹗") });
    QCOMPARE(m_folder->read(QStringLiteral("raw/20240304.txt")), QByteArray("0001\r\n"));
    QVERIFY(updates.isEmpty());
    QCOMPARE(completed, 0);
    // Nothing was taken over: the controller still holds its records.
    QCOMPARE(heldRecords(QStringLiteral("0001")), 2);
}

void TestCollection::aJournalThatCannotBeOpenedFetchesNothing()
{
    QVERIFY(m_site->ok(QStringLiteral("record 1 0012345678902403040801")));
    // A plain file named raw takes the place of the folder, so no journal can be opened beneath
    // it.
    QVERIFY(m_folder->write(QStringLiteral("raw"), "a file where the folder belongs"));
    CollectionRun run;
    run.baudRate = 9600;
    const CollectionResult result = collectRecords({ netItem(QStringLiteral("0001")) }, run);
    QVERIFY(!result.journalOpened);
    QCOMPARE(m_prompter->messages().size(), 1);
    // Just the start of the message is compared, as the rest is left open.
    QVERIFY2(m_prompter->messages().at(0).startsWith(QStringLiteral("無法打開原始數據文件")),
        qPrintable(m_prompter->messages().at(0)));
    QCOMPARE(m_prompter->shown.at(0).type, rt::MB_ICONSTOP);
    // The records stay in the controller for a run that can keep them.
    QCOMPARE(heldRecords(QStringLiteral("0001")), 1);
}

// Imports the journal of 4 March 2024 and returns what arrived in the table. Failures come back as
// a single row of text, since QVERIFY cannot be used in a function that returns a value; the
// caller's comparison then shows the reason. Rows are not made unique, so a record journalled
// twice appears twice and fails the comparison.
QStringList TestCollection::importedSwipes()
{
    if (!monitortest::openTables())
        return { QStringLiteral("the tables did not open") };
    ImportOptions options;
    options.from = options.to = QDate(2024, 3, 4);
    const ImportResult imported = importJournal(options);
    QStringList rows
        = testsupport::rowsOf(QStringLiteral("SELECT %1, %2 FROM %3")
                                  .arg(rt::q(QStringLiteral("控制器编号")), rt::q(QStringLiteral("卡编号")),
                                      rt::Database::qualified(QStringLiteral("comeinfo"))));
    // Closed before the result is examined, so the tables do not stay open when the import has
    // failed.
    monitortest::closeTables();
    if (!imported.ok)
        return { imported.error };
    rows.sort();
    return rows;
}

void TestCollection::aFileSizeLimitPartWayLosesAndRepeatsNothing()
{
    QStringList expected;
    for (int c : { 1, 2, 3 }) {
        for (int i = 0; i < 50; ++i) {
            // Card numbers tell their controller: item 7 of controller 2 is card 2007 and is
            // expected as "0002|0000002007".
            const int card = c * 1000 + i;
            QVERIFY(m_site->ok(QStringLiteral("swipe %1 %2 0").arg(c).arg(card)));
            expected << QStringLiteral("%1|%2").arg(c, 4, 10, QLatin1Char('0')).arg(card, 10, 10, QLatin1Char('0'));
        }
    }
    expected.sort();
    const QStringList items
        = { netItem(QStringLiteral("0001")), serialItem(QStringLiteral("0002"), 2), netItem(QStringLiteral("0003")) };
    CollectionRun run;
    run.baudRate = 9600;
    // The journal may grow to 0001's batch and 20 and a half of 0002's records.
    CollectionResult first;
    {
        // The limit is 1704 bytes: 1206 for the batch of 0001, then 6 for the line of 0002, 480
        // for twenty records and 12 for half of the next. It applies within this block, because
        // the second run has to write past it.
        testsupport::FileSizeLimit limit(rlim_t(6 + 50 * 24 + 6 + 20 * 24 + 12));
        first = collectRecords(items, run);
    }
    QVERIFY(first.writeFailed);
    // Counts the complete batch of 0001; the records of 0002 that had fitted before the limit are
    // not included.
    QCOMPARE(first.records, 50);
    // The failure, with the system's reason, and no completion text after it.
    QCOMPARE(m_prompter->messages().size(), 1);
    const QString message = m_prompter->messages().at(0);
    QVERIFY2(message.contains(QStringLiteral("[0002]號控制器的記錄未能全部保存")), qPrintable(message));
    QVERIFY2(message.contains(qt_error_string(EFBIG)), qPrintable(message));
    // The batch that did not fit is not in the journal at all and still whole in its controller.
    QCOMPARE(m_folder->read(QStringLiteral("raw/20240304.txt")).size(), 6 + 50 * 24);
    QCOMPARE(heldRecords(QStringLiteral("0001")), 0);
    QCOMPARE(heldRecords(QStringLiteral("0002")), 50);
    // Still full because the run ended with the write failure and did not go on to the next
    // controller, unlike after a communication failure.
    QCOMPARE(heldRecords(QStringLiteral("0003")), 50);

    const CollectionResult second = collectRecords(items, run);
    QVERIFY(!second.writeFailed);
    // Controller 0001 is empty by now, so the second run brings 50 from each of the other two.
    QCOMPARE(second.records, 100);
    QCOMPARE(importedSwipes(), expected);
}

void TestCollection::aTransferInterruptedByTheControllerLosesAndRepeatsNothing()
{
    QVERIFY(m_site->ok(QStringLiteral("fill 1 1000")));
    QStringList expected;
    // Fixed width and ascending numbers put this list in sorted order from the start, which is how
    // importedSwipes() returns its rows.
    for (int i = 0; i < 1000; ++i)
        expected << QStringLiteral("0001|%1").arg(1000000 + i, 10, 10, QLatin1Char('0'));
    CollectionRun run;
    run.baudRate = 9600;
    // The controller falls silent part-way through its transfer.
    int shown = 0;
    // Equality with 200 is reached because 1000 records are reported in steps of ten. With another
    // fill count the step could pass over 200 and the controller would never fall silent.
    run.progressUpdate = [&](int read) {
        shown = read;
        if (read == 200)
            QVERIFY(m_site->ok(QStringLiteral("mode 1 silent")));
    };
    const CollectionResult first = collectRecords({ netItem(QStringLiteral("0001")) }, run);
    QVERIFY(first.transferFailed);
    // A range, because the exact record at which the transfer stops after the command is not
    // fixed.
    QVERIFY(first.records >= 200 && first.records < 1000);
    QCOMPARE(shown, first.records); // the bar stops where the transfer stopped
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("與[0001]號控制器通訊失敗﹗") });
    // Those records are on disk; the silent controller could not be told, and holds them still.
    QCOMPARE(m_folder->read(QStringLiteral("raw/20240304.txt")).size(), 6 + first.records * 24);

    QVERIFY(m_site->ok(QStringLiteral("mode 1 normal")));
    // Without this the second run would silence the controller again as soon as its own count
    // reached 200.
    run.progressUpdate = {};
    const CollectionResult second = collectRecords({ netItem(QStringLiteral("0001")) }, run);
    QVERIFY(!second.transferFailed);
    // The controller still offered the records of the first run, yet they are not counted again:
    // if the first kept 210, the second must bring 790.
    QCOMPARE(first.records + second.records, 1000);
    QCOMPARE(heldRecords(QStringLiteral("0001")), 0);
    QCOMPARE(importedSwipes(), expected);
}

// The moment is handed to the child as its last argument, and main() treats anything but
// "fetching" as the stop at the sync. The second column is the number of records the journal must
// hold after the kill.
void TestCollection::aCollectorKilledPartWayLosesAndRepeatsNothing_data()
{
    QTest::addColumn<QString>("moment");
    QTest::addColumn<int>("inJournal");
    // Stopped while the records come: nothing written, nothing confirmed.
    QTest::newRow("while fetching") << "fetching" << 0;
    // Stopped with the batch written, before the controller heard it is kept:
    // the next fetch tells it from the transfer mark, and nothing comes twice.
    QTest::newRow("before the controller is told") << "synced" << 600;
}

void TestCollection::aCollectorKilledPartWayLosesAndRepeatsNothing()
{
    QFETCH(QString, moment);
    QFETCH(int, inJournal);
    QVERIFY(m_site->ok(QStringLiteral("fill 1 600")));
    QStringList expected;
    for (int i = 0; i < 600; ++i)
        expected << QStringLiteral("0001|%1").arg(1000000 + i, 10, 10, QLatin1Char('0'));
    // A collector in a process of its own, stopped with SIGKILL at that moment.
    QProcess child;
    // Standard error goes straight through, so the line awaited below on standard output is the
    // child's signal and not a stray warning.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Child and test share the program folder, and the simulated site stays with the test process,
    // so both the journal and the controller survive the kill.
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--collect-child"), m_folder->path(), netItem(QStringLiteral("0001")), moment });
    QVERIFY(child.waitForStarted(5000));
    QVERIFY(child.waitForReadyRead(10000)); // it prints a line at that moment and waits there
    child.kill();
    QVERIFY(child.waitForFinished(5000));
    const QByteArray journal = m_folder->read(QStringLiteral("raw/20240304.txt"));
    // One line is subtracted for the controller line: 601 lines mean 600 records. An empty journal
    // has no such line and is counted as 0 directly.
    QCOMPARE(journal.isEmpty() ? 0 : int(journal.count('\n')) - 1, inJournal);
    QCOMPARE(heldRecords(QStringLiteral("0001")), 600);

    CollectionRun run;
    run.baudRate = 9600;
    const CollectionResult again = collectRecords({ netItem(QStringLiteral("0001")) }, run);
    // Gives 600 when nothing had been written and 0 when the whole batch was already there. In the
    // second case the run still has work to do: it lets the controller release its records, as the
    // next check shows.
    QCOMPARE(again.records, 600 - inJournal);
    QCOMPARE(heldRecords(QStringLiteral("0001")), 0);
    QCOMPARE(importedSwipes(), expected);
}

// Serves as the test program or, with five arguments starting with the switch, as the collector.
// The child sets up folder, clock, prompter and library itself, since none of the fixture's init()
// runs in it.
int main(int argc, char** argv)
{
    // The child of aCollectorKilledPartWayLosesAndRepeatsNothing: a collection of
    // one controller that stops to be killed while its records come
    // ("fetching") or when its batch is about to be synced ("synced").
    if (argc == 5 && qstrcmp(argv[1], "--collect-child") == 0) {
        QCoreApplication app(argc, argv);
        rt::setProgramFolder(QString::fromLocal8Bit(argv[2]));
        // The same time as in init(), so the child writes to the journal file the test looks at.
        testsupport::TestClock clock(QDateTime(QDate(2024, 3, 4), QTime(23, 59)));
        testsupport::ScriptedPrompter prompter;
        if (!shell::bindZq(qEnvironmentVariable("VARNEL_PROGRAM_DIR") + QStringLiteral("/libbrellix.so")))
            return 2;
        const bool whileFetching = qstrcmp(argv[4], "fetching") == 0;
        // Announces the stop and then waits to be killed. The flush is needed because output to a
        // pipe is buffered, and the parent would otherwise wait for a line that never leaves this
        // process.
        const auto stopHere = [] {
            std::printf("stopped\n");
            std::fflush(stdout);
            for (;;)
                QThread::sleep(1);
        };
        const QString journal = rt::progPath(QStringLiteral("raw/20240304.txt"));
        // The transfer mark is synced before the journal, so waiting for the journal's path means
        // that the mark is already in place when the child stops.
        rt::setSyncObserver([&](const QString& path) {
            if (!whileFetching && path == journal)
                stopHere();
        });
        CollectionRun run;
        run.baudRate = 9600;
        // Stops at the first progress report, when records have arrived but the batch has not yet
        // been written.
        run.progressUpdate = [&](int read) {
            if (whileFetching && read > 0)
                stopHere();
        };
        collectRecords({ QString::fromLocal8Bit(argv[3]) }, run);
        // Reached when neither stop took effect. No line has been printed then, so the parent's
        // wait for output fails and the test with it.
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestCollection test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_collection.moc"
