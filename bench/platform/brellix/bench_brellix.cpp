// Records a second that ReadAllRecord/ReadRecord move from the simulator over
// loopback TCP, and AddList commands a second.

#include "platform/brellix/brellix.h"
#include "tests/support/simulatedsite.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

using testsupport::SimulatedSite;

namespace {

SimulatedSite* g_site = nullptr;
QByteArray g_ip;

void readAllRecords(benchmark::State& state)
{
    const int batch = int(state.range(0));
    int64_t moved = 0;
    OpenCommPort("NET", 1868);
    for (auto _ : state) {
        state.PauseTiming();
        g_site->command(QStringLiteral("fill 1 %1").arg(batch));
        state.ResumeTiming();
        int32_t count = 0;
        if (ReadAllRecord(g_ip.constData(), 0, &count) != 1 || count < batch) {
            state.SkipWithError("the transfer was refused");
            break;
        }
        char record[23];
        for (int32_t i = 0; i < count; ++i) {
            if (ReadRecord(record) != 1) {
                state.SkipWithError("a record read failed");
                break;
            }
            benchmark::DoNotOptimize(record);
        }
        moved += count;
    }
    CloseCommPort();
    state.SetItemsProcessed(moved);
    state.counters["records/s"] = benchmark::Counter(double(moved), benchmark::Counter::kIsRate);
}
BENCHMARK(readAllRecords)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void addList(benchmark::State& state)
{
    OpenCommPort("NET", 1868);
    int32_t serial = 1;
    for (auto _ : state) {
        if (AddList(g_ip.constData(), serial++, "Name", "A0001", "123456", "190C1F", 1, 2, 3, 88) != 1) {
            state.SkipWithError("AddList was refused");
            break;
        }
    }
    CloseCommPort();
    state.SetItemsProcessed(state.iterations());
    state.counters["commands/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(addList)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SimulatedSite site({ SimulatedSite::net(QStringLiteral("0001")) }, { 1000, 200, 2 });
    if (!site.start()) {
        std::fprintf(stderr, "the simulator did not start: %s\n", qPrintable(site.error()));
        return 1;
    }
    g_site = &site;
    g_ip = site.ip(QStringLiteral("0001")).toLatin1();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
