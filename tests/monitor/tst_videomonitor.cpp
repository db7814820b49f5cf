/*
 * Runs the video watch against a simulated controller, a test camera, a temporary database, a
 * scripted prompter and a clock the tests set. The usual path is to register the controller, load
 * records into it, start the watch, wait for the beep that closes the first batch and press Esc.
 * The tests then look at the pictures filed by day, the raw journal, the display signal and the
 * messages shown. The simulated site lives for the whole run, while init() renews the rest and
 * puts the controller back to a known state. Settings are read when a watch is built, so
 * registerSite() has to come before it.
 */
#include "devices/paramtables.h"
#include "devices/registry.h"
#include "monitor/tables.h"
#include "monitor/videomonitor.h"
#include "platform/capture/testcamera.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "shell/schema_people.h"
#include "tests/support/programsite.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

using namespace monitor;
using testsupport::ProgramSite;
using testsupport::SimulatedSite;

class TestVideoMonitor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void settings_data();
    void settings();
    void aBatchFilesItsOneSnapshotUnderEachRecentKnownSwipe();
    void aSwipeJustBeforeMidnightGoesUnderItsOwnDate();
    void swipesAreMeasuredAgainstTheControllersOwnClock_data();
    void swipesAreMeasuredAgainstTheControllersOwnClock();
    void nothingIsFiledWithoutASnapshot_data();
    void nothingIsFiledWithoutASnapshot();
    void escapeDisconnectsTellsThenEnds();
    void aControllerThatCannotBeOpenedEndsTheWatch();

private:
    void registerSite(int serialPortOf1 = 0);
    // Sets controller 0001's clock; it runs on from there.
    bool setControllerClock(const QDateTime& t);
    bool addOrder(const QString& card, const QString& person, const QString& name);
    // Runs the watch until its first batch has been shown, then presses Esc.
    bool watchOneBatch(VideoWatch& watch);
    QStringList filedPictures();

    std::unique_ptr<ProgramSite> m_site;
    std::unique_ptr<testsupport::TempDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    std::unique_ptr<testsupport::TestClock> m_clock;
    // Read by the key source that watchOneBatch() installs; setting it is how a test presses Esc.
    bool m_escape = false;
};

void TestVideoMonitor::initTestCase()
{
    m_site = std::make_unique<ProgramSite>(
        QList<SimulatedSite::Controller> { SimulatedSite::net(QStringLiteral("0001")) });
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
}

void TestVideoMonitor::cleanupTestCase()
{
    m_site.reset();
}

void TestVideoMonitor::init()
{
    // Built with new because std::make_unique cannot pass on a bare braced list.
    m_db.reset(new testsupport::TempDatabase(
        { devices::declareParameterTables, shell::declarePeopleTables, declareMonitorTables }));
    QVERIFY2(m_db->opened, qPrintable(m_db->openError));
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    // The times in the tests are counted from this moment; a swipe at 09:59 is 90 seconds old.
    m_clock = std::make_unique<testsupport::TestClock>(QDateTime(QDate(2024, 3, 4), QTime(10, 0, 30)));
    m_escape = false;
    // The site runs on from one test to the next, so what an earlier test left in it, such as the
    // ReadTime failure, has to be taken back here.
    QVERIFY(m_site->ok(QStringLiteral("reset 1")));
    QVERIFY(m_site->ok(QStringLiteral("fail 1 off")));
    // The controller's clock keeps the PC's time unless a test says otherwise.
    QVERIFY(setControllerClock(m_clock->now()));
}

bool TestVideoMonitor::setControllerClock(const QDateTime& t)
{
    // For init()'s time the command reads "clock 1 2024-03-04T10:00:30".
    return m_site->ok(QStringLiteral("clock 1 %1").arg(t.toString(Qt::ISODate)));
}

// Undoes init() in reverse order. The camera and the watch are locals of the tests and are gone by
// now.
void TestVideoMonitor::cleanup()
{
    m_clock.reset();
    m_prompter.reset();
    m_db.reset();
}

// Registers controller 1 over the network at the simulated site's address, or, with a port above
// 0, on that serial port, which lets a test point it away from the simulator. The default settings
// written at the end choose this controller and the Preview mode.
void TestVideoMonitor::registerSite(int serialPortOf1)
{
    devices::Registry r;
    QVERIFY(r.load());
    if (serialPortOf1 > 0) {
        r.setControllerPort(1, serialPortOf1);
    } else {
        QVERIFY(r.setControllerMode(1, QStringLiteral("1")));
        QVERIFY(r.setControllerIp(1, m_site->ip(QStringLiteral("0001"))));
    }
    r.setControllerName(1, QStringLiteral("大門"));
    QVERIFY(r.setDoorInUse(4, true));
    // The edits are made on a local registry, so they have to be stored before the method returns.
    QVERIFY(r.store());
    QVERIFY(rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("ReaderId"), QStringLiteral("1")));
    // A test that wants another mode must write it after this call and before readVideoSettings().
    QVERIFY(rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("WindowMode"), QStringLiteral("Preview")));
    QVERIFY(rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("BaudRate"), QStringLiteral("9600")));
}

// Ties a card to a person, which is what makes its swipes known: with card 0000000011 given to
// 000011, the pictures are filed under 000011. The result is returned so that the caller's own
// QVERIFY can stop the test.
bool TestVideoMonitor::addOrder(const QString& card, const QString& person, const QString& name)
{
    return rt::Database::exec(
        QStringLiteral("INSERT INTO %1 (\"卡编号\", \"用户编号\", \"用户姓名\", \"状态\") VALUES (?, ?, ?, '註冊')")
            .arg(rt::Database::qualified(QStringLiteral("orders"))),
        { card, person, name });
}

// Returns false when the watch does not start, when no beep comes within 15 seconds, or when the
// watch has not ended 15 seconds after Esc. A test without records cannot use it, since no batch
// would beep.
bool TestVideoMonitor::watchOneBatch(VideoWatch& watch)
{
    m_escape = false;
    // The watch asks this function for a key, and 0 means none. It reads m_escape at the time of
    // asking, so the flag can change while the watch runs.
    watch.setKeySource([this] { return m_escape ? VideoWatch::kEscape : 0; });
    QSignalSpy ended(&watch, &VideoWatch::ended);
    watch.start();
    if (!watch.watching())
        return false;
    // Taken after start(), so that a beep made while starting is not mistaken for the end of a
    // batch.
    const int beeps = m_prompter->beeps;
    // The batch is done once it has beeped.
    if (!QTest::qWaitFor([&] { return m_prompter->beeps > beeps; }, 15000))
        return false;
    // Raised right before the wait, because QSignalSpy::wait() reports a signal only if it arrives
    // while waiting.
    m_escape = true;
    return ended.wait(15000);
}

// Gives "day/file" for the pictures in the day folders, sorted by day and then by name, so that
// lists can be compared directly. The file temporary.jpg lies beside the day folders and is
// therefore not listed; a missing picture folder gives an empty list.
QStringList TestVideoMonitor::filedPictures()
{
    QStringList files;
    QDir picture(m_db->folder.file(QStringLiteral("picture")));
    for (const QString& day : picture.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        for (const QString& f : QDir(picture.filePath(day)).entryList(QDir::Files, QDir::Name))
            files << day + QLatin1Char('/') + f;
    }
    return files;
}

void TestVideoMonitor::settings_data()
{
    QTest::addColumn<QString>("readerId"); // "-" missing
    QTest::addColumn<QString>("windowMode"); // "-" missing
    QTest::addColumn<QString>("setId");
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("windowmode");
    // "-" stands for a missing key because an empty value is a case of its own, tested in the next
    // row.
    QTest::newRow("both missing") << "-" << "-" << "0000" << true << 1;
    QTest::newRow("empty mode") << "12" << "" << "0012" << true << 1;
    QTest::newRow("Overlay") << "254" << "Overlay" << "0254" << true << 1;
    // The comparison minds case: "Overlay" gives 1, while "overlay" falls in with other text and
    // gives 2.
    QTest::newRow("lower-case overlay") << "3" << "overlay" << "0003" << true << 2;
    // The number is read up to the first character that is not a digit, then padded to four
    // places: "7x" becomes 0007.
    QTest::newRow("Preview") << "7x" << "Preview" << "0007" << true << 2;
    QTest::newRow("any other text") << "1234" << "Camera" << "0123" << true << 2;
    // The number is still padded and kept when no controller has it; just the controller itself is
    // absent.
    QTest::newRow("no such controller") << "300" << "Preview" << "0300" << false << 2;
}

void TestVideoMonitor::settings()
{
    QFETCH(QString, readerId);
    QFETCH(QString, windowMode);
    QFETCH(QString, setId);
    QFETCH(bool, known);
    QFETCH(int, windowmode);
    if (readerId != QLatin1String("-"))
        QVERIFY(rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("ReaderId"), readerId));
    if (windowMode != QLatin1String("-"))
        QVERIFY(rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("WindowMode"), windowMode));
    const VideoSettings s = readVideoSettings();
    QCOMPARE(s.gcSetId, setId);
    QCOMPARE(s.controller.has_value(), known);
    // The controller is an optional value and may be read only when it is there.
    if (known)
        QCOMPARE(s.controller->number, setId);
    QCOMPARE(s.windowmode, windowmode);
}

void TestVideoMonitor::aBatchFilesItsOneSnapshotUnderEachRecentKnownSwipe()
{
    registerSite();
    // A record holds two characters, the card's ten digits and the time as yyMMddHHmm:
    // 0100000000122403040959 is card 0000000012 at 09:59 on 2024-03-04.
    QVERIFY(addOrder(QStringLiteral("0000000011"), QStringLiteral("000011"), QStringLiteral("張三")));
    QVERIFY(addOrder(QStringLiteral("0000000012"), QStringLiteral("000012"), QStringLiteral("李四")));
    // Two known cards within two minutes of the snapshot (10:00:30), an
    // unknown card, an event, and a swipe of a known card from 09:50.
    for (const char* r : { "0000000000112403041000", "0100000000122403040959", "0000000000992403041000",
             "90!CLRALARM!2403041000", "0000000000112403040950", "0000000000122403041001" })
        QVERIFY(m_site->ok(QStringLiteral("record 1 %1").arg(QLatin1String(r))));
    // Declared before the watch, which is given a pointer to it, so that it is destroyed after the
    // watch.
    capture::TestCamera camera;
    VideoWatch watch(&camera, readVideoSettings());
    QList<QPair<RecordView, QString>> shown;
    connect(&watch, &VideoWatch::display, this,
        [&](const RecordView& v, const QString& filed) { shown << qMakePair(v, filed); });
    QVERIFY(watchOneBatch(watch));

    // One still serves the six records. Measured from 10:00:30, the filed swipes lie 30 and 90
    // seconds back and 30 seconds ahead, so a time slightly in the future counts as recent; 09:50
    // is ten and a half minutes back and does not.
    QCOMPARE(camera.snapshots(), 1);
    // Nothing for the unknown card, the event and the swipe of 09:50.
    QCOMPARE(filedPictures(),
        (QStringList { "20240304/0000111000.jpg", "20240304/0000120959.jpg", "20240304/0000121001.jpg" }));
    const QByteArray snapshot = m_db->folder.read(QStringLiteral("picture/temporary.jpg"));
    QVERIFY(!snapshot.isEmpty());
    for (const QString& f : filedPictures())
        QCOMPARE(m_db->folder.read(QStringLiteral("picture/") + f), snapshot);
    // The display: the batch's last record, once.
    QCOMPARE(shown.size(), 1);
    // The last record loaded is card 12 at 10:01, so its person and its own picture are shown.
    QCOMPARE(shown.at(0).first.name, QStringLiteral("李四"));
    QCOMPARE(shown.at(0).second, m_db->folder.file(QStringLiteral("picture/20240304/0000121001.jpg")));
    // Seven lines: the controller's number and the six records, including those that got no
    // picture.
    QCOMPARE(m_db->folder.read(QStringLiteral("raw/20240304.txt")).count("\r\n"), 7);
    QVERIFY(m_db->folder.read(QStringLiteral("raw/20240304.txt")).startsWith("0001\r\n0000000000112403041000\r\n"));
    // The records have left the controller once the batch is done.
    QCOMPARE(m_site->state(QStringLiteral("0001")).value(QStringLiteral("records")).toArray().size(), 0);
}

void TestVideoMonitor::aSwipeJustBeforeMidnightGoesUnderItsOwnDate()
{
    registerSite();
    // The swipe of 23:59 is 100 seconds old at this time, inside the two minutes although the date
    // has changed. Both clocks are moved, because init() had set the controller to the day before.
    m_clock->setNow(QDateTime(QDate(2024, 3, 5), QTime(0, 0, 40)));
    QVERIFY(setControllerClock(m_clock->now()));
    QVERIFY(addOrder(QStringLiteral("0000000011"), QStringLiteral("000011"), QStringLiteral("張三")));
    QVERIFY(m_site->ok(QStringLiteral("record 1 0000000000112403042359")));
    capture::TestCamera camera;
    VideoWatch watch(&camera, readVideoSettings());
    QVERIFY(watchOneBatch(watch));
    QCOMPARE(filedPictures(), QStringList { QStringLiteral("20240304/0000112359.jpg") });
    // The journal is the PC's day.
    QVERIFY(QFile::exists(m_db->folder.file(QStringLiteral("raw/20240305.txt"))));
}

// In the first row the swipe is stamped 08:53, over an hour off the PC's time, and is still filed,
// under the controller's own 0853.
void TestVideoMonitor::swipesAreMeasuredAgainstTheControllersOwnClock_data()
{
    QTest::addColumn<QString>("clock"); // the controller's; "-" when it does not answer
    QTest::addColumn<QStringList>("records"); // "swipe" a swipe of card 11 now, on the controller's clock
    QTest::addColumn<QStringList>("filed");
    // The PC reads 10:00:30 throughout.
    QTest::newRow("67 minutes behind the PC")
        << "2024-03-04T08:53:00" << QStringList { "swipe" } << QStringList { "20240304/0000110853.jpg" };
    // The later swipe, 09:57, is three and a half minutes behind 10:00:30, so neither gets a
    // picture.
    QTest::newRow("all older than the controller's clock")
        << "2024-03-04T10:00:30" << QStringList { "0000000000112403040950", "0000000000122403040957" } << QStringList();
    // The newest record, 09:59, takes the place of the clock. The swipe at 09:57 is exactly two
    // minutes before it and still counts, while 09:50 does not; measured from the PC's 10:00:30,
    // 09:57 would have been too old.
    QTest::newRow("its clock unread: the newest record")
        << "-" << QStringList { "0000000000112403040950", "0000000000122403040957", "0000000000112403040959" }
        << QStringList { "20240304/0000110959.jpg", "20240304/0000120957.jpg" };
}

void TestVideoMonitor::swipesAreMeasuredAgainstTheControllersOwnClock()
{
    QFETCH(QString, clock);
    QFETCH(QStringList, records);
    QFETCH(QStringList, filed);
    registerSite();
    QVERIFY(addOrder(QStringLiteral("0000000011"), QStringLiteral("000011"), QStringLiteral("張三")));
    QVERIFY(addOrder(QStringLiteral("0000000012"), QStringLiteral("000012"), QStringLiteral("李四")));
    if (clock == QLatin1String("-"))
        QVERIFY(m_site->ok(QStringLiteral("fail 1 ReadTime")));
    else
        QVERIFY(setControllerClock(QDateTime::fromString(clock, Qt::ISODate)));
    // "swipe" lets the simulated controller stamp the record with its own clock; other entries are
    // loaded with the time they carry.
    for (const QString& r : records) {
        QVERIFY(m_site->ok(
            r == QLatin1String("swipe") ? QStringLiteral("swipe 1 11") : QStringLiteral("record 1 %1").arg(r)));
    }
    capture::TestCamera camera;
    VideoWatch watch(&camera, readVideoSettings());
    QVERIFY(watchOneBatch(watch));
    // The still is taken in all three cases, even where no swipe turns out to be recent enough to
    // use it.
    QCOMPARE(camera.snapshots(), 1);
    QCOMPARE(filedPictures(), filed);
}

void TestVideoMonitor::nothingIsFiledWithoutASnapshot_data()
{
    QTest::addColumn<bool>("unplugged");
    QTest::addColumn<QString>("windowMode");
    QTest::newRow("camera not connected") << true << "Preview";
    QTest::newRow("overlay takes no stills") << false << "Overlay";
}

void TestVideoMonitor::nothingIsFiledWithoutASnapshot()
{
    QFETCH(bool, unplugged);
    QFETCH(QString, windowMode);
    registerSite();
    // Overrides the Preview that registerSite() has just written.
    QVERIFY(rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("WindowMode"), windowMode));
    QVERIFY(addOrder(QStringLiteral("0000000011"), QStringLiteral("000011"), QStringLiteral("張三")));
    QVERIFY(m_site->ok(QStringLiteral("record 1 0000000000112403041000")));
    // A snapshot of an earlier watch is never filed as this swipe's.
    QVERIFY(m_db->folder.write(QStringLiteral("picture/temporary.jpg"), "an earlier snapshot"));
    capture::TestCamera camera;
    camera.setUnplugged(unplugged);
    VideoWatch watch(&camera, readVideoSettings());
    QList<QString> filed;
    connect(&watch, &VideoWatch::display, this, [&](const RecordView&, const QString& f) { filed << f; });
    QVERIFY(watchOneBatch(watch));
    QVERIFY(filedPictures().isEmpty());
    // The old still is removed although no new one replaces it, so it cannot be picked up later.
    QVERIFY(!QFile::exists(m_db->folder.file(QStringLiteral("picture/temporary.jpg"))));
    // The record is shown all the same, once, with an empty path in place of a picture.
    QCOMPARE(filed, QList<QString> { QString() });
    if (unplugged) {
        QCOMPARE(m_prompter->shown.at(0).text, QStringLiteral("與視頻設備連接失敗!"));
        QCOMPARE(m_prompter->shown.at(0).title, QStringLiteral(" 錯誤"));
        QCOMPARE(m_prompter->shown.at(0).type, int(rt::MB_ICONEXCLAMATION));
    }
}

void TestVideoMonitor::escapeDisconnectsTellsThenEnds()
{
    registerSite();
    capture::TestCamera camera;
    VideoWatch watch(&camera, readVideoSettings());
    QStringList order;
    // Both handlers note how many messages had been shown when they ran, which turns the order of
    // events into text: "disconnect:0" comes before the message, "ended:1" after it.
    connect(&camera, &capture::CaptureControl::connectedChanged, this, [&](bool on) {
        if (!on)
            order << QStringLiteral("disconnect:") + QString::number(m_prompter->shown.size());
    });
    connect(&watch, &VideoWatch::ended, this,
        [&] { order << QStringLiteral("ended:") + QString::number(m_prompter->shown.size()); });
    QSignalSpy ended(&watch, &VideoWatch::ended);
    int tests = 0;
    // Esc comes at the third asking, so the watch first goes on twice without a key. There are no
    // records here, and so no beep to wait for.
    watch.setKeySource([&tests] { return ++tests >= 3 ? VideoWatch::kEscape : 0; });
    watch.start();
    QVERIFY(camera.isConnected());
    QVERIFY(ended.wait(15000));
    // Disconnected before the message, the watch ended after it.
    QCOMPARE(order, (QStringList { "disconnect:0", "ended:1" }));
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("用戶按鍵中斷!") });
    QCOMPARE(m_prompter->shown.at(0).title, QStringLiteral(" 提示"));
    QCOMPARE(m_prompter->shown.at(0).type, int(rt::MB_OK + rt::MB_ICONEXCLAMATION));
    QCOMPARE(m_prompter->beeps, 0);
    // A watch without records leaves no journal behind.
    QVERIFY(!QFile::exists(m_db->folder.file(QStringLiteral("raw/20240304.txt"))));
    // The picture folder is there even when nothing was filed.
    QVERIFY(QFileInfo(m_db->folder.file(QStringLiteral("picture"))).isDir());
}

void TestVideoMonitor::aControllerThatCannotBeOpenedEndsTheWatch()
{
    // Sends the controller to serial port 250, which the test counts on being impossible to open.
    registerSite(250);
    capture::TestCamera camera;
    VideoWatch watch(&camera, readVideoSettings());
    // Connected before start(), because the failure is reported inside that call: the signal is
    // already counted on the next lines, with no event loop run in between.
    QSignalSpy ended(&watch, &VideoWatch::ended);
    watch.start();
    QVERIFY(!watch.watching());
    QCOMPARE(ended.size(), 1);
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("打開端口錯誤﹗") });
    QCOMPARE(m_prompter->shown.at(0).title, QStringLiteral("錯誤"));
    QCOMPARE(m_prompter->beeps, 1);
    QVERIFY(!QFile::exists(m_db->folder.file(QStringLiteral("raw/20240304.txt"))));
}

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestVideoMonitor)
#include "tst_videomonitor.moc"
