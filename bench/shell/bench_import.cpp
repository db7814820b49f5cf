// The personnel import of 2,000, 8,000 and 16,000 lines into an empty person
// table, each beside its bare baseline: the same rows (numbers, names, job
// numbers) written into a table of the same columns and indexes by a C loop of
// prepared SQLite inserts in one transaction.
#include "bench/support/bare.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/database.h"
#include "shell/import.h"
#include "shell/schema_people.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>

namespace {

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
    benchsupport::Pair pair;
    for (auto _ : state) {
        bool ok = rt::Database::zap(QStringLiteral("customer"));
        const double b = benchsupport::seconds([&] {
            ok = ok
                && benchsupport::bareLoop(bare.handle(), "DELETE FROM \"customer\";", insert, rows.size(),
                    [&](sqlite3_stmt* s, long i) { return benchsupport::bindRow(s, rows, i); });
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
    rt::Database::close();
}
BENCHMARK(importPersons)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(16000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
