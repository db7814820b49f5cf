// The first start's creation of the controller and door tables with their
// 115,515 fixed rows, and the registry's store of a whole site (every door in
// use, every controller's communication fields changed, the tree rebuilt).
#include "bench/support/bare.h"
#include "devices/paramtables.h"
#include "devices/registry.h"
#include "platform/runtime/database.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>

#include <cstring>

namespace {

// The statements that fill the fixed rows, as the program's connection ran
// them (with their values in place), caught while the reference is made.
std::vector<std::string>* g_fills = nullptr;

int traceFill(unsigned, void*, void* statement, void* text)
{
    const char* sql = static_cast<const char*>(text);
    if (!g_fills || !sql || std::strncmp(sql, "--", 2) == 0)
        return 0; // a trigger's statement
    while (*sql == ' ')
        ++sql;
    if (std::strncmp(sql, "WITH", 4) == 0 || std::strncmp(sql, "INSERT", 6) == 0) {
        char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        if (expanded)
            g_fills->emplace_back(expanded);
        sqlite3_free(expanded);
    }
    return 0;
}

int watchConnection(sqlite3* db, const char**, const sqlite3_api_routines*)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, traceFill, nullptr);
    return SQLITE_OK;
}

// The first start beside its bare baseline: the same tables and indexes created
// in a fresh file, and the same fixed rows added by the same INSERT ... SELECT
// statements the program runs, in one transaction.
void freshDatabase(benchmark::State& state)
{
    // A database made once gives the structure and the statements of the baseline.
    testsupport::TempProgramFolder reference;
    rt::Schema::clear();
    devices::declareParameterTables();
    std::vector<std::string> fills;
    g_fills = &fills;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(watchConnection));
    const bool opened = rt::Database::open();
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(watchConnection));
    g_fills = nullptr;
    if (!opened || fills.empty()) {
        state.SkipWithError("the database could not be created");
        return;
    }
    const QStringList names = rt::Database::tableNames();
    qint64 fixedRows = 0;
    for (const QString& table : names)
        fixedRows += rt::Database::liveCount(table);
    const QString referenceFile = rt::Database::containerPath();
    const std::vector<std::string> schema = benchsupport::schemaStatements(referenceFile, names);
    rt::Database::close();

    benchsupport::Pair pair;
    int run = 0;
    for (auto _ : state) {
        auto folder = std::make_unique<testsupport::TempProgramFolder>();
        rt::Schema::clear();
        devices::declareParameterTables();
        bool ok = true;
        const double p = benchsupport::seconds([&] { ok = rt::Database::open(); });
        rt::Database::close();

        benchsupport::BareDatabase bare(folder->file(QStringLiteral("bare%1.db").arg(++run)));
        const double b = benchsupport::seconds([&] {
            ok = ok && bare.exec("BEGIN");
            for (const std::string& statement : schema)
                ok = ok && bare.exec(statement);
            for (const std::string& fill : fills)
                ok = ok && bare.exec(fill);
            ok = ok && bare.exec("COMMIT");
        });
        if (!ok)
            state.SkipWithError("the database could not be created");
        for (const QString& table : names) {
            if (run == 1 && bare.differences(referenceFile, table, QStringLiteral("rowid, *")) != 0)
                state.SkipWithError("the bare statements wrote other rows than the program");
        }
        pair.add(p, b);
        state.SetIterationTime(p);
    }
    pair.report(state);
    state.counters["fixed_rows"] = double(fixedRows);
}
BENCHMARK(freshDatabase)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void storeWholeSite(benchmark::State& state)
{
    testsupport::TempProgramFolder folder;
    rt::Schema::clear();
    devices::declareParameterTables();
    if (!rt::Database::open()) {
        state.SkipWithError("the database could not be created");
        return;
    }
    int port = 1;
    for (auto _ : state) {
        devices::Registry r;
        r.load();
        port = port % 255 + 1;
        for (int c = 0; c < devices::kControllers; ++c) {
            r.setControllerPort(c, port);
            for (int s = 0; s < devices::kDoorsPerController; ++s)
                r.setDoorInUse(c * devices::kDoorsPerController + s, true);
        }
        if (!r.store())
            state.SkipWithError("store failed");
    }
    rt::Database::close();
}
BENCHMARK(storeWholeSite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
