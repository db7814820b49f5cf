// The attendance summary of 5,000 persons over 31 days (four judged expected
// punches a day, two registrations a person), beside a C loop that reads the
// same rows and writes the same summary rows. The program runs as the screen
// runs it, in the screen's progress window.
#include "attendance/rules/schema_roster.h"
#include "attendance/rules/schema_rules.h"
#include "bench/support/baresummary.h"
#include "bench/support/screenmain.h"
#include "payroll/forms/stepprogress.h"
#include "payroll/summary.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "shell/schema_people.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QSqlQuery>

#include <benchmark/benchmark.h>

namespace {

// Fills a temporary database with a made-up month of attendance, then times the summary over it
// against a plain baseline doing the same work. The fixture is built once, on first use; one
// untimed summary follows, because the baseline is set up from the rows it stores. After that each
// iteration runs the summary and then the baseline, and hands both times to a pair that reports
// them together. A failure at any of these stages marks the benchmark as skipped with an error.
constexpr int kPersons = 5000;
constexpr int kDays = 31;
const QDate kFirst(2024, 3, 1);

bool makeFixture()
{
    // One transaction spans all 635,000 inserts: 5,000 persons, 620,000 punches and 10,000
    // registrations.
    rt::Transaction tx;
    QSqlQuery person(rt::Database::db());
    person.prepare(
        QStringLiteral("INSERT INTO customer (\"用户编号\", \"用户姓名\", \"部门名称\", \"人员类别\", \"使用标记\") "
                       "VALUES (?, ?, ?, ?, 1)"));
    QSqlQuery punch(rt::Database::db());
    punch.prepare(
        QStringLiteral("INSERT INTO paiban (\"用户编号\", \"用户姓名\", \"考勤日期\", \"考勤时间\", \"次数\", "
                       "\"打卡时间\", \"审定项\", \"审定值\", \"中途加班\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    QSqlQuery reg(rt::Database::db());
    reg.prepare(
        QStringLiteral("INSERT INTO dengji (\"用户编号\", \"类型\", \"开始时间\", \"天数\", \"时数\", \"分数\") "
                       "VALUES (?, ?, ?, 0, 4, 30)"));
    // The two lists have different lengths, 6 and 7, so the pairing of words shifts from day to
    // day. For p = 0, d = 0 the four punches get "", "正常", "" and "休加".
    const QStringList onDuty { "遲到", "", "早退", "", "輪休", "加班" };
    const QStringList offDuty { "正常", "曠職", "正常", "加班", "休加", "未加", "休假" };
    for (int p = 0; p < kPersons; ++p) {
        const QString id = QStringLiteral("%1").arg(p + 1, 6, 10, QLatin1Char('0'));
        person.addBindValue(id);
        person.addBindValue(QStringLiteral("人員%1").arg(p));
        person.addBindValue(QStringLiteral("部門%1").arg(p % 20));
        person.addBindValue(QStringLiteral("正式工"));
        if (!person.exec())
            return false;
        for (int d = 0; d < kDays; ++d) {
            const QDate day = kFirst.addDays(d);
            const QString date = day.toString(Qt::ISODate);
            for (int n = 1; n <= 4; ++n) {
                const bool on = n % 2 == 1;
                const QString word
                    = on ? onDuty.at((p + d + n) % onDuty.size()) : offDuty.at((p + d + n) % offDuty.size());
                // Values bind by position, so these calls must keep the order of the column list
                // above.
                punch.addBindValue(id);
                punch.addBindValue(QStringLiteral("人員%1").arg(p));
                punch.addBindValue(date);
                punch.addBindValue(QString(date + QStringLiteral(" 08:00:00")));
                punch.addBindValue(QString::number(n));
                // The hour is 11, 15, 19 or 23 for n = 1 to 4, and the minute moves on by one with
                // each person and day.
                punch.addBindValue(QString(
                    date + QStringLiteral(" %1:%2:00").arg(7 + 4 * n).arg((p + d) % 60, 2, 10, QLatin1Char('0'))));
                punch.addBindValue(word);
                // An empty word goes with 0; otherwise the value runs from 30 to 229.
                punch.addBindValue(word.isEmpty() ? 0 : 30 + (p + d) % 200);
                // Only the second punch of every third day carries 30, which makes 11 days a
                // person.
                punch.addBindValue(n == 2 && d % 3 == 0 ? 30 : 0);
                if (!punch.exec())
                    return false;
            }
        }
        for (int r = 0; r < 2; ++r) {
            reg.addBindValue(id);
            reg.addBindValue(r == 0 ? QStringLiteral("病假") : QStringLiteral("出差"));
            // The offset runs from 0 to 33, so some registrations start after the 31 days: p = 24,
            // r = 1 gives 31, which is 1 April.
            reg.addBindValue(
                QString(kFirst.addDays((p + 7 * r) % (kDays + 3)).toString(Qt::ISODate) + QStringLiteral("T09:00:00")));
            if (!reg.exec())
                return false;
        }
    }
    return tx.commit();
}

struct Fixture : testsupport::TempDatabase {
    bool ok = false;
    Fixture()
        : TempDatabase({ shell::declarePeopleTables, attendance::rules::declareRulesTables,
            attendance::rules::declareRosterTables, payroll::declareSummaryTable })
    {
        // The order matters: rows go in only once the database is open, and the setting is written
        // only after they are committed.
        ok = opened && makeFixture()
            && rt::iniWrite(QStringLiteral("checking-in"), QStringLiteral("lcValue8"), QStringLiteral("2130"));
    }
};

Fixture& fixture()
{
    // Constructed at the first call and shared by later ones, so the costly fill happens once.
    static Fixture f;
    return f;
}

// The summary as the screen runs it, beside its bare baseline: a C loop on
// a connection of its own that reads the same persons, expected punches and
// registrations and writes the summary's rows, as the program stored them,
// into a table of the same columns and indexes in one transaction.
void summaryOfAMonth(benchmark::State& state)
{
    if (!fixture().ok) {
        state.SkipWithError("fixture could not be made");
        return;
    }
    const QString period = payroll::derivedPeriodText(payroll::kSummaryPeriod);
    const payroll::NightSnack snack = payroll::readNightSnack();
    // The progress window is created and destroyed inside the call, so its cost is part of the
    // measured time. A run that covers fewer than all persons counts as failed.
    auto summarise = [&] {
        payroll::forms::StepProgress progress(nullptr, QStringLiteral("正在汇总考勤数据..."));
        const payroll::SummaryResult r = payroll::runSummary(period, snack, progress.steps);
        return r.ok && r.persons == kPersons;
    };
    if (!summarise()) {
        state.SkipWithError("the first summary failed");
        return;
    }
    benchsupport::BareSummary bare(
        rt::Database::containerPath(), fixture().folder.path() + QStringLiteral("/bare-summary.db"));
    if (!bare.ok() || bare.rows() != kPersons) {
        state.SkipWithError("the bare's files failed");
        return;
    }
    benchsupport::Pair pair;
    for (auto _ : state) {
        bool ok = true;
        const double program = benchsupport::seconds([&] { ok = summarise(); });
        long long touched = 0;
        // The baseline is not run when the summary has just failed.
        const double plain = benchsupport::seconds([&] { ok = ok && bare.run(&touched); });
        benchmark::DoNotOptimize(touched);
        if (!ok)
            state.SkipWithError("summary or bare failed");
        // Only the program's time becomes the iteration time; the baseline's goes to the pair
        // alone.
        state.SetIterationTime(program);
        pair.add(program, plain);
    }
    pair.report(state);
    state.counters["persons"] = kPersons;
}
// Manual time keeps the baseline's share of each iteration out of the reported figure.
BENCHMARK(summaryOfAMonth)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::runWithWidgets(argc, argv);
}
