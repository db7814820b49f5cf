/*
 * Exercises devices::Registry against a temporary database holding controllers, their doors, the
 * door tree and the door lines of orders. A test loads the registry, changes it through setters
 * that work on held rows, and calls store(), after which the tables are read back as text rows
 * joined by "|". The setters alone leave the database unchanged; store() carries controller values
 * to the doors and order lines and rebuilds the tree. Controller n owns the four doors 4n to 4n+3,
 * and its row in "set" has rowid n+1, which explains the numbers used throughout.
 */
#include "devices/paramtables.h"
#include "devices/registry.h"
#include "platform/runtime/database.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace rt;
using devices::Registry;
using testsupport::rowsOf;

namespace {

// The card subsystem's own fields of the door lines.
void declareCardLineFields()
{
    // Adds two columns to a table whose other columns are declared elsewhere. The insert in
    // addDoorLines() names both, so this must run among the declarations handed to the temporary
    // database.
    TableDecl lines;
    lines.name = QStringLiteral("order_line_items");
    lines.col(QStringLiteral("分配编号"), QStringLiteral("TEXT NOT NULL DEFAULT ''"))
        .col(QStringLiteral("注册串"), QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    Schema::declare(lines);
}

// Door lines of two orders: controller 1 (doors 4, 6) and controller 2 (door 8).
void addDoorLines()
{
    const QString add = QStringLiteral("INSERT INTO order_line_items(\"分配编号\", \"门编号\", \"控制器编号\", \"设备类型\", "
                                       "\"通讯端口\", \"通讯方式\", \"ip地址\", \"注册串\") VALUES (?, ?, ?, 'A', 1, '0', ?, ?)");
    // Fifteen blanks are an empty address at the full width of the field; the queries below trim
    // them away, leaving an empty part between two bars.
    const QString ip(15, QLatin1Char(' '));
    // A failing QVERIFY returns from this helper alone, but it marks the test as failed, and Qt
    // Test then skips the test function that init() was preparing.
    QVERIFY(Database::exec(add, {"00000001", "0004", "0001", ip, "0004 00 A 001"}));
    QVERIFY(Database::exec(add, {"00000001", "0006", "0001", ip, "0006 00 A 001"}));
    QVERIFY(Database::exec(add, {"00000002", "0008", "0002", ip, "0008 03 A 001"}));
}

QStringList lines()
{
    // Sorting by rowid gives the insertion order, so expected lists can be written as doors 4, 6,
    // 8.
    return rowsOf(
        QStringLiteral("SELECT \"门编号\", \"设备类型\", \"通讯端口\", \"通讯方式\", trim(\"ip地址\"), \"注册串\" "
                       "FROM order_line_items ORDER BY rowid"));
}

QStringList doorRows(const QString& where)
{
    // The condition is pasted into the statement as text, so callers pass complete SQL; "1"
    // selects all doors.
    return rowsOf(
        QStringLiteral("SELECT \"门编号\", \"设备类型\", \"通讯端口\", \"通讯方式\", trim(\"ip地址\"), \"使用标记\", "
                       "\"参与考勤\", trim(\"控制器名称\") FROM door WHERE %1 ORDER BY rowid")
            .arg(where));
}

} // namespace

class TestRegistry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A fresh database for each test, since many tests store changes and the expected lists
        // rely on the starting values.
        m_db.reset(new testsupport::TempDatabase({ devices::declareParameterTables, declareCardLineFields }));
        QVERIFY2(m_db->opened, qPrintable(m_db->openError));
        addDoorLines();
    }
    void cleanup() { m_db.reset(); }

    void doorsInUseGiveTheTree();
    void noDoorInUseLeavesTheTreeEmpty();
    void twoDoorTypeTakesSlotsTwoAndThreeOutOfUse();
    void communicationFieldsReachOnlyTheControllersRows();
    void nameReachesAllFourDoorRows();
    void portIsBroughtIntoRange_data();
    void portIsBroughtIntoRange();
    void valuesOutsideTheirSetAreRefused_data();
    void valuesOutsideTheirSetAreRefused();
    void useTicksAttendanceButNotTheOtherWay();
    void heldChangesAreDroppedUnlessStored();
    void failedStoreWritesNothing();

private:
    std::unique_ptr<testsupport::TempDatabase> m_db;
};

void TestRegistry::doorsInUseGiveTheTree()
{
    Registry r;
    QVERIFY(r.load());
    // Doors 4 and 5 belong to controller 1, door 12 to controller 3. Controller 2 has no door in
    // use and must therefore be missing from the tree.
    QVERIFY(r.setDoorInUse(4, true));
    QVERIFY(r.setDoorInUse(5, true));
    QVERIFY(r.setDoorInUse(12, true));
    // The port is set on the controller, yet it is expected on the tree entry of door 12 as well.
    r.setControllerPort(3, 7);
    QVERIFY(r.store());
    QCOMPARE(rowsOf(QStringLiteral(
                 "SELECT \"条目编号\", \"上级编号\", \"条目名称\", \"设备类型\", \"通讯端口\", \"通讯方式\" "
                 "FROM doortree ORDER BY rowid")),
        QStringList({
            "1_|0_|0001 0001#控制器|A|1|0",
            "2_|1_|0004 0004#门|A|1|0",
            "3_|1_|0005 0005#门|A|1|0",
            "4_|0_|0003 0003#控制器|A|7|0",
            "5_|4_|0012 0012#门|A|7|0",
        }));
    // A second store rebuilds the tree as a whole.
    QVERIFY(r.setDoorInUse(5, false));
    QVERIFY(r.store());
    // Entries are numbered anew without gaps: with door 5 gone, controller 3 moves from 4_ to 3_,
    // and door 12 becomes 4_ with parent 3_. The first four characters of an entry's name are its
    // number.
    QCOMPARE(rowsOf(QStringLiteral("SELECT \"条目编号\" || \"上级编号\" || substr(\"条目名称\", 1, 4) FROM doortree")),
        QStringList({ "1_0_0001", "2_1_0004", "3_0_0003", "4_3_0012" }));
}

void TestRegistry::noDoorInUseLeavesTheTreeEmpty()
{
    Registry r;
    QVERIFY(r.load());
    QVERIFY(r.setDoorInUse(9, true));
    QVERIFY(r.store());
    // Two entries: door 9 and its controller 2.
    QCOMPARE(Database::liveCount(QStringLiteral("doortree")), qint64(2));
    QVERIFY(r.setDoorInUse(9, false));
    QVERIFY(r.store());
    // The last door takes its controller entry with it, so no childless controller remains.
    QCOMPARE(Database::liveCount(QStringLiteral("doortree")), qint64(0));
}

void TestRegistry::twoDoorTypeTakesSlotsTwoAndThreeOutOfUse()
{
    Registry r;
    QVERIFY(r.load());
    // Doors 6 and 7 are first stored as in use, so that the change of type has something to clear.
    for (int n : {4, 6, 7})
        QVERIFY(r.setDoorInUse(n, true));
    QVERIFY(r.store());

    // Slots count from 0 within a controller: for controller 1, slots 2 and 3 are doors 6 and 7.
    // Type F hides these two and leaves 4 and 5.
    QVERIFY(r.setControllerType(1, QStringLiteral("F")));
    QVERIFY(!r.doorVisible(6, false));
    QVERIFY(!r.doorVisible(7, false));
    QVERIFY(r.doorVisible(5, false));
    // A hidden slot also refuses to be put in use, which keeps it from returning to the tree.
    QVERIFY(!r.setDoorInUse(7, true));
    QVERIFY(r.store());
    // The type reaches all four door rows, while the in-use and attendance marks of 6 and 7 fall
    // to 0. Door 4 keeps both marks.
    QCOMPARE(doorRows(QStringLiteral("\"控制器编号\" = '0001'")),
             QStringList({"0004|F|1|0||1|1|0001#控制器", "0005|F|1|0||0|0|0001#控制器", "0006|F|1|0||0|0|0001#控制器",
                          "0007|F|1|0||0|0|0001#控制器"}));
    // The controller's lines carry the type; controller 2's line and every registration string stay.
    QCOMPARE(lines(), QStringList({"0004|F|1|0||0004 00 A 001", "0006|F|1|0||0006 00 A 001", "0008|A|1|0||0008 03 A 001"}));
    QCOMPARE(rowsOf(QStringLiteral("SELECT \"设备类型\" FROM \"set\" WHERE rowid = 2")), QStringList({ "F" }));

    QVERIFY(r.setControllerType(1, QStringLiteral("A")));
    QVERIFY(r.doorVisible(6, false));
    QVERIFY(r.store());
    // Going back to type A shows the doors again but does not restore their marks; they have to be
    // ticked anew.
    QCOMPARE(doorRows(QStringLiteral("\"门编号\" IN ('0006', '0007')")),
             QStringList({"0006|A|1|0||0|0|0001#控制器", "0007|A|1|0||0|0|0001#控制器"}));
    QCOMPARE(lines().first(), QStringLiteral("0004|A|1|0||0004 00 A 001"));
}

void TestRegistry::communicationFieldsReachOnlyTheControllersRows()
{
    // Taken before any change, so the comparison after the store covers every door outside
    // controller 2.
    const QStringList otherDoorsBefore = doorRows(QStringLiteral("\"控制器编号\" <> '0002'"));
    Registry r;
    QVERIFY(r.load());
    // The setter returns the port it really holds, which can differ from the one passed in; 12
    // lies within the range and comes back as it is.
    QCOMPARE(r.setControllerPort(2, 12), 12);
    QVERIFY(r.setControllerMode(2, QStringLiteral("1")));
    QVERIFY(r.setControllerIp(2, QStringLiteral("127.0.0.3")));
    QVERIFY(r.store());
    QCOMPARE(doorRows(QStringLiteral("\"控制器编号\" = '0002'")),
             QStringList({"0008|A|12|1|127.0.0.3|0|0|0002#控制器", "0009|A|12|1|127.0.0.3|0|0|0002#控制器",
                          "0010|A|12|1|127.0.0.3|0|0|0002#控制器", "0011|A|12|1|127.0.0.3|0|0|0002#控制器"}));
    QCOMPARE(doorRows(QStringLiteral("\"控制器编号\" <> '0002'")), otherDoorsBefore);
    QCOMPARE(lines(), QStringList({"0004|A|1|0||0004 00 A 001", "0006|A|1|0||0006 00 A 001",
                                   "0008|A|12|1|127.0.0.3|0008 03 A 001"}));
    // The address is stored blank-padded to its width, in the controller and its copies.
    QCOMPARE(
        rowsOf(QStringLiteral("SELECT \"ip地址\" FROM \"set\" WHERE rowid = 3")), QStringList({ "127.0.0.3      " }));
    QCOMPARE(rowsOf(QStringLiteral("SELECT DISTINCT \"ip地址\" FROM order_line_items WHERE \"控制器编号\" = '0002'")),
        QStringList({ "127.0.0.3      " }));
}

void TestRegistry::nameReachesAllFourDoorRows()
{
    Registry r;
    QVERIFY(r.load());
    r.setControllerName(5, QStringLiteral("大門控制器"));
    QVERIFY(r.store());
    // Five characters of two bytes each make 10 bytes, so the stored name carries 8 blanks to fill
    // 18. The comparison needs these blanks.
    QCOMPARE(rowsOf(QStringLiteral("SELECT count(*) FROM door WHERE \"控制器名称\" = ?"),
                 { QStringLiteral("大門控制器        ") }),
        QStringList({ "4" }));
    QCOMPARE(rowsOf(QStringLiteral("SELECT trim(\"控制器名称\") FROM \"set\" WHERE rowid = 6")),
        QStringList({ "大門控制器" }));
    // Names are cut to the field's 18 bytes.
    r.setControllerName(5, QStringLiteral("一二三四五六七八九十"));
    // Ten characters would need 20 bytes; nine fit exactly into 18, so the cut falls between
    // characters. Door 23 is the last of controller 5 and shows the new name before any store.
    QCOMPARE(r.controller(5).name, QStringLiteral("一二三四五六七八九"));
    QCOMPARE(r.door(23).controllerName, QStringLiteral("一二三四五六七八九"));
}

void TestRegistry::portIsBroughtIntoRange_data()
{
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("stored");
    QTest::newRow("0 gives 1") << 0 << 1;
    QTest::newRow("negative gives 1") << -5 << 1;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("255") << 255 << 255;
    QTest::newRow("300 gives 255") << 300 << 255;
}

void TestRegistry::portIsBroughtIntoRange()
{
    QFETCH(int, typed);
    QFETCH(int, stored);
    Registry r;
    QVERIFY(r.load());
    // A port outside 1 to 255 is not refused but moved to the nearer end, and the return value
    // tells the caller which number was taken.
    QCOMPARE(r.setControllerPort(1, typed), stored);
    QVERIFY(r.store());
    // DISTINCT reduces each table to one row if all its copies agree, so two equal values prove
    // that lines and doors hold the same port.
    QCOMPARE(rowsOf(QStringLiteral("SELECT DISTINCT \"通讯端口\" FROM order_line_items WHERE \"控制器编号\" = '0001' "
                                   "UNION ALL SELECT DISTINCT \"通讯端口\" FROM door WHERE \"控制器编号\" = '0001'")),
        QStringList({ QString::number(stored), QString::number(stored) }));
}

void TestRegistry::valuesOutsideTheirSetAreRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("type F") << "type" << "F" << true;
    QTest::newRow("type lower f") << "type" << "f" << false;
    QTest::newRow("type empty") << "type" << "" << false;
    QTest::newRow("mode 1") << "mode" << "1" << true;
    QTest::newRow("mode 2") << "mode" << "2" << false;
    // An empty address is a valid value, unlike an empty type.
    QTest::newRow("ip empty") << "ip" << "" << true;
    // This address has 15 characters, the full width of the field.
    QTest::newRow("ip full") << "ip" << "192.168.100.200" << true;
    QTest::newRow("ip part above 255") << "ip" << "10.0.0.256" << false;
    QTest::newRow("ip three parts") << "ip" << "10.0.1" << false;
    QTest::newRow("ip text") << "ip" << "x'; DROP TABLE door" << false;
}

void TestRegistry::valuesOutsideTheirSetAreRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, accepted);
    Registry r;
    QVERIFY(r.load());
    // Held as a copy, so that a setter which wrongly changed the row could not change the expected
    // values too.
    const devices::ControllerRow before = r.controller(4);
    bool ok = false;
    if (field == QLatin1String("type"))
        ok = r.setControllerType(4, value);
    else if (field == QLatin1String("mode"))
        ok = r.setControllerMode(4, value);
    else
        ok = r.setControllerIp(4, value);
    QCOMPARE(ok, accepted);
    if (!accepted) {
        QCOMPARE(r.controller(4).type, before.type);
        QCOMPARE(r.controller(4).mode, before.mode);
        QCOMPARE(r.controller(4).ip, before.ip);
        // Door 16 is the first door of controller 4; a refused address must not have reached the
        // copies either.
        QCOMPARE(r.door(16).ip, before.ip);
    }
}

void TestRegistry::useTicksAttendanceButNotTheOtherWay()
{
    Registry r;
    QVERIFY(r.load());
    QVERIFY(r.setDoorInUse(20, true));
    // Putting a door in use ticks attendance along with it. The tick can then be removed on its
    // own, and the door stays in use.
    QVERIFY(r.door(20).attendance);
    r.setDoorAttendance(20, false);
    QVERIFY(r.door(20).inUse);
    QVERIFY(!r.door(20).attendance);
    QVERIFY(r.setDoorInUse(20, false));
    QVERIFY(!r.door(20).attendance);
    QVERIFY(r.doorVisible(20, false));
    // With the second argument true, a door that is not in use is hidden, although its slot exists
    // for this type.
    QVERIFY(!r.doorVisible(20, true));
}

void TestRegistry::heldChangesAreDroppedUnlessStored()
{
    const QStringList doorsBefore = doorRows(QStringLiteral("1"));
    const QStringList linesBefore = lines();
    {
        // The inner scope destroys the registry with its changes still held, so destruction must
        // not store them.
        Registry r;
        QVERIFY(r.load());
        r.setControllerName(1, QStringLiteral("x"));
        QVERIFY(r.setControllerType(1, QStringLiteral("F")));
        QVERIFY(r.setDoorInUse(4, true));
    }
    QCOMPARE(doorRows(QStringLiteral("1")), doorsBefore);
    QCOMPARE(lines(), linesBefore);
    QCOMPARE(Database::liveCount(QStringLiteral("doortree")), qint64(0));
}

void TestRegistry::failedStoreWritesNothing()
{
    Registry r;
    QVERIFY(r.load());
    QVERIFY(r.setDoorInUse(4, true));
    // A successful store comes first, so the tree has rows that the failing store could lose while
    // rebuilding it.
    QVERIFY(r.store());
    const QStringList treeBefore = rowsOf(QStringLiteral("SELECT * FROM doortree"));
    const QStringList doorsBefore = doorRows(QStringLiteral("1"));
    const QStringList linesBefore = lines();
    // The tree refuses its rows: the whole store must stand back.
    QVERIFY(Database::exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON doortree BEGIN SELECT RAISE(ABORT, '%1'); END")
                               .arg(refusal(QStringLiteral("no")))));
    r.setControllerName(1, QStringLiteral("renamed"));
    QVERIFY(r.setControllerType(1, QStringLiteral("F")));
    QVERIFY(r.setDoorInUse(5, true));
    EngineError e;
    QVERIFY(!r.store(&e));
    // The caller gets the trigger's refusal as an engine error number, not merely false.
    QCOMPARE(e.number, int(ERR_TRIGGER));
    QCOMPARE(rowsOf(QStringLiteral("SELECT * FROM doortree")), treeBefore);
    QCOMPARE(doorRows(QStringLiteral("1")), doorsBefore);
    QCOMPARE(lines(), linesBefore);
    // The controller's own row is checked too, since the doors and lines are only copies of its
    // values. Rowid 2 is controller 1.
    QCOMPARE(rowsOf(QStringLiteral("SELECT trim(\"控制器名称\") FROM \"set\" WHERE rowid = 2")),
        QStringList({ "0001#控制器" }));
}

// The registry works without widgets, so this test runs without a GUI application.
QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
