// The payroll computation of 5,000 persons with 30 formula items (and the
// three totals).
// The computation's counter `evaluation_share` is the share of its time spent
// evaluating the formulas (binding, running, rounding and checking widths)
// against reading and writing the rows (goal: under 20 %); a whole
// computeAll() is timed beside its bare: a C loop that reads the same rows and
// writes the values the program computed. The whole computation runs as the
// payroll sheet runs it, in the sheet's progress window.
#include "attendance/rules/schema_roster.h"
#include "attendance/rules/schema_rules.h"
#include "bench/support/bare.h"
#include "bench/support/screenmain.h"
#include "payroll/forms/stepprogress.h"
#include "payroll/salary.h"
#include "payroll/salarycompute.h"
#include "payroll/summary.h"
#include "platform/runtime/database.h"
#include "shell/schema_people.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kPersons = 5000;

struct ItemSpec {
    const char* name;
    const char* role;
    const char* formula;
};

// Thirty items of the kinds a site writes: grades by text, attendance figures,
// items feeding items, guarded divisions.
const ItemSpec kItems[] = {
    { "基本工资", "增量", "iif(学历=\"本科\", 3000, iif(学历=\"大专\", 2500, iif(学历=\"中专\", 2200, 2000)))" },
    { "岗位工资", "增量", "iif(inlist(职务, \"经理\", \"主管\"), 1500, 800)" },
    { "固定工资", "增量", "基本工资*0.1+岗位工资*0.05" },
    { "浮动工资", "增量", "int(出勤天数/22*500)" },
    { "小时工资", "其它", "(基本工资+岗位工资)/21.75/8" },
    { "加班费", "增量", "(加班分数+休加分数*1.5+法加分数*2)/60*小时工资" },
    { "夜宵费", "增量", "夜宵次数*15" },
    { "全勤奖金", "增量", "iif(迟到次数=0 and 早退次数=0 and 旷工次数=0, 200, 0)" },
    { "洗理费", "增量", "iif(人员类别=\"正式工\", 50, 20)" },
    { "书报费", "增量", "30" },
    { "医药费", "增量", "iif(between(出勤天数, 20, 31), 40, 20)" },
    { "副食补助", "增量", "出勤天数*8" },
    { "住房补助", "增量", "iif(部门名称=\"部门1\", 300, 200)" },
    { "困难补助", "增量", "iif(基本工资<2100, 100, 0)" },
    { "奖金", "增量", "mod(出勤天数*37, 100)+abs(正常次数-20)" },
    { "缺勤扣款", "减量", "旷工分数/60*小时工资*2" },
    { "迟到扣款", "减量", "迟到次数*20+迟到分数*0.5" },
    { "早退扣款", "减量", "早退次数*20+早退分数*0.5" },
    { "旷工扣款", "减量", "旷工次数*50" },
    { "病假扣款", "减量", "病假分数/60*小时工资*0.4" },
    { "事假扣款", "减量", "事假分数/60*小时工资" },
    { "保险费", "减量", "(基本工资+岗位工资)*0.08" },
    { "公积金", "减量", "基本工资*0.07" },
    { "工会费", "减量", "基本工资*0.005" },
    { "迟早扣款", "减量", "迟早次数*30" },
    { "出差补助", "增量", "出差分数/480*80" },
    { "公出补助", "增量", "公出分数/480*30" },
    { "轮休补助", "增量", "iif(轮休分数>0, sqr(轮休分数), 0)" },
    { "工龄工资", "增量", "val(str(mod(出勤天数, 7)))*10" },
    { "绩效", "增量", "iif(出勤天数>=22 or 加班次数>5, 固定工资*0.2, 0)" },
};

bool defineItems()
{
    payroll::SalaryDraft draft;
    for (const ItemSpec& s : kItems) {
        const int r = draft.addItem();
        if (r < 0)
            return false;
        draft.setName(r, QString::fromUtf8(s.name));
        draft.setType(r, payroll::kNumberType);
        draft.setWidth(r, 10);
        draft.setDecimals(r, 2);
        draft.setRole(r, QString::fromUtf8(s.role));
    }
    if (draft.prepareFormulaPage() >= 0)
        return false;
    for (int r = 3; r < draft.count(); ++r) {
        if (draft.keepFormula(r, QString::fromUtf8(kItems[r - 3].formula)).outcome != payroll::CheckOutcome::Accepted)
            return false;
    }
    return draft.confirm().outcome == payroll::ConfirmResult::Stored;
}

bool makeRows()
{
    rt::Transaction tx;
    QSqlQuery sheet(rt::Database::db());
    sheet.prepare(QStringLiteral(
        "INSERT INTO rygztemp (\"用户编号\", \"用户姓名\", \"部门名称\", \"人员类别\", \"职务\", \"学历\") "
        "VALUES (?, ?, ?, ?, ?, ?)"));
    const QStringList fields = payroll::summaryNumberFields();
    QStringList cols { QStringLiteral("\"用户编号\"") }, marks { QStringLiteral("?") };
    for (const QString& f : fields) {
        cols << rt::q(f);
        marks << QStringLiteral("?");
    }
    QSqlQuery summary(rt::Database::db());
    summary.prepare(QStringLiteral("INSERT INTO kqhzlb3 (%1) VALUES (%2)").arg(cols.join(", "), marks.join(", ")));
    const QStringList educations { "本科", "大专", "中专", "高中" };
    const QStringList titles { "经理", "主管", "职员", "工人", "工人" };
    for (int p = 0; p < kPersons; ++p) {
        const QString id = QStringLiteral("%1").arg(p + 1, 6, 10, QLatin1Char('0'));
        sheet.addBindValue(id);
        sheet.addBindValue(QStringLiteral("人員%1").arg(p));
        sheet.addBindValue(QStringLiteral("部门%1").arg(p % 20));
        sheet.addBindValue(p % 3 ? QStringLiteral("正式工") : QStringLiteral("临时工"));
        sheet.addBindValue(titles.at(p % titles.size()));
        sheet.addBindValue(educations.at(p % educations.size()));
        if (!sheet.exec())
            return false;
        summary.addBindValue(id);
        for (int f = 0; f < fields.size(); ++f)
            summary.addBindValue((p * 7 + f * 13) % (fields.at(f).endsWith(QStringLiteral("分数")) ? 600 : 23));
        if (!summary.exec())
            return false;
    }
    return tx.commit();
}

struct Fixture : testsupport::TempDatabase {
    bool ok = false;
    Fixture()
        : TempDatabase({ shell::declarePeopleTables, attendance::rules::declareRulesTables,
            attendance::rules::declareRosterTables, payroll::declareSummaryTable, payroll::declareSalaryTables })
    {
        ok = opened && defineItems() && makeRows();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

using Clock = std::chrono::steady_clock;

void computationOf5000Persons(benchmark::State& state)
{
    if (!fixture().ok) {
        state.SkipWithError("fixture could not be made");
        return;
    }
    double total = 0, evaluation = 0;
    for (auto _ : state) {
        // The computation as the sheet runs it, timed in its three steps:
        // reading the rows, evaluating every formula of every row, writing.
        const auto start = Clock::now();
        payroll::PayrollComputation computation;
        QList<qint64> recnos;
        QList<payroll::SheetRow> rows;
        QString error;
        QList<payroll::ComputeFailure> failures;
        const bool read = computation.readRows(QString(), {}, &recnos, &rows, &error);
        const payroll::SummaryRows summary = computation.readSummary();
        const auto evaluating = Clock::now();
        computation.computeRows(rows, summary, false, &failures);
        evaluation += std::chrono::duration<double>(Clock::now() - evaluating).count();
        rt::Transaction tx;
        const bool written = computation.writeRows(recnos, rows, &error) && tx.commit();
        total += std::chrono::duration<double>(Clock::now() - start).count();
        if (!read || !written || rows.size() != kPersons || !failures.isEmpty())
            state.SkipWithError("computation failed");
    }
    const double perRun = total / double(state.iterations());
    evaluation /= double(state.iterations());
    state.counters["persons"] = kPersons;
    state.counters["formulas"] = 33;
    state.counters["evaluation_ms"] = evaluation * 1000;
    state.counters["evaluation_share"] = evaluation / perRun;
}
BENCHMARK(computationOf5000Persons)->Unit(benchmark::kMillisecond)->Iterations(5);

// The computation as the screen's 计算 runs it, beside its bare baseline: a C
// loop on a connection of its own that reads the same sheet and summary rows
// and writes the same values, as the program computed them, into the 33
// columns of every row of a copy of the sheet, in one transaction.
void computeAllOf5000Persons(benchmark::State& state)
{
    if (!fixture().ok) {
        state.SkipWithError("fixture could not be made");
        return;
    }
    auto compute = [] {
        payroll::forms::StepProgress progress(nullptr, QStringLiteral("正在进行数据计算..."));
        const payroll::ComputeResult r = payroll::PayrollComputation().computeAll({}, {}, progress.steps);
        return r.ok && r.rows == kPersons && r.failures.isEmpty();
    };
    const QString container = rt::Database::containerPath();
    QStringList columns;
    {
        QSqlQuery q(rt::Database::db());
        q.exec(QStringLiteral("SELECT name FROM pragma_table_info('rygztemp') ORDER BY cid"));
        while (q.next())
            columns << q.value(0).toString();
    }
    std::string values, update = "UPDATE \"rygztemp\" SET ";
    for (int i = 6; i < columns.size(); ++i) {
        const std::string c = rt::q(columns.at(i)).toStdString();
        values += c + ", ";
        update += c + (i + 1 < columns.size() ? " = ?, " : " = ?");
    }
    update += " WHERE rowid = ?";
    benchsupport::Rows computed;
    benchsupport::BareDatabase bare(fixture().folder.path() + QStringLiteral("/bare-salary.db"));
    sqlite3* source = nullptr;
    const bool ready = columns.size() > 6 && compute()
        && benchsupport::readRows(container, "SELECT " + values + "rowid FROM \"rygztemp\" ORDER BY rowid", &computed)
        && computed.size() == kPersons && bare.ok() && bare.copySchema(container, { QStringLiteral("rygztemp") })
        && bare.copyRows(container, QStringLiteral("rygztemp"))
        && benchsupport::openConnection(container, &source, true) == SQLITE_OK;
    if (!ready) {
        sqlite3_close(source);
        state.SkipWithError("the first computation or the bare's files failed");
        return;
    }
    const std::vector<std::string> reads { "SELECT rowid, * FROM \"rygztemp\" ORDER BY rowid",
        "SELECT * FROM \"kqhzlb3\" ORDER BY rowid" };
    benchsupport::Pair pair;
    for (auto _ : state) {
        bool ok = true;
        const double program = benchsupport::seconds([&] { ok = compute(); });
        long long touched = 0;
        const double plain = benchsupport::seconds([&] {
            ok = ok && benchsupport::readThrough(source, reads, &touched) && bare.exec("BEGIN")
                && benchsupport::replay(bare.handle(), update, computed) && bare.exec("COMMIT");
        });
        benchmark::DoNotOptimize(touched);
        if (!ok)
            state.SkipWithError("computation or bare failed");
        state.SetIterationTime(program);
        pair.add(program, plain);
    }
    sqlite3_close(source);
    pair.report(state);
    state.counters["persons"] = kPersons;
}
BENCHMARK(computeAllOf5000Persons)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::runWithWidgets(argc, argv);
}
