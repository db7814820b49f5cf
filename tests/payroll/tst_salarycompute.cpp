#include "payroll/salarycompute.h"
#include "platform/runtime/profile.h"
#include "tests/payroll/salaryfixture.h"
#include "tests/support/testsupport.h"

#include <QSqlQuery>
#include <QTest>

#include <limits>

using namespace payroll;
using namespace salarytest;

namespace {

Decimal dec(const char* t)
{
    return Decimal::parse(QString::fromLatin1(t)).value();
}

bool addBracket(double lower, double upper, double rate, double quick)
{
    return rt::Database::exec(
        QStringLiteral("INSERT INTO shuilv (\"应纳税所得额下限\", \"应纳税所得额上限\", \"税率\", "
                       "\"速算扣除数\") VALUES (?, ?, ?, ?)"),
        { lower, upper, rate, quick });
}

// The site's brackets of the tests: 0-500 at 5 %, 500-2000 at 10 % less 25,
// 2000-5000 at 15 % less 125.
bool addBrackets()
{
    return addBracket(0, 500, 5, 0) && addBracket(500, 2000, 10, 25) && addBracket(2000, 5000, 15, 125);
}

TaxSettings withholding(const char* jishu, const char* fujiafei = "0")
{
    TaxSettings t;
    t.jishu = dec(jishu);
    t.fujiafei = dec(fujiafei);
    t.daikoushui = 1;
    return t;
}

} // namespace

class TstSalaryCompute : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void computesEveryRow();
    void summaryFiguresAsStored();
    void anUnreadableSummaryStopsTheComputation();
    void aRefusedWriteSaysWhy();
    void textItemsKeepTheirWidth();
    void itemOrderWithinARow();
    void searchFilter();
    void everyRowOnceWhateverItsNumber_data();
    void everyRowOnceWhateverItsNumber();
    void aRefusedRowTakesBackEveryRow();
    void cellEdits();
    void failuresLeaveCells();
    void aFailedCellKeepsItsValueInAnyBatch();
    void cellWidths_data();
    void cellWidths();
    void taxBrackets_data();
    void taxBrackets();
    void recalculateWithholds();
    void recalculateIsIdempotent_data();
    void recalculateIsIdempotent();
    void recalculateWithoutDeductionItems();
    void recalculateNotes();
    void taxSettings();
};

void TstSalaryCompute::computesEveryRow()
{
    SalaryDatabase db;
    QVERIFY2(db.opened, qPrintable(db.openError));
    QVERIFY(defineItems({
        { item("基本工资", kNumberType, 9, 2, kAddition), "iif(学历=\"本科\", 2000, iif(学历=\"大专\", 1500, 800))" },
        { item("加班", kNumberType, 8, 2, kOtherRole), "" },
        { item("加班费", kNumberType, 8, 2, kAddition), "加班分数+加班" },
        { item("双倍", kNumberType, 8, 2, kOtherRole), "基本工资*2+基本工资" },
        { item("日薪", kNumberType, 8, 2, kOtherRole), "基本工资/3" },
        { item("扣款", kNumberType, 8, 2, kDeduction), "2.675" },
        { item("等级", kTextType, 4, 0, kOtherRole), "iif(基本工资>1000, \"高\", \"普通\")" },
    }));
    const qint64 a = addSheetRow("000001", "张三", "本科  ");
    const qint64 b = addSheetRow("000002", "李四", "大专");
    const qint64 c = addSheetRow("000003", "王五", "中专");
    QVERIFY(setCell(a, "加班", 5));
    QVERIFY(addSummary("000001", { { "加班分数", 30 } }));
    QVERIFY(addSummary("000002", { { "加班分数", 60 } }));

    QList<int> progress;
    int total = -1;
    PayrollComputation computation;
    const ComputeResult r
        = computation.computeAll(QString(), {}, { [&](int t) { total = t; }, [&](int d) { progress << d; } });
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.rows, 3);
    QCOMPARE(total, 3);
    QCOMPARE(progress, (QList<int> { 1, 2, 3 }));
    QVERIFY2(r.failures.isEmpty(), qPrintable(failureMessage(r)));
    // Trailing blanks of a stored text do not spoil the comparison.
    QCOMPARE(cell(a, "基本工资"), QStringLiteral("2000"));
    QCOMPARE(cell(b, "基本工资"), QStringLiteral("1500"));
    QCOMPARE(cell(c, "基本工资"), QStringLiteral("800"));
    // The summary figure and the item of a similar name are both read.
    QCOMPARE(cell(a, "加班费"), QStringLiteral("35"));
    QCOMPARE(cell(b, "加班费"), QStringLiteral("60"));
    QCOMPARE(cell(c, "加班费"), QStringLiteral("0")); // no summary row: zeros
    QCOMPARE(cell(a, "双倍"), QStringLiteral("6000"));
    // Stored to the item's decimals, half away from zero.
    QCOMPARE(cell(c, "日薪"), QStringLiteral("266.67"));
    QCOMPARE(cell(a, "扣款"), QStringLiteral("2.68"));
    QCOMPARE(cell(a, "等级"), QStringLiteral("高"));
    QCOMPARE(cell(c, "等级"), QStringLiteral("普通"));
    // The totals see every item of the row.
    QCOMPARE(cell(a, kGross), QStringLiteral("2035"));
    QCOMPARE(cell(a, kDeductions), QStringLiteral("2.68"));
    QCOMPARE(cell(a, kNet), QStringLiteral("2032.32"));
    QCOMPARE(cell(c, kNet), QStringLiteral("797.32"));
}

void TstSalaryCompute::summaryFiguresAsStored()
{
    // The summary's figures as a month leaves them: whole numbers, fractions,
    // magnitudes beyond 18 digits either side, a text that is no number, a
    // person without a row; each read for its own person.
    SalaryDatabase db;
    QVERIFY2(db.opened, qPrintable(db.openError));
    QVERIFY(defineItems({ { item("加班费", kNumberType, 12, 2, kAddition), "加班分数*迟到分数" } }));
    struct Case {
        const char* id;
        QVariant overtime, late;
        const char* expected; // the cell, or empty for a failure
    };
    const Case cases[] = {
        { "000001", 30, 4, "120" },
        { "000002", 1e-30, 2e30, "2" },
        { "000003", QStringLiteral("abc"), 4, "" },
        { "000004", 2.5, 4, "10" },
        { "000005", QVariant(), QVariant(), "0" }, // no summary row
        { "000006", 1.5e-20, 2e20, "3" },
        { "000007", 0.125, 8, "1" },
    };
    QList<qint64> recnos;
    for (const Case& c : cases) {
        recnos << addSheetRow(c.id, "张三");
        if (c.overtime.isValid())
            QVERIFY(rt::Database::exec(
                QStringLiteral("INSERT INTO kqhzlb3 (\"用户编号\", \"加班分数\", \"迟到分数\") VALUES (?, ?, ?)"),
                { QString::fromLatin1(c.id), c.overtime, c.late }));
    }
    // A second row of a person is not read.
    QVERIFY(addSummary("000001", { { "加班分数", 1 }, { "迟到分数", 1 } }));
    const ComputeResult r = PayrollComputation().computeAll();
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.failures.size(), 1);
    QCOMPARE(r.failures.at(0).personId, QStringLiteral("000003"));
    QCOMPARE(r.failures.at(0).reason, QStringLiteral("“加班分数”的值不是数字"));
    for (qsizetype i = 0; i < recnos.size(); ++i) {
        if (*cases[i].expected)
            QCOMPARE(cell(recnos.at(i), "加班费"), QString::fromLatin1(cases[i].expected));
    }
}

void TstSalaryCompute::anUnreadableSummaryStopsTheComputation()
{
    // A summary whose second row cannot be read: no person is computed from
    // figures read in part (those after it would read zeros), nothing is
    // written, and the engine's reason reaches the operator.
    SalaryDatabase db;
    QVERIFY(defineItems({ { item("加班费", kNumberType, 8, 2, kAddition), "加班分数*2" } }));
    QList<qint64> recnos;
    for (const char* id : { "000001", "000002", "000003" }) {
        recnos << addSheetRow(id, "张三");
        QVERIFY(addSummary(QString::fromLatin1(id), { { "加班分数", 10 } }));
    }
    QVERIFY(PayrollComputation().computeAll().ok);
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE kqhzlb3 SET \"加班分数\" = 30")));
    QVERIFY(testsupport::failReadsFrom(QStringLiteral("kqhzlb3"), QStringLiteral("加班分数"), 2));
    PayrollComputation computation;
    for (const ComputeResult& r : { computation.computeAll(), computation.computeRow(recnos.at(1), false) }) {
        QVERIFY(!r.ok);
        QVERIFY2(r.error.startsWith(QStringLiteral("考勤汇总 kqhzlb3 读取失败：")), qPrintable(r.error));
        QVERIFY2(r.error.contains(QStringLiteral("overflow")), qPrintable(r.error));
    }
    for (qint64 recno : recnos)
        QCOMPARE(cell(recno, "加班费"), QStringLiteral("20"));
}

// The computed values reach the disk when the computation's transaction ends:
// a sheet file that may not grow refuses them there, and the operator is told
// why, the sheet as it was.
void TstSalaryCompute::aRefusedWriteSaysWhy()
{
    SalaryDatabase db;
    QVERIFY(defineItems({ { item("基本工资", kNumberType, 9, 2, kAddition), "1234.56" } }));
    for (int i = 0; i < 600; ++i)
        addSheetRow(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), "张三");
    const QString file = testsupport::fileHolding(QStringLiteral("rygztemp"));
    ComputeResult r;
    {
        testsupport::FileSizeLimit limit(rlim_t(QFileInfo(file).size()));
        r = PayrollComputation().computeAll();
    }
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QStringLiteral("disk")), qPrintable(r.error));
    QCOMPARE(rt::Database::scalar(QStringLiteral("SELECT count(\"基本工资\") FROM rygztemp")).toInt(), 0);
    QVERIFY(PayrollComputation().computeAll().ok);
    QCOMPARE(rt::Database::scalar(QStringLiteral("SELECT count(\"基本工资\") FROM rygztemp")).toInt(), 600);
}

void TstSalaryCompute::textItemsKeepTheirWidth()
{
    // A text item reads as its fixed-width field holds it, with trailing
    // blanks up to its width in code-page bytes ("高" is two of six), typed
    // or computed; blanks beyond the width are dropped, other text too wide fails.
    SalaryDatabase db;
    QVERIFY(defineItems({
        { item("等级", kTextType, 6, 0, kOtherRole), "" },
        { item("算级", kTextType, 6, 0, kOtherRole), "\"高\"" },
        { item("左等", kNumberType, 4, 0, kOtherRole), "iif(\"高\"=等级, 1, 0)" },
        { item("右等", kNumberType, 4, 0, kOtherRole), "iif(等级=\"高\", 1, 0)" },
        { item("连接", kTextType, 8, 0, kOtherRole), "等级+\"x\"" },
        { item("算连", kTextType, 8, 0, kOtherRole), "算级+\"x\"" },
        { item("窄", kTextType, 2, 0, kOtherRole), "\"ab    \"" },
        { item("过宽", kTextType, 2, 0, kOtherRole), "\"a好\"" },
    }));
    const qint64 r = addSheetRow("000001", "张三");
    QVERIFY(setCell(r, "等级", QStringLiteral("高")));
    const ComputeResult result = PayrollComputation().computeAll();
    QVERIFY(result.ok);
    QCOMPARE(cell(r, "左等"), QStringLiteral("0"));
    QCOMPARE(cell(r, "右等"), QStringLiteral("1"));
    QCOMPARE(cell(r, "连接"), QStringLiteral("高    x"));
    QCOMPARE(cell(r, "算级"), QStringLiteral("高"));
    QCOMPARE(cell(r, "算连"), QStringLiteral("高    x"));
    QCOMPARE(cell(r, "窄"), QStringLiteral("ab"));
    QCOMPARE(cell(r, "过宽"), QString());
    QCOMPARE(result.failures.size(), 1);
    QCOMPARE(result.failures.at(0).item, QStringLiteral("过宽"));
}

void TstSalaryCompute::itemOrderWithinARow()
{
    SalaryDatabase db;
    QVERIFY(defineItems({ { item("甲", kNumberType, 8, 2, kAddition), "丙*2" },
        { item("乙", kNumberType, 8, 2, kOtherRole), "" }, { item("丙", kNumberType, 8, 2, kOtherRole), "100" } }));
    const qint64 r = addSheetRow("000001", "张三");
    // Column 10 reads column 12 as it stood before the pass; a second pass brings it up to date.
    QVERIFY(PayrollComputation().computeAll().ok);
    QCOMPARE(cell(r, "甲"), QStringLiteral("0"));
    QCOMPARE(cell(r, "丙"), QStringLiteral("100"));
    QCOMPARE(cell(r, kGross), QStringLiteral("0"));
    QVERIFY(PayrollComputation().computeAll().ok);
    QCOMPARE(cell(r, "甲"), QStringLiteral("200"));
    QCOMPARE(cell(r, kGross), QStringLiteral("200"));
}

void TstSalaryCompute::searchFilter()
{
    SalaryDatabase db;
    QVERIFY(defineItems({ { item("基本工资", kNumberType, 9, 2, kAddition), "1000" } }));
    const qint64 a = addSheetRow("000001", "张三", "本科", "生产部");
    const qint64 b = addSheetRow("000002", "李四", "本科", "财务部");
    const qint64 gone = addSheetRow("000003", "王五", "本科", "生产部");
    QVERIFY(rt::Database::exec(QStringLiteral("DELETE FROM rygztemp WHERE rowid = ?"), { gone }));
    int total = -1;
    const ComputeResult r = PayrollComputation().computeAll(
        QStringLiteral("\"部门名称\" = ?"), { QStringLiteral("生产部") }, { [&](int t) { total = t; }, {} });
    QVERIFY(r.ok);
    QCOMPARE(r.rows, 1);
    QCOMPARE(total, 1);
    QCOMPARE(cell(a, "基本工资"), QStringLiteral("1000"));
    QCOMPARE(cell(b, "基本工资"), QString());
}

void TstSalaryCompute::everyRowOnceWhateverItsNumber_data()
{
    QTest::addColumn<int>("rows"); // that the condition leaves
    QTest::newRow("one") << 1;
    QTest::newRow("just under a batch") << 255;
    QTest::newRow("a batch") << 256;
    QTest::newRow("just over") << 257;
    QTest::newRow("several") << 700;
}

void TstSalaryCompute::everyRowOnceWhateverItsNumber()
{
    // The condition names the column the computation fills, so a row read
    // again after it was written would drop out, and one read twice would be
    // counted twice.
    QFETCH(int, rows);
    SalaryDatabase db;
    QVERIFY(defineItems({ { item("基本工资", kNumberType, 9, 2, kAddition), "1000" } }));
    // `rows` rows the condition leaves, one it leaves out after every second.
    QList<qint64> wanted;
    int left = 0;
    rt::Transaction tx;
    for (int i = 0; i < rows - 1; ++i) {
        const qint64 r = addSheetRow(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("张三"));
        QVERIFY(r >= 0);
        wanted << r;
        if (i % 2 == 1) {
            QVERIFY(setCell(addSheetRow(QStringLiteral("x%1").arg(i), QStringLiteral("李四")), "基本工资", 5));
            ++left;
        }
    }
    // The last record number the engine can hold.
    QVERIFY(rt::Database::exec(
        QStringLiteral("INSERT INTO rygztemp (rowid, \"用户编号\", \"用户姓名\") VALUES (?, 'last', '乙')"),
        { std::numeric_limits<qint64>::max() }));
    QVERIFY(tx.commit());
    wanted << std::numeric_limits<qint64>::max();
    int total = -1;
    QList<int> progress;
    const ComputeResult r = PayrollComputation().computeAll(QStringLiteral("coalesce(\"基本工资\", 0) <> ?"), { 5 },
        { [&](int t) { total = t; }, [&](int d) { progress << d; } });
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.rows, int(wanted.size()));
    QCOMPARE(total, int(wanted.size()));
    QCOMPARE(progress.size(), int(wanted.size()));
    QCOMPARE(progress.last(), int(wanted.size()));
    QList<qint64> computed;
    QSqlQuery q(rt::Database::db());
    QVERIFY(q.exec(QStringLiteral("SELECT rowid FROM rygztemp WHERE \"基本工资\" = 1000 ORDER BY rowid")));
    while (q.next())
        computed << q.value(0).toLongLong();
    QCOMPARE(computed, wanted);
    QCOMPARE(
        rt::Database::scalar(QStringLiteral("SELECT count(*) FROM rygztemp WHERE \"基本工资\" = 5")).toInt(), left);
}

void TstSalaryCompute::aRefusedRowTakesBackEveryRow()
{
    // Rows are written a batch at a time: a row refused far into the sheet
    // takes back the rows written before it.
    SalaryDatabase db;
    QVERIFY(defineItems({ { item("基本工资", kNumberType, 9, 2, kAddition), "1000" } }));
    rt::Transaction tx;
    qint64 last = -1;
    for (int i = 0; i < 600; ++i)
        QVERIFY(
            (last = addSheetRow(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("张三"))) >= 0);
    QVERIFY(tx.commit());
    QVERIFY(rt::Database::exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON rygztemp WHEN NEW.rowid = %1 "
                                              "BEGIN SELECT RAISE(ABORT, 'refused here'); END")
                                   .arg(last)));
    const ComputeResult r = PayrollComputation().computeAll();
    QVERIFY(!r.ok);
    QCOMPARE(r.rows, 0);
    QVERIFY2(r.error.contains(QStringLiteral("refused here")), qPrintable(r.error));
    QCOMPARE(
        rt::Database::scalar(QStringLiteral("SELECT count(*) FROM rygztemp WHERE \"基本工资\" IS NOT NULL")).toInt(),
        0);
}

void TstSalaryCompute::cellEdits()
{
    SalaryDatabase db;
    QVERIFY(defineItems({ { item("全勤", kNumberType, 8, 2, kAddition), "出勤天数*10" },
        { item("奖金", kNumberType, 8, 2, kAddition), "" },
        { item("提成", kNumberType, 8, 2, kAddition), "奖金*0.1" } }));
    QVERIFY(loadSalaryItems().at(3).constant);
    QVERIFY(!loadSalaryItems().at(5).constant);
    const qint64 r = addSheetRow("000001", "张三");
    QVERIFY(addSummary("000001", { { "出勤天数", 22 } }));
    QVERIFY(PayrollComputation().computeAll().ok);
    QCOMPARE(cell(r, "全勤"), QStringLiteral("220"));

    // A value typed into an item of summary figures only stays when the cell is left ...
    QVERIFY(setCell(r, "全勤", 999));
    // ... and a value typed into an item without formula feeds the items that read the sheet and the totals.
    QVERIFY(setCell(r, "奖金", 300));
    // A value typed into an item that reads the sheet is replaced.
    QVERIFY(setCell(r, "提成", 1));
    QVERIFY(PayrollComputation().computeRow(r, true).ok);
    QCOMPARE(cell(r, "全勤"), QStringLiteral("999"));
    QCOMPARE(cell(r, "提成"), QStringLiteral("30"));
    QCOMPARE(cell(r, kGross), QStringLiteral("1329"));
    // The next full computation replaces the typed value.
    QVERIFY(PayrollComputation().computeAll().ok);
    QCOMPARE(cell(r, "全勤"), QStringLiteral("220"));
    QCOMPARE(cell(r, kGross), QStringLiteral("550"));
}

void TstSalaryCompute::failuresLeaveCells()
{
    SalaryDatabase db;
    QVERIFY(defineItems({ { item("奖金", kNumberType, 8, 2, kOtherRole), "" },
        { item("比例", kNumberType, 8, 2, kAddition), "100/奖金" },
        { item("窄", kNumberType, 4, 2, kOtherRole), "奖金" }, { item("名", kTextType, 4, 0, kOtherRole), "部门名称" },
        { item("基本工资", kNumberType, 8, 2, kAddition), "500" } }));
    const qint64 a = addSheetRow("000001", "张三");
    const qint64 b = addSheetRow("000002", "李四", QString(), QStringLiteral("财务"));
    QVERIFY(setCell(a, "奖金", 0));
    QVERIFY(setCell(b, "奖金", 4));
    QVERIFY(setCell(a, "比例", 7));
    const ComputeResult r = PayrollComputation().computeAll();
    QVERIFY(r.ok);
    // The failing cells keep their values, the rest of the row and the other rows go on.
    QCOMPARE(cell(a, "比例"), QStringLiteral("7"));
    QCOMPARE(cell(b, "比例"), QStringLiteral("25"));
    QCOMPARE(cell(a, "窄"), QStringLiteral("0"));
    QCOMPARE(cell(b, "窄"), QStringLiteral("4"));
    QCOMPARE(cell(a, "名"), QString());
    QCOMPARE(cell(b, "名"), QStringLiteral("财务"));
    QCOMPARE(cell(a, "基本工资"), QStringLiteral("500"));
    QCOMPARE(cell(a, kGross), QStringLiteral("507"));
    QCOMPARE(r.failures.size(), 2);
    const QString message = failureMessage(r);
    QVERIFY2(message.contains(QStringLiteral("比例（除数为零）：000001 张三")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("名（字符“生产部”超出项目宽度 4）：000001 张三")), qPrintable(message));

    // Too wide a number is a failure too.
    QVERIFY(setCell(b, "奖金", 123.4));
    const ComputeResult wide = PayrollComputation().computeRow(b, false);
    QVERIFY(wide.ok);
    QCOMPARE(wide.failures.size(), 1);
    QCOMPARE(wide.failures.at(0).item, QStringLiteral("窄"));
    QCOMPARE(cell(b, "窄"), QStringLiteral("4"));
}

// A computation reads rows a batch at a time, reusing the cells of the batch
// before, and does not read the cells its steps write before any step reads
// them: a failing step's cell still keeps its stored value, and the steps
// after it read that value, in the first batch or a later one.
void TstSalaryCompute::aFailedCellKeepsItsValueInAnyBatch()
{
    SalaryDatabase db;
    QVERIFY(defineItems({ { item("奖金", kNumberType, 8, 2, kOtherRole), "" },
        { item("比例", kNumberType, 8, 2, kAddition), "100/奖金" },
        { item("两倍", kNumberType, 8, 2, kOtherRole), "比例*2" } }));
    QList<qint64> recnos;
    for (int i = 0; i < 600; ++i) {
        recnos << addSheetRow(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), "张三");
        QVERIFY(setCell(recnos.last(), "奖金", 4));
        QVERIFY(setCell(recnos.last(), "比例", 7));
    }
    const QList<int> failing { 3, 300, 599 };
    for (int i : failing)
        QVERIFY(setCell(recnos.at(i), "奖金", 0));
    const ComputeResult r = PayrollComputation().computeAll();
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.failures.size(), failing.size());
    for (int i = 0; i < recnos.size(); ++i) {
        const bool failed = failing.contains(i);
        QCOMPARE(cell(recnos.at(i), "比例"), failed ? QStringLiteral("7") : QStringLiteral("25"));
        QCOMPARE(cell(recnos.at(i), "两倍"), failed ? QStringLiteral("14") : QStringLiteral("50"));
        QCOMPARE(cell(recnos.at(i), kGross), failed ? QStringLiteral("7") : QStringLiteral("25"));
    }
}

void TstSalaryCompute::cellWidths_data()
{
    // A number is rounded first and then measured: sign, whole digits, point
    // and decimals; empty `stored` means refused as too wide. Whole numbers
    // within 64 bits are stored as integers, the others as the nearest double.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("storedType");
    QTest::addColumn<QString>("stored");
    const int real = QMetaType::Double, whole = QMetaType::LongLong;
    QTest::newRow("fills the width") << 7 << 2 << "9999.994" << real << "9999.99";
    QTest::newRow("rounds into a digit more") << 7 << 2 << "9999.995" << real << "";
    QTest::newRow("sign counts") << 7 << 2 << "-999.99" << real << "-999.99";
    QTest::newRow("sign takes the last digit") << 7 << 2 << "-1000" << real << "";
    QTest::newRow("negative rounds into a digit more") << 7 << 2 << "-999.995" << real << "";
    QTest::newRow("rounds to zero, no sign") << 4 << 2 << "-0.004" << real << "0";
    QTest::newRow("zero takes one digit") << 4 << 2 << "0.001" << real << "0";
    QTest::newRow("no room for a digit") << 3 << 2 << "0" << real << "";
    QTest::newRow("no room beside a sign") << 4 << 2 << "-0.01" << real << "";
    QTest::newRow("whole numbers") << 5 << 0 << "99999.4" << whole << "99999";
    QTest::newRow("whole, half away from zero") << 2 << 0 << "-0.5" << whole << "-1";
    QTest::newRow("whole, too wide") << 5 << 0 << "-9999.5" << whole << "";
    QTest::newRow("whole beyond 64 bits") << 40 << 0 << "99999999999999999999" << real << "1e+20";
    QTest::newRow("wider than any number") << 40 << 2 << "999999999999999999999999" << real << "1e+24";
}

void TstSalaryCompute::cellWidths()
{
    QFETCH(int, width);
    QFETCH(int, decimals);
    QFETCH(QString, value);
    QFETCH(int, storedType);
    QFETCH(QString, stored);
    const SalaryItem i = item("项", kNumberType, width, decimals, kOtherRole);
    QVariant cell;
    QString reason;
    const bool ok = itemCellValue(i, FormulaValue::ofNumber(dec(qPrintable(value))), &cell, &reason);
    QCOMPARE(ok, !stored.isEmpty());
    if (!ok) {
        QVERIFY2(reason.contains(QStringLiteral("超出项目宽度 %1").arg(width)), qPrintable(reason));
        return;
    }
    QCOMPARE(cell.typeId(), storedType);
    QCOMPARE(cell.toString(), stored);
}

void TstSalaryCompute::taxBrackets_data()
{
    QTest::addColumn<QString>("taxable");
    QTest::addColumn<QString>("tax");
    QTest::newRow("negative") << "-100"
                              << "0";
    QTest::newRow("zero") << "0"
                          << "0";
    QTest::newRow("first bracket") << "100"
                                   << "5";
    QTest::newRow("at an upper bound") << "500"
                                       << "25";
    QTest::newRow("at a lower bound") << "500.005"
                                      << "25.00025";
    QTest::newRow("lower bound plus a cent") << "500.01"
                                             << "25.001";
    QTest::newRow("top of the last") << "5000"
                                     << "625";
    QTest::newRow("above the last") << "10000"
                                    << "1375";
}

void TstSalaryCompute::taxBrackets()
{
    QFETCH(QString, taxable);
    QFETCH(QString, tax);
    const QList<TaxBracket> brackets { { dec("0"), dec("500"), dec("5"), dec("0") },
        { dec("500"), dec("2000"), dec("10"), dec("25") }, { dec("2000"), dec("5000"), dec("15"), dec("125") } };
    QCOMPARE(taxOf(*Decimal::parse(taxable), brackets)->toString(), tax);
    // The brackets go by their lower bounds, whatever the record order.
    const QList<TaxBracket> shuffled { brackets[2], brackets[0], brackets[1] };
    QCOMPARE(taxOf(*Decimal::parse(taxable), shuffled)->toString(), tax);
}

void TstSalaryCompute::recalculateWithholds()
{
    { // Gaps and the ground below the first bracket.
        const QList<TaxBracket> gaps { { dec("100"), dec("500"), dec("5"), dec("0") },
            { dec("600"), dec("2000"), dec("10"), dec("25") } };
        QCOMPARE(taxOf(dec("50"), gaps)->toString(), QStringLiteral("0"));
        QCOMPARE(taxOf(dec("100"), gaps)->toString(), QStringLiteral("0"));
        QCOMPARE(taxOf(dec("550"), gaps)->toString(), QStringLiteral("27.5"));
        QCOMPARE(taxOf(dec("600.01"), gaps)->toString(), QStringLiteral("35.001"));
        QCOMPARE(taxOf(dec("100"), {})->toString(), QStringLiteral("0"));
    }
    SalaryDatabase db;
    QVERIFY(addBrackets());
    QVERIFY(defineItems({ { item("基本工资", kNumberType, 9, 2, kAddition), "2300" },
        { item("代扣税", kNumberType, 8, 2, kOtherRole), "" },
        { item("房租", kNumberType, 8, 2, kDeduction), "200" } }));
    QVERIFY(payrolltest::addPerson("000001", "张三", "生产部"));
    QVERIFY(payrolltest::addPerson("000002", "Smith", "生产部"));
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE customer SET \"外籍人员\" = 1 WHERE \"用户编号\" = '000002'")));
    const qint64 a = addSheetRow("000001", "张三");
    const qint64 b = addSheetRow("000002", "Smith");

    // Taxable 2300 - 200 - 800 = 1300: 10 % less 25 = 105.
    ComputeResult r = PayrollComputation().recalculate(a, withholding("800", "1000"));
    QVERIFY2(r.ok && r.failures.isEmpty() && r.notes.isEmpty(), qPrintable(r.error + failureMessage(r)));
    QCOMPARE(cell(a, "代扣税"), QStringLiteral("105"));
    QCOMPARE(cell(a, kDeductions), QStringLiteral("305"));
    QCOMPARE(cell(a, kNet), QStringLiteral("1995"));
    // Foreign staff deduct the further amount: 300 at 5 %.
    r = PayrollComputation().recalculate(b, withholding("800", "1000"));
    QCOMPARE(cell(b, "代扣税"), QStringLiteral("15"));
    QCOMPARE(cell(b, kNet), QStringLiteral("2085"));
    // Without daikoushui 1 the row is computed and no tax is added.
    TaxSettings off = withholding("800");
    off.daikoushui = 0;
    QVERIFY(PayrollComputation().recalculate(a, off).ok);
    QCOMPARE(cell(a, kDeductions), QStringLiteral("200"));
    QCOMPARE(cell(a, kNet), QStringLiteral("2100"));
    QCOMPARE(cell(a, "代扣税"), QStringLiteral("105")); // the item itself is not touched
    // The full computation withholds no tax.
    QVERIFY(PayrollComputation().recalculate(a, withholding("800")).ok);
    QVERIFY(PayrollComputation().computeAll().ok);
    QCOMPARE(cell(a, kDeductions), QStringLiteral("200"));
}

void TstSalaryCompute::recalculateIsIdempotent_data()
{
    QTest::addColumn<QString>("taxRole");
    QTest::newRow("tax outside the deductions") << kOtherRole;
    QTest::newRow("tax as a deduction") << kDeduction;
}

void TstSalaryCompute::recalculateIsIdempotent()
{
    // Four runs give one sheet, for every decimals of 扣款合计, 代扣税 and
    // 实发合计; the taxable amount 3000 - 200 - 800.37 = 1999.63 is taxed at
    // 10 % less 25 = 174.963, stored to the tax's decimals and added once.
    QFETCH(QString, taxRole);
    SalaryDatabase db;
    QVERIFY(addBrackets());
    const qint64 r = addSheetRow("000001", "张三");
    for (int deductionPlaces : { 0, 1, 2, 3 }) {
        for (int taxPlaces : { 0, 1, 2, 3 }) {
            for (int netPlaces : { 0, 2 }) {
                const QString combination = QStringLiteral("扣款合计 %1, 代扣税 %2, 实发合计 %3")
                                                .arg(deductionPlaces)
                                                .arg(taxPlaces)
                                                .arg(netPlaces);
                SalaryDraft draft;
                if (draft.count() == 3)
                    QVERIFY(addItems(draft,
                        { item("基本工资", kNumberType, 9, 2, kAddition), item("代扣税", kNumberType, 8, 2, taxRole),
                            item("房租", kNumberType, 8, 2, kDeduction) }));
                draft.setDecimals(4, taxPlaces);
                draft.setDecimals(1, deductionPlaces);
                draft.setDecimals(2, netPlaces);
                QCOMPARE(draft.prepareFormulaPage(), -1);
                QCOMPARE(draft.keepFormula(3, QStringLiteral("3000")).outcome, CheckOutcome::Accepted);
                QCOMPARE(draft.keepFormula(5, QStringLiteral("200")).outcome, CheckOutcome::Accepted);
                QCOMPARE(draft.confirm().outcome, ConfirmResult::Stored);
                const Decimal tax = *dec("174.963").rounded(taxPlaces);
                const Decimal deductions = *Decimal::add(dec("200"), tax)->rounded(deductionPlaces);
                const QStringList expected { tax.toString(), deductions.toString(),
                    Decimal::sub(dec("3000"), deductions)->rounded(netPlaces)->toString() };
                for (int run = 0; run < 4; ++run) {
                    const ComputeResult result = PayrollComputation().recalculate(r, withholding("800.37"));
                    QVERIFY2(result.ok && result.failures.isEmpty(), qPrintable(failureMessage(result)));
                    QCOMPARE(QStringList({ cell(r, "代扣税"), cell(r, kDeductions), cell(r, kNet) }).join(" / ") + " "
                            + combination,
                        expected.join(" / ") + " " + combination);
                }
            }
        }
    }
}

void TstSalaryCompute::recalculateWithoutDeductionItems()
{
    // With 代扣税 outside the deductions and no deduction item, 扣款合计 has no
    // formula and still takes the tax: 3000 - 800 = 2200 at 15 % less 125.
    SalaryDatabase db;
    QVERIFY(addBrackets());
    QVERIFY(defineItems({ { item("基本工资", kNumberType, 9, 2, kAddition), "3000" },
        { item("代扣税", kNumberType, 8, 2, kOtherRole), "" } }));
    const qint64 r = addSheetRow("000001", "张三");
    for (int run = 0; run < 2; ++run) {
        QVERIFY(PayrollComputation().recalculate(r, withholding("800")).ok);
        QCOMPARE(QStringList({ cell(r, "代扣税"), cell(r, kDeductions), cell(r, kNet) }),
            (QStringList { "205", "205", "2795" }));
    }
}

void TstSalaryCompute::recalculateNotes()
{
    SalaryDatabase db;
    QVERIFY(defineItems({ { item("基本工资", kNumberType, 9, 2, kAddition), "3000" } }));
    const qint64 r = addSheetRow("000001", "张三");
    // An empty bracket table withholds nothing and says so.
    ComputeResult result = PayrollComputation().recalculate(r, withholding("800"));
    QVERIFY(result.ok);
    QCOMPARE(result.notes, QStringList { QStringLiteral("税率表中没有税率，未计算代扣税。") });
    QCOMPARE(cell(r, kNet), QStringLiteral("3000"));
    // So does a sheet without the item 代扣税.
    QVERIFY(addBrackets());
    result = PayrollComputation().recalculate(r, withholding("800"));
    QCOMPARE(result.notes, QStringList { QStringLiteral("工资项目中没有数字项目“代扣税”，未计算代扣税。") });
    QCOMPARE(failureMessage(result), result.notes.at(0));
}

void TstSalaryCompute::taxSettings()
{
    SalaryDatabase db;
    TaxSettings none = readTaxSettings();
    QVERIFY(none.jishu.isZero() && none.fujiafei.isZero());
    QCOMPARE(none.daikoushui, 0);
    QVERIFY(rt::iniWrite(QStringLiteral("GongZi"), QStringLiteral("JiShu"), QStringLiteral("3500")));
    QVERIFY(rt::iniWrite(QStringLiteral("GongZi"), QStringLiteral("FuJiaFei"), QStringLiteral("1300.50")));
    QVERIFY(rt::iniWrite(QStringLiteral("GongZi"), QStringLiteral("DaiKouShui"), QStringLiteral("1")));
    const TaxSettings t = readTaxSettings();
    QCOMPARE(t.jishu.toString(), QStringLiteral("3500"));
    QCOMPARE(t.fujiafei.toString(), QStringLiteral("1300.5"));
    QCOMPARE(t.daikoushui, 1);
    QVERIFY(rt::iniWrite(QStringLiteral("GongZi"), QStringLiteral("JiShu"), QStringLiteral("abc")));
    QVERIFY(readTaxSettings().jishu.isZero());
}

QTEST_GUILESS_MAIN(TstSalaryCompute)
#include "tst_salarycompute.moc"
