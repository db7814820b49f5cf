// The parameter download of a whole site: building the 1,020 door records and
// 255 controllers' items from the tables, and the download of the four doors of
// one controller over loopback (door record and 29 items), from which a whole
// site's time follows.
#include "devices/download.h"
#include "devices/exchange.h"
#include "devices/paramtables.h"
#include "devices/registry.h"
#include "platform/runtime/database.h"
#include "tests/support/programsite.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

using testsupport::ProgramSite;

namespace {

ProgramSite* g_site = nullptr;

void buildWholeSite(benchmark::State& state)
{
    testsupport::TempDatabase db({ devices::declareParameterTables });
    if (!db.opened) {
        state.SkipWithError("the database could not be created");
        return;
    }
    for (auto _ : state) {
        for (int door = 0; door < devices::kDoors; ++door)
            benchmark::DoNotOptimize(devices::buildDoorRecord(door, 2024));
        for (int c = 0; c < devices::kControllers; ++c)
            benchmark::DoNotOptimize(devices::buildControllerItems(c));
    }
    rt::Database::close();
    state.counters["doors/s"]
        = benchmark::Counter(double(state.iterations()) * devices::kDoors, benchmark::Counter::kIsRate);
}
BENCHMARK(buildWholeSite)->Unit(benchmark::kMillisecond)->UseRealTime();

void downloadOneController(benchmark::State& state)
{
    testsupport::TempDatabase db({ devices::declareParameterTables });
    testsupport::ScriptedPrompter prompter;
    if (!db.opened) {
        state.SkipWithError("the database could not be created");
        return;
    }
    if (!g_site->registerSite({ 4, 5, 6, 7 })) {
        state.SkipWithError("the site could not be registered");
        return;
    }
    const QStringList items = devices::doorItemsInUse();
    for (auto _ : state) {
        const devices::DownloadOutcome out = devices::runDownload(items, 0, 2024);
        if (out.doorsWritten != 4 || out.controllersDone.size() != 1) {
            state.SkipWithError("the controller refused the download");
            break;
        }
    }
    rt::Database::close();
    state.counters["doors/s"] = benchmark::Counter(double(state.iterations()) * 4, benchmark::Counter::kIsRate);
}
BENCHMARK(downloadOneController)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ProgramSite site({ ProgramSite::net(QStringLiteral("0001")) }, { 1000, 200, 2 });
    if (!site.start()) {
        std::fprintf(stderr, "the simulator did not start: %s\n", qPrintable(site.error()));
        return 1;
    }
    g_site = &site;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
