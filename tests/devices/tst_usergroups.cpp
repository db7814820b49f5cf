/*
 * Checks how user groups refer to time zones, how a zone is summarised as four time spans, and
 * which users are listed as authorised at a door. The database is built once for the class because
 * the tests work inside a transaction of their own, opened in init and let go in cleanup. Group
 * rows are addressed by a record number computed from door and group, and that number is then
 * handed to the functions that read and store the group's zones. Edits are made to one door or
 * row, and its neighbours are compared to show that they stayed apart.
 */
#include "devices/paramtables.h"
#include "devices/usergroups.h"
#include "platform/runtime/database.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QSqlQuery>
#include <QtTest>

using namespace rt;
using namespace devices;
using testsupport::execOrFail;

class TestUsergroups : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The view needs declaring besides the tables, as authorisedUsersPerDoor reads the joined
        // rows.
        m_db.reset(new testsupport::TempDatabase({ declareParameterTables, declareAuthorisedView }));
        QVERIFY2(m_db->opened, qPrintable(m_db->openError));
    }
    void cleanupTestCase() { m_db.reset(); }
    // QtTest calls init and cleanup around each data row too, so every row of a data-driven test
    // gets its own transaction.
    void init() { m_transaction = std::make_unique<Transaction>(); }
    // The transaction goes without a commit being called. The tests count on finding the initial
    // rows, not the edits of an earlier one.
    void cleanup() { m_transaction.reset(); }

    void groupRowsAreFoundInTheirDoorsBlock_data();
    void groupRowsAreFoundInTheirDoorsBlock();
    void storingAZoneTouchesOneFieldOfOneRow();
    void summaries_data();
    void summaries();
    void zoneNumbersAreTheSixtyFour();
    void authorisedUsersPerDoor();

private:
    std::unique_ptr<testsupport::TempDatabase> m_db;
    std::unique_ptr<Transaction> m_transaction;
};

void TestUsergroups::groupRowsAreFoundInTheirDoorsBlock_data()
{
    QTest::addColumn<QString>("door");
    QTest::addColumn<int>("group");
    // The values are wrapped in qint64 because QtTest requires each one to have the type of its
    // column.
    QTest::addColumn<qint64>("record");
    QTest::newRow("first door, group 00") << "0000" << 0 << qint64(1);
    QTest::newRow("door 0013, group 07") << "0013" << 7 << qint64(16 * 13 + 8);
    // The highest record is 16 * 1019 + 15 + 1 = 16320, the end of the last door's block.
    QTest::newRow("last door, group 15") << "1019" << 15 << qint64(16320);
    // Groups run from 00 to 15. Computed blindly, group 16 of door 2 would be 16 * 2 + 16 + 1 =
    // 49, the first row of door 3, so 0 is returned instead.
    QTest::newRow("no group 16") << "0002" << 16 << qint64(0);
}

void TestUsergroups::groupRowsAreFoundInTheirDoorsBlock()
{
    QFETCH(QString, door);
    QFETCH(int, group);
    QTEST(groupRecord(door, group), "record");
}

void TestUsergroups::storingAZoneTouchesOneFieldOfOneRow()
{
    const qint64 record = groupRecord(QStringLiteral("0013"), 7);
    const QStringList before = groupZones(record);
    QCOMPARE(before.size(), 15);
    // The fields are seven weekdays followed by eight types, so index 7 is the first type and
    // index 9 the third.
    QVERIFY(storeGroupZone(record, 9, QStringLiteral("12"))); // 类型三
    QStringList expected = before;
    expected[9] = QStringLiteral("12");
    QCOMPARE(groupZones(record), expected);
    // Reads the column by name as well, which proves that the index was mapped to the right column
    // and not merely written and read back with the same shift.
    QCOMPARE(Database::scalar(QStringLiteral("SELECT \"类型三\" FROM usegroup WHERE rowid = ?"), { record }).toString(),
        QStringLiteral("12"));
    // The rows around it stay.
    QCOMPARE(groupZones(record + 1), groupZones(groupRecord(QStringLiteral("0013"), 9)));
    QCOMPARE(Database::scalar(QStringLiteral("SELECT count(*) FROM usegroup WHERE \"类型三\" = '12'")).toInt(), 1);
    // A row that is not there is not written.
    QVERIFY(!storeGroupZone(0, 9, QStringLiteral("12")));
    // The 15 fields have indexes 0 to 14, so 15 is just past the end and must be refused even
    // though the record exists.
    QVERIFY(!storeGroupZone(record, 15, QStringLiteral("12")));
}

void TestUsergroups::summaries_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("summary");
    // The first of the four spans is segment 31, the whole day; the other three are segment 00,
    // which allows no time.
    QTest::newRow("initial zone 00") << "00" << true << "00:00-23:59  00:00-00:00  00:00-00:00  00:00-00:00";
    QTest::newRow("no passage 63") << "63" << true << "00:00-00:00  00:00-00:00  00:00-00:00  00:00-00:00";
    QTest::newRow("same segment four times") << "05" << true << "08:00-12:00  08:00-12:00  08:00-12:00  08:00-12:00";
    // Zone 06 is set to segments 05, 32, 31 and 00. Segments end at 31, so 32 gives question marks
    // while the others still show. The backslashes keep two question marks and a dash from being
    // read as a trigraph.
    QTest::newRow("missing segment") << "06" << true << "08:00-12:00  ?\?:?\?-?\?:?\?  00:00-23:59  00:00-00:00";
    QTest::newRow("missing zone") << "64" << false << "";
    // The lookup compares text, so "5" does not find zone "05".
    QTest::newRow("not exactly a number") << "5" << false << "";
}

void TestUsergroups::summaries()
{
    QFETCH(QString, zone);
    // Door 0013 only: the same edits of door 0014 must not show.
    execOrFail(
        QStringLiteral("UPDATE timeduan SET \"开始时间\" = '08:00', \"结束时间\" = '12:00' WHERE \"门编号\" = '0013' "
                       "AND \"编号\" = '05'"));
    execOrFail(
        QStringLiteral("UPDATE timeduan SET \"开始时间\" = '09:00' WHERE \"门编号\" = '0014' AND \"编号\" = '05'"));
    execOrFail(
        QStringLiteral("UPDATE timequ SET \"第一组\" = '05', \"第二组\" = '05', \"第三组\" = '05', \"第四组\" = '05' "
                       "WHERE \"门编号\" = '0013' AND \"编号\" = '05'"));
    execOrFail(
        QStringLiteral("UPDATE timequ SET \"第一组\" = '05', \"第二组\" = '32', \"第三组\" = '31', \"第四组\" = '00' "
                       "WHERE \"门编号\" = '0013' AND \"编号\" = '06'"));
    // Built after the updates so that it works from the edited rows of door 0013.
    const ZoneSummaries summaries(QStringLiteral("0013"));
    bool found = false;
    // This line has to come first: the call fills found, which the next line compares.
    QTEST(summaries.summary(zone, &found), "summary");
    QTEST(found, "found");
}

void TestUsergroups::zoneNumbersAreTheSixtyFour()
{
    const QStringList zones = zoneNumbers();
    QCOMPARE(zones.size(), 64);
    QCOMPARE(zones.first(), QStringLiteral("00"));
    QCOMPARE(zones.at(9), QStringLiteral("09"));
    QCOMPARE(zones.last(), QStringLiteral("63"));
    QCOMPARE(groupZoneFields().first(), QStringLiteral("星期日"));
    QCOMPARE(groupZoneFields().at(7), QStringLiteral("类型一"));
    QCOMPARE(groupZoneFields().last(), QStringLiteral("类型八"));
}

void TestUsergroups::authorisedUsersPerDoor()
{
    execOrFail(QStringLiteral(
        "INSERT INTO orders(\"分配编号\", \"用户编号\", \"用户姓名\", \"卡编号\", \"序号\", \"有效期限\", \"状态\") "
        "VALUES ('00000001', '000001', '王小明', '0001234567', '000001', '2027-03-05', '註冊'), "
        "('00000002', '000002', '李四', '0007654321', '000002', '2027-12-31', '註銷')"));
    execOrFail(QStringLiteral(
        "INSERT INTO order_line_items(\"分配编号\", \"门编号\", \"控制器编号\", \"应用群组\", \"注册\") VALUES "
        "('00000001', '0004', '0001', '03', 1), ('00000001', '0005', '0001', '07', 1), "
        "('00000002', '0004', '0001', '01', 0)"));
    const QList<AuthorisedRow> rows = authorisedRows();
    // Cells are found by field name, so the test does not depend on the order of the columns.
    const int name = int(authorisedFields().indexOf(QStringLiteral("用户姓名")));
    const int group = int(authorisedFields().indexOf(QStringLiteral("应用群组")));
    const int date = int(authorisedFields().indexOf(QStringLiteral("有效期限")));
    // A card at two doors of one controller is listed under each with its own group; an unregistered line is not.
    for (const auto& [door, expected] :
        QList<QPair<QString, QStringList>> { { "0004", { "0004|王小明|03|2027/03/05" } },
            { "0005", { "0005|王小明|07|2027/03/05" } }, { "0006", {} }, { "9999", {} } }) {
        QStringList got;
        for (const AuthorisedRow& row : rows) {
            QCOMPARE(row.cells.size(), authorisedFields().size());
            if (row.door == door)
                got << QStringList { row.door, row.cells.at(name), row.cells.at(group), row.cells.at(date) }.join(
                    QLatin1Char('|'));
        }
        QCOMPARE(got, expected);
    }
    QCOMPARE(authorisedHeaders().size(), authorisedFields().size());
    QCOMPARE(listDate(QVariant()), QString());
    QCOMPARE(listDate(QStringLiteral("2026-01-09")), QStringLiteral("2026/01/09"));
}

QTEST_GUILESS_MAIN(TestUsergroups)
#include "tst_usergroups.moc"
