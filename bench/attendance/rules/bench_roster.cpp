// Refilling and confirming a month's roster of 1,000 persons (31,000 roster
// rows, 62,000 expected punches), each over the roster of the month before.
#include "attendance/rules/punches.h"
#include "attendance/rules/roster.h"
#include "attendance/rules/schema_roster.h"
#include "attendance/rules/schema_rules.h"
#include "platform/runtime/database.h"
#include "shell/schema_people.h"
#include "tests/support/testsupport.h"

#include <QSqlQuery>

#include <benchmark/benchmark.h>

namespace {

constexpr int kPersons = 1000;

bool seed()
{
    rt::Schema::clear();
    shell::declarePeopleTables();
    attendance::rules::declareRulesTables();
    attendance::rules::declareRosterTables();
    if (!rt::Database::open())
        return false;
    rt::Transaction tx;
    if (!rt::Database::exec(QStringLiteral(
            "INSERT INTO \"planwork\"(\"班别\", \"类型\", \"时间段一\") VALUES ('A   ', '10', '08:00-17:00'), "
            "('N   ', '11', '22:00-06:00')")))
        return false;
    QSqlQuery insert(rt::Database::db());
    insert.prepare(QStringLiteral("INSERT INTO \"customer\"(\"用户编号\", \"用户姓名\", \"班别\") VALUES (?, ?, ?)"));
    for (int i = 1; i <= kPersons; ++i) {
        insert.bindValue(0, QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
        insert.bindValue(1, QStringLiteral("人員%1").arg(i));
        insert.bindValue(2, i % 3 == 0 ? QStringLiteral("N   ") : QStringLiteral("A   "));
        if (!insert.exec())
            return false;
    }
    return tx.commit() && attendance::rules::refillRoster(QDate(2026, 11, 1), QDate(2026, 12, 1)).ok;
}

void refillMonth(benchmark::State& state)
{
    testsupport::TempProgramFolder folder;
    if (!seed()) {
        state.SkipWithError("seeding failed");
        return;
    }
    for (auto _ : state) {
        if (!attendance::rules::refillRoster(QDate(2026, 12, 1), QDate(2027, 1, 1)).ok)
            state.SkipWithError("refill failed");
        state.PauseTiming();
        rt::Database::pack(QStringLiteral("yplanwork"));
        state.ResumeTiming();
    }
    rt::Database::close();
}
BENCHMARK(refillMonth)->Unit(benchmark::kMillisecond);

void confirmMonth(benchmark::State& state)
{
    testsupport::TempProgramFolder folder;
    if (!seed() || !attendance::rules::refillRoster(QDate(2026, 12, 1), QDate(2027, 1, 1)).ok) {
        state.SkipWithError("seeding failed");
        return;
    }
    for (auto _ : state) {
        const attendance::rules::ConfirmResult r = attendance::rules::confirmRoster();
        if (!r.ok || r.punchRows != kPersons * 31 * 2)
            state.SkipWithError("confirmation failed");
    }
    rt::Database::close();
}
BENCHMARK(confirmMonth)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
