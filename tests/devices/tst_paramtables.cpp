/*
 * Checks that opening a fresh database fills the parameter tables with their fixed rows, at fixed
 * record positions and with the right initial values, and that the tables themselves refuse bad or
 * duplicate values. The tables are declared and the database opened once; the tests then share it
 * and run in the order of their declaration. Most work comes down to arithmetic on record numbers:
 * a door or controller number, times the rows in its block, plus one. Tests that write keep to
 * records whose changed fields the others do not compare, so a new test must choose its rows with
 * the same care.
 */
#include "devices/paramtables.h"
#include "platform/runtime/database.h"
#include "tests/support/testsupport.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QtTest>

using namespace rt;

class TestParamTables : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One database for the whole case: the tests that change rows touch rows
    // and tables that the others do not read.
    void initTestCase()
    {
        // The folder comes first and the declarations precede the open, because Database::open()
        // creates the declared tables with their rows.
        m_folder = std::make_unique<testsupport::TempProgramFolder>();
        Schema::clear();
        devices::declareParameterTables();
        QElapsedTimer timer;
        timer.start();
        QString error;
        QVERIFY2(Database::open(&error), qPrintable(error));
        // The time is printed for information and is not compared with a limit.
        qInfo("fresh database with the fixed rows: %lld ms", timer.elapsed());
    }
    // Takes things down in reverse: the database is closed before its declarations and its folder
    // go.
    void cleanupTestCase()
    {
        Database::close();
        Schema::clear();
        m_folder.reset();
    }

    void freshDatabaseHasTheFixedRows_data();
    void freshDatabaseHasTheFixedRows();
    void blocksStandAtTheirRecordPositions_data();
    void blocksStandAtTheirRecordPositions();
    void initialValues_data();
    void initialValues();
    void everyDoorPassesAllDayInGroupZeroOnly();
    void reopeningKeepsTheRows();
    void holidayHoldsOneRowPerDoorAndDate();
    void rangesAreEnforcedByTheTables_data();
    void rangesAreEnforcedByTheTables();
    void doorLinesCarryTheCommunicationFields();

private:
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
};

void TestParamTables::freshDatabaseHasTheFixedRows_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<qint64>("rows");
    // There are 255 controllers with four doors each, 255 * 4 = 1020. Each door has 32 segments,
    // 64 zones and 16 groups, which gives 32640, 65280 and 16320 rows. The last two tables start
    // empty.
    QTest::newRow("set") << "set" << qint64(255);
    QTest::newRow("door") << "door" << qint64(1020);
    QTest::newRow("timeduan") << "timeduan" << qint64(32640);
    QTest::newRow("timequ") << "timequ" << qint64(65280);
    QTest::newRow("usegroup") << "usegroup" << qint64(16320);
    QTest::newRow("doortree") << "doortree" << qint64(0);
    QTest::newRow("holiday1") << "holiday1" << qint64(0);
}

// Equal record and live counts mean that no row is marked as deleted, and a highest rowid equal to
// the count means that the numbering has no gaps. An empty table has no highest rowid, so that
// check is left out for it.
void TestParamTables::freshDatabaseHasTheFixedRows()
{
    QFETCH(QString, table);
    QFETCH(qint64, rows);
    QCOMPARE(Database::recordCount(table), rows);
    QCOMPARE(Database::liveCount(table), rows);
    if (rows > 0)
        QCOMPARE(Database::scalar(QStringLiteral("SELECT max(rowid) FROM %1").arg(q(table))).toLongLong(), rows);
}

void TestParamTables::blocksStandAtTheirRecordPositions_data()
{
    QTest::addColumn<QString>("table");
    // Rows per door in the table, or 1 where a row is a whole controller or door.
    QTest::addColumn<int>("per");
    QTest::newRow("set") << "set" << 1;
    QTest::newRow("door") << "door" << 1;
    QTest::newRow("timeduan") << "timeduan" << 32;
    QTest::newRow("timequ") << "timequ" << 64;
    QTest::newRow("usegroup") << "usegroup" << 16;
}

// Record numbers are used as addresses, so a row out of place would give one door another door's
// settings. The position is checked in SQL for the whole table, then through the cursor and the
// first-record functions for the last block.
void TestParamTables::blocksStandAtTheirRecordPositions()
{
    QFETCH(QString, table);
    QFETCH(int, per);
    // Every row stands where its door (or controller) and its number put it.
    QString where;
    // Builds a condition that matches misplaced rows, so the count must be 0. Record numbers start
    // at 1 and door numbers at 0, hence the + 1: segment 31 of door 5 belongs at 5 * 32 + 31 + 1 =
    // 192.
    if (table == QLatin1String("set"))
        where = QStringLiteral("rowid <> CAST(\"控制器编号\" AS INTEGER) + 1");
    else if (table == QLatin1String("door"))
        where = QStringLiteral("rowid <> CAST(\"门编号\" AS INTEGER) + 1");
    else
        where = QStringLiteral("rowid <> CAST(\"门编号\" AS INTEGER) * %1 + CAST(\"编号\" AS INTEGER) + 1").arg(per);
    QCOMPARE(Database::scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(q(table), where)).toLongLong(),
             qint64(0));

    // The last door's block is the last rows; its first row is where the door's position says.
    const QString key = table == QLatin1String("set") ? QStringLiteral("控制器编号") : QStringLiteral("门编号");
    const QString last = table == QLatin1String("set") ? QStringLiteral("0254") : QStringLiteral("1019");
    Cursor c(table);
    QVERIFY(c.last());
    QCOMPARE(c.value(key).toString(), last);
    if (per > 1) {
        // The last number in a block is per - 1, written with two digits: "31", "63" or "15".
        QCOMPARE(c.value(QStringLiteral("编号")).toString(), QStringLiteral("%1").arg(per - 1, 2, 10, QLatin1Char('0')));
        qint64 first = table == QLatin1String("timeduan") ? devices::timeduanFirstRecord(1019)
                       : table == QLatin1String("timequ") ? devices::timequFirstRecord(1019)
                                                          : devices::usegroupFirstRecord(1019);
        // For timeduan, 1019 * 32 + 1 = 32609, which equals 32640 - 32 + 1.
        QCOMPARE(first, Database::recordCount(table) - per + 1);
        QVERIFY(c.gotoRecord(first));
        QCOMPARE(c.value(key).toString(), last);
        QCOMPARE(c.value(QStringLiteral("编号")).toString(), QStringLiteral("00"));
        // One step back from the first row must land in the block of door 1018, so the blocks
        // touch without overlapping.
        QVERIFY(c.prior());
        QCOMPARE(c.value(key).toString(), QStringLiteral("1018"));
    }
}

void TestParamTables::initialValues_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<qint64>("recno");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    // Shortens the table below to one line per value. Field names are UTF-8 text and are converted
    // as such. The type of the literal matters: a number is later compared as an int, a string as
    // text.
    const auto row = [](const char* tag, const char* table, qint64 recno, const char* field, const QVariant& v) {
        QTest::newRow(tag) << QString::fromUtf8(table) << recno << QString::fromUtf8(field) << v;
    };
    // Controllers.
    row("set 1 number", "set", 1, "控制器编号", "0000");
    row("set 255 number", "set", 255, "控制器编号", "0254");
    // Record 13 is controller 0012, since numbers start at 0. The trailing blanks belong to the
    // stored name and are compared too.
    row("set 13 name", "set", 13, "控制器名称", QStringLiteral("0012#控制器       "));
    row("set type", "set", 100, "设备类型", "A");
    row("set mode", "set", 100, "通讯方式", "0");
    row("set port", "set", 100, "通讯端口", 1);
    // Fifteen blanks, the length of the longest dotted address such as 255.255.255.255.
    row("set ip blank", "set", 100, "ip地址", QString(15, QLatin1Char(' ')));
    row("set menu password", "set", 7, "菜单密码", "");
    row("set backlight", "set", 7, "背光模式", "01");
    row("set backlight period", "set", 7, "背光时区", "17:00-07:00");
    row("set keypad", "set", 7, "键盘音", 1);
    row("set bell sound", "set", 7, "闹铃音", 1);
    row("set prompt", "set", 7, "提示音", 1);
    row("set entries", "set", 7, "进门记录", 1);
    row("set exits", "set", 7, "出门记录", 1);
    row("set events", "set", 7, "事件记录", 1);
    row("set overwrite", "set", 7, "记满循环", 1);
    row("set identical", "set", 7, "禁止相同", 0);
    row("set capacity", "set", 7, "容量预警", 1);
    row("set percentage", "set", 7, "报警容限", 95);
    row("set five digits", "set", 7, "五位卡号", 0);
    row("set tamper", "set", 7, "防撬开关", 0);
    row("set relay 1", "set", 7, "继电器一", "00");
    row("set relay 2", "set", 7, "继电器二", "01");
    row("set wiegand 1", "set", 7, "wg接口一", "00");
    row("set wiegand 2", "set", 7, "wg接口二", "02");
    row("set local port", "set", 7, "本机接口", "00");
    row("set drift", "set", 7, "时钟误差", 0);
    row("set bell 01", "set", 7, "闹铃01", "7F000010");
    row("set bell 16", "set", 255, "闹铃16", "7F000010");
    // Doors.
    row("door 1 number", "door", 1, "门编号", "0000");
    row("door 1020 number", "door", 1020, "门编号", "1019");
    row("door 1020 name", "door", 1020, "门名", QStringLiteral("1019#门           "));
    row("door 1020 controller", "door", 1020, "控制器编号", "0254");
    // Record 50 is door 49, and 49 / 4 = 12 gives its controller.
    row("door 50 controller", "door", 50, "控制器编号", "0012");
    // The door row repeats the controller's name, so it must match the text in the controller's
    // own row.
    row("door 50 controller name", "door", 50, "控制器名称", QStringLiteral("0012#控制器       "));
    row("door type", "door", 50, "设备类型", "A");
    row("door mode", "door", 50, "通讯方式", "0");
    row("door port", "door", 50, "通讯端口", 1);
    row("door ip", "door", 50, "ip地址", QString(15, QLatin1Char(' ')));
    row("door in use", "door", 50, "使用标记", 0);
    row("door attendance", "door", 50, "参与考勤", 0);
    row("door entry mode", "door", 50, "进入方式", "00");
    row("door type code", "door", 50, "门类型", "00");
    row("door contact", "door", 50, "门磁", "00");
    row("door button", "door", 50, "出门按钮", "00");
    row("door open time", "door", 50, "开门时间", 5);
    row("door close time", "door", 50, "超时报警", 30);
    row("door duress", "door", 50, "胁迫密码", "");
    row("door super", "door", 50, "超级密码", "");
    row("door first card", "door", 50, "首卡常开", 0);
    row("door first card group", "door", 50, "应用群组", "00");
    row("door card plus", "door", 50, "卡加标记", 0);
    // This group field starts as two blanks, while the first-card group starts as "00".
    row("door card plus group", "door", 50, "卡加群组", "  ");
    row("door password", "door", 50, "密码标记", 0);
    row("door password group", "door", 50, "密码群组", "  ");
    row("door entry reader", "door", 50, "进门卡头", 1);
    row("door exit reader", "door", 50, "出门卡头", 0);
    // Segments: door 5's block starts at 32 * 5 + 1.
    row("segment 00 start", "timeduan", 161, "开始时间", "00:00");
    row("segment 00 end", "timeduan", 161, "结束时间", "00:00");
    row("segment 00 text", "timeduan", 161, "说明", "禁止通行");
    row("segment 01 text", "timeduan", 162, "说明", "");
    // Record 191 is 161 + 30, the last segment before the all-day one; it has the same empty span
    // as segment 00.
    row("segment 30 end", "timeduan", 191, "结束时间", "00:00");
    row("segment 31 number", "timeduan", 192, "编号", "31");
    row("segment 31 start", "timeduan", 192, "开始时间", "00:00");
    row("segment 31 end", "timeduan", 192, "结束时间", "23:59");
    row("segment 31 text", "timeduan", 192, "说明", "24小时通行");
    // Zones: door 5's block starts at 64 * 5 + 1.
    row("zone 00 first", "timequ", 321, "第一组", "31");
    row("zone 00 second", "timequ", 321, "第二组", "00");
    row("zone 62 first", "timequ", 383, "第一组", "31");
    row("zone 62 fourth", "timequ", 383, "第四组", "00");
    // Zone 63 is the closed zone: its places name segment 00.
    row("zone 63 number", "timequ", 384, "编号", "63");
    row("zone 63 first", "timequ", 384, "第一组", "00");
    row("zone 63 fourth", "timequ", 384, "第四组", "00");
    // Groups: door 5's block starts at 16 * 5 + 1.
    row("group 00 sunday", "usegroup", 81, "星期日", "00");
    row("group 00 type 8", "usegroup", 81, "类型八", "00");
    row("group 01 monday", "usegroup", 82, "星期一", "63");
    row("group 15 number", "usegroup", 96, "编号", "15");
    row("group 15 type 1", "usegroup", 96, "类型一", "63");
}

void TestParamTables::initialValues()
{
    QFETCH(QString, table);
    QFETCH(qint64, recno);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    Cursor c(table);
    QVERIFY(c.gotoRecord(recno));
    // Numbers are compared as ints, whatever integer type the database returns; text is compared
    // as it stands, blanks included.
    if (value.typeId() == QMetaType::Int)
        QCOMPARE(c.value(field).toInt(), value.toInt());
    else
        QCOMPARE(c.value(field).toString(), value.toString());
}

// Follows the references from group to zone to segment by joins, always within the same door. The
// Wednesday field stands for the open group, the type-five field for the closed ones.
void TestParamTables::everyDoorPassesAllDayInGroupZeroOnly()
{
    // Group 00 -> zone 00 -> segment 31 (00:00-23:59) on every field of every door;
    // every other group -> zone 63 -> segment 00 four times.
    QCOMPARE(Database::scalar(QStringLiteral(
                 "SELECT count(*) FROM usegroup g JOIN timequ z ON z.\"门编号\" = g.\"门编号\" AND z.\"编号\" = g.\"星期三\" "
                 "JOIN timeduan s ON s.\"门编号\" = z.\"门编号\" AND s.\"编号\" = z.\"第一组\" "
                 "WHERE g.\"编号\" = '00' AND s.\"开始时间\" = '00:00' AND s.\"结束时间\" = '23:59'"))
                 .toLongLong(),
             qint64(1020));
    // Joining the four two-digit places into one text tests them at once: four times "00" is
    // "00000000". A null in one place would make the whole text null and drop the row from the
    // count of 1020 * 15 = 15300.
    QCOMPARE(Database::scalar(QStringLiteral(
                 "SELECT count(*) FROM usegroup g JOIN timequ z ON z.\"门编号\" = g.\"门编号\" AND z.\"编号\" = g.\"类型五\" "
                 "WHERE g.\"编号\" <> '00' AND z.\"第一组\" || z.\"第二组\" || z.\"第三组\" || z.\"第四组\" = '00000000'"))
                 .toLongLong(),
             qint64(1020 * 15));
}

// Opening an existing database must neither add the fixed rows again nor reset them. The changed
// name proves the second point, the unchanged counts the first.
void TestParamTables::reopeningKeepsTheRows()
{
    // Record 3 is controller 0002, whose name is not compared in the other tests.
    QVERIFY(Database::exec(QStringLiteral("UPDATE \"set\" SET \"控制器名称\" = 'x' WHERE rowid = 3")));
    Database::close();
    QVERIFY(Database::open());
    QCOMPARE(Database::recordCount(QStringLiteral("set")), qint64(255));
    QCOMPARE(Database::recordCount(QStringLiteral("timequ")), qint64(65280));
    QCOMPARE(Database::scalar(QStringLiteral("SELECT \"控制器名称\" FROM \"set\" WHERE rowid = 3")).toString(),
             QStringLiteral("x"));
}

void TestParamTables::holidayHoldsOneRowPerDoorAndDate()
{
    const QString add = QStringLiteral("INSERT INTO holiday1(\"门编号\", \"日期\", \"类型\") VALUES (?, ?, ?)");
    // The first three rows differ in door or in date, so they may stand together; the key is the
    // pair, not either part alone.
    QVERIFY(Database::exec(add, {"0004", QDate(2026, 10, 1), "01"}));
    QVERIFY(Database::exec(add, {"0005", QDate(2026, 10, 1), "01"}));
    QVERIFY(Database::exec(add, {"0004", QDate(2026, 10, 2), "01"}));
    EngineError e;
    QVERIFY(!Database::exec(add, {"0004", QDate(2026, 10, 1), "03"}, &e));
    QCOMPARE(e.number, int(ERR_DUPLICATE_KEY));
    // Still three: the refused insert left nothing behind.
    QCOMPARE(Database::liveCount(QStringLiteral("holiday1")), qint64(3));
    // A marked (deleted) day no longer holds its place for the door and date.
    QVERIFY(Database::exec(QStringLiteral("DELETE FROM holiday1 WHERE \"门编号\" = '0004' AND \"日期\" = ?"),
                           {QDate(2026, 10, 1)}));
    // Deleting only marks the row, so the new one goes in beside it. The record count is then 4,
    // three live rows and the marked one.
    QVERIFY(Database::exec(add, {"0004", QDate(2026, 10, 1), "03"}, &e));
    QCOMPARE(Database::recordCount(QStringLiteral("holiday1")), qint64(4));
    // A day is a date alone: a time of day would let the same day in twice.
    QVERIFY(!Database::exec(add, {"0005", QStringLiteral("2026-10-01 00:00:00"), "02"}, &e));
    QCOMPARE(e.number, int(ERR_FIELD_RULE));
    // February 30 has the form of a date but is not a day of the calendar, and the table refuses
    // it as well.
    QVERIFY(!Database::exec(add, {"0005", QStringLiteral("2026-02-30"), "02"}, &e));
    QCOMPARE(e.number, int(ERR_FIELD_RULE));
    // A type outside 00..07 is refused.
    QVERIFY(!Database::exec(add, {"0006", QDate(2026, 10, 1), "08"}, &e));
    QCOMPARE(e.number, int(ERR_FIELD_RULE));
}

void TestParamTables::rangesAreEnforcedByTheTables_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    // The cases sit at the edges of the ranges: ports run from 1 to 255, so 0 and 256 are refused,
    // and a drift of -99 passes while -100 does not.
    QTest::newRow("port 0") << "set" << "通讯端口" << QVariant(0) << false;
    QTest::newRow("port 1") << "set" << "通讯端口" << QVariant(1) << true;
    QTest::newRow("port 255") << "set" << "通讯端口" << QVariant(255) << true;
    QTest::newRow("port 256") << "door" << "通讯端口" << QVariant(256) << false;
    QTest::newRow("type X") << "set" << "设备类型" << QVariant("X") << false;
    QTest::newRow("type F") << "door" << "设备类型" << QVariant("F") << true;
    QTest::newRow("mode 2") << "door" << "通讯方式" << QVariant("2") << false;
    QTest::newRow("percentage 100") << "set" << "报警容限" << QVariant(100) << false;
    QTest::newRow("drift -99") << "set" << "时钟误差" << QVariant(-99) << true;
    QTest::newRow("drift -100") << "set" << "时钟误差" << QVariant(-100) << false;
    QTest::newRow("open time 255") << "door" << "开门时间" << QVariant(255) << false;
    // The update goes to record 2, while record 1 already holds 0000, so these two rows break the
    // unique key and not a range.
    QTest::newRow("a second door 0000") << "door" << "门编号" << QVariant("0000") << false;
    QTest::newRow("a second controller 0000") << "set" << "控制器编号" << QVariant("0000") << false;
}

// Writes with plain SQL, past the editor's functions, so a refusal can come only from the database
// layer. On refusal the error must also name the field, so that a caller can tell which value was
// wrong.
void TestParamTables::rangesAreEnforcedByTheTables()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    EngineError e;
    const bool ok = Database::exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = 2").arg(q(table), q(field)), {value}, &e);
    QCOMPARE(ok, accepted);
    if (!accepted) {
        // A number that another fixed row holds is a duplicate key; the rest break a field rule.
        const bool key = field == QStringLiteral("门编号") || field == QStringLiteral("控制器编号");
        QCOMPARE(e.number, int(key ? ERR_DUPLICATE_KEY : ERR_FIELD_RULE));
        QCOMPARE(e.field, field);
    }
}

// The insert gives only the door and the controller, and the port is read back as 0, whereas fresh
// controller and door rows start at port 1 and the controller table refuses 0.
void TestParamTables::doorLinesCarryTheCommunicationFields()
{
    QVERIFY(Database::exec(QStringLiteral("INSERT INTO order_line_items(\"门编号\", \"控制器编号\") VALUES ('0005', '0001')")));
    QSqlQuery query(Database::db());
    QVERIFY(query.exec(QStringLiteral("SELECT \"设备类型\", \"通讯端口\", \"通讯方式\", \"ip地址\" FROM order_line_items")));
    QVERIFY(query.next());
    QCOMPARE(query.value(1).toInt(), 0);
}

QTEST_GUILESS_MAIN(TestParamTables)
#include "tst_paramtables.moc"
