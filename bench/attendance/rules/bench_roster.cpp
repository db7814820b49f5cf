// A month's roster of 5,000 persons (155,000 roster rows; a day shift, a night
// shift ending the next day and a two-period shift), refilled over the roster
// of the month before and confirmed (the expected punches and the windows),
// each beside its bare baseline: the same rows written by a C loop of prepared
// SQLite statements in one transaction into tables of the same columns and
// indexes, the best plain way (for the refill: the old rows moved to the
// deletion marks, the emptied table's index dropped, the new rows inserted and
// the index built once after them; for the confirmation: `paiban` emptied, its
// index dropped, refilled and built again, and the time fields of every roster
// row updated).
#include "attendance/rules/punches.h"
#include "attendance/rules/roster.h"
#include "attendance/rules/schema_roster.h"
#include "attendance/rules/schema_rules.h"
#include "bench/support/bare.h"
#include "platform/runtime/database.h"
#include "shell/schema_people.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace {

constexpr int kPersons = 5000;
constexpr int kDays = 31;
const QDate kMonth(2026, 12, 1);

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
            "INSERT INTO \"planwork\"(\"班别\", \"类型\", \"时间段一\", \"时间段二\") VALUES ('A   ', '10', "
            "'08:00-17:00', ''), ('N   ', '11', '22:00-06:00', ''), ('B   ', '20', '08:00-12:00', '13:00-17:30')")))
        return false;
    QSqlQuery insert(rt::Database::db());
    insert.prepare(QStringLiteral("INSERT INTO \"customer\"(\"用户编号\", \"用户姓名\", \"用户工号\", \"班别\") "
                                  "VALUES (?, ?, ?, ?)"));
    static const char* const shifts[] = { "A   ", "N   ", "B   " };
    for (int i = 1; i <= kPersons; ++i) {
        insert.bindValue(0, QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
        insert.bindValue(1, QStringLiteral("人員%1").arg(i));
        insert.bindValue(2, QStringLiteral("G%1").arg(i));
        insert.bindValue(3, QString::fromLatin1(shifts[i % 3]));
        if (!insert.exec())
            return false;
    }
    return tx.commit() && attendance::rules::refillRoster(kMonth.addMonths(-1), kMonth).ok;
}

QString container()
{
    return rt::Database::containerPath();
}

// The columns a refill writes and a confirmation writes, as the bare loops bind them.
const std::string kRosterColumns
    = "\"用户编号\", \"用户姓名\", \"用户工号\", \"部门编号\", \"日期\", \"星期\", \"新班别\", \"节假上班\"";
const std::string kPunchColumns = "\"用户编号\", \"用户姓名\", \"用户工号\", \"新班别\", \"部门编号\", \"考勤日期\", "
                                  "\"考勤时间\", \"星期\", \"次数\", \"颜色\"";

void refillMonth(benchmark::State& state)
{
    testsupport::TempProgramFolder folder;
    if (!seed()) {
        state.SkipWithError("seeding failed");
        return;
    }
    // The bare file: the roster of the month before, live, and the same new rows.
    benchsupport::Rows fresh;
    if (!attendance::rules::refillRoster(kMonth, kMonth.addDays(kDays)).ok
        || !benchsupport::readRows(
            container(), "SELECT " + kRosterColumns + " FROM \"yplanwork\" ORDER BY rowid", &fresh)
        || !attendance::rules::refillRoster(kMonth.addMonths(-1), kMonth).ok
        || !rt::Database::pack(QStringLiteral("yplanwork"))) {
        state.SkipWithError("the rows of the baseline could not be read");
        return;
    }
    benchsupport::BareDatabase bare(folder.file(QStringLiteral("bare.db")));
    const QString shadow = QStringLiteral("yplanwork__del");
    if (!bare.copySchema(container(), { QStringLiteral("yplanwork"), shadow })
        || !bare.copyRows(container(), QStringLiteral("yplanwork"))) {
        state.SkipWithError("the bare file could not be made");
        return;
    }
    // Marking every old row deleted is a copy into the marks and a delete, as the engine's trigger does it.
    const benchsupport::DeferredIndexes indexes
        = benchsupport::deferredIndexes(container(), QStringLiteral("yplanwork"));
    const std::string before
        = "INSERT INTO \"yplanwork__del\" SELECT rowid, * FROM \"yplanwork\"; DELETE FROM \"yplanwork\";"
        + indexes.drop;
    const std::string sql
        = "INSERT INTO \"yplanwork\"(rowid, " + kRosterColumns + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
    const long old = long(rt::Database::liveCount(QStringLiteral("yplanwork")));
    auto loop = [&] {
        return benchsupport::bareLoop(
            bare.handle(), before, sql, fresh.size(),
            [&](sqlite3_stmt* s, long i) {
                return sqlite3_bind_int64(s, 1, old + i + 1) == SQLITE_OK && benchsupport::bindRow(s, fresh, i, 2);
            },
            indexes.create);
    };
    benchsupport::Pair pair;
    for (auto _ : state) {
        state.PauseTiming();
        bool ok = bare.exec("DELETE FROM \"yplanwork__del\"; DELETE FROM \"yplanwork\";")
            && bare.copyRows(container(), QStringLiteral("yplanwork"));
        state.ResumeTiming();
        const double b = benchsupport::seconds([&] { ok = ok && loop(); });
        const double p = benchsupport::seconds(
            [&] { ok = ok && attendance::rules::refillRoster(kMonth, kMonth.addDays(kDays)).ok; });
        if (!ok)
            state.SkipWithError("refill failed");
        pair.add(p, b);
        state.SetIterationTime(p);
        state.PauseTiming();
        rt::Database::pack(QStringLiteral("yplanwork"));
        state.ResumeTiming();
    }
    pair.report(state);
    rt::Database::close();
}
BENCHMARK(refillMonth)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void confirmMonth(benchmark::State& state)
{
    testsupport::TempProgramFolder folder;
    if (!seed() || !attendance::rules::refillRoster(kMonth, kMonth.addDays(kDays)).ok) {
        state.SkipWithError("seeding failed");
        return;
    }
    // What a confirmation writes, read back once: the rows of `paiban` and the time fields.
    benchsupport::Rows punches, windows;
    const attendance::rules::ConfirmResult first = attendance::rules::confirmRoster();
    if (!first.ok
        || !benchsupport::readRows(container(), "SELECT " + kPunchColumns + " FROM \"paiban\" ORDER BY rowid", &punches)
        || !benchsupport::readRows(container(),
            "SELECT \"time1\", \"time2\", \"time3\", \"time4\", \"time5\", \"time6\", \"time7\", \"time8\", rowid "
            "FROM \"yplanwork\" ORDER BY rowid",
            &windows)) {
        state.SkipWithError("the rows of the baseline could not be read");
        return;
    }
    benchsupport::BareDatabase bare(folder.file(QStringLiteral("bare.db")));
    if (!bare.copySchema(container(), { QStringLiteral("paiban"), QStringLiteral("yplanwork") })
        || !bare.copyRows(container(), QStringLiteral("yplanwork"))) {
        state.SkipWithError("the bare file could not be made");
        return;
    }
    const std::string insert = "INSERT INTO \"paiban\"(" + kPunchColumns + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    const std::string update = "UPDATE \"yplanwork\" SET \"time1\" = ?, \"time2\" = ?, \"time3\" = ?, \"time4\" = ?, "
                               "\"time5\" = ?, \"time6\" = ?, \"time7\" = ?, \"time8\" = ? WHERE rowid = ?";
    const benchsupport::DeferredIndexes indexes = benchsupport::deferredIndexes(container(), QStringLiteral("paiban"));
    // Both loops in one transaction: the inserts into the emptied table without
    // its index, the index built once, then the updates.
    auto loop = [&] {
        sqlite3* db = bare.handle();
        if (sqlite3_exec(db, ("BEGIN; DELETE FROM \"paiban\";" + indexes.drop).c_str(), nullptr, nullptr, nullptr)
            != SQLITE_OK)
            return false;
        const bool ok = benchsupport::replay(db, insert, punches)
            && sqlite3_exec(db, indexes.create.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK
            && benchsupport::replay(db, update, windows);
        return sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    };
    // As the program's `paiban` holds the first confirmation's rows, the bare
    // one holds them too before it is timed: each run empties a full table.
    if (!loop()) {
        state.SkipWithError("the bare loop failed");
        return;
    }
    benchsupport::Pair pair;
    int rows = 0;
    for (auto _ : state) {
        bool ok = true;
        const double b = benchsupport::seconds([&] { ok = loop(); });
        const double p = benchsupport::seconds([&] {
            const attendance::rules::ConfirmResult r = attendance::rules::confirmRoster();
            ok = ok && r.ok && r.punchRows == first.punchRows;
            rows = r.punchRows;
        });
        if (!ok)
            state.SkipWithError("confirmation failed");
        pair.add(p, b);
        state.SetIterationTime(p);
    }
    if (bare.differences(container(), QStringLiteral("paiban"), QString::fromStdString(kPunchColumns)) != 0
        || bare.differences(container(), QStringLiteral("yplanwork"), QStringLiteral("rowid, *")) != 0)
        state.SkipWithError("the bare loop wrote other rows than the confirmation");
    pair.report(state);
    state.counters["punches"] = rows;
    state.counters["roster_rows"] = first.rosterRows;
    rt::Database::close();
}
BENCHMARK(confirmMonth)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
