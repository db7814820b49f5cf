// The personnel import of 1,600 and of 16,000 lines into an empty person
// table, each beside its bare baseline: the same rows (numbers, names, job
// numbers) written into a table of the same columns and indexes by a C loop of
// prepared SQLite inserts in one transaction, the best plain way (the plain
// indexes dropped and built once after the rows, the unique one taking them one
// by one with the page cache the program holds then). The larger run also
// reports how much the time grew against the smaller (`growth`, `bare_growth`;
// linear is 10).
#include "bench/support/bare.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/database.h"
#include "shell/import.h"
#include "shell/schema_people.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>

#include <string>

namespace {

// The best times of the smaller run, for the growth of the larger one.
struct Smaller {
    int lines = 0;
    benchsupport::Pair pair;
};
Smaller g_smaller;

void importPersons(benchmark::State& state)
{
    const int lines = int(state.range(0));
    testsupport::TempProgramFolder folder;
    rt::Schema::clear();
    shell::declarePeopleTables();
    QString text;
    for (int i = 1; i <= lines; ++i)
        text += QStringLiteral("人員%1\tA%2\r\n").arg(i % 1000).arg(i, 6, 10, QLatin1Char('0'));
    const QString path = folder.file(QStringLiteral("persons.txt"));
    if (!rt::Database::open() || !folder.write(QStringLiteral("persons.txt"), rt::encode(text))
        || shell::importPersons(path).added != lines) {
        state.SkipWithError("fixture could not be made");
        return;
    }
    benchsupport::Rows rows;
    const QString container = rt::Database::containerPath();
    if (!benchsupport::readRows(container,
            "SELECT rowid, \"用户编号\", \"用户姓名\", \"用户工号\" FROM \"customer\" ORDER BY rowid", &rows)) {
        state.SkipWithError("the rows of the baseline could not be read");
        return;
    }
    benchsupport::BareDatabase bare(folder.file(QStringLiteral("bare.db")));
    if (!bare.copySchema(container, { QStringLiteral("customer") })) {
        state.SkipWithError("the bare file could not be made");
        return;
    }
    const std::string insert
        = "INSERT INTO \"customer\"(rowid, \"用户编号\", \"用户姓名\", \"用户工号\") VALUES (?, ?, ?, ?)";
    const benchsupport::DeferredIndexes indexes = benchsupport::deferredIndexes(container, QStringLiteral("customer"));
    if (!bare.exec("PRAGMA cache_size = -" + std::to_string(rt::BulkInsert::kCacheKib))) {
        state.SkipWithError("the bare file could not be made");
        return;
    }
    benchsupport::Pair pair;
    for (auto _ : state) {
        // Both tables are emptied outside the timing: the import adds to an empty one.
        bool ok = rt::Database::zap(QStringLiteral("customer")) && bare.exec("DELETE FROM \"customer\"");
        const double b = benchsupport::seconds([&] {
            ok = ok
                && benchsupport::bareLoop(
                    bare.handle(), indexes.drop, insert, rows.size(),
                    [&](sqlite3_stmt* s, long i) { return benchsupport::bindRow(s, rows, i); }, indexes.create);
        });
        const double p = benchsupport::seconds([&] { ok = ok && shell::importPersons(path).added == lines; });
        if (!ok)
            state.SkipWithError("import failed");
        pair.add(p, b);
        state.SetIterationTime(p);
    }
    if (bare.differences(
            container, QStringLiteral("customer"), QStringLiteral("rowid, \"用户编号\", \"用户姓名\", \"用户工号\""))
        != 0)
        state.SkipWithError("the bare loop wrote other rows than the import");
    pair.report(state);
    if (g_smaller.lines > 0 && g_smaller.lines < lines) {
        state.counters["growth"] = pair.program / g_smaller.pair.program;
        state.counters["bare_growth"] = pair.bare / g_smaller.pair.bare;
    } else {
        g_smaller = { lines, pair };
    }
    rt::Database::close();
}
BENCHMARK(importPersons)->Arg(1600)->Arg(16000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
