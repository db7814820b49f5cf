// The first start's creation of the controller and door tables with their
// 115,515 fixed rows, and the registry's store of a whole site (every door in
// use, every controller's communication fields changed, the tree rebuilt).
#include "bench/support/bare.h"
#include "devices/paramtables.h"
#include "devices/registry.h"
#include "platform/runtime/database.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QSqlQuery>


namespace {

// The first start beside its bare baseline: the same tables and indexes created
// in a fresh file, and the same fixed rows inserted by a C loop of prepared
// SQLite inserts, in one transaction.
void freshDatabase(benchmark::State& state)
{
    // A database made once gives the rows and the structure of the baseline.
    testsupport::TempProgramFolder reference;
    rt::Schema::clear();
    devices::declareParameterTables();
    if (!rt::Database::open()) {
        state.SkipWithError("the database could not be created");
        return;
    }
    struct Table {
        QString name;
        benchsupport::Rows rows;
        std::string insert;
    };
    QList<Table> tables;
    long fixedRows = 0;
    const QStringList names = rt::Database::tableNames();
    for (const QString& name : names) {
        Table t { name, {}, {} };
        if (!benchsupport::readRows(rt::Database::containerPath(),
                "SELECT rowid, * FROM \"" + name.toStdString() + "\" ORDER BY rowid", &t.rows)) {
            state.SkipWithError("the fixed rows could not be read");
            return;
        }
        if (t.rows.size() == 0)
            continue;
        std::string marks = "?";
        for (int c = 1; c < t.rows.columns; ++c)
            marks += ", ?";
        // rowid and every column, in the table's order.
        QSqlQuery columns(rt::Database::db());
        columns.exec(QStringLiteral("PRAGMA table_info(%1)").arg(rt::q(name)));
        std::string list = "rowid";
        while (columns.next())
            list += ", \"" + columns.value(1).toString().toStdString() + "\"";
        t.insert = "INSERT INTO \"" + name.toStdString() + "\"(" + list + ") VALUES (" + marks + ")";
        fixedRows += t.rows.size();
        tables << t;
    }
    const std::vector<std::string> schema = benchsupport::schemaStatements(rt::Database::containerPath(), names);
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
            for (const Table& t : tables)
                ok = ok && benchsupport::replay(bare.handle(), t.insert, t.rows);
            ok = ok && bare.exec("COMMIT");
        });
        if (!ok)
            state.SkipWithError("the database could not be created");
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
