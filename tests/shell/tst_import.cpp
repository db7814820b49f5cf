/*
 * Exercises shell::importPersons and the numbering it has to match. A typical test builds a fresh
 * RecordsDatabase, writes bytes into the folder that comes with it, imports them, and compares the
 * returned outcome with the rows read back through persons(). Those rows read number|name|job
 * number, with the number padded to six digits. The calls to rt::Database and persons() name no
 * database, so they depend on a live fixture, and a test needing two databases lets the first go
 * before building the second.
 */
#include "platform/runtime/codepage.h"
#include "shell/import.h"
#include "shell/numbering.h"
#include "tests/shell/recordsfixture.h"

#include <QFile>
#include <QSqlRecord>
#include <QtTest>

class TstImport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sampleFileAndItsImport()
    {
        RecordsDatabase db;
        QVERIFY2(db.opened, qPrintable(db.openError));
        const QString path = shell::samplePath();
        QCOMPARE(path, db.folder.file(QStringLiteral("Example1.txt")));
        // The old content is 47 bytes and the sample 39 (three lines of 4 + 1 + 6 + 2), so a
        // writer that did not truncate would leave 8 old bytes at the end and fail the comparison
        // below.
        QVERIFY(db.folder.write(QStringLiteral("Example1.txt"), "old content that is longer than the sample file"));
        QVERIFY(shell::writeSampleFile(path));
        QCOMPARE(db.folder.read(QStringLiteral("Example1.txt")),
            rt::encode(QStringLiteral("張三\tA00001\r\n李四\tA00002\r\n王五\tA00003\r\n")));

        // The callback is expected once per added person with the running count, so three people
        // give 1, 2, 3 and not three times the total.
        QList<int> heard;
        const shell::ImportOutcome out = shell::importPersons(path, [&](int n) { heard << n; });
        QCOMPARE(out.status, shell::ImportOutcome::Done);
        QCOMPARE(out.added, 3);
        QVERIFY(out.skipped.isEmpty());
        QCOMPARE(heard, (QList<int> { 1, 2, 3 }));
        QCOMPARE(persons(), (QStringList { "000001|張三|A00001", "000002|李四|A00002", "000003|王五|A00003" }));

        // The same file again adds everyone again, with new numbers.
        QCOMPARE(shell::importPersons(path).added, 3);
        // mid(3) passes over the rows of the first import. Equal names and job numbers are no
        // duplicates here; only the number tells the two sets apart.
        QCOMPARE(persons().mid(3), (QStringList { "000004|張三|A00001", "000005|李四|A00002", "000006|王五|A00003" }));
    }

    void lines_data()
    {
        // Each row gives the raw file bytes, the 1-based numbers of the lines to be skipped, and
        // the persons() rows expected afterwards. The added count is not a column, since lines()
        // takes it from the size of the last one.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("skipped");
        QTest::addColumn<QStringList>("added");
        // The literals are UTF-8 in the source, so they are decoded first and then encoded to the
        // code page the import reads.
        const auto big5 = [](const char* s) { return rt::encode(QString::fromUtf8(s)); };
        QTest::newRow("no tab") << big5("張三 A00001\r\n") << QList<int> { 1 } << QStringList {};
        QTest::newRow("begins with a tab") << big5("\tA00001\r\n") << QList<int> { 1 } << QStringList {};
        QTest::newRow("name of blanks") << big5("   \tA00001\r\n") << QList<int> { 1 } << QStringList {};
        // Blank lines appear neither as added nor as skipped, though they still take up a line
        // number, as refusedRowStopsAndKeepsEarlierRows shows.
        QTest::newRow("blank lines are not counted") << big5("\r\n  \r\n\r\n") << QList<int> {} << QStringList {};
        QTest::newRow("too long") << big5("張三\t") + QByteArray(300, 'x') + "\r\n"
                                  << QList<int> { 1 } << QStringList {};
        // The length is counted in bytes without the line end: 4 for the name, 1 for the TAB and
        // 249 digits make 254. The line is accepted and its job number is then cut to 11 digits.
        // The row above has 305 bytes and is skipped whole, not cut.
        QTest::newRow("254 bytes is not too long") << big5("張三\t") + QByteArray(249, '1') + "\r\n"
                                                   << QList<int> {} << QStringList { "000001|張三|11111111111" };
        // Only the first TAB separates the fields.
        QTest::newRow("further tabs stay in the job number")
            << big5("甲\tA1\tB2\r\n") << QList<int> {} << QStringList { "000001|甲|A1\tB2" };
        QTest::newRow("blanks trimmed") << big5("  甲  \t  A1  \r\n") << QList<int> {}
                                        << QStringList { "000001|甲|A1" };
        // The limit is in bytes of the code page, not characters: five characters are 10 bytes,
        // and 8 bytes hold the first four.
        QTest::newRow("name cut to 8 bytes")
            << big5("一二三四五\tA1\r\n") << QList<int> {} << QStringList { "000001|一二三四|A1" };
        QTest::newRow("job number cut to 11 bytes")
            << big5("甲\t1234567890ABC\r\n") << QList<int> {} << QStringList { "000001|甲|1234567890A" };
        // An empty job number is accepted, whereas an empty name makes the line a skipped one.
        QTest::newRow("empty job number") << big5("甲\t\r\n") << QList<int> {} << QStringList { "000001|甲|" };
        // Only the line that cannot be decoded is dropped. The line after it still imports, and
        // takes number 000001.
        QTest::newRow("undecodable bytes") << QByteArray("\x81\x30\tA1\r\n") + big5("乙\tA2\r\n") << QList<int> { 1 }
                                           << QStringList { "000001|乙|A2" };
        // The last line has no line end and must still be imported.
        QTest::newRow("utf-8, line feeds only, no final line end")
            << QString::fromUtf8("張三\tA1\n李四\tA2").toUtf8() << QList<int> {}
            << QStringList { "000001|張三|A1", "000002|李四|A2" };
        // The mark has to be removed before the split, or it would become part of the first name.
        QTest::newRow("utf-8 with byte-order mark")
            << QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("王五\tA3\r\n").toUtf8() << QList<int> {}
            << QStringList { "000001|王五|A3" };
        QTest::newRow("good and bad mixed")
            << big5("甲\tA1\r\nno tab here\r\n乙\tA2\r\n\tA3\r\n\r\n丙\tA4\r\n") << QList<int> { 2, 4 }
            << QStringList { "000001|甲|A1", "000002|乙|A2", "000003|丙|A4" };
    }

    void lines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, skipped);
        QFETCH(QStringList, added);
        RecordsDatabase db;
        QVERIFY2(db.opened, qPrintable(db.openError));
        QVERIFY(db.folder.write(QStringLiteral("in.txt"), bytes));
        const shell::ImportOutcome out = shell::importPersons(db.folder.file(QStringLiteral("in.txt")));
        QCOMPARE(out.status, shell::ImportOutcome::Done);
        QCOMPARE(out.skipped, skipped);
        QCOMPARE(out.added, int(added.size()));
        QCOMPARE(persons(), added);
    }

    // Names and job numbers of control characters are refused line by line,
    // as the other bad lines are; TABs stay allowed inside the job number.
    void controlCharactersAreRefused()
    {
        RecordsDatabase db;
        QVERIFY(db.opened);
        // The data file is read from the source tree, so VARNEL_SOURCE_DIR has to be set when the
        // test runs; without it the path would start at /tests.
        const shell::ImportOutcome out = shell::importPersons(
            qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/tests/shell/data/controlnames.txt"));
        QCOMPARE(out.status, shell::ImportOutcome::Done);
        QCOMPARE(out.skipped, (QList<int> { 1, 2, 4, 5, 7, 8 }));
        QCOMPARE(persons(), (QStringList { "000001|甲|A3", "000002|丁|A6\tB6" }));
    }

    void missingFileAddsNothing()
    {
        RecordsDatabase db;
        QVERIFY(db.opened);
        QCOMPARE(
            shell::importPersons(db.folder.file(QStringLiteral("none.txt"))).status, shell::ImportOutcome::Missing);
        // A folder is no file either.
        QCOMPARE(shell::importPersons(db.folder.path()).status, shell::ImportOutcome::Missing);
        QVERIFY(persons().isEmpty());
    }

    void unreadableFileAddsNothing()
    {
        RecordsDatabase db;
        QVERIFY(db.opened);
        QVERIFY(db.folder.write(QStringLiteral("locked.txt"), "a\tb\r\n"));
        QFile locked(db.folder.file(QStringLiteral("locked.txt")));
        QVERIFY(locked.setPermissions(QFileDevice::WriteOwner));
        // Taking away the read permission does not stop an administrator, so the test first tries
        // to open the file itself and is skipped if that works.
        if (locked.open(QIODevice::ReadOnly))
            QSKIP("the file stays readable (running with administrator rights)");
        QCOMPARE(shell::importPersons(locked.fileName()).status, shell::ImportOutcome::CannotOpen);
        QVERIFY(persons().isEmpty());
    }

    // Over numbers with gaps and marked rows, the import numbers every person
    // and leaves `setup` and gcYhbh as the numbering and one insert per person
    // would.
    void numbersAsRowByRow_data()
    {
        // `live` numbers are in the table when the import starts, `marked` ones were inserted and
        // then deleted, and `limit` goes into the value column of the CUSTOMER row in `setup`.
        QTest::addColumn<QList<int>>("live");
        QTest::addColumn<QList<int>>("marked");
        QTest::addColumn<QString>("limit");
        QTest::newRow("empty") << QList<int> {} << QList<int> {} << "999999";
        QTest::newRow("gaps") << QList<int> { 1, 2, 4, 7 } << QList<int> {} << "999999";
        QTest::newRow("gaps and marked rows") << QList<int> { 1, 3, 9 } << QList<int> { 2, 5 } << "999999";
        QTest::newRow("marked at the end") << QList<int> { 1, 2 } << QList<int> { 3, 4 } << "999999";
        // Number 5 already lies above the limit of 4. The result is not spelled out here, because
        // the test computes it by the row-by-row way.
        QTest::newRow("limit reached") << QList<int> { 1, 2, 3, 5 } << QList<int> {} << "4";
    }

    void numbersAsRowByRow()
    {
        QFETCH(QList<int>, live);
        QFETCH(QList<int>, marked);
        QFETCH(QString, limit);
        const QStringList names { "甲", "乙", "丙", "丁", "戊", "己", "庚" };
        // Brings a fresh database to the starting state; both runs need exactly the same one. Live
        // and marked numbers go in together in ascending order, and the marked ones are deleted
        // afterwards: live 1, 3, 9 with marked 2, 5 inserts 000001, 000002, 000003, 000005, 000009
        // and then deletes 000002 and 000005. value1 is set to 'prev', so a run that never wrote
        // it would show up.
        auto prepare = [&] {
            QList<int> all = live + marked;
            std::sort(all.begin(), all.end());
            for (int n : all) {
                if (!rt::Database::exec(
                        QStringLiteral("INSERT INTO customer(\"用户编号\", \"用户姓名\") VALUES (?, 'x')"),
                        { QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')) }))
                    return false;
            }
            for (int n : marked) {
                if (!rt::Database::exec(QStringLiteral("DELETE FROM customer WHERE \"用户编号\" = ?"),
                        { QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')) }))
                    return false;
            }
            return rt::Database::exec(
                QStringLiteral("UPDATE setup SET value = ?, value1 = 'prev' WHERE key_name = 'CUSTOMER'"), { limit });
        };
        // Everything the two ways must agree on in one list: the persons, value1 of the CUSTOMER
        // row, and what gcYhbh() returns after the run.
        auto state = [] {
            return persons() + rowsOf(QStringLiteral("SELECT value1 FROM setup WHERE key_name = 'CUSTOMER'"))
                + QStringList { shell::gcYhbh() };
        };

        // Filled by the reference run in the block below. The block ends the first fixture before
        // the second one is constructed.
        QStringList expected;
        {
            RecordsDatabase db;
            QVERIFY(db.opened);
            QVERIFY(prepare());
            for (const QString& n : names) {
                // The insert gives no 用户编號, so that column is filled outside the statement. One
                // numbering call before each insert is the sequence the import has to reproduce.
                QVERIFY(shell::zidongbianhao(QStringLiteral("customer")));
                QVERIFY(rt::Database::exec(
                    QStringLiteral("INSERT INTO customer(\"用户姓名\", \"用户工号\") VALUES (?, 'J')"), { n }));
            }
            expected = state();
        }
        RecordsDatabase db;
        QVERIFY(db.opened);
        QVERIFY(prepare());
        // join() puts the line tail only between names, so the last name needs its own.
        QVERIFY(db.folder.write(
            QStringLiteral("in.txt"), rt::encode(names.join(QStringLiteral("\tJ\r\n")) + QStringLiteral("\tJ\r\n"))));
        // All seven people must go in, in the row with the low limit too.
        QCOMPARE(shell::importPersons(db.folder.file(QStringLiteral("in.txt"))).added, int(names.size()));
        QCOMPARE(state(), expected);
    }

    // A row the database refuses stops the import; the rows before it stay and
    // the outcome names the line instead of counting it as added.
    void refusedRowStopsAndKeepsEarlierRows()
    {
        RecordsDatabase db;
        QVERIFY(db.opened);
        // RAISE(ABORT) undoes only the refused insert and leaves earlier work in place, so whether
        // 甲 stays depends on the import and not on the trigger.
        QVERIFY(
            rt::Database::exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON customer WHEN NEW.\"用户姓名\" = "
                                              "'壞' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        QVERIFY(db.folder.write(
            QStringLiteral("in.txt"), rt::encode(QStringLiteral("甲\tA1\r\n\r\n壞\tA2\r\n乙\tA3\r\n"))));
        const shell::ImportOutcome out = shell::importPersons(db.folder.file(QStringLiteral("in.txt")));
        QCOMPARE(out.status, shell::ImportOutcome::WriteFailed);
        QCOMPARE(out.failedLine, 3);
        QCOMPARE(out.added, 1);
        QVERIFY(!out.error.ok());
        QCOMPARE(persons(), QStringList { "000001|甲|A1" });
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated .moc has to be included
// after it.
QTEST_MAIN(TstImport)
#include "tst_import.moc"
