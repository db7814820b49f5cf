/*
 * Runs the live monitor against simulated controllers and follows the records from there into the
 * day journal, the online table, the counters and the signals. Each test gets a new site, database
 * and clock; registerSite() then describes the controllers to the program, and monitorNodes()
 * turns that into the tree the monitor walks through. A run is asynchronous: start() returns, the
 * work goes on in the event loop, and the key source, asked before each controller, ends it with
 * Esc. The last tests call the decoding and counting functions directly, without a run.
 */
#include "devices/paramtables.h"
#include "devices/registry.h"
#include "monitor/livemonitor.h"
#include "monitor/tables.h"
#include "platform/runtime/database.h"
#include "shell/schema_people.h"
#include "shell/zq.h"
#include "tests/support/simulatedsite.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

using namespace monitor;
using testsupport::SimulatedSite;

namespace {

// Stores one order for a card. Department and post are made from the name, so 張三 belongs to 張三部,
// and a row in the list shows by its department which order it came from. The engine's error is
// logged, since the caller gets no more than false.
bool addOrder(const QString& card, const QString& person, const QString& name, const QString& state,
    const QString& photo = QStringLiteral(""))
{
    rt::EngineError e;
    const bool ok = rt::Database::exec(
        QStringLiteral("INSERT INTO %1 (\"卡编号\", \"用户编号\", \"用户姓名\", \"部门名称\", \"职务\", \"备注\", \"状态\") "
                       "VALUES (?, ?, ?, ?, ?, ?, ?)")
            .arg(rt::Database::qualified(QStringLiteral("orders"))),
        { card, person, name, QString(name + QStringLiteral("部")), QString(name + QStringLiteral("職")), photo, state },
        &e);
    if (!ok)
        qWarning() << e.text;
    return ok;
}

// The rows of `online` in stored order: 姓名|卡号|部门|时间|位置|状态|事件|照片.
QStringList onlineRows()
{
    QSqlQuery q(rt::Database::db());
    q.exec(QStringLiteral("SELECT \"姓名\", \"卡号\", \"部门\", \"时间\", \"位置\", \"状态\", \"事件\", \"照片\" FROM %1 "
                          "ORDER BY rowid")
               .arg(rt::Database::qualified(QStringLiteral("online"))));
    QStringList rows;
    while (q.next()) {
        QStringList v;
        // The bound is the number of columns in the SELECT above; the two must be changed
        // together.
        for (int i = 0; i < 8; ++i)
            v << q.value(i).toString();
        rows << v.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

// Controllers 0001 to 0003 are simulated. Controller 0004 is registered but has no counterpart, so
// every run over the full tree also meets one that cannot be opened.
class TestLiveMonitor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void aPassFetchesTheNewRecordsIntoTheJournalAndTheList();
    void nodeImagesFollowEachControllersAnswer();
    void aRunWithoutRecordsLeavesNoJournal();
    void escapeStopsBeforeTheNextController();
    void aSilentControllerDoesNotHoldUpTheScreen();
    void cardLeadsToItsRegisteredOrder_data();
    void cardLeadsToItsRegisteredOrder();
    void locationTexts_data();
    void locationTexts();
    void counters_data();
    void counters();
    void recordsWaitingBit_data();
    void recordsWaitingBit();

private:
    // Runs the monitor over the tree until the key source gives Esc at its
    // `escapeAt`-th test (a pass over n nodes takes n tests).
    bool runUntilEscape(LiveMonitor& m, int escapeAt);
    void registerSite();

    std::unique_ptr<SimulatedSite> m_site;
    std::unique_ptr<testsupport::TempDatabase> m_db;
    std::unique_ptr<testsupport::TestClock> m_clock;
};

// The library is bound once for all tests and released after the last one. If this fails, QtTest
// runs none of them.
void TestLiveMonitor::initTestCase()
{
    QVERIFY(shell::bindZq(qEnvironmentVariable("VARNEL_PROGRAM_DIR") + QStringLiteral("/libbrellix.so")));
}

void TestLiveMonitor::cleanupTestCase()
{
    shell::releaseZq();
}

void TestLiveMonitor::init()
{
    m_site = std::make_unique<SimulatedSite>(QList<SimulatedSite::Controller> {
        SimulatedSite::net(QStringLiteral("0001")),
        SimulatedSite::serial(QStringLiteral("0002"), 2, QString(), QStringLiteral("F")),
        SimulatedSite::net(QStringLiteral("0003")),
    });
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
    // Written with new because std::make_unique cannot take a braced list of functions: it has no
    // type from which the parameter could be deduced.
    m_db.reset(new testsupport::TempDatabase(
        { devices::declareParameterTables, shell::declarePeopleTables, declareMonitorTables }));
    QVERIFY2(m_db->opened, qPrintable(m_db->openError));
    // The runs write to raw/20240304.txt because of this date.
    m_clock = std::make_unique<testsupport::TestClock>(QDateTime(QDate(2024, 3, 4), QTime(10, 0)));
}

void TestLiveMonitor::cleanup()
{
    // Taken down in the reverse order of init(). A test's monitor is a local variable and is gone
    // before this runs.
    m_clock.reset();
    m_db.reset();
    m_site.reset();
}

// Controllers 0001 (A, network), 0002 (F, serial COM2), 0003 (A, network) and
// 0004 (A, on a serial port nobody serves), one door of each in use, and the
// doors 0004 and 0009 named.
void TestLiveMonitor::registerSite()
{
    devices::Registry r;
    // The settings are changed in one registry object and stored together at the end, so store()
    // has to remain the last call.
    QVERIFY(r.load());
    for (int c : { 1, 3 }) {
        QVERIFY(r.setControllerMode(c, QStringLiteral("1")));
        // The number is padded to four digits, 1 becoming 0001, because the site knows its
        // controllers by that text.
        QVERIFY(r.setControllerIp(c, m_site->ip(QStringLiteral("%1").arg(c, 4, 10, QLatin1Char('0')))));
    }
    QVERIFY(r.setControllerMode(2, QStringLiteral("0")));
    r.setControllerPort(2, 2);
    QVERIFY(r.setControllerType(2, QStringLiteral("F")));
    QVERIFY(r.setControllerMode(4, QStringLiteral("0")));
    // Opening this port fails, which gives the tests a controller that is unreachable from the
    // start.
    r.setControllerPort(4, 250);
    r.setControllerName(1, QStringLiteral("大門"));
    r.setControllerName(2, QStringLiteral("車庫"));
    r.setControllerName(3, QStringLiteral("倉庫"));
    r.setDoorName(4, QStringLiteral("正門"));
    r.setDoorName(9, QStringLiteral("車庫出口"));
    // Doors count four to a controller: 4 = 1 * 4 + 0, 9 = 2 * 4 + 1, 12 = 3 * 4 + 0 and 16 = 4 *
    // 4 + 0. That is one door for each of the four controllers.
    for (int door : { 4, 9, 12, 16 })
        QVERIFY(r.setDoorInUse(door, true));
    QVERIFY(r.store());
}

bool TestLiveMonitor::runUntilEscape(LiveMonitor& m, int escapeAt)
{
    int tests = 0;
    // Counts the tests of the keyboard and answers Esc from the given one on. With four nodes, 5
    // means one full pass and a stop before the second, and 2 means a stop after the first
    // controller. The function refers to a local counter, so it must be replaced before the
    // monitor is started again, as each call here does.
    m.setKeySource([&tests, escapeAt] { return ++tests >= escapeAt ? LiveMonitor::kEscape : 0; });
    QSignalSpy stopped(&m, &LiveMonitor::stopped);
    if (!m.start())
        return false;
    // The wait turns the event loop in which the run does its work. A run that does not stop
    // within 30 seconds gives false instead of hanging.
    return stopped.wait(30000);
}

void TestLiveMonitor::aPassFetchesTheNewRecordsIntoTheJournalAndTheList()
{
    registerSite();
    const QByteArray earlier = "0003\r\n0012345678902403040700\r\n";
    QVERIFY(m_db->folder.write(QStringLiteral("raw/20240304.txt"), earlier));
    QVERIFY(addOrder(QStringLiteral("0012345678"), QStringLiteral("000007"), QStringLiteral("張三"),
        QStringLiteral("註冊")));
    // 0001: an entry at door 0004, an alarm clear, a swipe with 30 February, an
    // anti-passback swipe; 0002: an exit at door 0009 (reader 3), an emergency opening.
    for (const char* r : { "0000123456782403040801", "90!CLRALARM!2403040802", "1000123456782402300803",
             "2000123456782403040804" })
        QVERIFY(m_site->ok(QStringLiteral("record 1 %1").arg(QLatin1String(r))));
    for (const char* r : { "0399999999992403040805", "94!SOFTOPEN!2403040806" })
        QVERIFY(m_site->ok(QStringLiteral("record 2 %1").arg(QLatin1String(r))));

    LiveMonitor m;
    m.setNodes(monitorNodes());
    QCOMPARE(m.nodes().size(), 4);
    m.setBaudRate(9600);
    QSignalSpy batches(&m, &LiveMonitor::batch);
    QVERIFY(runUntilEscape(m, 5));

    // Controller 0003 had nothing to deliver and 0004 could not be opened, so neither adds a
    // controller line. The 0003 at the top belongs to the earlier content.
    QCOMPARE(m_db->folder.read(QStringLiteral("raw/20240304.txt")),
        earlier
            + "0001\r\n0000123456782403040801\r\n90!CLRALARM!2403040802\r\n1000123456782402300803\r\n"
              "2000123456782403040804\r\n0002\r\n0399999999992403040805\r\n94!SOFTOPEN!2403040806\r\n");
    // The location names door and controller where the record has a door, and the controller alone
    // where it has none. Card 9999999999 has no order, so its name and department stay empty, but
    // the row is still shown.
    QCOMPARE(onlineRows(),
        (QStringList {
            QStringLiteral("張三|0012345678|張三部|2024-03-04 08:01:00|0004 正門 0001 大門|進門|正常打卡|"),
            QStringLiteral("|!CLRALARM!||2024-03-04 08:02:00|0001 大門||清除報警|"),
            QStringLiteral("張三|0012345678|張三部|2024-03-04 08:04:00|0004 正門 0001 大門|進門|潛回禁止|"),
            QStringLiteral("|9999999999||2024-03-04 08:05:00|0009 車庫出口 0002 車庫|出門|正常打卡|"),
            QStringLiteral("|!SOFTOPEN!||2024-03-04 08:06:00|0002 車庫||軟件緊急開門|"),
        }));
    // One batch per controller with records; the invalid date neither a row nor a count.
    QCOMPARE(batches.size(), 2);
    QCOMPARE(batches.at(0).at(1).value<QList<RecordView>>().size(), 3);
    // The anti-passback swipe is listed but not counted as an entry, so two rows saying 進門 give a
    // count of one.
    QCOMPARE(m.counters().in, 1);
    QCOMPARE(m.counters().out, 1);
    QCOMPARE(counterDigits(m.counters()), QStringLiteral("00010001"));
    // Taken over: the controllers hold nothing more.
    QCOMPARE(m_site->state(QStringLiteral("0001")).value(QStringLiteral("records")).toArray().size(), 0);

    // A second run of the same opening appends after the first and decodes only its own lines.
    QVERIFY(m_site->ok(QStringLiteral("record 3 0612345678902403040900")));
    QVERIFY(runUntilEscape(m, 5));
    QCOMPARE(onlineRows().size(), 6);
    QVERIFY(onlineRows().last().startsWith(QStringLiteral("|1234567890||2024-03-04 09:00:00|0015 ")));
    QCOMPARE(counterDigits(m.counters()), QStringLiteral("00020001"));
    QVERIFY(m_db->folder.read(QStringLiteral("raw/20240304.txt")).endsWith("0003\r\n0612345678902403040900\r\n"));
}

void TestLiveMonitor::nodeImagesFollowEachControllersAnswer()
{
    registerSite();
    QVERIFY(m_site->ok(QStringLiteral("fail 3 ReadState")));
    LiveMonitor m;
    m.setNodes(monitorNodes());
    m.setBaudRate(9600);
    QList<int> visits;
    QList<QPair<int, int>> images;
    // The signals carry the position in the node list, not the controller number: index 0 is
    // controller 0001.
    connect(&m, &LiveMonitor::visiting, this, [&](int i) { visits << i; });
    connect(&m, &LiveMonitor::nodeImage, this, [&](int i, int image) { images << qMakePair(i, image); });
    QVERIFY(runUntilEscape(m, 5));
    QCOMPARE(visits, (QList<int> { 0, 1, 2, 3 }));
    // 0001 (A) answers, 0002 (F) answers, 0003 refuses the state (its connection
    // is closed, or 0004's open would not even be tried on a free line), 0004
    // cannot be opened; then every node shows its own image again.
    QCOMPARE(images,
        (QList<QPair<int, int>> { { 0, ImageAAnswered }, { 1, ImageFAnswered }, { 2, ImageAFailed },
            { 3, ImageAFailed }, { 0, ImageA }, { 1, ImageF }, { 2, ImageA }, { 3, ImageA } }));

    // A controller that answered and then does not.
    images.clear();
    // The faults change places: 0001 now fails after having answered, and 0003 answers again. An
    // image must follow the latest visit and not stick to an earlier result.
    QVERIFY(m_site->ok(QStringLiteral("fail 1 ReadState")));
    QVERIFY(m_site->ok(QStringLiteral("fail 3 off")));
    QVERIFY(runUntilEscape(m, 5));
    // Only the pass is compared; the images that restore the tree come after these four.
    QCOMPARE(images.mid(0, 4),
        (QList<QPair<int, int>> {
            { 0, ImageAFailed }, { 1, ImageFAnswered }, { 2, ImageAAnswered }, { 3, ImageAFailed } }));
}

void TestLiveMonitor::aRunWithoutRecordsLeavesNoJournal()
{
    registerSite();
    LiveMonitor m;
    m.setNodes(monitorNodes());
    m.setBaudRate(9600);
    // Eight tests cover two passes over four nodes, and the ninth gives Esc.
    QVERIFY(runUntilEscape(m, 9)); // two passes
    QVERIFY(!QFile::exists(m_db->folder.file(QStringLiteral("raw/20240304.txt"))));
    QVERIFY(onlineRows().isEmpty());

    // With no controller in the tree the run only tests the keyboard.
    LiveMonitor empty;
    // There is nobody to visit, yet the run must keep asking for the key, or it could never be
    // ended.
    QVERIFY(runUntilEscape(empty, 3));
    QVERIFY(!QFile::exists(m_db->folder.file(QStringLiteral("raw/20240304.txt"))));
}

void TestLiveMonitor::escapeStopsBeforeTheNextController()
{
    registerSite();
    QVERIFY(m_site->ok(QStringLiteral("record 1 0012345678902403040801")));
    QVERIFY(m_site->ok(QStringLiteral("record 3 0012345678902403040802")));
    LiveMonitor m;
    m.setNodes(monitorNodes());
    m.setBaudRate(9600);
    QList<int> visits;
    connect(&m, &LiveMonitor::visiting, this, [&](int i) { visits << i; });
    // Esc is pressed while 0001's records are fetched: that batch is finished,
    // and 0002 is not visited.
    QVERIFY(runUntilEscape(m, 2));
    // The first test lets 0001 be visited and the second, before 0002, stops the run.
    QCOMPARE(visits, QList<int> { 0 });
    QCOMPARE(onlineRows().size(), 1);
    QCOMPARE(m_db->folder.read(QStringLiteral("raw/20240304.txt")), QByteArray("0001\r\n0012345678902403040801\r\n"));
    // The record of 0003 is still held by the controller, so stopping early loses nothing.
    QCOMPARE(m_site->state(QStringLiteral("0003")).value(QStringLiteral("records")).toArray().size(), 1);
    QVERIFY(!m.running());
}

void TestLiveMonitor::aSilentControllerDoesNotHoldUpTheScreen()
{
    registerSite();
    QVERIFY(m_site->ok(QStringLiteral("mode 1 silent")));
    LiveMonitor m;
    m.setNodes(monitorNodes());
    m.setBaudRate(9600);
    int tests = 0;
    // Set up by hand rather than with runUntilEscape(), because the timer has to be started
    // between start() and the wait. Esc comes at the second test, so the run consists of the
    // silent controller alone.
    m.setKeySource([&tests] { return ++tests >= 2 ? LiveMonitor::kEscape : 0; });
    QSignalSpy stopped(&m, &LiveMonitor::stopped);
    QVERIFY(m.start());
    // While 0001 keeps the exchange waiting, the event loop goes on turning.
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
    tick.start(20);
    QVERIFY(stopped.wait(30000));
    // A QTimer fires only while the event loop turns. An exchange that blocked the thread would
    // leave the count near 0; five ticks of 20 ms stand for at least 100 ms of free running.
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
}

void TestLiveMonitor::cardLeadsToItsRegisteredOrder_data()
{
    QTest::addColumn<QStringList>("orders"); // person:state, in the order stored
    QTest::addColumn<QString>("holder");
    QTest::newRow("cancelled earlier holder, registered current one")
        << QStringList { "000003:註銷", "000007:註冊" } << "000007";
    QTest::newRow("registered stored first") << QStringList { "000007:註冊", "000003:註銷" } << "000007";
    // 000009 is stored first and loses, so among registered orders the number decides and not the
    // position.
    QTest::newRow("two registered: the lower number") << QStringList { "000009:註冊", "000004:註冊" } << "000004";
    // Without a registered order the card still leads to a person: 000005 is the lower number,
    // although stored second and reported lost.
    QTest::newRow("none registered: the first by number")
        << QStringList { "000009:註銷", "000005:掛失" } << "000005";
    QTest::newRow("no order") << QStringList {} << "";
}

void TestLiveMonitor::cardLeadsToItsRegisteredOrder()
{
    QFETCH(QStringList, orders);
    QFETCH(QString, holder);
    for (const QString& o : orders)
        QVERIFY(addOrder(QStringLiteral("0012345678"), o.section(QLatin1Char(':'), 0, 0),
            QStringLiteral("P") + o.left(6), o.section(QLatin1Char(':'), 1)));
    // Another card with a registered order of a lower number never counts.
    QVERIFY(addOrder(QStringLiteral("0012345679"), QStringLiteral("000001"), QStringLiteral("X"),
        QStringLiteral("註冊")));
    // The site need not be registered here, since the holder depends on the card alone.
    const std::optional<RecordView> v = viewOfLine(QStringLiteral("0001"), "0000123456782403040801");
    QVERIFY(v);
    QCOMPARE(v->person, holder);
    QCOMPARE(v->name, holder.isEmpty() ? QString() : QStringLiteral("P") + holder);
}

void TestLiveMonitor::locationTexts_data()
{
    QTest::addColumn<QString>("controller");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("event");
    QTest::newRow("card at reader 3 of 0002") << "0002" << QByteArray("0312345678902403040801")
                                              << "0009 車庫出口 0002 車庫" << "正常打卡";
    QTest::newRow("alarm clear of 0001") << "0001" << QByteArray("90!CLRALARM!2403040801") << "0001 大門"
                                         << "清除報警";
    // Digit 2 of controller 0001 would be door 6, but an alarm of this kind has no door, so the
    // controller alone is named.
    QTest::newRow("tamper alarm, digit 2 of 0001") << "0001" << QByteArray("92!ALMALARM!2403040801") << "0001 大門"
                                                   << "防撬報警";
    QTest::newRow("emergency opening of 0003") << "0003" << QByteArray("94!SOFTOPEN!2403040801") << "0003 倉庫"
                                               << "軟件緊急開門";
    QTest::newRow("timed opening of slot 1 of 0002") << "0002" << QByteArray("91!SOFTOPEN!2403040801")
                                                     << "0009 車庫出口 0002 車庫" << "軟件限時開門";
    QTest::newRow("password opening at door 0004") << "0001" << QByteArray("90!PASSWORD!2403040801")
                                                   << "0004 正門 0001 大門" << "密碼開門";
    // The text comes from the tag and does not need a location: a record whose place cannot be
    // found is still shown, with the location empty.
    QTest::newRow("no such door row") << "0254" << QByteArray("9F!CLRALARM!2403040801") << "" << "清除報警";
}

void TestLiveMonitor::locationTexts()
{
    QFETCH(QString, controller);
    QFETCH(QByteArray, line);
    QFETCH(QString, location);
    QFETCH(QString, event);
    registerSite();
    const std::optional<RecordView> v = viewOfLine(controller, line);
    QVERIFY(v);
    QCOMPARE(v->location, location);
    QCOMPARE(v->record.eventText, event);
}

void TestLiveMonitor::counters_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QString>("digits");
    QList<QByteArray> tenInThreeOut;
    for (int i = 0; i < 10; ++i)
        tenInThreeOut << "0012345678902403040801";
    // The three exits are of types 0, 1 and 6, at the odd readers 1, 3 and 7. With the ten entries
    // of type 0 they show that a normal swipe, a first card and a card with PIN all count.
    tenInThreeOut << "0112345678902403040801" << "1312345678902403040801" << "6712345678902403040801";
    QTest::newRow("10 in, 3 out") << tenInThreeOut << "00100003";
    QTest::newRow("other types do not count")
        << QList<QByteArray> { "2012345678902403040801", "3112345678902403040801", "90!CLRALARM!2403040801" }
        << "00000000";
    // Both lines have a type that counts, so nothing but the impossible date or the hour 24 can
    // keep them out.
    QTest::newRow("invalid date or time does not count")
        << QList<QByteArray> { "1012345678902402300801", "0012345678902403042401" } << "00000000";
}

void TestLiveMonitor::counters()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QString, digits);
    Counters c;
    const BatchRows rows = decodeBatch(QStringLiteral("0001"), lines, c);
    // Lines that are no records are passed over without an error, even when the batch holds no
    // others.
    QVERIFY(rows.error.isEmpty());
    QCOMPARE(counterDigits(c), digits);
    // Each number has four digits, so 12345 is held at 9999. Cutting off digits would show 2345 or
    // push the second number out of place.
    QCOMPARE(counterDigits(Counters { 12345, 9999 }), QStringLiteral("99999999"));
}

void TestLiveMonitor::recordsWaitingBit_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("waiting");
    QTest::newRow("none") << 0 << false;
    QTest::newRow("records") << 2 << true;
    QTest::newRow("alarm only") << 1 << false;
    // The sum is 23. Other bits may be set at the same time, so the bit of value 2 has to be
    // tested alone rather than the whole value compared with 2.
    QTest::newRow("alarm, records, card, door held") << (1 | 2 | 4 | 16) << true;
    // 260 is not zero and has bits set in both bytes, but 260 & 2 is 0, so no records are waiting.
    QTest::newRow("bit 2 above the low byte only") << 256 + 4 << false;
}

void TestLiveMonitor::recordsWaitingBit()
{
    QFETCH(int, state);
    QFETCH(bool, waiting);
    QCOMPARE(recordsWaiting(state), waiting);
}

// Runs with a QCoreApplication, so no display is needed; the event loop the monitor depends on is
// there all the same.
QTEST_GUILESS_MAIN(TestLiveMonitor)
#include "tst_livemonitor.moc"
