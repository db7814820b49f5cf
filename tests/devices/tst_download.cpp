/*
 * Builds door records and controller items from the parameter tables, then downloads them to
 * simulated controllers and reads back what these hold. Record tests compare hexadecimal text at
 * fixed digit positions. Run tests register the site's controllers and doors, call runDownload()
 * with the doors in use, and check the outcome, status texts, messages and stored settings. The
 * simulated site lives for the whole class, while the database and the prompter are new for each
 * test, so init() also clears the failures and settings a test left on the controllers.
 */
#include "devices/doorpasswords.h"
#include "devices/download.h"
#include "devices/exchange.h"
#include "devices/paramtables.h"
#include "devices/registry.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/protect.h"
#include "shell/zq.h"
#include "tests/support/programsite.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QJsonObject>
#include <QSqlQuery>
#include <QtTest>

using namespace devices;
using testsupport::ProgramSite;

class TestDownload : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void settingPasswords_data();
    void settingPasswords();
    void defaultDoorRecord();
    void doorFieldsAndFlaggedGroups();
    void segmentsZonesAndGroups();
    void holidayDays_data();
    void holidayDays();
    void removedHolidayIsNotSent();
    void defaultControllerItems();
    void controllerItemBits_data();
    void controllerItemBits();

    void downloadsDoorsAndItemsOncePerController();
    void refusedDoorRecordLetsTheNextDoorCarryTheItems();
    void refusedLastItemIsSentAgainWithTheNextDoor();
    void openFailureSkipsTheDoor();
    void passwordsAreKeptSealed();

private:
    void setDoor(int door, const QVariantMap& values);
    void setController(int controller, const QVariantMap& values);
    void addHoliday(int door, const QString& date, const QString& type);
    void registerSite();
    // The value the simulated controller holds under a setting type, or an empty string if nothing
    // was written there.
    QString setting(const QString& number, int type);

    std::unique_ptr<ProgramSite> m_site;
    std::unique_ptr<testsupport::TempDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
};

namespace {

// The record expected for a door with untouched parameters, 2024 digits: 24 of door fields, 32
// segments of 8, 64 zones of 8, 366 days of 2, 16 groups of 30, and 20 at the end.
QString defaultRecord(bool leapYear)
{
    // Two digits a byte: 05 is an opening time of 5 and 1E an alarm time of 30. The fourteen F
    // digits are two empty passwords of six and a first-card group that is switched off.
    QString r = QStringLiteral("000000051EFFFFFFFFFFFFFF");
    // Each segment is start hour, start minute, end hour, end minute. Only the last one is set:
    // 0000173B is 00:00 to 23:59.
    for (int k = 0; k < 32; ++k)
        r += k == 31 ? QStringLiteral("0000173B") : QStringLiteral("00000000");
    // 1F is 31, the last segment counted from 0, which covers the whole day. The last zone holds
    // only zeros.
    for (int k = 0; k < 64; ++k)
        r += k == 63 ? QStringLiteral("00000000") : QStringLiteral("1F000000");
    // 732 is 366 days of two digits, and FF stands for a day without a holiday.
    r += QString(732, QLatin1Char('F'));
    Q_UNUSED(leapYear);
    // A group has 15 bytes, seven weekdays and eight holiday types, each naming a zone. 3F is 63,
    // the last zone; the first group names zone 0 throughout.
    for (int g = 0; g < 16; ++g)
        r += g == 0 ? QString(30, QLatin1Char('0')) : QStringLiteral("3F").repeated(15);
    // The first two bytes are the password group and the card-plus-password group, FF while their
    // flags are off.
    r += QStringLiteral("FFFF") + QString(16, QLatin1Char('F'));
    return r;
}

// Digits a..b (1-based, inclusive) of a record.
QString digits(const QString& record, int from, int to)
{
    // mid() counts from 0, hence the -1: digits 11 to 16 become mid(10, 6).
    return record.mid(from - 1, to - from + 1);
}

} // namespace

void TestDownload::initTestCase()
{
    // Started once and shared by all tests. They address its controllers as 5 and 12.
    m_site = std::make_unique<ProgramSite>(ProgramSite::netAndSerial());
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
}

void TestDownload::cleanupTestCase()
{
    m_site.reset();
}

void TestDownload::init()
{
    m_db.reset(new testsupport::TempDatabase({ declareParameterTables }));
    QVERIFY2(m_db->opened, qPrintable(m_db->openError));
    // Takes the place of the message boxes and records them. A new one for each test starts with
    // no messages and no beeps.
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    QVERIFY(m_site->storeCommDefaults());
    // The controllers keep their state between tests. Without this, a refusal ordered by one test
    // would hit the next, and the checks that a setting is empty would find old values.
    for (const char* n : { "5", "12" }) {
        QVERIFY(m_site->ok(QStringLiteral("fail %1 off").arg(QLatin1String(n))));
        QVERIFY(m_site->ok(QStringLiteral("reset %1").arg(QLatin1String(n))));
    }
}

void TestDownload::cleanup()
{
    m_prompter.reset();
    m_db.reset();
}

// Replaces only the fields named in values; the others keep what they held. A failed QVERIFY here
// leaves only this helper, so the calling test runs on, though it is already marked as failed.
void TestDownload::setDoor(int door, const QVariantMap& values)
{
    rt::Cursor c(QStringLiteral("door"));
    QVERIFY(c.gotoRecord(doorRecord(door)));
    QVERIFY(c.replace(values));
}

void TestDownload::setController(int controller, const QVariantMap& values)
{
    rt::Cursor c(QStringLiteral("set"));
    QVERIFY(c.gotoRecord(setRecord(controller)));
    QVERIFY(c.replace(values));
}

void TestDownload::addHoliday(int door, const QString& date, const QString& type)
{
    QSqlQuery query(rt::Database::db());
    // A direct insert takes the date as text and the code as given, so a test can place days of
    // other years and of other doors.
    QVERIFY(query.prepare(QStringLiteral("INSERT INTO holiday1(\"门编号\", \"日期\", \"类型\") VALUES (?, ?, ?)")));
    query.addBindValue(numberKey(door));
    query.addBindValue(date);
    query.addBindValue(type);
    QVERIFY(query.exec());
}

// Registers the site's controllers and puts five doors in use. A door belongs to the controller
// door div 4: 20, 21 and 22 to controller 5, 28 to controller 7, and 48 to controller 12.
void TestDownload::registerSite()
{
    Registry r;
    QVERIFY(r.load());
    QVERIFY(m_site->enterControllers(r));
    // Makes controller 7 one that cannot be opened, so door 28 is the failing door of the runs.
    r.setControllerPort(7, 200); // no such serial line
    for (int door : { 20, 21, 22, 28, 48 })
        QVERIFY(r.setDoorInUse(door, true));
    // The changes must be stored before a run, because doorItemsInUse() takes no registry and
    // reads the doors from the database.
    QVERIFY(r.store());
}

QString TestDownload::setting(const QString& number, int type)
{
    // The settings are keyed by the type written as a decimal number. A missing key gives an empty
    // string, which the tests read as "never written".
    return m_site->state(number).value(QStringLiteral("settings")).toObject().value(QString::number(type)).toString();
}

void TestDownload::settingPasswords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sent");
    // A password always fills six digits, padded on the right with F, so no password at all is six
    // F.
    QTest::newRow("empty") << ""
                           << "FFFFFF";
    QTest::newRow("four digits") << "1234"
                                 << "1234FF";
    // Blanks are trimmed before the padding, so they neither count as digits nor reach the
    // controller.
    QTest::newRow("blanks around") << "  12 "
                                   << "12FFFF";
    QTest::newRow("longer than six") << "12345678"
                                     << "123456";
}

void TestDownload::settingPasswords()
{
    QFETCH(QString, text);
    QFETCH(QString, sent);
    QCOMPARE(settingPassword(text), sent);
}

void TestDownload::defaultDoorRecord()
{
    const QString r = buildDoorRecord(21, 2023);
    QCOMPARE(r.size(), kDoorRecordLength);
    QCOMPARE(r, defaultRecord(false));
    // A leap year changes nothing in length or default content, since the day block has 366 places
    // in any year.
    QCOMPARE(buildDoorRecord(1019, 2024), defaultRecord(true));
}

void TestDownload::doorFieldsAndFlaggedGroups()
{
    // Most values here differ from the defaults, so a field put in the wrong place shows up in the
    // first 24 digits.
    setDoor(21,
        { { QStringLiteral("进入方式"), QStringLiteral("02") }, { QStringLiteral("门类型"), QStringLiteral("03") },
            { QStringLiteral("门磁"), QStringLiteral("01") }, { QStringLiteral("出门按钮"), QStringLiteral("02") },
            { QStringLiteral("开门时间"), 254 }, { QStringLiteral("超时报警"), 0 },
            { QStringLiteral("超级密码"), QStringLiteral("1234") },
            { QStringLiteral("胁迫密码"), QStringLiteral(" 987654321 ") }, { QStringLiteral("首卡常开"), 1 },
            { QStringLiteral("应用群组"), QStringLiteral("15") }, { QStringLiteral("密码标记"), 1 },
            { QStringLiteral("密码群组"), QStringLiteral("05") }, { QStringLiteral("卡加标记"), 0 },
            { QStringLiteral("卡加群组"), QStringLiteral("07") } });
    const QString r = buildDoorRecord(21, 2023);
    QCOMPARE(r.size(), kDoorRecordLength);
    // Read from the left: 23 is entry mode 2 and door type 3, 01 the door contact, 02 the exit
    // button, FE the opening time 254, 00 the alarm time, 1234FF and 987654 the two passwords, and
    // 0F the first-card group 15.
    QCOMPARE(digits(r, 1, 24), QStringLiteral("230102FE001234FF9876540F"));
    // The card-plus-password group is off: "FF" whatever it holds.
    QCOMPARE(digits(r, 2005, 2024), QStringLiteral("05FF") + QString(16, QLatin1Char('F')));

    // Only the three flags change. The group numbers stay in the row, so the record must follow
    // the flag and not the number: 05 turns to FF, and 07 now appears.
    setDoor(21,
        { { QStringLiteral("首卡常开"), 0 }, { QStringLiteral("密码标记"), 0 }, { QStringLiteral("卡加标记"), 1 } });
    const QString off = buildDoorRecord(21, 2023);
    QCOMPARE(digits(off, 23, 24), QStringLiteral("FF"));
    QCOMPARE(digits(off, 2005, 2008), QStringLiteral("FF07"));
}

void TestDownload::segmentsZonesAndGroups()
{
    // The door's segments stand in consecutive rows, so adding 3 reaches segment 3 counted from 0.
    // Zones and groups below are reached the same way.
    const qint64 seg = timeduanFirstRecord(21);
    rt::Cursor t(QStringLiteral("timeduan"));
    QVERIFY(t.gotoRecord(seg + 3));
    QVERIFY(t.replace({ { QStringLiteral("开始时间"), QStringLiteral("08:30") },
        { QStringLiteral("结束时间"), QStringLiteral("17:45") } }));
    QVERIFY(t.gotoRecord(seg + 4));
    // An end before the start is sent as it stands, neither swapped nor refused.
    QVERIFY(t.replace({ { QStringLiteral("开始时间"), QStringLiteral("23:59") },
        { QStringLiteral("结束时间"), QStringLiteral("00:01") } }));
    rt::Cursor z(QStringLiteral("timequ"));
    QVERIFY(z.gotoRecord(timequFirstRecord(21) + 10));
    QVERIFY(z.replace(
        { { QStringLiteral("第一组"), QStringLiteral("03") }, { QStringLiteral("第二组"), QStringLiteral("04") },
            { QStringLiteral("第三组"), QStringLiteral("31") }, { QStringLiteral("第四组"), QStringLiteral("10") } }));
    rt::Cursor g(QStringLiteral("usegroup"));
    QVERIFY(g.gotoRecord(usegroupFirstRecord(21) + 5));
    // The first and the last of the 15 columns are set, so both ends of the group's 30 digits are
    // checked.
    QVERIFY(g.replace(
        { { QStringLiteral("星期日"), QStringLiteral("10") }, { QStringLiteral("类型八"), QStringLiteral("62") } }));

    const QString r = buildDoorRecord(21, 2023);
    QCOMPARE(r.size(), kDoorRecordLength);
    // Segment 3 starts at digit 25 + 24 = 49. 08:30 is 08 1E and 17:45 is 11 2D in hexadecimal.
    QCOMPARE(digits(r, 25 + 3 * 8, 32 + 3 * 8), QStringLiteral("081E112D"));
    QCOMPARE(digits(r, 25 + 4 * 8, 32 + 4 * 8), QStringLiteral("173B0001"));
    // The table holds decimal text and the record hexadecimal: 31 becomes 1F and 10 becomes 0A.
    QCOMPARE(digits(r, 281 + 10 * 8, 288 + 10 * 8), QStringLiteral("03041F0A"));
    // Group 5 starts at digit 1525 + 150 = 1675: 10 gives 0A, thirteen untouched zones stay 3F,
    // and 62 gives 3E.
    QCOMPARE(digits(r, 1525 + 5 * 30, 1554 + 5 * 30),
        QStringLiteral("0A") + QStringLiteral("3F").repeated(13) + QStringLiteral("3E"));
    // Another door's rows are not its own.
    QCOMPARE(buildDoorRecord(20, 2023), defaultRecord(false));
}

void TestDownload::holidayDays_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("date");
    // The day of the year counted from 0. 1 March is 31 + 28 = 59 in a common year and 60 in a
    // leap year.
    QTest::addColumn<int>("entry"); // -1: not sent
    QTest::newRow("1 March, common year") << 2023 << "2023-03-01" << 59;
    QTest::newRow("1 January") << 2023 << "2023-01-01" << 0;
    QTest::newRow("31 December, common year") << 2023 << "2023-12-31" << 364;
    // The last of the 366 places, filled only in a leap year; in a common year it stays FF.
    QTest::newRow("31 December, leap year") << 2024 << "2024-12-31" << 365;
    QTest::newRow("1 March, leap year") << 2024 << "2024-03-01" << 60;
    // Days of the neighbouring years are in the table too, but a record carries only the year it
    // is built for.
    QTest::newRow("last year") << 2023 << "2022-12-31" << -1;
    QTest::newRow("next year") << 2023 << "2024-01-01" << -1;
}

void TestDownload::holidayDays()
{
    QFETCH(int, year);
    QFETCH(QString, date);
    QFETCH(int, entry);
    addHoliday(21, date, QStringLiteral("03"));
    // If the door were ignored, this row would put an 07 among the days of door 21.
    addHoliday(22, QStringLiteral("%1-05-01").arg(year), QStringLiteral("07")); // another door's
    const QString days = digits(buildDoorRecord(21, year), 793, 1524);
    QString expected(732, QLatin1Char('F'));
    // With entry -1 the whole block must stay F. Otherwise one pair changes: entry 59 is at offset
    // 118, and the type's two digits go there unchanged.
    if (entry >= 0)
        expected.replace(2 * entry, 2, QStringLiteral("03"));
    QCOMPARE(days, expected);
}

void TestDownload::removedHolidayIsNotSent()
{
    addHoliday(21, QStringLiteral("2023-05-01"), QStringLiteral("01"));
    addHoliday(21, QStringLiteral("2023-05-02"), QStringLiteral("02"));
    rt::Cursor c(QStringLiteral("holiday1"), QStringLiteral("\"日期\" = ?"), { QStringLiteral("2023-05-01") });
    QVERIFY(c.first());
    // The removed row may still lie in the table until a pack, so the builder has to leave out
    // deleted rows.
    QVERIFY(c.remove());
    const QString days = digits(buildDoorRecord(21, 2023), 793, 1524);
    // 31 + 28 + 31 + 30 = 120 days come before 1 May. Four digits from offset 240 cover 1 May, now
    // FF, and 2 May, still 02.
    QCOMPARE(days.mid(2 * 120, 4), QStringLiteral("FF02")); // 1 May is entry 120
}

// Compares the items as a list, so their order counts too. Type 8 goes first and type 32 last, and
// a run treats the controller as done only when that last one is taken.
void TestDownload::defaultControllerItems()
{
    const QList<SettingItem> items = buildControllerItems(5);
    QCOMPARE(items.size(), kControllerItemCount);
    QStringList got;
    for (const SettingItem& i : items)
        got << QStringLiteral("%1=%2").arg(i.setType).arg(i.value);
    // The values are bytes in hexadecimal: item 3, the backlight period, is 17:00 to 07:00. Types
    // 5, 9 and 16 are absent, as they are not sent.
    QStringList expected { "8=FA", "1=FFFFFF", "2=01", "3=11000700", "4=07", "6=5F", "7=2F", "10=00", "11=01", "12=00",
        "13=02", "14=00", "15=00" };
    // The sixteen bells take types 17 to 32, so a bell's type is its number plus 16.
    for (int b = 17; b <= 32; ++b)
        expected << QStringLiteral("%1=7F000010").arg(b);
    QCOMPARE(got, expected);
}

void TestDownload::controllerItemBits_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<int>("setType");
    QTest::addColumn<QString>("value");
    // Sets every flag of the group to 0 before turning the chosen ones on, so the expected byte
    // does not depend on the table's defaults.
    auto flags = [](std::initializer_list<const char*> on, std::initializer_list<const char*> all) {
        QVariantMap m;
        for (const char* f : all)
            m.insert(QString::fromUtf8(f), 0);
        for (const char* f : on)
            m.insert(QString::fromUtf8(f), 1);
        return m;
    };
    const auto sounds = { "提示音", "闹铃音", "键盘音" };
    const auto records = { "五位卡号", "容量预警", "禁止相同", "记满循环", "事件记录", "出门记录", "进门记录" };
    QTest::newRow("sounds all on") << flags(sounds, sounds) << 4 << "07";
    // The three sounds share one byte. All on gives 07 and this one alone gives 04, so it is the
    // third bit.
    QTest::newRow("prompt sound only") << flags({ "提示音" }, sounds) << 4 << "04";
    // The seven record options share one byte as well. These two hold the lowest bits, 1 + 2 = 03,
    // and all seven give 7F.
    QTest::newRow("entry and exit records") << flags({ "进门记录", "出门记录" }, records) << 7 << "03";
    QTest::newRow("all record options") << flags(records, records) << 7 << "7F";
    // A negative clock error is sent as a two's complement byte: -1 is 256 - 1 = FF, and -99 is
    // 157 = 9D.
    QTest::newRow("clock error -1") << QVariantMap { { "时钟误差", -1 } } << 15 << "FF";
    QTest::newRow("clock error -99") << QVariantMap { { "时钟误差", -99 } } << 15 << "9D";
    QTest::newRow("clock error 99") << QVariantMap { { "时钟误差", 99 } } << 15 << "63";
    QTest::newRow("clock error 5") << QVariantMap { { "时钟误差", 5 } } << 15 << "05";
    // The order of the two digits matters: AF is expected here, where an untouched controller
    // sends FA.
    QTest::newRow("tamper switch, type F") << QVariantMap { { "防撬开关", 1 }, { "设备类型", "F" } } << 8 << "AF";
    QTest::newRow("menu password") << QVariantMap { { "菜单密码", "8888" } } << 1 << "8888FF";
    // The text is split at the dash, and each time becomes an hour and a minute byte: 08 1E, then
    // 17 3B.
    QTest::newRow("backlight period") << QVariantMap { { "背光时区", "08:30-23:59" } } << 3 << "081E173B";
    QTest::newRow("bell 16 trimmed") << QVariantMap { { "闹铃16", " BE081E05 " } } << 32 << "BE081E05";
}

void TestDownload::controllerItemBits()
{
    QFETCH(QVariantMap, values);
    QFETCH(int, setType);
    QFETCH(QString, value);
    setController(5, values);
    QString got;
    // got stays empty if no item has the type, so a missing item fails the comparison.
    for (const SettingItem& i : buildControllerItems(5))
        if (i.setType == setType)
            got = i.value;
    QCOMPARE(got, value);
}

void TestDownload::downloadsDoorsAndItemsOncePerController()
{
    registerSite();
    setDoor(21, { { QStringLiteral("超级密码"), QStringLiteral("4321") } });
    // One value that has to be converted and one bell that is sent as stored, both on the second
    // controller, show that each controller gets its own items.
    setController(12, { { QStringLiteral("时钟误差"), -1 }, { QStringLiteral("闹铃03"), QStringLiteral("BE081E05") } });
    DeviceScreenValues screen;
    screen.open();
    QStringList items = doorItemsInUse();
    // Door 28 belongs to the controller that cannot be opened; openFailureSkipsTheDoor() covers
    // it.
    items.removeIf([](const QString& i) { return doorOfDoorItem(i) == QLatin1String("0028"); });
    QStringList status;
    QList<int> progress;
    DownloadHooks hooks;
    hooks.status = [&](const QString& s) { status << s; };
    // Packs both numbers into one for the comparison: 2 of 4 doors gives 24.
    hooks.progress = [&](int done, int total) { progress << done * 10 + total; };
    const DownloadOutcome out = runDownload(items, screen.gnBaudRate, 2023, hooks);
    QVERIFY2(m_prompter->messages().isEmpty(), qPrintable(m_prompter->messages().join(u'|')));
    QCOMPARE(out.doorsWritten, 4);
    // Controller 5 has three doors in this run but is listed once, since its items go out only
    // until they are taken.
    QCOMPARE(out.controllersDone, (QStringList { QStringLiteral("0005"), QStringLiteral("0012") }));
    // A door record is written under type 65 plus the door's place on its controller: door 22 mod
    // 4 is 2, so 67, and door 48 mod 4 is 0, so 65.
    QCOMPARE(setting(QStringLiteral("0005"), 65), buildDoorRecord(20, 2023));
    QCOMPARE(setting(QStringLiteral("0005"), 66), buildDoorRecord(21, 2023));
    QCOMPARE(digits(setting(QStringLiteral("0005"), 66), 11, 16), QStringLiteral("4321FF"));
    QCOMPARE(setting(QStringLiteral("0005"), 67), buildDoorRecord(22, 2023));
    QCOMPARE(setting(QStringLiteral("0012"), 65), buildDoorRecord(48, 2023));
    QCOMPARE(setting(QStringLiteral("0012"), 15), QStringLiteral("FF"));
    QCOMPARE(setting(QStringLiteral("0012"), 19), QStringLiteral("BE081E05"));
    QCOMPARE(setting(QStringLiteral("0005"), 8), QStringLiteral("FA"));
    // These types lie between the item types but are not among the items built.
    for (int skipped : { 5, 9, 16 })
        QVERIFY(setting(QStringLiteral("0005"), skipped).isEmpty());
    // Every door has a starting and a closing text, also those whose controller already has its
    // items.
    QCOMPARE(status,
        (QStringList {
            "正在對[0005]號控制器下載[0020]號門的參數...",
            "對[0005]號控制器下載參數完成﹗",
            "正在對[0005]號控制器下載[0021]號門的參數...",
            "對[0005]號控制器下載參數完成﹗",
            "正在對[0005]號控制器下載[0022]號門的參數...",
            "對[0005]號控制器下載參數完成﹗",
            "正在對[0012]號控制器下載[0048]號門的參數...",
            "對[0012]號控制器下載參數完成﹗",
        }));
    QCOMPARE(progress, (QList<int> { 14, 24, 34, 44 }));
    QVERIFY(ZqOpenCommPort("NET", 1868) > 0); // nothing left open
    // The check above opened the port itself, so it has to be closed for the next test.
    ZqCloseCommPort();
}

void TestDownload::refusedDoorRecordLetsTheNextDoorCarryTheItems()
{
    registerSite();
    // Type 65 on controller 5 is the record of door 20 alone; doors 21 and 22 are written under 66
    // and 67.
    QVERIFY(m_site->ok(QStringLiteral("fail 5 WriteSetting:65")));
    DeviceScreenValues screen;
    screen.open();
    QStringList items = doorItemsInUse().mid(0, 3); // doors 20, 21, 22 of controller 5
    QStringList status;
    // The hooks are filled by position. The status hook is the second member, and the other two
    // stay empty.
    const DownloadOutcome out
        = runDownload(items, screen.gnBaudRate, 2023, { {}, [&](const QString& s) { status << s; }, {} });
    // A refused door record is reported with a message and a beep, but the run goes on to the next
    // door.
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("對[0005]號控制器下載參數失敗﹗") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("通訊錯誤"));
    QCOMPARE(m_prompter->beeps, 1);
    QCOMPARE(out.doorsRefused, 1);
    // The controller still counts as done, because a later door of the same controller brought the
    // items.
    QCOMPARE(out.controllersDone, QStringList { QStringLiteral("0005") });
    QCOMPARE(status.mid(0, 4),
        (QStringList { "正在對[0005]號控制器下載[0020]號門的參數...", "對[0005]號控制器下載參數失敗﹗",
            "正在對[0005]號控制器下載[0021]號門的參數...", "對[0005]號控制器下載參數完成﹗" }));
    // Type 32 is the last item, so its presence means that the item list was sent to the end.
    QCOMPARE(setting(QStringLiteral("0005"), 32), QStringLiteral("7F000010"));
    QVERIFY(setting(QStringLiteral("0005"), 65).isEmpty());
}

void TestDownload::refusedLastItemIsSentAgainWithTheNextDoor()
{
    registerSite();
    // Refuses only the last item, so the door records and the items before it go through.
    QVERIFY(m_site->ok(QStringLiteral("fail 5 WriteSetting:32")));
    DeviceScreenValues screen;
    screen.open();
    const QStringList items = doorItemsInUse().mid(0, 2);
    QStringList status;
    const DownloadOutcome out
        = runDownload(items, screen.gnBaudRate, 2023, { {}, [&](const QString& s) { status << s; }, {} });
    // Unlike a refused door record, a refused item shows no message and gives no beep; only the
    // status text tells of it.
    QVERIFY(m_prompter->messages().isEmpty());
    QCOMPARE(m_prompter->beeps, 0);
    // Both doors count as written, since their records were taken, while the controller is not
    // listed as done and the second door tries the items again.
    QCOMPARE(out.doorsWritten, 2);
    QVERIFY(out.controllersDone.isEmpty());
    QCOMPARE(status,
        (QStringList { "正在對[0005]號控制器下載[0020]號門的參數...", "對[0005]號控制器下載參數失敗﹗",
            "正在對[0005]號控制器下載[0021]號門的參數...", "對[0005]號控制器下載參數失敗﹗" }));
    // The items before the last one were taken; the door records stay written.
    QCOMPARE(setting(QStringLiteral("0005"), 31), QStringLiteral("7F000010"));
    QCOMPARE(setting(QStringLiteral("0005"), 66), buildDoorRecord(21, 2023));
}

void TestDownload::openFailureSkipsTheDoor()
{
    registerSite();
    DeviceScreenValues screen;
    screen.open();
    QStringList items;
    // Keeps one door whose controller cannot be opened and, after it, one that works.
    for (const QString& i : doorItemsInUse())
        if (doorOfDoorItem(i) == QLatin1String("0028") || doorOfDoorItem(i) == QLatin1String("0048"))
            items << i;
    QStringList status;
    const DownloadOutcome out
        = runDownload(items, screen.gnBaudRate, 2023, { {}, [&](const QString& s) { status << s; }, {} });
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("打開端口錯誤﹗") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("錯誤"));
    QCOMPARE(out.openFailures, 1);
    QCOMPARE(out.controllersDone, QStringList { QStringLiteral("0012") });
    // Door 28 gives no status text at all, because its port fails before the download starts.
    QCOMPARE(status.first(), QStringLiteral("正在對[0012]號控制器下載[0048]號門的參數..."));
}

// The door passwords stand sealed in the database, and the controllers get them as typed.
void TestDownload::passwordsAreKeptSealed()
{
    registerSite();
    // As a database of an earlier version holds them: door 21's in clear, door 20's sealed.
    setDoor(21,
        { { QStringLiteral("超级密码"), QStringLiteral("731904") },
            { QStringLiteral("胁迫密码"), QStringLiteral("2648") } });
    setDoor(20, { { QStringLiteral("超级密码"), rt::protectText(QStringLiteral("1111")) } });
    // Built while the password is still in clear, and compared with the record built after
    // sealing: sealing must not change what a controller gets.
    const QString door21 = buildDoorRecord(21, 2023);
    QCOMPARE(digits(door21, 11, 22), QStringLiteral("7319042648FF"));
    QCOMPARE(digits(buildDoorRecord(20, 2023), 11, 22), QStringLiteral("1111FFFFFFFF"));
    // Reads the column straight from the table, so it shows the stored form and not the password
    // the record builder gets from it.
    const auto stored = [](int door, const char* field) {
        return testsupport::rowsOf(
            QStringLiteral("SELECT %1 FROM door WHERE rowid = ?").arg(rt::q(QString::fromUtf8(field))),
            { doorRecord(door) })
            .value(0);
    };
    const QString sealed20 = stored(20, "超级密码");

    QVERIFY(sealClearDoorPasswords());
    for (const char* field : { "超级密码", "胁迫密码" })
        QVERIFY2(rt::isProtected(stored(21, field)), field);
    QCOMPARE(stored(20, "超级密码"), sealed20); // a sealed one is left as it is
    QCOMPARE(stored(20, "胁迫密码"), QString()); // and none stays none
    QCOMPARE(buildDoorRecord(21, 2023), door21);
    // Not in the file either, not even where the clear values stood before.
    QFile file(rt::Database::containerPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.contains("731904"));
    // The same digits as UTF-16, each followed by a zero byte. The literal is cut after every zero
    // because "\03" would be read as one octal escape, and the length 12 is given because the text
    // would otherwise end at the first zero.
    QVERIFY(!bytes.contains(QByteArray("7\0"
                                       "3\0"
                                       "1\0"
                                       "9\0"
                                       "0\0"
                                       "4\0",
        12)));

    // One sealed under a key this machine does not hold is never sent as another password.
    setDoor(22,
        { { QStringLiteral("超级密码"),
            QStringLiteral("$sb1$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA") } });
    // An empty record means that there is nothing to send. Padding the password with F instead
    // would set the door to no password.
    QVERIFY(buildDoorRecord(22, 2023).isEmpty());
    DeviceScreenValues screen;
    screen.open();
    QStringList items = doorItemsInUse();
    items.removeIf([](const QString& i) { return doorOfDoorItem(i) != QLatin1String("0022"); });
    // Makes sure that the filter left door 22, or the run below would prove nothing.
    QCOMPARE(items.size(), 1);
    const DownloadOutcome out = runDownload(items, screen.gnBaudRate, 2023, {});
    // The message names the door and not the controller, since the stored password is at fault and
    // not the connection.
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("[0022]號門的密碼無法讀出﹐請重新輸入後再下載﹗") });
    QCOMPARE(out.doorsRefused, 1);
    // Type 67 is the record of door 22; nothing was written for it.
    QVERIFY(setting(QStringLiteral("0005"), 67).isEmpty());
}

QTEST_MAIN(TestDownload)
#include "tst_download.moc"
