/*
 * Tests the department tree held in memory and the functions that store and read its rows. Rows go
 * in through load, are changed by adding, renaming and removing nodes, and come out of rows() in
 * an order that saveDepartments can write. The tree tests need no database; the others open one of
 * their own before they touch the table, and read it back to see what was kept.
 */
#include "shell/departments.h"
#include "tests/shell/peoplefixture.h"

#include <QtTest>

using shell::DepartmentRow;
using Rows = QList<DepartmentRow>;

class TestDepartments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nextKeyFollowsTheLastRowRead_data();
    void nextKeyFollowsTheLastRowRead();
    void removingANodeRemovesItsBranch();
    void saveWritesParentsBeforeChildrenAndKeepsKeys();
    void refusedSaveLeavesTheTableAsItWas();
    void choicesFollowTheStoredOrder();
};

// The new key is one more than that of the last row read, moved on past keys in use. After 9_ and
// 3_ comes 4_; with 5_, 3_ and 4_ loaded, 5_ is taken, so 6_ follows.
void TestDepartments::nextKeyFollowsTheLastRowRead_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QStringList>("newKeys");
    QTest::newRow("empty table") << Rows {} << QStringList { "1_", "2_" };
    QTest::newRow("last row 5_ under 2_")
        << Rows { { "1_", "0_", "a" }, { "2_", "0_", "b" }, { "5_", "2_", "c" } } << QStringList { "6_", "7_" };
    QTest::newRow("last row read, not the highest")
        << Rows { { "9_", "0_", "a" }, { "3_", "9_", "b" } } << QStringList { "4_", "5_" };
    // Never a key that a node already holds.
    QTest::newRow("held key skipped") << Rows { { "5_", "0_", "a" }, { "3_", "0_", "b" }, { "4_", "3_", "c" } }
                                      << QStringList { "6_", "7_" };
}

void TestDepartments::nextKeyFollowsTheLastRowRead()
{
    QFETCH(Rows, rows);
    QFETCH(QStringList, newKeys);
    shell::DepartmentTree tree;
    tree.load(rows);
    QStringList got;
    got << tree.addTop(QStringLiteral("x"));
    // The second key has to follow the first one handed out, not the loaded rows again.
    got << tree.addChild(got.first(), QStringLiteral("y"));
    QCOMPARE(got, newKeys);
    QCOMPARE(shell::keyAfter(QStringLiteral("7_")), QStringLiteral("8_"));
    QCOMPARE(shell::keyAfter(QStringLiteral("15_")), QStringLiteral("16_"));
}

void TestDepartments::removingANodeRemovesItsBranch()
{
    shell::DepartmentTree tree;
    tree.load(Rows { { "1_", "0_", "總公司" }, { "2_", "1_", "研發" }, { "3_", "2_", "軟件" }, { "4_", "0_", "分公司" },
        { "5_", "3_", "測試" } });
    // An empty key asks for the top nodes, although their rows name 0_ as parent.
    QCOMPARE(tree.children(QString()), QStringList({ "1_", "4_" }));
    QCOMPARE(tree.children(QStringLiteral("2_")), QStringList { "3_" });
    // 2_ takes 3_ and, through it, 5_ along. The next key is still 6_, since removing 5_ does not
    // free its number.
    tree.remove(QStringLiteral("2_"));
    QCOMPARE(tree.rows(), Rows({ { "1_", "0_", "總公司" }, { "4_", "0_", "分公司" } }));
    // Keys handed out in a visit are not handed out again in it.
    QCOMPARE(tree.addChild(QStringLiteral("1_"), QStringLiteral("新")), QStringLiteral("6_"));
    QVERIFY(tree.addChild(QStringLiteral("3_"), QStringLiteral("gone")).isEmpty());
}

void TestDepartments::saveWritesParentsBeforeChildrenAndKeepsKeys()
{
    PeopleDatabase db;
    QVERIFY2(db.opened, qPrintable(db.openError));
    QVERIFY(
        shell::saveDepartments(Rows { { "1_", "0_", "總公司" }, { "2_", "1_", "研發" }, { "3_", "0_", "分公司" } }));
    // The person points at 3_ by key, so a save that renumbered departments would put them in the
    // wrong one.
    QVERIFY(exec(QStringLiteral("INSERT INTO customer(\"用户姓名\", \"部门编号\") VALUES ('甲', '3_')")));

    shell::DepartmentTree tree;
    tree.load(shell::readDepartments());
    // The last row read is 3_, so the three new nodes get 4_, 5_ and 6_. This name has 13
    // characters, of which 9 are kept.
    const QString child = tree.addChild(QStringLiteral("1_"), QStringLiteral("一個很長很長很長的部門名稱"));
    const QString grandChild = tree.addChild(child, QStringLiteral("孫"));
    tree.addChild(QStringLiteral("3_"), QStringLiteral("分部"));
    tree.remove(QStringLiteral("2_"));
    tree.rename(QStringLiteral("3_"), QStringLiteral("南區"));
    QVERIFY(shell::saveDepartments(tree.rows()));

    const Rows saved = shell::readDepartments();
    QCOMPARE(saved,
        Rows({ { "1_", "0_", "總公司" }, { "3_", "0_", "南區" }, { "4_", "1_", "一個很長很長很長的" },
            { "5_", "4_", "孫" }, { "6_", "3_", "分部" } }));
    QCOMPARE(child, QStringLiteral("4_"));
    QCOMPARE(grandChild, QStringLiteral("5_"));
    // For each row below the top, its parent must stand at a lower index: 5_ at index 3 finds 4_
    // at index 2.
    for (int i = 0; i < saved.size(); ++i) {
        if (saved[i].parent == shell::kTopParent)
            continue;
        bool parentBefore = false;
        for (int j = 0; j < i; ++j)
            parentBefore = parentBefore || saved[j].key == saved[i].parent;
        QVERIFY2(parentBefore, qPrintable(saved[i].key));
    }
    // The old rows are gone for good, not kept as deleted rows.
    QCOMPARE(rt::Database::recordCount(QStringLiteral("department")), qint64(5));
    // The person keeps its department key.
    QCOMPARE(column(QStringLiteral("SELECT \"部门编号\" FROM customer")), QStringList { "3_" });
}

void TestDepartments::refusedSaveLeavesTheTableAsItWas()
{
    PeopleDatabase db;
    QVERIFY(db.opened);
    const Rows before { { "1_", "0_", "總公司" }, { "2_", "1_", "研發" } };
    QVERIFY(shell::saveDepartments(before));
    rt::EngineError e;
    // The first two rows are good and the third repeats 3_, so a save that stopped there without
    // undoing its work would leave a and b in the table.
    QVERIFY(!shell::saveDepartments(Rows { { "1_", "0_", "a" }, { "3_", "0_", "b" }, { "3_", "1_", "c" } }, &e));
    QCOMPARE(e.number, int(rt::ERR_DUPLICATE_KEY));
    QCOMPARE(shell::readDepartments(), before);
    QCOMPARE(rt::Database::recordCount(QStringLiteral("department")), qint64(2));
}

void TestDepartments::choicesFollowTheStoredOrder()
{
    PeopleDatabase db;
    QVERIFY(db.opened);
    QVERIFY(shell::departmentChoices().isEmpty());
    // Stored with 2_ ahead of 1_, so a list sorted by key would fail.
    QVERIFY(shell::saveDepartments(Rows { { "2_", "0_", "研發" }, { "1_", "0_", "總公司" } }));
    QStringList listed;
    for (const shell::NamedCode& c : shell::departmentChoices())
        listed << c.code + QLatin1Char('=') + c.text;
    QCOMPARE(listed, QStringList({ "2_=研發", "1_=總公司" }));
}

QTEST_GUILESS_MAIN(TestDepartments)
#include "tst_departments.moc"
