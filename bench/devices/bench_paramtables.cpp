// The first start's creation of the controller and door tables with their
// 115,515 fixed rows, and the registry's store of a whole site (every door in
// use, every controller's communication fields changed, the tree rebuilt).
#include "devices/paramtables.h"
#include "devices/registry.h"
#include "platform/runtime/database.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

void freshDatabase(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<testsupport::TempProgramFolder>();
        rt::Schema::clear();
        devices::declareParameterTables();
        state.ResumeTiming();
        if (!rt::Database::open())
            state.SkipWithError("the database could not be created");
        state.PauseTiming();
        rt::Database::close();
        folder.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(freshDatabase)->Unit(benchmark::kMillisecond);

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
