/*
 * Tests the monthly salary sheet: loading and refreshing persons from the customer table into
 * rygztemp, typing into cells, and saving a month as three snapshot files that can be restored.
 * Most tests open a SalaryDatabase, build a small month with makeMonth(), change live tables or
 * files, and compare rows read back by SQL. A save or restore is expected to take effect as a
 * whole or leave what was there before. For the kill test the program starts itself as a child
 * process, which is why it has its own main().
 */
#include "payroll/payrollsheet.h"
#include "payroll/snapshots.h"
#include "shell/backup.h"
#include "tests/payroll/salaryfixture.h"
#include "tests/support/switchkill.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

using namespace payroll;
using namespace salarytest;

namespace {

// The category and position are the same for everyone; the number, name, department, education and
// stop flag vary. The flag is stored as 1 or 0.
bool addCustomer(const QString& id, const QString& name, const QString& department, bool stopped = false,
    const QString& education = QStringLiteral("本科"))
{
    return rt::Database::exec(
        QStringLiteral("INSERT INTO customer (\"用户编号\", \"用户姓名\", \"部门名称\", \"人员类别\", "
                       "\"职务\", \"学历\", \"停发工资\") VALUES (?, ?, ?, '正式工', '职员', ?, ?)"),
        { id, name, department, education, stopped ? 1 : 0 });
}

// Rows come in record order, which is the order of loading. The column text goes into the SQL as
// it is, so it must already be quoted.
QStringList sheetRows(const QString& columns = QStringLiteral("\"用户编号\", \"用户姓名\", \"部门名称\""))
{
    return testsupport::rowsOf(QStringLiteral("SELECT %1 FROM rygztemp ORDER BY rowid").arg(columns));
}

// A month's sheet as the tests leave it: two items, one with a formula, and three persons.
void makeMonth()
{
    // The formula gives 2000 to 000001 and 000003, whose education is 本科, and 1500 to 000002 with
    // 大专. 奖金 has no formula, so its value is entered by hand.
    QVERIFY(defineItems({ { item("基本工资", kNumberType, 9, 2, kAddition), "iif(学历=\"本科\", 2000, 1500)" },
        { item("奖金", kNumberType, 8, 2, kAddition), "" } }));
    QVERIFY(addCustomer("000001", "张三", "生产部"));
    QVERIFY(addCustomer("000002", "李四", "财务部", false, QStringLiteral("大专")));
    QVERIFY(addCustomer("000003", "王五", "生产部"));
    // The order matters: the items define the sheet's columns, loading creates the rows, and
    // computing fills them. Only then does row 1, person 000001, get a 奖金 of 300.
    QVERIFY(loadPersons().ok);
    QVERIFY(PayrollComputation().computeAll().ok);
    QVERIFY(setCell(1, "奖金", 300));
}

// What a month's three snapshot files hold, row by row; a missing or
// unreadable one shows as such.
QStringList dumpSnapshot(const QString& month)
{
    // Stops at the first file that cannot be read and leaves the reason as the last entry, so a
    // damaged month never compares equal to a whole one.
    QStringList out;
    for (const QString& t : snapshotNames(month).all()) {
        // Checked before attaching, because SQLite can create an empty database for a file name
        // that does not exist.
        if (!QFileInfo(snapshotFile(t)).isFile())
            return out << QStringLiteral("missing ") + t;
        if (!rt::Database::attach(snapshotFile(t), QStringLiteral("dumped")))
            return out << QStringLiteral("unreadable ") + t;
        out << testsupport::rowsOf(QStringLiteral("SELECT * FROM dumped.%1 ORDER BY rowid").arg(rt::q(t)));
        // The same alias serves all three files, so each has to be detached before the next is
        // attached.
        rt::Database::detach(QStringLiteral("dumped"));
    }
    return out;
}

} // namespace

class TstPayrollSheet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void months();
    void freshLoad();
    void refresh();
    void saveAndRestore();
    void partialSnapshots();
    void failedSaveKeepsTheOld();
    void saveKilledAtEveryChange();
    void badSnapshotsAreRefused();
    void typedCells_data();
    void typedCells();
    void backupCarriesSnapshots();
};

void TstPayrollSheet::months()
{
    QCOMPARE(monthOf(QDate(2026, 3, 31)), QStringLiteral("202603"));
    QCOMPARE(sheetCaption(QStringLiteral("202612")), QStringLiteral("人员工资变动（2026年12月）"));
    const SnapshotNames n = snapshotNames(QStringLiteral("202612"));
    QCOMPARE(n.all(), (QStringList { "gz202612", "xm202612", "mc202612" }));
    // A text that is not a month must simply count as not saved.
    QVERIFY(!monthSaved(QStringLiteral("../x")));
}

void TstPayrollSheet::freshLoad()
{
    SalaryDatabase db;
    QVERIFY2(db.opened, qPrintable(db.openError));
    // Entered out of number order, so that 000003 before 000001 in the sheet shows record order
    // and not sorting by number.
    QVERIFY(addCustomer("000003", "王五", "生产部"));
    QVERIFY(addCustomer("000001", "张三", "财务部"));
    QVERIFY(addCustomer("000002", "李四", "生产部", true)); // salary stopped
    QVERIFY(addCustomer("000004", "赵六", "生产部"));
    QVERIFY(rt::Database::exec(QStringLiteral("DELETE FROM customer WHERE \"用户编号\" = '000004'")));
    // A row from an earlier load, which becomes record 1 of the sheet.
    QVERIFY(addSheetRow("000009", "旧人"));

    QList<int> progress;
    // Starts at -1 so that a callback that was never called differs from a total of 0.
    int total = -1;
    const LoadResult r = loadPersons({ [&](int t) { total = t; }, [&](int d) { progress << d; } });
    QVERIFY2(r.ok, qPrintable(r.error));
    // Of the four persons entered, one is stopped and one is deleted, which leaves two. The total
    // is reported as 2 and progress after each row.
    QCOMPARE(r.rows, 2);
    QCOMPARE(total, 2);
    QCOMPARE(progress, (QList<int> { 1, 2 }));
    // Record order of the personnel table, the stopped and the deleted left out.
    QCOMPARE(sheetRows(), (QStringList { "000003|王五|生产部", "000001|张三|财务部" }));
    // The total shows as '-' because loading leaves it null; a value comes only with a
    // computation.
    QCOMPARE(sheetRows(QStringLiteral("\"人员类别\", \"职务\", \"学历\", coalesce(\"应发合计\", '-')")),
        (QStringList { "正式工|职员|本科|-", "正式工|职员|本科|-" }));
    // The earlier row is marked, not gone, until the maintenance packs the table.
    QCOMPARE(rt::Database::recordCount(kSheetTable), qint64(3));
    // The count of 3 is the old row of 000009 plus the two loaded ones. The marked row keeps its
    // record number 1.
    QVERIFY(rt::Database::isMarked(kSheetTable, 1));
}

void TstPayrollSheet::refresh()
{
    SalaryDatabase db;
    makeMonth();
    // A new person, a person now stopped, a person removed, a person moved to another department.
    QVERIFY(addCustomer("000004", "赵六", "销售部"));
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE customer SET \"停发工资\" = 1 WHERE \"用户编号\" = '000002'")));
    QVERIFY(rt::Database::exec(QStringLiteral("DELETE FROM customer WHERE \"用户编号\" = '000003'")));
    QVERIFY(rt::Database::exec(
        QStringLiteral("UPDATE customer SET \"部门名称\" = '销售部' WHERE \"用户编号\" = '000001'")));
    // Unlike a full load, a refresh keeps existing rows with their values. 000001 changes
    // department and keeps 300 and 2000, the stopped 000002 drops out, the deleted 000003 stays,
    // and 000004 is appended with empty values.
    const LoadResult r = refreshPersons();
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(
        sheetRows(QStringLiteral("\"用户编号\", \"部门名称\", coalesce(\"奖金\", '-'), coalesce(\"基本工资\", '-')")),
        (QStringList { "000001|销售部|300|2000", "000003|生产部|-|2000", "000004|销售部|-|-" }));
    // The new person gets values at the next computation; the removed one loses the row at the next load.
    QVERIFY(PayrollComputation().computeAll().ok);
    // The new person is in row 4, not 3, because the marked row of 000002 still takes up number 2.
    QCOMPARE(cell(4, "基本工资"), QStringLiteral("2000"));
    QVERIFY(loadPersons().ok);
    QCOMPARE(sheetRows(QStringLiteral("\"用户编号\"")), (QStringList { "000001", "000004" }));
}

void TstPayrollSheet::saveAndRestore()
{
    SalaryDatabase db;
    makeMonth();
    const QString month = QStringLiteral("202612");
    const QStringList saved = sheetRows(QStringLiteral("*"));
    // Items and names are read before the live tables change, to be compared with what the restore
    // brings back.
    const QList<SalaryItem> items = loadSalaryItems();
    const QStringList names = testsupport::rowsOf(QStringLiteral("SELECT * FROM xmmctemp ORDER BY rowid"));
    // Deleted rows do not go into the snapshot.
    QVERIFY(rt::Database::exec(QStringLiteral("DELETE FROM rygztemp WHERE \"用户编号\" = '000003'")));
    // Taken after the deletion, since the restored sheet should match the two remaining rows.
    const QStringList live = sheetRows(QStringLiteral("*"));
    QCOMPARE(live.size(), 2);
    QVERIFY(saveMonth(month).ok);
    QVERIFY(monthSaved(month));
    for (const QString& t : snapshotNames(month).all())
        QVERIFY(QFileInfo(QDir(snapshotFolder()).filePath(t + ".db")).isFile());

    // The live tables change: other values, other items.
    QVERIFY(setCell(1, "奖金", 999));
    {
        // The draft has a block of its own so that it is gone before the restore replaces the live
        // tables.
        SalaryDraft d;
        d.setName(4, QStringLiteral("年终奖"));
        QVERIFY(addItems(d, { item("津贴", kNumberType, 8, 2, kAddition) }));
        QCOMPARE(d.confirm().outcome, ConfirmResult::Stored);
    }
    // Confirms that the new column reached the live sheet, so that its absence later is the work
    // of the restore.
    QVERIFY(sheetColumns().contains(QStringLiteral("津贴")));

    const SnapshotResult r = restoreMonth(month);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(sheetRows(QStringLiteral("*")), live);
    QCOMPARE(loadSalaryItems(), items);
    QCOMPARE(testsupport::rowsOf(QStringLiteral("SELECT * FROM xmmctemp ORDER BY rowid")), names);
    // The first six columns describe the person; the three totals and then the month's own items
    // follow. 津贴 is gone again.
    QCOMPARE(sheetColumns().mid(6), (QStringList { kGross, kDeductions, kNet, "基本工资", "奖金" }));
    // The restored table holds just the two rows of the snapshot and no marked ones.
    QCOMPARE(rt::Database::recordCount(kSheetTable), qint64(2));
    // The restored tables keep their keys: item names stay unique.
    rt::EngineError e;
    QVERIFY(!rt::Database::exec(
        QStringLiteral("INSERT INTO gzxmitem (\"项目名称\", \"类型\") VALUES ('奖金', '数字')"), {}, &e));
    // The insert must fail for the duplicate name and not for some other reason.
    QCOMPARE(e.number, int(rt::ERR_DUPLICATE_KEY));
    // A second save replaces the first.
    QVERIFY(setCell(1, "奖金", 5));
    QVERIFY(saveMonth(month).ok);
    // The live value moves on to 6 after the second save, so reading 5 excludes both the live
    // value and the 300 of the first save.
    QVERIFY(setCell(1, "奖金", 6));
    QVERIFY(restoreMonth(month).ok);
    QCOMPARE(cell(1, "奖金"), QStringLiteral("5"));
    // Saving the same month again leaves three files and nothing beside them.
    QCOMPARE(QDir(snapshotFolder()).entryList(QDir::Files).size(), 3);
}

void TstPayrollSheet::partialSnapshots()
{
    SalaryDatabase db;
    makeMonth();
    const QString month = QStringLiteral("202611");
    QVERIFY(saveMonth(month).ok);
    // One file lost out of three is enough for the month to count as not saved and for the restore
    // to be refused. The refusal leaves the other two files in place.
    QVERIFY(QFile::remove(snapshotFile(snapshotNames(month).names)));
    QVERIFY(!monthSaved(month));
    QVERIFY(!restoreMonth(month).ok);
    QCOMPARE(QDir(snapshotFolder()).entryList(QDir::Files).size(), 2);
}

void TstPayrollSheet::failedSaveKeepsTheOld()
{
    SalaryDatabase db;
    makeMonth();
    const QString month = QStringLiteral("202612");
    QVERIFY(saveMonth(month).ok);
    const QStringList before = dumpSnapshot(month);
    // Makes the live sheet differ from the snapshot, so that a save that got through in part would
    // show in the dump.
    QVERIFY(setCell(1, "奖金", 777));
    // The last of the three cannot be written: the two before it are not kept either.
    QSqlQuery sql(rt::Database::db());
    // With its source table renamed, the write of mc202612 fails after the other two have been
    // written.
    QVERIFY(sql.exec(QStringLiteral("ALTER TABLE xmmctemp RENAME TO xmmctemp_gone")));
    SnapshotResult r = saveMonth(month);
    // The table gets its name back before the checks, since the second save below needs it.
    QVERIFY(sql.exec(QStringLiteral("ALTER TABLE xmmctemp_gone RENAME TO xmmctemp")));
    QVERIFY(!r.ok);
    QVERIFY2(r.error.startsWith(QStringLiteral("无法写入 mc202612：")), qPrintable(r.error));
    QCOMPARE(dumpSnapshot(month), before);
    // Hidden files and folders are counted too, so temporary leftovers of the failed save would
    // show.
    QCOMPARE(
        QDir(snapshotFolder()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);
    // A write the system refuses says why after the colon.
    {
        // Files may not grow past 8192 bytes while this object lives. The block ends right after
        // the save, so the checks below run without the limit.
        testsupport::FileSizeLimit limit(8 * 1024);
        r = saveMonth(month);
    }
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QStringLiteral("：disk")), qPrintable(r.error));
    QCOMPARE(dumpSnapshot(month), before);
    QVERIFY(restoreMonth(month).ok);
    // The restore brings back 300 from the kept snapshot over the live 777.
    QCOMPARE(cell(1, "奖金"), QStringLiteral("300"));
}

// Killed before or after any file change of a save, the month is found at the
// next start with its earlier snapshot or the new one, whole, and the other
// months' snapshots as they were.
void TstPayrollSheet::saveKilledAtEveryChange()
{
    SalaryDatabase db;
    makeMonth();
    // November is never saved again here; it serves to show that a broken save of December leaves
    // other months alone.
    QVERIFY(saveMonth(QStringLiteral("202611")).ok);
    QVERIFY(saveMonth(QStringLiteral("202612")).ok);
    const QStringList before = dumpSnapshot(QStringLiteral("202612"));
    const QStringList november = dumpSnapshot(QStringLiteral("202611"));
    const QString pristine = db.folder.file(QStringLiteral("pristine"));
    QVERIFY(QDir().mkpath(pristine));
    // A copy of both months' files, from which each round below starts anew.
    QVERIFY(shell::copyFolderFiles(snapshotFolder(), pristine, false).ok);
    // The child saves this changed value, so the old and the new snapshot can be told apart.
    QVERIFY(setCell(1, "奖金", 777));

    const QStringList child { QStringLiteral("--save-child"), db.folder.path() };
    // With 0 the child runs through unkilled and the number of file changes comes back. The
    // snapshot it leaves is the new state, read into after.
    const int points = testsupport::runSwitchChild(child, 0);
    // Too small a number would mean that the changes are not being counted and the loop below
    // tests next to nothing.
    QVERIFY2(points > 10, qPrintable(QString::number(points)));
    const QStringList after = dumpSnapshot(QStringLiteral("202612"));
    QVERIFY(after != before);
    QMap<QString, int> seen;
    for (int at = 1; at <= points; ++at) {
        QVERIFY(QDir(snapshotFolder()).removeRecursively());
        QVERIFY(QDir().mkpath(snapshotFolder()));
        QVERIFY(shell::copyFolderFiles(pristine, snapshotFolder(), false).ok);
        // A child killed at its change gives -1; any other value means it got past that point.
        QCOMPARE(testsupport::runSwitchChild(child, at), -1);
        // Does what the next program start does, so the state is judged after that and not right
        // after the kill.
        shell::settleAtStart(db.folder.path());
        const QStringList now = dumpSnapshot(QStringLiteral("202612"));
        QVERIFY2(now == before || now == after, qPrintable(QStringLiteral("killed at %1: %2").arg(at).arg(now.last())));
        ++seen[now == before ? QStringLiteral("before") : QStringLiteral("after")];
        QVERIFY(monthSaved(QStringLiteral("202612")));
        QCOMPARE(dumpSnapshot(QStringLiteral("202611")), november);
        // Looks for names that start with a single dot, which passes over the entries . and ..
        // themselves. None may remain once the start has settled things.
        const QStringList hidden = QDir(db.folder.path())
                                       .entryList(QDir::Dirs | QDir::Files | QDir::Hidden)
                                       .filter(QRegularExpression(QStringLiteral("^\\.[^.]")));
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char(' '))));
    }
    // Both outcomes have to occur; with one alone, the kills would not have reached both sides of
    // the switch.
    QCOMPARE(seen.size(), 2);
    qInfo("killed at each of %d changes: %d left the earlier snapshot, %d the new one", points, seen.value("before"),
        seen.value("after"));
}

void TstPayrollSheet::badSnapshotsAreRefused()
{
    SalaryDatabase db;
    makeMonth();
    const QString month = QStringLiteral("202612");
    QVERIFY(saveMonth(month).ok);
    const QStringList live = sheetRows(QStringLiteral("*"));
    // An item name that could not be a column, written into the snapshot behind the program's back.
    const QString items = snapshotNames(month).items;
    // The file is attached for the edit and detached again before restoreMonth() opens it.
    QVERIFY(rt::Database::attach(snapshotFile(items), QStringLiteral("bad")));
    // rowid is SQLite's built-in name for the row number, so a salary column cannot carry it.
    QVERIFY(rt::Database::exec(
        QStringLiteral("UPDATE bad.%1 SET \"项目名称\" = 'rowid' WHERE \"项目名称\" = '奖金'").arg(items)));
    QVERIFY(rt::Database::detach(QStringLiteral("bad")));
    const SnapshotResult r = restoreMonth(month);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QStringLiteral("rowid")), qPrintable(r.error));
    QCOMPARE(sheetRows(QStringLiteral("*")), live);
    // Five items are the three totals plus 基本工资 and 奖金 from makeMonth().
    QCOMPARE(loadSalaryItems().size(), 5);
    // Two items of one name are refused by the live table's key.
    QVERIFY(rt::Database::attach(snapshotFile(items), QStringLiteral("bad")));
    // The unique index inside the snapshot would itself refuse the duplicate name, so the indexes
    // are dropped first. Their names are all read before the first one goes.
    for (const QString& index :
        testsupport::rowsOf(QStringLiteral("SELECT name FROM bad.sqlite_master WHERE type = 'index'")))
        QVERIFY(rt::Database::exec(QStringLiteral("DROP INDEX bad.%1").arg(rt::q(index))));
    // The item called rowid since the edit above becomes a second 基本工资.
    QVERIFY(rt::Database::exec(
        QStringLiteral("UPDATE bad.%1 SET \"项目名称\" = '基本工资' WHERE \"项目名称\" = 'rowid'").arg(items)));
    QVERIFY(rt::Database::detach(QStringLiteral("bad")));
    QVERIFY(!restoreMonth(month).ok);
    QCOMPARE(loadSalaryItems().size(), 5);
    // A file that is no database at all.
    QVERIFY(db.folder.write(QStringLiteral("rygztemp/mc202612.db"), "not a database"));
    QVERIFY(!restoreMonth(month).ok);
    // Even with an unreadable file the live sheet is as it was before the first attempt.
    QCOMPARE(sheetRows(QStringLiteral("*")), live);
}

// The last column is what the cell holds afterwards: the new text when the entry is stored, the
// previous content when it is refused.
void TstPayrollSheet::typedCells_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("cell");
    // Blanks around a number are dropped, and it is rounded to the item's two decimals: 12.345
    // becomes 12.35.
    QTest::newRow("number") << "奖金"
                            << " 12.345 " << true << "12.35";
    QTest::newRow("negative") << "奖金"
                              << "-1.5" << true << "-1.5";
    QTest::newRow("empty") << "奖金"
                           << "" << true << "";
    QTest::newRow("not a number") << "奖金"
                                  << "12a" << false << "300";
    // 奖金 is 8 wide with 2 decimals. 123456.00 would take 9 places and is refused, while 12345.67
    // takes exactly 8 and fits.
    QTest::newRow("too wide") << "奖金"
                              << "123456" << false << "300";
    QTest::newRow("widest") << "奖金"
                            << "12345.67" << true << "12345.67";
    QTest::newRow("text") << "备注"
                          << "好" << true << "好";
    // 备注 is 3 wide, yet two Chinese characters do not fit, so the width is not a count of
    // characters.
    QTest::newRow("text too wide") << "备注"
                                   << "好好" << false << "";
    QTest::newRow("text, a character past the width") << "备注"
                                                      << "ab好" << false << "";
    // Six characters are typed, but trailing blanks are cut before the width is judged, and ab
    // fits. Leading blanks are kept and count as text.
    QTest::newRow("text, blanks beyond the width dropped") << "备注"
                                                           << "ab    " << true << "ab";
    QTest::newRow("text, a leading blank kept") << "备注"
                                                << " a    " << true << " a";
    // Personal data and totals cannot be typed into the sheet, so the values from the setup
    // remain.
    QTest::newRow("staff column") << "用户姓名"
                                  << "x" << false << "张三";
    QTest::newRow("total") << "应发合计"
                           << "1" << false << "2300";
}

void TstPayrollSheet::typedCells()
{
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(bool, stored);
    QFETCH(QString, cell);
    SalaryDatabase db;
    makeMonth();
    {
        // The text item exists as a column only after the draft has been confirmed, so this comes
        // before the typing.
        SalaryDraft d;
        QVERIFY(addItems(d, { item("备注", kTextType, 3, 0, kOtherRole) }));
        QCOMPARE(d.confirm().outcome, ConfirmResult::Stored);
    }
    // Writes the total by hand as 2000 + 300, which gives the refused entry in that column a known
    // value to leave behind.
    QVERIFY(setCell(1, kGross, 2300));
    QString error;
    QCOMPARE(setSheetCell(1, column, typed, &error), stored);
    // An error text is given exactly when the entry is refused.
    QCOMPARE(error.isEmpty(), stored);
    // The namespace is needed because the fetched variable cell hides the function of that name.
    QCOMPARE(salarytest::cell(1, column), cell);
    // Counting from 0, columns 0 to 5 hold personal data and 6 to 8 the totals; 9 is the first
    // item open to typing.
    QVERIFY(!isEditableColumn(8));
    QVERIFY(isEditableColumn(9));
}

void TstPayrollSheet::backupCarriesSnapshots()
{
    SalaryDatabase db;
    makeMonth();
    const QString month = QStringLiteral("202612");
    QVERIFY(saveMonth(month).ok);
    const QString backup = db.folder.file(QStringLiteral("DATABAK"));
    QVERIFY(QDir().mkpath(backup));
    const shell::CopyResult b = shell::backupBasic(backup, shell::backupFlagsNow());
    QVERIFY2(b.ok, qPrintable(b.reason));
    // The folder listing is sorted by name, so mc comes before xm here, unlike in snapshotNames().
    QCOMPARE(QDir(backup + QStringLiteral("/rygztemp")).entryList(QDir::Files),
        (QStringList { "gz202612.db", "mc202612.db", "xm202612.db" }));
    // The snapshot lost here comes back with the restore, and opens as it was.
    for (const QString& t : snapshotNames(month).all())
        QVERIFY(QFile::remove(snapshotFile(t)));
    // Changes the live sheet after the backup, so it no longer agrees with what was saved.
    QVERIFY(setCell(1, "奖金", 1));
    const shell::CopyResult r = shell::restoreBasic(backup);
    QVERIFY2(r.ok, qPrintable(r.reason));
    // The restore has to leave the database open, because the checks that follow read and write it
    // at once.
    QVERIFY(rt::Database::isOpen());
    QVERIFY(monthSaved(month));
    // A value of 2 is written just before the month is restored, so the 300 read at the end comes
    // from the snapshot file.
    QVERIFY(setCell(1, "奖金", 2));
    QVERIFY(restoreMonth(month).ok);
    QCOMPARE(cell(1, "奖金"), QStringLiteral("300"));
}

// Replaces the usual test macro because the same program also serves as the child process. That
// case is handled first and returns its own exit code, so no test runs in the child.
int main(int argc, char** argv)
{
    // The child of saveKilledAtEveryChange: a save of month 202612 from the
    // program folder's live tables, killed at the change named by the last argument.
    if (const auto rc = testsupport::runAsSwitchChild(argc, argv, "--save-child", salarytest::declareTables,
            [] { return saveMonth(QStringLiteral("202612")).ok; }))
        return *rc;
    // No windows are used, so the core application object is enough.
    QCoreApplication app(argc, argv);
    TstPayrollSheet test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_payrollsheet.moc"
