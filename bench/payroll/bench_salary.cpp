// The payroll computation of 5,000 persons with 30 formula items (and the
// three totals).
// The computation's counter `evaluation_share` is the share of its time spent
// evaluating the formulas (binding, running, rounding and checking widths)
// against reading and writing the rows: it grows with the formulas a site
// writes, so it is shown for reading the time, while the computation's goal
// is its ratio to a bare that evaluates the same formulas. 计算 as the
// payroll sheet runs it (computeAll() in its progress window, then the rows
// read again for the grid) is timed beside its bare: a C loop that reads the
// same sheet and summary rows, works out the same 33 values with the formulas
// written out by hand on the same decimal numbers (as a program with these
// formulas built in would), writes them and reads the rows through again;
// and beside the reads and writes alone (`floor_ms`, `x_floor`).
// The run fails unless the hand-written formulas give every value the
// program stored.
#include "attendance/rules/schema_roster.h"
#include "attendance/rules/schema_rules.h"
#include "bench/support/bare.h"
#include "bench/support/screenmain.h"
#include "payroll/forms/stepprogress.h"
#include "payroll/payrollsheet.h"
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

#include <array>
#include <chrono>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace {

constexpr int kPersons = 5000;

struct ItemSpec {
    const char* name;
    const char* role;
    const char* formula;
};

// Thirty items of the kinds a site writes: grades by text, attendance figures,
// items feeding items, guarded divisions. HandFormulas writes the same
// formulas out by hand: a change here is made there too, or the run fails.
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
        if (!read || !summary.error.isEmpty() || !written || rows.size() != kPersons || !failures.isEmpty())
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

// The summary figures the formulas read, in the order the bare reads them.
const char* const kFigures[] = { "出勤天数", "加班分数", "休加分数", "法加分数", "夜宵次数", "迟到次数", "早退次数",
    "旷工次数", "正常次数", "旷工分数", "迟到分数", "早退分数", "病假分数", "事假分数", "迟早次数", "出差分数",
    "公出分数", "轮休分数", "加班次数" };
enum Figure {
    Days,
    OvertimeMin,
    RestOvertimeMin,
    LegalOvertimeMin,
    Snacks,
    Lates,
    Earlies,
    Absences,
    Normals,
    AbsentMin,
    LateMin,
    EarlyMin,
    SickMin,
    PersonalMin,
    LatesAndEarlies,
    TripMin,
    OutingMin,
    RestMin,
    Overtimes,
    kFigureCount
};
static_assert(std::size(kFigures) == kFigureCount);
using Figures = std::array<payroll::Decimal, kFigureCount>;

// The staff texts the formulas compare, as the sheet stores them (UTF-8).
struct Staff {
    std::string_view department, category, title, education;
};

// The formulas of kItems written out by hand on the same decimal numbers, each
// item rounded to its two decimals as its column stores it (later items read
// the stored value), then the three totals; `out` takes the sheet's columns
// from 应发合计 on: the three totals, then the thirty items. False when a step
// fails or a value is wider than its column.
class HandFormulas {
public:
    bool compute(const Figures& f, const Staff& staff, double* out)
    {
        m_failed = false;
        std::array<Decimal, 30> v;
        auto textIs
            = [](std::string_view field, std::string_view text) { return field.substr(0, text.size()) == text; };
        auto num = [](qint64 n) { return Decimal::fromInt(n); };
        v[0] = round(num(textIs(staff.education, "本科") ? 3000
                : textIs(staff.education, "大专")        ? 2500
                : textIs(staff.education, "中专")        ? 2200
                                                         : 2000));
        v[1] = round(num(textIs(staff.title, "经理") || textIs(staff.title, "主管") ? 1500 : 800));
        v[2] = round(add(mul(v[0], m_tenth), mul(v[1], m_twentieth)));
        v[3] = round(mul(div(f[Days], num(22)), num(500)).truncated());
        v[4] = round(div(div(add(v[0], v[1]), m_workDays), num(8)));
        v[5] = round(
            mul(div(add(add(f[OvertimeMin], mul(f[RestOvertimeMin], m_oneAndHalf)), mul(f[LegalOvertimeMin], num(2))),
                    num(60)),
                v[4]));
        v[6] = round(mul(f[Snacks], num(15)));
        v[7] = round(num(f[Lates].isZero() && f[Earlies].isZero() && f[Absences].isZero() ? 200 : 0));
        v[8] = round(num(textIs(staff.category, "正式工") ? 50 : 20));
        v[9] = round(num(30));
        v[10] = round(num(num(20).compare(f[Days]) <= 0 && f[Days].compare(num(31)) <= 0 ? 40 : 20));
        v[11] = round(mul(f[Days], num(8)));
        v[12] = round(num(textIs(staff.department, "部门1") ? 300 : 200));
        v[13] = round(num(v[0].compare(num(2100)) < 0 ? 100 : 0));
        v[14] = round(add(mod(mul(f[Days], num(37)), num(100)), sub(f[Normals], num(20)).abs()));
        v[15] = round(mul(mul(div(f[AbsentMin], num(60)), v[4]), num(2)));
        v[16] = round(add(mul(f[Lates], num(20)), mul(f[LateMin], m_half)));
        v[17] = round(add(mul(f[Earlies], num(20)), mul(f[EarlyMin], m_half)));
        v[18] = round(mul(f[Absences], num(50)));
        v[19] = round(mul(mul(div(f[SickMin], num(60)), v[4]), m_twoFifths));
        v[20] = round(mul(div(f[PersonalMin], num(60)), v[4]));
        v[21] = round(mul(add(v[0], v[1]), m_insurance));
        v[22] = round(mul(v[0], m_fund));
        v[23] = round(mul(v[0], m_union));
        v[24] = round(mul(f[LatesAndEarlies], num(30)));
        v[25] = round(mul(div(f[TripMin], num(480)), num(80)));
        v[26] = round(mul(div(f[OutingMin], num(480)), num(30)));
        v[27] = round(f[RestMin].compare(num(0)) > 0 ? root(f[RestMin]) : num(0));
        v[28] = round(mul(parsed(mod(f[Days], num(7)).toString()), num(10)));
        v[29] = round(f[Days].compare(num(22)) >= 0 || f[Overtimes].compare(num(5)) > 0 ? mul(v[2], m_fifth) : num(0));
        Decimal gross = v[0], deductions = v[15];
        for (int i : { 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 25, 26, 27, 28, 29 })
            gross = add(gross, v[size_t(i)]);
        for (int i = 16; i <= 24; ++i)
            deductions = add(deductions, v[size_t(i)]);
        gross = round(gross);
        deductions = round(deductions);
        const Decimal net = round(sub(gross, deductions));
        out[0] = gross.toDouble();
        out[1] = deductions.toDouble();
        out[2] = net.toDouble();
        for (size_t i = 0; i < v.size(); ++i)
            out[3 + i] = v[i].toDouble();
        return !m_failed;
    }

private:
    using Decimal = payroll::Decimal;
    static Decimal constant(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }
    Decimal add(Decimal a, const Decimal& b) { return check(a.addAssign(b), a); }
    Decimal sub(Decimal a, const Decimal& b) { return check(a.subAssign(b), a); }
    Decimal mul(Decimal a, const Decimal& b) { return check(a.mulAssign(b), a); }
    Decimal div(Decimal a, const Decimal& b) { return check(!b.isZero() && a.divAssign(b), a); }
    Decimal mod(const Decimal& a, const Decimal& b) { return value(b.isZero() ? std::nullopt : Decimal::mod(a, b)); }
    Decimal root(const Decimal& a) { return value(Decimal::sqrt(a)); }
    Decimal parsed(const QString& text) { return value(Decimal::parse(text)); }
    // Two decimals, no wider than ten characters: 7 whole digits, 6 when negative.
    Decimal round(const Decimal& d)
    {
        const std::optional<qint64> units = d.scaled(2);
        if (!units || *units >= 1000000000 || *units <= -100000000)
            return check(false, d);
        return Decimal::fromScaled(*units, 2);
    }
    Decimal check(bool ok, const Decimal& d)
    {
        m_failed = m_failed || !ok;
        return d;
    }
    Decimal value(const std::optional<Decimal>& d) { return check(d.has_value(), d.value_or(Decimal())); }

    bool m_failed = false;
    const Decimal m_tenth = constant("0.1"), m_twentieth = constant("0.05"), m_workDays = constant("21.75"),
                  m_oneAndHalf = constant("1.5"), m_half = constant("0.5"), m_twoFifths = constant("0.4"),
                  m_insurance = constant("0.08"), m_fund = constant("0.07"), m_union = constant("0.005"),
                  m_fifth = constant("0.2");
};

std::string_view textAt(sqlite3_stmt* s, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? std::string_view(text, size_t(sqlite3_column_bytes(s, column))) : std::string_view();
}

// The bare computation: reads the summary figures into a table by person and
// the sheet's staff columns row by row, works out the 33 values by hand and
// writes them into `target`'s copy of the sheet, in one transaction.
class BarePayroll {
public:
    // `update` sets the 33 computed columns in the sheet's order, then names the rowid.
    BarePayroll(sqlite3* source, sqlite3* target, const std::string& update)
        : m_source(source)
        , m_target(target)
    {
        std::string figures;
        for (const char* f : kFigures)
            figures += std::string(", ") + rt::q(QString::fromUtf8(f)).toStdString();
        m_ok = sqlite3_prepare_v2(m_source,
                   ("SELECT \"用户编号\"" + figures + " FROM \"kqhzlb3\" ORDER BY rowid").c_str(), -1, &m_summary,
                   nullptr)
                == SQLITE_OK
            && sqlite3_prepare_v2(m_source,
                   "SELECT rowid, \"用户编号\", \"部门名称\", \"人员类别\", \"职务\", \"学历\" FROM \"rygztemp\" "
                   "ORDER BY rowid",
                   -1, &m_sheet, nullptr)
                == SQLITE_OK
            && sqlite3_prepare_v2(m_target, update.c_str(), -1, &m_update, nullptr) == SQLITE_OK
            && sqlite3_bind_parameter_count(m_update) == kColumns + 1;
    }
    ~BarePayroll()
    {
        sqlite3_finalize(m_summary);
        sqlite3_finalize(m_sheet);
        sqlite3_finalize(m_update);
    }
    BarePayroll(const BarePayroll&) = delete;
    BarePayroll& operator=(const BarePayroll&) = delete;

    bool run()
    {
        if (!m_ok)
            return false;
        // A person's first summary row holds; a person without one reads zeros.
        std::unordered_map<std::string, Figures> summary;
        summary.reserve(kPersons);
        while (sqlite3_step(m_summary) == SQLITE_ROW) {
            const auto [at, added] = summary.try_emplace(std::string(textAt(m_summary, 0)));
            for (int i = 0; added && i < kFigureCount; ++i) {
                std::optional<payroll::Decimal> d = sqlite3_column_type(m_summary, i + 1) == SQLITE_INTEGER
                    ? payroll::Decimal::fromInt(sqlite3_column_int64(m_summary, i + 1))
                    : payroll::Decimal::fromDouble(sqlite3_column_double(m_summary, i + 1));
                if (!d)
                    return false;
                at->second[size_t(i)] = *d;
            }
        }
        if (sqlite3_reset(m_summary) != SQLITE_OK || sqlite3_exec(m_target, "BEGIN", nullptr, nullptr, nullptr))
            return false;
        const Figures none {};
        double values[kColumns];
        bool ok = true;
        while (ok && sqlite3_step(m_sheet) == SQLITE_ROW) {
            const auto found = summary.find(std::string(textAt(m_sheet, 1)));
            ok = m_formulas.compute(found == summary.end() ? none : found->second,
                { textAt(m_sheet, 2), textAt(m_sheet, 3), textAt(m_sheet, 4), textAt(m_sheet, 5) }, values);
            for (int c = 0; ok && c < kColumns; ++c)
                sqlite3_bind_double(m_update, c + 1, values[c]);
            sqlite3_bind_int64(m_update, kColumns + 1, sqlite3_column_int64(m_sheet, 0));
            ok = ok && sqlite3_step(m_update) == SQLITE_DONE;
            sqlite3_reset(m_update);
        }
        ok = sqlite3_reset(m_sheet) == SQLITE_OK && ok;
        return sqlite3_exec(m_target, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    }

private:
    static constexpr int kColumns = 33; // the three totals, then the thirty items
    sqlite3* m_source;
    sqlite3* m_target;
    sqlite3_stmt* m_summary = nullptr;
    sqlite3_stmt* m_sheet = nullptr;
    sqlite3_stmt* m_update = nullptr;
    bool m_ok = false;
    HandFormulas m_formulas;
};

// The computation as the screen's 计算 runs it, beside its bare (BarePayroll
// on a connection of its own, into the 33 columns of every row of a copy of
// the sheet) and beside the floor: the same rows read through and the values
// the program computed written into the copy, in one transaction.
void computeAllOf5000Persons(benchmark::State& state)
{
    if (!fixture().ok) {
        state.SkipWithError("fixture could not be made");
        return;
    }
    // As 计算 runs it: the computation in its progress window, then the rows
    // read again for the sheet's grid.
    auto compute = [] {
        payroll::ComputeResult r;
        {
            payroll::forms::StepProgress progress(nullptr, QStringLiteral("正在进行数据计算..."));
            r = payroll::PayrollComputation().computeAll({}, {}, progress.steps);
        }
        const payroll::SheetView shown = payroll::readSheet();
        return r.ok && r.rows == kPersons && r.failures.isEmpty() && shown.rows.size() == kPersons;
    };
    const QString container = rt::Database::containerPath();
    QStringList columns;
    {
        QSqlQuery q(rt::Database::db());
        q.exec(QStringLiteral("SELECT name FROM pragma_table_info('rygztemp') ORDER BY cid"));
        while (q.next())
            columns << q.value(0).toString();
    }
    std::string computedColumns, cleared, update = "UPDATE \"rygztemp\" SET ";
    for (int i = 6; i < columns.size(); ++i) {
        const std::string c = rt::q(columns.at(i)).toStdString();
        computedColumns += (i > 6 ? ", " : "") + c;
        cleared += (i > 6 ? ", " : "") + c + " = NULL";
        update += c + (i + 1 < columns.size() ? " = ?, " : " = ?");
    }
    update += " WHERE rowid = ?";
    benchsupport::Rows computed;
    benchsupport::BareDatabase bare(fixture().folder.path() + QStringLiteral("/bare-salary.db"));
    sqlite3* source = nullptr;
    const bool ready = columns.size() > 6 && compute()
        && benchsupport::readRows(
            container, "SELECT " + computedColumns + ", rowid FROM \"rygztemp\" ORDER BY rowid", &computed)
        && computed.size() == kPersons && bare.ok() && bare.copySchema(container, { QStringLiteral("rygztemp") })
        && bare.copyRows(container, QStringLiteral("rygztemp"))
        && benchsupport::openConnection(container, &source, true) == SQLITE_OK;
    if (!ready) {
        sqlite3_close(source);
        state.SkipWithError("the first computation or the bare's files failed");
        return;
    }
    BarePayroll barePayroll(source, bare.handle(), update);
    // The hand-written formulas must give every value the program stored.
    if (!bare.exec("UPDATE \"rygztemp\" SET " + cleared) || !barePayroll.run()
        || bare.differences(container, QStringLiteral("rygztemp"),
               QStringLiteral("rowid, ") + QString::fromStdString(computedColumns))
            != 0) {
        sqlite3_close(source);
        state.SkipWithError("the bare computation does not give the program's values");
        return;
    }
    // The rows the grid shows after the computation, as written.
    const std::vector<std::string> shown { "SELECT rowid, * FROM \"rygztemp\" ORDER BY rowid" };
    const std::vector<std::string> reads { "SELECT rowid, * FROM \"rygztemp\" ORDER BY rowid",
        "SELECT * FROM \"kqhzlb3\" ORDER BY rowid" };
    benchsupport::Pair pair;
    double floor = 1e300;
    for (auto _ : state) {
        bool ok = true;
        const double program = benchsupport::seconds([&] { ok = compute(); });
        long long touched = 0;
        const double plain = benchsupport::seconds(
            [&] { ok = ok && barePayroll.run() && benchsupport::readThrough(bare.handle(), shown, &touched); });
        floor = std::min(floor, benchsupport::seconds([&] {
            ok = ok && benchsupport::readThrough(source, reads, &touched) && bare.exec("BEGIN")
                && benchsupport::replay(bare.handle(), update, computed) && bare.exec("COMMIT")
                && benchsupport::readThrough(bare.handle(), shown, &touched);
        }));
        benchmark::DoNotOptimize(touched);
        if (!ok)
            state.SkipWithError("computation or bare failed");
        state.SetIterationTime(program);
        pair.add(program, plain);
    }
    sqlite3_close(source);
    pair.report(state);
    state.counters["floor_ms"] = floor * 1000;
    state.counters["x_floor"] = pair.program / floor;
    state.counters["persons"] = kPersons;
}
BENCHMARK(computeAllOf5000Persons)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::runWithWidgets(argc, argv);
}
