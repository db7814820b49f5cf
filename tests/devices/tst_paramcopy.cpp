/*
 * Runs copyParameters() on the parameter tables and checks which values travel from a source door
 * to its targets, which stay, and what a failed copy leaves behind. The database is built once for
 * all tests; init() opens a transaction and gives the source recognisable values, and cleanup()
 * ends it, so each test starts from the same tables. Most checks compare text snapshots of a door
 * taken before and after the copy. The names in kParts link these snapshots to the copy boxes, so
 * a new part has to be added to kParts, part() and only() together.
 */
#include "devices/devicepasswords.h"
#include "devices/paramcopy.h"
#include "devices/paramtables.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/database.h"
#include "platform/runtime/protect.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace rt;
using namespace devices;
using testsupport::execOrFail;

namespace {

// Returns each record as "column=value" cells joined with '|'. It reads through the shared
// connection and so sees the uncommitted changes of the running test. If the statement fails, the
// error text comes back as the only row, and a failed comparison then prints the reason. NULL and
// empty text look alike here.
QStringList rows(const QString& sql, const QVariantList& binds = {})
{
    QStringList out;
    QSqlQuery query(Database::db());
    query.prepare(sql);
    // Values are bound by position, so their order must follow the question marks.
    for (const QVariant& b : binds)
        query.addBindValue(b);
    if (!query.exec())
        return { query.lastError().text() };
    while (query.next()) {
        QStringList cells;
        for (int i = 0; i < query.record().count(); ++i)
            cells << query.record().fieldName(i) + QLatin1Char('=') + query.value(i).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Gives one record as values by column name, for comparing two doors column by column. The map is
// empty when the record does not exist or the query fails.
QVariantMap row(const QString& table, qint64 recno)
{
    QVariantMap out;
    QSqlQuery query(Database::db());
    query.prepare(QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(q(table)));
    query.addBindValue(recno);
    if (query.exec() && query.next()) {
        for (int i = 0; i < query.record().count(); ++i)
            out.insert(query.record().fieldName(i), query.value(i));
    }
    return out;
}

// What one part of a copy may change for door n: its rows, as text.
QStringList part(const QString& name, int n)
{
    if (name == QLatin1String("door"))
        return rows(QStringLiteral("SELECT * FROM door WHERE rowid = ?"), { doorRecord(n) });
    // A door owns a fixed block of consecutive rowids: 32 segments here, 64 zones and 16 groups
    // below. The number within the door is the offset, so segment 05 is at the first record + 5.
    if (name == QLatin1String("segments"))
        return rows(QStringLiteral("SELECT * FROM timeduan WHERE rowid BETWEEN ? AND ? ORDER BY rowid"),
            { timeduanFirstRecord(n), timeduanFirstRecord(n) + 31 });
    if (name == QLatin1String("zones"))
        return rows(QStringLiteral("SELECT * FROM timequ WHERE rowid BETWEEN ? AND ? ORDER BY rowid"),
            { timequFirstRecord(n), timequFirstRecord(n) + 63 });
    if (name == QLatin1String("groups"))
        return rows(QStringLiteral("SELECT * FROM usegroup WHERE rowid BETWEEN ? AND ? ORDER BY rowid"),
            { usegroupFirstRecord(n), usegroupFirstRecord(n) + 15 });
    // Holidays have no fixed block and are found by door number. The door number is left out of
    // the result so that the lists of two doors can be compared directly; rowid order shows which
    // marks were added last.
    if (name == QLatin1String("holidays"))
        return rows(QStringLiteral("SELECT \"日期\", \"类型\" FROM holiday1 WHERE \"门编号\" = ? ORDER BY rowid"),
            { numberKey(n) });
    // Reached by "controller" and by a name that matches nothing above. The integer division maps
    // a door to its controller: 4 and 5 both give 1, 8 gives 2.
    return rows(QStringLiteral("SELECT * FROM \"set\" WHERE rowid = ?"), { setRecord(n / 4) });
}

// The spelling must match the comparisons in part() and only(): a name unknown to both would be
// read as the controller and would tick no box.
const QStringList kParts { "door", "segments", "zones", "holidays", "groups", "controller" };

// Doors of one controller share the "controller" entry, so a change made through one door shows in
// the snapshot of the other.
QMap<QString, QStringList> snapshot(int n)
{
    QMap<QString, QStringList> all;
    for (const QString& p : kParts)
        all.insert(p, part(p, n));
    return all;
}

// Ticks one box. The six flags are cleared explicitly because a default CopyParts() stands for a
// full copy in the tests below.
CopyParts only(const QString& name)
{
    CopyParts p { false, false, false, false, false, false };
    p.door = name == QLatin1String("door");
    p.segments = name == QLatin1String("segments");
    p.zones = name == QLatin1String("zones");
    p.holidays = name == QLatin1String("holidays");
    p.groups = name == QLatin1String("groups");
    p.controller = name == QLatin1String("controller");
    return p;
}

} // namespace

// The source is door 0001 of controller 0000; doors 0000, 0001, 0004, 0005 and
// 0008 are in use. Every test runs inside a transaction rolled back afterwards.
class TestParamCopy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The tables are declared once; the transaction around each test keeps them unchanged for
        // the next.
        m_db.reset(new testsupport::TempDatabase({ declareParameterTables }));
        QVERIFY2(m_db->opened, qPrintable(m_db->openError));
    }
    void cleanupTestCase() { m_db.reset(); }
    void init();
    // The transaction is dropped without a commit, which takes back the source values of init()
    // along with whatever the test copied.
    void cleanup() { m_transaction.reset(); }

    void listsTheDoorsInUse();
    void everythingCarriesTheSourceButNeverTheIdentity();
    void eachBoxCarriesItsPartAlone_data();
    void eachBoxCarriesItsPartAlone();
    void holidaysMerge();
    void sourceWithoutHolidaysEmptiesTheTarget();
    void sourceAndItsControllerStayAsTheyWere();
    void twoTargetsOnOneController();
    void aFailureChangesNothing();

private:
    std::unique_ptr<testsupport::TempDatabase> m_db;
    // Declared after m_db so that it is destroyed first, while the connection still exists.
    std::unique_ptr<Transaction> m_transaction;
};

void TestParamCopy::init()
{
    // Must be open before the first update, or that change would stay for the following tests.
    m_transaction = std::make_unique<Transaction>();
    QVERIFY(m_transaction->active());
    execOrFail(QStringLiteral(
        "UPDATE door SET \"使用标记\" = 1 WHERE \"门编号\" IN ('0000', '0001', '0004', '0005', '0008')"));
    // Columns that must not travel, such as the name, 设备类型 and 通讯端口, get special values too; a
    // copy that took them along would show at the target.
    execOrFail(
        QStringLiteral(
            "UPDATE door SET \"门名\" = ?, \"参与考勤\" = 1, \"门类型\" = '01', \"进入方式\" = '02', \"门磁\" = '01', "
            "\"出门按钮\" = '01', \"开门时间\" = 9, \"超时报警\" = 40, \"胁迫密码\" = '1234', \"超级密码\" = '5678', "
            "\"首卡常开\" = 1, \"应用群组\" = '03', \"进门卡头\" = 0, \"出门卡头\" = 1, \"卡加标记\" = 1, "
            "\"卡加群组\" = '04', \"密码标记\" = 1, \"密码群组\" = '05', \"设备类型\" = 'F', \"通讯端口\" = 7 "
            "WHERE \"门编号\" = '0001'"),
        { padBytes(QStringLiteral("來源門"), kNameWidth) });
    // The description is set only to prove that it stays behind when the times are copied.
    execOrFail(
        QStringLiteral("UPDATE timeduan SET \"开始时间\" = '08:00', \"结束时间\" = '12:00', \"说明\" = 'morning' "
                       "WHERE \"门编号\" = '0001' AND \"编号\" = '05'"));
    execOrFail(QStringLiteral(
        "UPDATE timequ SET \"第一组\" = '05', \"第二组\" = '06', \"第三组\" = '07', \"第四组\" = '08', \"说明\" = 'z' "
        "WHERE \"门编号\" = '0001' AND \"编号\" = '07'"));
    execOrFail(QStringLiteral(
        "UPDATE usegroup SET \"星期一\" = '07', \"类型八\" = '12' WHERE \"门编号\" = '0001' AND \"编号\" = '02'"));
    // Door 0001 is the only one with holidays at the start, so marks found at another door come
    // from a copy or from the test itself.
    execOrFail(
        QStringLiteral("INSERT INTO holiday1(\"门编号\", \"日期\", \"类型\") VALUES ('0001', '2026-05-01', '01'), "
                       "('0001', '2026-05-02', '02')"));
    // The port is 7 here, while controller 0001 keeps 1; that difference shows whether connection
    // data was carried over.
    execOrFail(QStringLiteral(
        "UPDATE \"set\" SET \"控制器名称\" = 'source', \"设备类型\" = 'F', \"通讯方式\" = '1', \"通讯端口\" = 7, "
        "\"ip地址\" = '127.0.0.5', \"菜单密码\" = '123456', \"背光模式\" = '03', \"背光时区\" = '18:00-06:00', "
        "\"键盘音\" = 0, \"闹铃音\" = 0, \"提示音\" = 0, \"进门记录\" = 0, \"出门记录\" = 0, \"事件记录\" = 0, "
        "\"记满循环\" = 0, \"禁止相同\" = 1, \"容量预警\" = 0, \"报警容限\" = 80, \"五位卡号\" = 1, \"防撬开关\" = 1, "
        "\"继电器一\" = '05', \"继电器二\" = '02', \"wg接口一\" = '07', \"wg接口二\" = '04', \"本机接口\" = '04', "
        "\"时钟误差\" = -5, \"闹铃01\" = 'FF081E05', \"闹铃16\" = 'A208001E' WHERE \"控制器编号\" = '0000'"));
    // The passwords stand sealed, as the option pages store them.
    execOrFail(QStringLiteral("UPDATE door SET \"胁迫密码\" = ?, \"超级密码\" = ? WHERE \"门编号\" = '0001'"),
        { protectText(QStringLiteral("1234")), protectText(QStringLiteral("5678")) });
    // Replaces the plain menu password written just above with its sealed form.
    execOrFail(QStringLiteral("UPDATE \"set\" SET \"菜单密码\" = ? WHERE \"控制器编号\" = '0000'"),
        { protectText(QStringLiteral("123456")) });
}

void TestParamCopy::listsTheDoorsInUse()
{
    const QList<CopyDoor> doors = copyTargets();
    QStringList numbers;
    for (const CopyDoor& d : doors)
        numbers << d.door + QLatin1Char('/') + d.controller;
    // Written as door/controller in ascending order of doors. The source door is itself among the
    // possible targets.
    QCOMPARE(numbers, (QStringList { "0000/0000", "0001/0000", "0004/0001", "0005/0001", "0008/0002" }));
    // Names blank-filled to 18 bytes of the code page: a Chinese character takes two.
    QCOMPARE(copyDoor(QStringLiteral("0001")).text,
        QStringLiteral("0001 來源門") + QString(12, u' ') + QStringLiteral(" 0000 ")
            + padBytes(QStringLiteral("0000#控制器"), 18));
    // "0005#门" takes 5 + 2 = 7 bytes, so 11 blanks fill it up to 18.
    QCOMPARE(copyDoor(QStringLiteral("0005")).text,
        QStringLiteral("0005 ") + padBytes(QStringLiteral("0005#门"), 18) + QStringLiteral(" 0001 ")
            + padBytes(QStringLiteral("0001#控制器"), 18));
    // A door not in use is still shown as the source.
    QCOMPARE(copyDoor(QStringLiteral("0013")).door, QStringLiteral("0013"));
    QVERIFY(copyDoor(QStringLiteral("0013")).text.startsWith(QStringLiteral("0013 0013#门")));
}

void TestParamCopy::everythingCarriesTheSourceButNeverTheIdentity()
{
    // All four records are read before the copy. The expected target is then put together from
    // them: its own old value for identity columns, the source's value for the others.
    const QVariantMap sourceDoor = row(QStringLiteral("door"), doorRecord(1));
    const QVariantMap targetDoor = row(QStringLiteral("door"), doorRecord(5));
    const QVariantMap sourceSet = row(QStringLiteral("set"), setRecord(0));
    const QVariantMap targetSet = row(QStringLiteral("set"), setRecord(1));
    QStringList progress;
    EngineError error;
    QVERIFY(copyParameters(
        QStringLiteral("0001"), { copyDoor(QStringLiteral("0005")) }, CopyParts(),
        [&](const CopyDoor& d) { progress << d.door; }, &error));
    // The callback is called with the target, not with the source.
    QCOMPARE(progress, QStringList { "0005" });

    // The loop below demands the source's value for every column not named here. A column added to
    // the table must therefore either be copied or be listed as identity.
    const QStringList doorIdentity { "门编号", "门名", "控制器编号", "控制器名称", "设备类型", "通讯方式", "通讯端口",
        "ip地址", "使用标记", "参与考勤" };
    const QVariantMap door = row(QStringLiteral("door"), doorRecord(5));
    for (auto it = door.cbegin(); it != door.cend(); ++it) {
        const QVariant expected
            = doorIdentity.contains(it.key()) ? targetDoor.value(it.key()) : sourceDoor.value(it.key());
        // The column name is the failure message, as the comparison alone would not tell which
        // column differs.
        QVERIFY2(it.value() == expected, qPrintable(it.key()));
    }
    for (const char* f : { "胁迫密码", "超级密码" })
        QVERIFY2(isProtected(door.value(QString::fromUtf8(f)).toString()), f); // carried sealed
    // The same rule for the controller record: number, name and connection data remain the
    // target's.
    const QStringList setIdentity { "控制器编号", "控制器名称", "设备类型", "通讯方式", "通讯端口", "ip地址" };
    const QVariantMap set = row(QStringLiteral("set"), setRecord(1));
    for (auto it = set.cbegin(); it != set.cend(); ++it) {
        const QVariant expected
            = setIdentity.contains(it.key()) ? targetSet.value(it.key()) : sourceSet.value(it.key());
        QVERIFY2(it.value() == expected, qPrintable(it.key()));
    }
    // Times, segment numbers and zones travel by number; the descriptions stay.
    QCOMPARE(rows(QStringLiteral("SELECT \"开始时间\", \"结束时间\", \"说明\" FROM timeduan WHERE rowid = ?"),
                 { timeduanFirstRecord(5) + 5 }),
        QStringList { "开始时间=08:00|结束时间=12:00|说明=" });
    // Zone 07 is found at the first zone record + 7. The source's description 'z' does not arrive.
    QCOMPARE(rows(QStringLiteral(
                      "SELECT \"第一组\", \"第二组\", \"第三组\", \"第四组\", \"说明\" FROM timequ WHERE rowid = ?"),
                 { timequFirstRecord(5) + 7 }),
        QStringList { "第一组=05|第二组=06|第三组=07|第四组=08|说明=" });
    QCOMPARE(rows(QStringLiteral("SELECT \"编号\", \"星期一\", \"类型八\" FROM usegroup WHERE rowid = ?"),
                 { usegroupFirstRecord(5) + 2 }),
        QStringList { "编号=02|星期一=07|类型八=12" });
    // The target had no marks of its own, so it ends with the same dates and types in the same
    // order.
    QCOMPARE(part(QStringLiteral("holidays"), 5), part(QStringLiteral("holidays"), 1));
}

// Gives one data row for each part. QtTest calls init() and cleanup() around each row, so no box
// sees the result of the one before.
void TestParamCopy::eachBoxCarriesItsPartAlone_data()
{
    QTest::addColumn<QString>("box");
    for (const QString& p : kParts)
        QTest::newRow(qPrintable(p)) << p;
}

void TestParamCopy::eachBoxCarriesItsPartAlone()
{
    QFETCH(QString, box);
    const QMap<QString, QStringList> before = snapshot(4);
    // Door 0004 is on controller 0001, not on the source's controller 0000, so the controller box
    // has a record it may change.
    QVERIFY(copyParameters(QStringLiteral("0001"), { copyDoor(QStringLiteral("0004")) }, only(box)));
    const QMap<QString, QStringList> after = snapshot(4);
    for (const QString& p : kParts) {
        // Checks both directions: the ticked part must differ afterwards, and the other five must
        // be identical to before.
        if (p == box)
            QVERIFY2(after.value(p) != before.value(p), qPrintable(p + QStringLiteral(" should have changed")));
        else
            QVERIFY2(after.value(p) == before.value(p), qPrintable(p + QStringLiteral(" should not have changed")));
    }
}

void TestParamCopy::holidaysMerge()
{
    // The target's own mark of 1 May (type 03) stays in effect; 2 May is added; its 3 May stays.
    execOrFail(
        QStringLiteral("INSERT INTO holiday1(\"门编号\", \"日期\", \"类型\") VALUES ('0005', '2026-05-01', '03'), "
                       "('0005', '2026-05-03', '07')"));
    QVERIFY(
        copyParameters(QStringLiteral("0001"), { copyDoor(QStringLiteral("0005")) }, only(QStringLiteral("holidays"))));
    // The target's two marks come first because they have the lower rowids; 2 May is appended. The
    // source's type 01 for 1 May is dropped, as the target already has that date with type 03.
    QCOMPARE(part(QStringLiteral("holidays"), 5),
        (QStringList { "日期=2026-05-01|类型=03", "日期=2026-05-03|类型=07", "日期=2026-05-02|类型=02" }));
    // A second copy adds nothing.
    QVERIFY(
        copyParameters(QStringLiteral("0001"), { copyDoor(QStringLiteral("0005")) }, only(QStringLiteral("holidays"))));
    // Dates present at the target are skipped, so repeating the copy leaves three marks and makes
    // no duplicates.
    QCOMPARE(part(QStringLiteral("holidays"), 5).size(), 3);
}

void TestParamCopy::sourceWithoutHolidaysEmptiesTheTarget()
{
    execOrFail(
        QStringLiteral("INSERT INTO holiday1(\"门编号\", \"日期\", \"类型\") VALUES ('0004', '2026-10-01', '00')"));
    // Door 0005 has no marks and serves as the source. An empty source is no merge: it removes the
    // mark of door 0004 and the two that init() gave door 0001.
    QVERIFY(copyParameters(QStringLiteral("0005"),
        { copyDoor(QStringLiteral("0004")), copyDoor(QStringLiteral("0001")) }, only(QStringLiteral("holidays"))));
    QVERIFY(part(QStringLiteral("holidays"), 4).isEmpty());
    QVERIFY(part(QStringLiteral("holidays"), 1).isEmpty());
    // Counts the whole table, so marks cannot have moved to some other door.
    QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM holiday1")), QStringList { "count(*)=0" });
}

void TestParamCopy::sourceAndItsControllerStayAsTheyWere()
{
    // Doors 0 and 1 both belong to controller 0, as 0 / 4 and 1 / 4 are 0, so both snapshots hold
    // the same controller record.
    const QMap<QString, QStringList> source = snapshot(1);
    const QMap<QString, QStringList> sibling = snapshot(0);
    QVERIFY(copyParameters(
        QStringLiteral("0001"), { copyDoor(QStringLiteral("0000")), copyDoor(QStringLiteral("0001")) }, CopyParts()));
    // Naming the source among its own targets counts as success and changes nothing in it.
    QCOMPARE(snapshot(1), source);
    // Door 0000 shares the source's controller: it takes the door's parts, the controller stays.
    const QMap<QString, QStringList> after = snapshot(0);
    QCOMPARE(after.value(QStringLiteral("controller")), sibling.value(QStringLiteral("controller")));
    QVERIFY(after.value(QStringLiteral("door")) != sibling.value(QStringLiteral("door")));
    // Door 0000 had no holidays, so after the copy its list equals the source's.
    QCOMPARE(after.value(QStringLiteral("holidays")), source.value(QStringLiteral("holidays")));
}

void TestParamCopy::twoTargetsOnOneController()
{
    // Doors 0004 and 0005 lead to the same controller record. Naming both must give the same
    // result as a single copy.
    QVERIFY(copyParameters(QStringLiteral("0001"),
        { copyDoor(QStringLiteral("0004")), copyDoor(QStringLiteral("0005")) }, only(QStringLiteral("controller"))));
    const QVariantMap source = row(QStringLiteral("set"), setRecord(0));
    const QVariantMap target = row(QStringLiteral("set"), setRecord(1));
    QCOMPARE(target.value(QStringLiteral("闹铃01")).toString(), QStringLiteral("FF081E05"));
    QCOMPARE(target.value(QStringLiteral("时钟误差")).toInt(), -5);
    // Copied as sealed text, which opens to the password typed at the source.
    QCOMPARE(target.value(QStringLiteral("菜单密码")), source.value(QStringLiteral("菜单密码")));
    // openPassword() gives an optional, so the expected text is wrapped in one to compare equal
    // types.
    QCOMPARE(openPassword(target.value(QStringLiteral("菜单密码")).toString()),
        std::optional<QString>(QStringLiteral("123456")));
    // Name and port are still those of controller 0001; the trim removes the blanks that fill up
    // the stored name.
    QCOMPARE(target.value(QStringLiteral("控制器名称")).toString().trimmed(), QStringLiteral("0001#控制器"));
    QCOMPARE(target.value(QStringLiteral("通讯端口")).toInt(), 1);
}

void TestParamCopy::aFailureChangesNothing()
{
    // The second target's holiday table refuses the mark: the first target's copy must not stay.
    execOrFail(
        QStringLiteral("CREATE TEMP TRIGGER refuse_0008 BEFORE INSERT ON main.holiday1 WHEN NEW.\"门编号\" = '0008' "
                       "BEGIN SELECT RAISE(ABORT, '%1'); END")
            .arg(refusal(QStringLiteral("test"))));
    // Taken inside the test's transaction and after init(), so they include the 使用标记 set there.
    // Undoing the failed copy must go back to this state and not to the bare tables.
    const QMap<QString, QStringList> first = snapshot(5);
    const QMap<QString, QStringList> second = snapshot(8);
    QStringList progress;
    EngineError error;
    QVERIFY(!copyParameters(
        QStringLiteral("0001"), { copyDoor(QStringLiteral("0005")), copyDoor(QStringLiteral("0008")) }, CopyParts(),
        [&](const CopyDoor& d) { progress << d.door; }, &error));
    // Door 0008 is reported although its copy fails, so a progress entry does not mean that the
    // target was completed.
    QCOMPARE(progress, (QStringList { "0005", "0008" }));
    // The trigger's refusal reaches the caller as ERR_TRIGGER and not just as a false result.
    QCOMPARE(error.number, int(ERR_TRIGGER));
    // Door 0005 had met no refusal, since the trigger fires only for '0008'; its changes are
    // undone all the same, because the targets of one call succeed or fail together.
    QCOMPARE(snapshot(5), first);
    QCOMPARE(snapshot(8), second);
    execOrFail(QStringLiteral("DROP TRIGGER temp.refuse_0008"));
}

// No widgets are used here, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestParamCopy)
#include "tst_paramcopy.moc"
