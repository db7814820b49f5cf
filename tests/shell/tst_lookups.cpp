/*
 * Checks the lookup lists below the forms, directly on a PeopleDatabase. lookupDef supplies the
 * definition of a list by name, a LookupList built from it reads and changes the table, and
 * commit() is the centre of it: it takes a row key and a text and answers with an Outcome. The key
 * is passed by pointer and works both ways, so what it holds after the call is tested as closely
 * as the stored values. The shifts are read by a separate function and tested on their order.
 */
#include "shell/lookups.h"
#include "tests/shell/peoplefixture.h"

#include <QtTest>

using Outcome = shell::LookupList::Outcome;

namespace {

QStringList values(const shell::LookupList& list)
{
    QStringList out;
    for (const auto& e : list.entries())
        out << e.value;
    return out;
}

} // namespace

class TestLookups : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void definitionsOfTheThreeLists();
    void commitKeepsOnlyNewNonEmptyValues_data();
    void commitKeepsOnlyNewNonEmptyValues();
    void otherFailureRemovesNothing();
    void shiftsInStoredOrder();
};

void TestLookups::definitionsOfTheThreeLists()
{
    QCOMPARE(
        shell::lookupDef(QStringLiteral("rylb"))->duplicateMessage, QStringLiteral("人员类别已经存在，请重新输入！"));
    QCOMPARE(shell::lookupDef(QStringLiteral("xueli"))->field, QStringLiteral("学历"));
    QCOMPARE(shell::lookupDef(QStringLiteral("zhiwu"))->caption, QStringLiteral("職稱設置"));
    // An unknown name gives a null pointer. The other tests dereference the result at once, which
    // is fine only for the names known to exist.
    QVERIFY(!shell::lookupDef(QStringLiteral("other")));
}

void TestLookups::commitKeepsOnlyNewNonEmptyValues_data()
{
    QTest::addColumn<int>("row"); // 0 = a new row, else the n-th existing row
    QTest::addColumn<QString>("value");
    // The outcome travels as int, so the enum need not be registered as a metatype for the test
    // data.
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("after");
    const QStringList start { "大學", "高中", "碩士" };
    QTest::newRow("new value") << 0 << "博士" << int(Outcome::Stored) << QStringList { "大學", "高中", "碩士", "博士" };
    QTest::newRow("new value trimmed") << 0 << " 博士 " << int(Outcome::Stored)
                                       << QStringList { "大學", "高中", "碩士", "博士" };
    // Blanks are trimmed before the check for emptiness, so two spaces count as empty and no row
    // is added.
    QTest::newRow("new empty") << 0 << "  " << int(Outcome::Emptied) << start;
    QTest::newRow("new duplicate") << 0 << "高中" << int(Outcome::Duplicate) << start;
    QTest::newRow("rename") << 2 << "中專" << int(Outcome::Stored) << QStringList { "大學", "中專", "碩士" };
    QTest::newRow("rename to empty deletes") << 2 << "" << int(Outcome::Emptied) << QStringList { "大學", "碩士" };
    // Row 1, 大學, is given the text of row 3. The changed row is the one that disappears, and the
    // existing 碩士 stays where it was.
    QTest::newRow("rename to another entry deletes it")
        << 1 << "碩士" << int(Outcome::Duplicate) << QStringList { "高中", "碩士" };
    // Storing a row's own value again must not be taken for a duplicate of itself.
    QTest::newRow("unchanged") << 3 << "碩士" << int(Outcome::Stored) << start;
}

void TestLookups::commitKeepsOnlyNewNonEmptyValues()
{
    QFETCH(int, row);
    QFETCH(QString, value);
    QFETCH(int, outcome);
    QFETCH(QStringList, after);
    PeopleDatabase db;
    QVERIFY2(db.opened, qPrintable(db.openError));
    shell::LookupList list(*shell::lookupDef(QStringLiteral("xueli")));
    for (const QString& v : { QStringLiteral("大學"), QStringLiteral("高中"), QStringLiteral("碩士") }) {
        // Key 0 asks for a new row. After a successful commit the variable holds the key of that
        // row, which is above 0.
        qint64 recno = 0;
        QCOMPARE(list.commit(&recno, v), Outcome::Stored);
        QVERIFY(recno > 0);
    }
    // Row numbers in the test data start at 1 and the entries at 0, so row 2 reads
    // entries().at(1), which is 高中.
    qint64 recno = row == 0 ? 0 : list.entries().at(row - 1).recno;
    rt::EngineError e;
    QCOMPARE(int(list.commit(&recno, value, &e)), outcome);
    QCOMPARE(values(list), after);
    // After Stored the key leads to the row with the trimmed text. After Emptied or Duplicate it
    // is back to 0, because the row it named is gone or was never added.
    if (outcome == int(Outcome::Stored))
        QCOMPARE(column(QStringLiteral("SELECT \"学历\" FROM xueli WHERE rowid = ?"), { recno }),
            QStringList { value.trimmed() });
    else
        QCOMPARE(recno, qint64(0));
    if (outcome == int(Outcome::Duplicate))
        QCOMPARE(e.number, int(rt::ERR_DUPLICATE_KEY));
}

void TestLookups::otherFailureRemovesNothing()
{
    PeopleDatabase db;
    QVERIFY(db.opened);
    shell::LookupList list(*shell::lookupDef(QStringLiteral("zhiwu")));
    qint64 recno = 0;
    QCOMPARE(list.commit(&recno, QStringLiteral("經理")), Outcome::Stored);
    // The trigger blocks updates only. The insert above came before it, and the removal at the end
    // is not affected by it.
    QVERIFY(exec(QStringLiteral(
        "CREATE TRIGGER zhiwu_locked BEFORE UPDATE ON zhiwu BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    rt::EngineError e;
    // A failure other than a duplicate must keep the old row with its old text. `recno` also
    // remains valid, since remove() below uses it.
    QCOMPARE(list.commit(&recno, QStringLiteral("主任"), &e), Outcome::Failed);
    QVERIFY(e.number != rt::ERR_DUPLICATE_KEY);
    QCOMPARE(values(list), QStringList { "經理" });
    QVERIFY(list.remove(recno));
    QVERIFY(values(list).isEmpty());
}

void TestLookups::shiftsInStoredOrder()
{
    PeopleDatabase db;
    QVERIFY(db.opened);
    QVERIFY(shell::shiftChoices().isEmpty());
    // B goes in before A on purpose, so a result sorted by code would differ from the stored order
    // expected below.
    for (const char* shift : { "B", "A" })
        QVERIFY(exec(QStringLiteral("INSERT INTO planwork(\"班别\", \"班别说明\") VALUES (?, ?)"),
            QVariantList { QString::fromLatin1(shift), QString(QStringLiteral("班 ") + QString::fromLatin1(shift)) }));
    QStringList listed;
    for (const shell::NamedCode& c : shell::shiftChoices())
        listed << c.code + QLatin1Char('=') + c.text;
    QCOMPARE(listed, QStringList({ "B=班 B", "A=班 A" }));
}

// No widgets are used here, so the variant without a graphical application is enough; a test that
// creates one would need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestLookups)
#include "tst_lookups.moc"
