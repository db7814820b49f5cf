/*
 * Runs the automatic numbering against a small database and checks three results: the text left in
 * the shared gcYhbh, the text written to the table's setup row, and the key the next inserted row
 * really gets. Each data row describes which numbers are taken, which were taken and then deleted,
 * and the limit in setup. The test builds that state, calls zidongbianhao, then inserts a row
 * without a key so that the column default picks the number. The search result and the default's
 * choice are compared separately because they can differ once rows have been deleted.
 */
#include "shell/numbering.h"
#include "tests/shell/peoplefixture.h"

#include <QtTest>

class TestNumbering : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsGapsAndNextNumbers_data();
    void findsGapsAndNextNumbers();
    void tableWithoutSetupRowChangesNothing();
};

void TestNumbering::findsGapsAndNextNumbers_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QList<int>>("live");
    QTest::addColumn<QList<int>>("marked"); // deleted but not packed
    QTest::addColumn<QString>("limit"); // setup.value
    QTest::addColumn<QString>("gcYhbh");
    QTest::addColumn<QString>("value1"); // "prev" = untouched
    QTest::addColumn<QString>("added"); // the key the default gives the next row

    // A gap is stored in value1 as ten characters with the number at the right end: nine blanks
    // and one digit for the single-digit gaps used below.
    const QString blank9 = QString(9, QLatin1Char(' '));
    QList<int> one2ten;
    for (int i = 1; i <= 10; ++i)
        one2ten << i;
    QTest::newRow("customer empty") << "customer" << QList<int> {} << QList<int> {} << "999999"
                                    << "D000001"
                                    << "prev"
                                    << "000001";
    // With no hole the result goes to gcYhbh as "D" plus the next number, and value1 is left
    // alone. After 1 to 10 that is D000011.
    QTest::newRow("customer 1..10") << "customer" << one2ten << QList<int> {} << "999999"
                                    << "D000011"
                                    << "prev"
                                    << "000011";
    // With a hole the two outputs swap roles: gcYhbh becomes empty and value1 receives the lowest
    // free number. For 1, 2, 4 that is 3, and the default fills the same hole.
    QTest::newRow("customer 1,2,4") << "customer" << QList<int> { 1, 2, 4 } << QList<int> {} << "999999"
                                    << "" << blank9 + "3"
                                    << "000003";
    QTest::newRow("orders 2,3 (width 8)") << "orders" << QList<int> { 2, 3 } << QList<int> {} << "99999999"
                                          << "" << blank9 + "1"
                                          << "00000001";
    QTest::newRow("orders 1..3 gapless (width 8)") << "orders" << QList<int> { 1, 2, 3 } << QList<int> {} << "99999999"
                                                   << "D00000004"
                                                   << "prev"
                                                   << "00000004";
    QTest::newRow("card 1,3 (width 6)") << "card" << QList<int> { 1, 3 } << QList<int> {} << "999999"
                                        << "" << blank9 + "2"
                                        << "000002";
    // The first free number, 4, lies above the limit of 3, so value1 gets a fixed text instead of
    // a number. The default takes no notice of the limit and still hands out 000004.
    QTest::newRow("limit 3 over 1,2,3,5") << "customer" << QList<int> { 1, 2, 3, 5 } << QList<int> {} << "3"
                                          << ""
                                          << "存在编号"
                                          << "000004";
    // The hole at 3 is still there, as the added key shows, but with an empty limit it is not
    // reported: value1 keeps its old text while gcYhbh is emptied.
    QTest::newRow("empty limit") << "customer" << QList<int> { 1, 2, 4 } << QList<int> {} << ""
                                 << ""
                                 << "prev"
                                 << "000003";
    // A marked row is hidden from the search, but its number is still held.
    QTest::newRow("marked number inside") << "customer" << QList<int> { 1, 3 } << QList<int> { 2 } << "999999"
                                          << "" << blank9 + "2"
                                          << "000004";
    // The search sees 1 and 2 and reports D000003, yet the deleted row still holds 3, so the
    // inserted row becomes 000004.
    QTest::newRow("marked number at the end") << "customer" << QList<int> { 1, 2 } << QList<int> { 3 } << "999999"
                                              << "D000003"
                                              << "prev"
                                              << "000004";
}

void TestNumbering::findsGapsAndNextNumbers()
{
    QFETCH(QString, table);
    QFETCH(QList<int>, live);
    QFETCH(QList<int>, marked);
    QFETCH(QString, limit);
    QFETCH(QString, gcYhbh);
    QFETCH(QString, value1);
    QFETCH(QString, added);

    PeopleDatabase db;
    QVERIFY2(db.opened, qPrintable(db.openError));
    const QString keyField = table == QLatin1String("orders") ? QStringLiteral("分配编号")
        : table == QLatin1String("card")                      ? QStringLiteral("序号")
                                                              : QStringLiteral("用户编号");
    // Keys are zero-padded text, so the test must pad to the same width as the code: 2 becomes
    // 00000002 for orders and 000002 for customer.
    const int width = shell::keyWidth(keyField);
    // A customer row needs a name that is not blank, so that table gets an extra column with a
    // dummy value. The other two tables take the key alone.
    const QString insertKey = QStringLiteral("INSERT INTO %1(%2%3) VALUES (?%4)")
                                  .arg(rt::q(table), rt::q(keyField),
                                      table == QLatin1String("customer") ? QStringLiteral(", \"用户姓名\"") : QString(),
                                      table == QLatin1String("customer") ? QStringLiteral(", 'x'") : QString());
    // Deleted numbers are first inserted along with the live ones, in ascending order, and removed
    // afterwards. Leaving them out would test a number that was never used, which is a different
    // case.
    QList<int> all = live + marked;
    std::sort(all.begin(), all.end());
    for (int n : all)
        QVERIFY(exec(insertKey, { QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')) }));
    for (int n : marked)
        QVERIFY(exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(rt::q(table), rt::q(keyField)),
            { QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')) }));
    // The setup row is found by the table name in upper case. The 'prev' marker makes it visible
    // whether the call wrote value1 or left it.
    QVERIFY(exec(
        QStringLiteral("UPDATE setup SET value = ?, value1 = 'prev' WHERE key_name = ?"), { limit, table.toUpper() }));

    // A leftover value proves that the call overwrites the shared text even when its result is
    // empty, as in the rows with a hole.
    shell::gcYhbh() = QStringLiteral("stale");
    shell::NumberingOutcome out;
    QVERIFY(shell::zidongbianhao(table, &out));
    QVERIFY(out.numbered);
    QCOMPARE(shell::gcYhbh(), gcYhbh);
    QCOMPARE(out.gcYhbh, gcYhbh);
    QCOMPARE(column(QStringLiteral("SELECT value1 FROM setup WHERE key_name = ?"), { table.toUpper() }),
        QStringList { value1 });

    // The caller adds the row at once; the key field's default numbers it.
    const QString addEmpty = table == QLatin1String("customer")
        ? QStringLiteral("INSERT INTO customer(\"用户姓名\") VALUES ('new')")
        : QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(rt::q(table));
    QVERIFY(exec(addEmpty));
    // The highest rowid is the row just added, so this reads the key the default produced, not one
    // the test supplied.
    QCOMPARE(column(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid DESC LIMIT 1").arg(rt::q(keyField), rt::q(table))),
        QStringList { added });
}

void TestNumbering::tableWithoutSetupRowChangesNothing()
{
    PeopleDatabase db;
    QVERIFY(db.opened);
    // Joining the three columns of a setup row into one string lets a single list comparison cover
    // all of them before and after the call.
    const QStringList before
        = column(QStringLiteral("SELECT key_name || '|' || value || '|' || value1 FROM setup ORDER BY rowid"));
    // Without this count, two empty lists would compare equal and the last check would prove
    // nothing.
    QCOMPARE(before.size(), 3);
    shell::gcYhbh() = QStringLiteral("D000009");
    shell::NumberingOutcome out;
    // A table without a setup row is not an error: the call returns true, and the numbered flag
    // tells the caller that nothing was done. The number left from an earlier call is still
    // cleared, so it cannot be used for the wrong table.
    QVERIFY(shell::zidongbianhao(QStringLiteral("department"), &out));
    QVERIFY(!out.numbered);
    QCOMPARE(shell::gcYhbh(), QString());
    QCOMPARE(
        column(QStringLiteral("SELECT key_name || '|' || value || '|' || value1 FROM setup ORDER BY rowid")), before);
}

// The tests use no widgets, so a main with a core application is enough. The moc include after it
// is needed because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestNumbering)
#include "tst_numbering.moc"
