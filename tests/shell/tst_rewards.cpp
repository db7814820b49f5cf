/*
 * Exercises RewardRegister, which holds edits in memory until commit writes them to the ygjc table
 * or revert drops them, and the result set that shell::rewardResultRows reads back. Each test
 * opens its own RecordsDatabase, adds two persons and mostly starts from the three rows of
 * storeThree. Table contents are read with plain SQL through register_, separately from the
 * register under test, so pending edits and stored rows can be told apart. load comes before any
 * edit.
 */
#include "platform/tormic/mjsearchreportform.h"
#include "shell/rewards.h"
#include "tests/shell/recordsfixture.h"

#include <QtTest>

using shell::RewardRegister;

namespace {

// The trailing underscore is needed because register is a reserved word in C++. Ordering by rowid
// makes the list comparable by position, and the leading rowid shows whether a row was kept or
// stored anew.
QStringList register_()
{
    return rowsOf(QStringLiteral("SELECT rowid, \"用户编号\", \"用户工号\", \"用户姓名\", \"赏罚日期\", \"赏罚类型\", \"赏罚原因\" "
                                 "FROM ygjc ORDER BY rowid"));
}

// No person number is given here. The tests rely on the table numbering the persons in insertion
// order, so 張三 becomes 000001 and 李四 becomes 000002.
void addPersons()
{
    for (const auto& [name, job] : {std::pair{"張三", "A00001"}, std::pair{"李四", "A00002"}})
        QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO customer(\"用户姓名\", \"用户工号\") VALUES (?, ?)"),
                                   {QString::fromUtf8(name), QString::fromUtf8(job)}));
}

// Three stored rows: 張三 in November and December, 李四 in December.
void storeThree()
{
    // Rows are addressed by the index addRow returns, and all three are written by the one commit
    // at the end. Only the person's number is set; job number and name are filled in by setPerson.
    RewardRegister reg;
    QVERIFY(reg.load());
    const struct {
        const char* id;
        QDate date;
        const char* kind;
        const char* reason;
    } rows[] = {{"000001", QDate(2026, 11, 20), "獎勵", "全勤"},
                {"000002", QDate(2026, 12, 3), "警告", "遲到"},
                {"000001", QDate(2026, 12, 15), "大功", "建議採納"}};
    for (const auto& r : rows) {
        const int i = reg.addRow();
        reg.setPerson(i, QString::fromLatin1(r.id));
        reg.setDate(i, r.date);
        QVERIFY(reg.setKind(i, QString::fromUtf8(r.kind)));
        reg.setReason(i, QString::fromUtf8(r.reason));
    }
    QVERIFY(reg.commit());
}

// A failed read gives the single entry "failed", which keeps it distinct from a search that finds
// nothing and gives an empty list.
QStringList result(const QString& where = QString(), const QVariantList& binds = {})
{
    // The rows as the register's screen takes them, read through the result set.
    QList<QVariantList> rows;
    if (!shell::rewardResultRows(&rows, where, binds))
        return {QStringLiteral("failed")};
    QStringList out;
    for (const QVariantList& row : rows) {
        QStringList f;
        for (const QVariant& v : row)
            f << v.toString();
        out << f.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

class TstRewards : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void commitStoresCopiesOfThePerson()
    {
        RecordsDatabase db;
        QVERIFY2(db.opened, qPrintable(db.openError));
        addPersons();
        storeThree();
        QCOMPARE(register_(), (QStringList{"1|000001|A00001|張三|2026-11-20|獎勵|全勤", "2|000002|A00002|李四|2026-12-03|警告|遲到",
                                           "3|000001|A00001|張三|2026-12-15|大功|建議採納"}));
        // The copies stay when the person changes later.
        QVERIFY(rt::Database::exec(QStringLiteral("UPDATE customer SET \"用户姓名\" = '張三丰' WHERE \"用户编号\" = '000001'")));
        // A newly loaded register must show the name stored with the reward, not the person's
        // present name, and loading alone must not count as an edit.
        RewardRegister reg;
        QVERIFY(reg.load());
        QCOMPARE(reg.rows().first().name, QStringLiteral("張三"));
        QVERIFY(!reg.dirty());
    }

    void personChoice()
    {
        RecordsDatabase db;
        QVERIFY(db.opened);
        addPersons();
        RewardRegister reg;
        QVERIFY(reg.load());
        const int i = reg.addRow();
        reg.setPerson(i, QStringLiteral("000002"));
        QCOMPARE(reg.rows().at(i).jobNumber, QStringLiteral("A00002"));
        QCOMPARE(reg.rows().at(i).name, QStringLiteral("李四"));
        reg.setPerson(i, QString()); // an empty pick empties both copies
        QCOMPARE(reg.rows().at(i).userId, QString());
        QCOMPARE(reg.rows().at(i).jobNumber, QString());
        QCOMPARE(reg.rows().at(i).name, QString());
        // 嘉獎 is not among the seven kinds listed below, so setKind returns false; 小過 is one of
        // them and is accepted.
        QVERIFY(!reg.setKind(i, QStringLiteral("嘉獎")));
        QVERIFY(reg.setKind(i, QStringLiteral("小過")));
        QCOMPARE(shell::rewardKinds(), (QStringList{"獎勵", "小功", "大功", "申誡", "警告", "小過", "大過"}));
        const auto list = RewardRegister::persons();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(1).userId, QStringLiteral("000002"));
    }

    void removeMakesThePreviousRowCurrent()
    {
        RecordsDatabase db;
        QVERIFY(db.opened);
        addPersons();
        storeThree();
        RewardRegister reg;
        QVERIFY(reg.load());
        // removeRow returns the index that becomes current. With rows 0 to 2, removing 2 gives 1;
        // removing 0 of the remaining two gives 0, since no row precedes it; removing the last one
        // gives -1.
        QCOMPARE(reg.removeRow(2), 1);  // the row before it
        QCOMPARE(reg.removeRow(0), 0);  // the first remaining
        QCOMPARE(reg.removeRow(0), -1); // none left
        QCOMPARE(reg.count(), 0);
        QVERIFY(reg.commit());
        QVERIFY(register_().isEmpty());
    }

    // Cancel after adds, changes and deletes leaves the table as it was.
    void revertLeavesTheTableUnchanged()
    {
        RecordsDatabase db;
        QVERIFY(db.opened);
        addPersons();
        storeThree();
        const QStringList before = register_();
        // Compared again after the revert, so the edits must leave neither changed rows nor a
        // different record count behind.
        const qint64 positions = rt::Database::recordCount(QStringLiteral("ygjc"));
        RewardRegister reg;
        QVERIFY(reg.load());
        reg.setReason(0, QStringLiteral("改過"));
        reg.addRow();
        // The register goes from three rows to four, back to three, then to four again with the
        // next addRow. The revert must bring it back to the three loaded rows.
        reg.removeRow(1);
        const int added = reg.addRow();
        reg.setPerson(added, QStringLiteral("000002"));
        QVERIFY(reg.dirty());
        QVERIFY(reg.revert());
        QVERIFY(!reg.dirty());
        QCOMPARE(reg.count(), 3);
        QCOMPARE(register_(), before);
        QCOMPARE(rt::Database::recordCount(QStringLiteral("ygjc")), positions);
    }

    // A commit that fails stores nothing and keeps the edits pending.
    void failedCommitStoresNothing()
    {
        RecordsDatabase db;
        QVERIFY(db.opened);
        addPersons();
        storeThree();
        const QStringList before = register_();
        // The trigger refuses just the row whose reason is 壞. The delete, the change and the
        // insert of 好 are acceptable by themselves, so the unchanged table shows that one refused
        // row undoes the whole commit.
        QVERIFY(rt::Database::exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ygjc WHEN NEW.\"赏罚原因\" = '壞' "
                                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        RewardRegister reg;
        QVERIFY(reg.load());
        reg.removeRow(0);
        // Indexes move up after a removal: index 0 is now the row of 李四, which was at index 1
        // before.
        reg.setReason(0, QStringLiteral("改過"));
        reg.setReason(reg.addRow(), QStringLiteral("好"));
        reg.setReason(reg.addRow(), QStringLiteral("壞"));
        rt::EngineError error;
        QVERIFY(!reg.commit(&error));
        QVERIFY(!error.ok());
        QCOMPARE(register_(), before);
        QVERIFY(reg.dirty());
        // Three loaded rows less one removed plus two added make four, so the failed commit left
        // the pending edits in place.
        QCOMPARE(reg.count(), 4);
    }

    void resultSetForAPeriod()
    {
        RecordsDatabase db;
        QVERIFY(db.opened);
        addPersons();
        storeThree();
        // The result set has its own headings and order: the name comes before the job number, and
        // dates use slashes where the table stores hyphens.
        QCOMPARE(shell::rewardResultColumns(), (QStringList{"用戶編號", "用戶姓名", "用戶工號", "賞罰日期", "賞罰類型", "賞罰原因"}));
        QCOMPARE(result(), (QStringList{"000001|張三|A00001|2026/11/20|獎勵|全勤", "000002|李四|A00002|2026/12/03|警告|遲到",
                                        "000001|張三|A00001|2026/12/15|大功|建議採納"}));
        // December, as a period and as the search dialog's conditions build it.
        QCOMPARE(result(QStringLiteral("\"賞罰日期\" >= ? AND \"賞罰日期\" <= ?"), {"2026/12/01", "2026/12/31"}),
                 (QStringList{"000002|李四|A00002|2026/12/03|警告|遲到", "000001|張三|A00001|2026/12/15|大功|建議採納"}));
        QVariantList binds;
        // Condition 2 with "2026/12" keeps the two December rows; condition 3 with "2026/12/10"
        // below keeps only the one of 15 December. The binds are cleared in between so that the
        // values of the first condition are not passed along with the second.
        const QString month = tormic::MjSearchReportForm::condition(QStringLiteral("賞罰日期"), 2, QStringLiteral("2026/12"), &binds);
        QCOMPARE(result(month, binds).size(), 2);
        binds.clear();
        const QString after = tormic::MjSearchReportForm::condition(QStringLiteral("賞罰日期"), 3, QStringLiteral("2026/12/10"), &binds);
        QCOMPARE(result(after, binds), QStringList{"000001|張三|A00001|2026/12/15|大功|建議採納"});

        // Edits not yet committed are not in it.
        RewardRegister reg;
        QVERIFY(reg.load());
        reg.removeRow(0);
        reg.setPerson(reg.addRow(), QStringLiteral("000002"));
        // One removal and one addition would also give three rows, so the count alone proves
        // nothing. The first row still being the removed one shows that the result comes from the
        // table.
        QCOMPARE(result().size(), 3);
        QVERIFY(result().first().startsWith(QStringLiteral("000001|張三|A00001|2026/11/20")));
    }
};

QTEST_MAIN(TstRewards)
#include "tst_rewards.moc"
