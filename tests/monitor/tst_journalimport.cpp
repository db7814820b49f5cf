/*
 * Checks the import that rebuilds the comeinfo table from the journal files of a range of days.
 * Before each test a fresh program folder, the tables, the orders and the fixture journals are put
 * in place, and afterwards they are taken down, so tests may add files or orders freely. A test
 * picks the days with range(), runs importJournal() and compares both the returned counts and the
 * stored rows. Broken lines are counted and the import goes on, whereas a file that cannot be read
 * fails the whole import.
 */
#include "monitor/journalimport.h"
#include "monitorfixture.h"

#include <QDir>
#include <QtTest>

using namespace monitor;

// The fixtures give five rows for 1 March, one for 2 March and none for 3 to 5 March. The count of
// 6 for that range in several tests comes from there.
class TestJournalImport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void rebuildsTheTableFromTheFilesOfTheRange();
    void kindsAndRanges_data();
    void kindsAndRanges();
    void eachImportReplacesTheWholeTable();
    void theRegisteredOrderOfACardWins();
    void recordsBeforeAnyControllerLineAreCountedNotStored();
    void aFileThatCannotBeReadLeavesTheTableAsItWas();
    void overlongLinesAreBrokenLines_data();
    void overlongLinesAreBrokenLines();

private:
    static ImportOptions range(const QDate& from, const QDate& to);
    // Made anew by init() for each test and each data row, so a journal written by one row is gone
    // before the next.
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
};

void TestJournalImport::init()
{
    // The folder comes first, as the journal fixtures are copied into it. A QVERIFY that fails in
    // init() makes QtTest skip the test itself, so no test runs on half a setup.
    m_folder = std::make_unique<testsupport::TempProgramFolder>();
    QVERIFY(monitortest::openTables());
    QVERIFY(monitortest::addFixtureOrders());
    QVERIFY(monitortest::copyJournalFixtures(*m_folder));
}

void TestJournalImport::cleanup()
{
    // The tables are closed before the folder is removed, the reverse of init().
    monitortest::closeTables();
    m_folder.reset();
}

// Sets just the days. Both kinds of record are imported by default, which is why the tests that
// use this alone see four card rows and two event rows.
ImportOptions TestJournalImport::range(const QDate& from, const QDate& to)
{
    ImportOptions o;
    o.from = from;
    o.to = to;
    return o;
}

void TestJournalImport::rebuildsTheTableFromTheFilesOfTheRange()
{
    const QByteArray before = m_folder->read(QStringLiteral("raw/20240301.txt"));
    ImportOptions o = range(QDate(2024, 3, 1), QDate(2024, 3, 5));
    QList<QPair<QDate, int>> progress;
    // The callback runs inside importJournal(), so the references to local variables stay valid
    // for as long as it is used.
    o.progress = [&](const QDate& day, int rows) { progress << qMakePair(day, rows); };
    const ImportResult r = importJournal(o);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.rows, 6);
    // 30 February, minute 60 and type 8: counted, the first one named.
    QCOMPARE(r.invalid, 3);
    // The line number counts from 1 and includes controller lines and broken lines, so it can be
    // looked up in the file. The path is shown with a backslash, although the tests open the file
    // with a slash.
    QCOMPARE(r.firstInvalid, QStringLiteral("raw\\20240301.txt 第 9 行"));
    QCOMPARE(monitortest::comeinfoText(), monitortest::golden(QStringLiteral("imported_0301_0305.txt")));
    // One report per stored row, with the running total over all days: it starts at 1 on 1 March
    // and ends at 6 on 2 March. The three broken lines and the days without a file cause none.
    QCOMPARE(progress.size(), 6);
    QCOMPARE(progress.first(), qMakePair(QDate(2024, 3, 1), 1));
    QCOMPARE(progress.last(), qMakePair(QDate(2024, 3, 2), 6));
    // The journal is only read.
    QCOMPARE(m_folder->read(QStringLiteral("raw/20240301.txt")), before);
}

void TestJournalImport::kindsAndRanges_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("cards");
    QTest::addColumn<bool>("events");
    QTest::addColumn<QStringList>("cardsOrTags");
    // Both ends of the range belong to it, so equal dates mean one day and not an empty range.
    QTest::newRow("same day") << QDate(2024, 3, 2) << QDate(2024, 3, 2) << true << true << QStringList { "1234567890" };
    // A day without a file is normal and gives no error; the result is an empty table.
    QTest::newRow("no file in the range") << QDate(2024, 3, 3) << QDate(2024, 3, 5) << true << true << QStringList {};
    QTest::newRow("both kinds cleared") << QDate(2024, 3, 1) << QDate(2024, 3, 5) << false << false << QStringList {};
    QTest::newRow("events only") << QDate(2024, 3, 1) << QDate(2024, 3, 5) << false << true
                                 << QStringList { "!PASSWORD!", "!SOFTOPEN!" };
    QTest::newRow("cards only") << QDate(2024, 3, 1) << QDate(2024, 3, 2) << true << false
                                << QStringList { "0001234567", "0009999999", "1234567890", "1234567890" };
    // Two rows more than from 1 to 5 March: the first comes from 29 February and the last from 6
    // March. The rows must follow the order of the days and, within a day, of the lines.
    QTest::newRow("leap day to the 6th") << QDate(2024, 2, 29) << QDate(2024, 3, 6) << true << true
                                         << QStringList { "1234567890", "0001234567", "0009999999", "1234567890",
                                                "!PASSWORD!", "!SOFTOPEN!", "1234567890", "1234567890" };
}

void TestJournalImport::kindsAndRanges()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, cards);
    QFETCH(bool, events);
    QFETCH(QStringList, cardsOrTags);
    ImportOptions o = range(from, to);
    o.cards = cards;
    o.events = events;
    const ImportResult r = importJournal(o);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.rows, cardsOrTags.size());
    // Reading by rowid shows the order in which the rows were stored, which a sort by time could
    // hide.
    QSqlQuery q(rt::Database::db());
    QVERIFY(q.exec(QStringLiteral("SELECT \"卡编号\", \"用户编号\", \"进出标记\", \"打卡进出\" FROM %1 ORDER BY rowid")
                       .arg(rt::Database::qualified(QStringLiteral("comeinfo")))));
    QStringList got;
    while (q.next()) {
        got << q.value(0).toString();
        // Tags of events begin with an exclamation mark and card numbers do not, so the first
        // character tells the two kinds apart.
        if (q.value(0).toString().startsWith(QLatin1Char('!'))) {
            // Event rows carry no person, direction or reader.
            QVERIFY(q.value(1).toString().isEmpty());
            QVERIFY(q.value(2).toString().isEmpty());
            QVERIFY(q.value(3).toString().isEmpty());
        }
    }
    QCOMPARE(got, cardsOrTags);
}

void TestJournalImport::eachImportReplacesTheWholeTable()
{
    QVERIFY(importJournal(range(QDate(2024, 3, 1), QDate(2024, 3, 5))).ok);
    // The same range again must not add to the rows. If the old ones were merely marked as
    // deleted, recordCount() would give 12 while liveCount() still gave 6.
    QVERIFY(importJournal(range(QDate(2024, 3, 1), QDate(2024, 3, 5))).ok);
    // Emptied and packed: no marked rows left, the new rows numbered from 1.
    QCOMPARE(rt::Database::recordCount(QStringLiteral("comeinfo")), 6);
    QCOMPARE(rt::Database::liveCount(QStringLiteral("comeinfo")), 6);
    QCOMPARE(rt::Database::scalar(QStringLiteral("SELECT min(rowid) FROM comeinfo.comeinfo")).toInt(), 1);
    // A range with no records also empties the table: it always shows the last import, not the sum
    // of several.
    const ImportResult none = importJournal(range(QDate(2024, 3, 3), QDate(2024, 3, 3)));
    QVERIFY(none.ok);
    QCOMPARE(none.rows, 0);
    QCOMPARE(rt::Database::recordCount(QStringLiteral("comeinfo")), 0);
}

void TestJournalImport::theRegisteredOrderOfACardWins()
{
    // Card 0009999999 of the fixture journal, cancelled at 000003 and now held by 000030.
    QVERIFY(monitortest::addOrder(QStringLiteral("0009999999"), QStringLiteral("000011"), QStringLiteral("000003"),
        QStringLiteral("陳一"), QStringLiteral("C003"), QStringLiteral("註銷")));
    QVERIFY(monitortest::addOrder(QStringLiteral("0009999999"), QStringLiteral("000012"), QStringLiteral("000030"),
        QStringLiteral("林二"), QStringLiteral("C030"), QStringLiteral("註冊")));
    QVERIFY(importJournal(range(QDate(2024, 3, 1), QDate(2024, 3, 1))).ok);
    // Joining the three columns checks that person, name and order number come from one and the
    // same order.
    QCOMPARE(rt::Database::scalar(QStringLiteral("SELECT \"用户编号\" || \"用户姓名\" || \"序号\" FROM comeinfo.comeinfo "
                                                 "WHERE \"卡编号\" = '0009999999'"))
                 .toString(),
        QStringLiteral("000030林二000012"));
}

void TestJournalImport::recordsBeforeAnyControllerLineAreCountedNotStored()
{
    QVERIFY(m_folder->write(
        QStringLiteral("raw/20240310.txt"), "0012345678902403100700\r\n0004\r\n0012345678902403100701\r\n"));
    const ImportResult r = importJournal(range(QDate(2024, 3, 10), QDate(2024, 3, 10)));
    QVERIFY(r.ok);
    QCOMPARE(r.rows, 1);
    QCOMPARE(r.invalid, 1);
    QCOMPARE(r.firstInvalid, QStringLiteral("raw\\20240310.txt 第 1 行"));
    QCOMPARE(rt::Database::scalar(QStringLiteral("SELECT \"门编号\" FROM comeinfo.comeinfo")).toString(),
        QStringLiteral("0016"));
}

void TestJournalImport::aFileThatCannotBeReadLeavesTheTableAsItWas()
{
    QVERIFY(importJournal(range(QDate(2024, 3, 1), QDate(2024, 3, 5))).ok);
    const QByteArray earlier = monitortest::comeinfoText();
    // A day "file" that cannot be opened, after days that gave rows.
    QVERIFY(QDir().mkpath(m_folder->file(QStringLiteral("raw/20240303.txt"))));
    const ImportResult r = importJournal(range(QDate(2024, 3, 1), QDate(2024, 3, 5)));
    QVERIFY(!r.ok);
    QVERIFY(r.error.contains(QStringLiteral("20240303.txt")));
    // The days before the failure had already given six rows. The old content must survive all the
    // same, so it may not be lost before every file has been read.
    QCOMPARE(monitortest::comeinfoText(), earlier);
}

void TestJournalImport::overlongLinesAreBrokenLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("invalid");
    QTest::addColumn<QString>("firstInvalid");
    const QByteArray good = "0012345678902403100701\r\n";
    // What follows the 22 characters of a record is ignored, up to the bound.
    QTest::newRow("a record with a tail") << "0004\r\n0012345678902403100700" + QByteArray(900, 'x') + "\r\n" + good << 2
                                          << 0 << QString();
    QTest::newRow("a longer line") << "0004\r\n0012345678902403100700" + QByteArray(5000, 'x') + "\r\n" + good << 1
                                   << 1 << QStringLiteral("raw\\20240310.txt 第 2 行");
    // Read in pieces, this line must still count as one broken line. Its remainder must not be
    // taken for a line of its own either: four zeros left over would look like a controller line
    // and move the records after it to other doors.
    QTest::newRow("a huge line of one character") << "0004\r\n" + good + QByteArray(3000000, '0') + "\r\n" + good << 2
                                                  << 1 << QStringLiteral("raw\\20240310.txt 第 3 行");
    // The end of the file has to close an overlong line as a line end does, or it would go
    // uncounted.
    QTest::newRow("a huge last line without a line end") << "0004\r\n" + good + QByteArray(3000000, '0') << 1 << 1
                                                         << QStringLiteral("raw\\20240310.txt 第 3 行");
}

// A line longer than any record is broken: counted and named like the other
// broken lines, never read whole, and the lines after it are read as before.
void TestJournalImport::overlongLinesAreBrokenLines()
{
    QFETCH(QByteArray, text);
    QFETCH(int, rows);
    QFETCH(int, invalid);
    QFETCH(QString, firstInvalid);
    QVERIFY(m_folder->write(QStringLiteral("raw/20240310.txt"), text));
    const ImportResult r = importJournal(range(QDate(2024, 3, 10), QDate(2024, 3, 10)));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.rows, rows);
    QCOMPARE(r.invalid, invalid);
    QCOMPARE(r.firstInvalid, firstInvalid);
    // The good record is at 07:01 and the one with the tail at 07:00, so the maximum shows that
    // the good line was stored. Text in this format sorts by time.
    QCOMPARE(rt::Database::scalar(QStringLiteral("SELECT max(\"日期时间\") FROM comeinfo.comeinfo")).toString(),
        QStringLiteral("2024-03-10 07:01:00"));
}

QTEST_GUILESS_MAIN(TestJournalImport)
#include "tst_journalimport.moc"
