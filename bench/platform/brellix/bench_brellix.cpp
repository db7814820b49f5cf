// AddList commands through the controllers' library to the simulator over
// loopback TCP, beside its bare baseline in the same run: an echo of the same
// request and reply frames on one kept connection, one command on its way at a
// time, as the library sends them. (The record transfer's figures, beside their
// echo, are bench_recordtransfer's.)

#include "bench/support/bare.h"
#include "bench/support/echo.h"
#include "platform/brellix/brellix.h"
#include "platform/brellix/codec.h"
#include "tests/support/simulatedsite.h"

#include <QCoreApplication>
#include <cstdio>

using testsupport::SimulatedSite;

namespace {

SimulatedSite* g_site = nullptr;
QByteArray g_ip;

constexpr int kCommands = 2000;

int32_t addOne(int32_t serial)
{
    return AddList(g_ip.constData(), serial, "Name", "A0001", "123456", "190C1F", 1, 2, 3, 88);
}

// The frames of `count` AddList commands as the library makes them.
benchsupport::Conversation addListFrames(int count)
{
    using namespace brellix;
    benchsupport::Conversation frames;
    for (int i = 0; i < count; ++i) {
        Writer w;
        w.u32(uint32_t(i + 1)).u8(1).u8(2).u8(3).u8(88).text("123456").text("190C1F").text("Name").text("A0001");
        const Frame request = makeRequest(0x12345678, uint8_t(i), CmdAddList, kNetAddress, "", w.bytes);
        frames.push_back({ encodeFrame(request), encodeFrame(makeReply(request, StatusDone)) });
    }
    return frames;
}

void addList(benchmark::State& state)
{
    const std::vector<benchsupport::Conversation> echo { addListFrames(kCommands) };
    benchsupport::Pair pair;
    int32_t serial = 1;
    for (auto _ : state) {
        bool ok = true;
        const double program = benchsupport::seconds([&] {
            ok = OpenCommPort("NET", 1868) == 1;
            for (int i = 0; ok && i < kCommands; ++i)
                ok = addOne(serial++) == 1;
            CloseCommPort();
        });
        const double bare = benchsupport::echoMs(echo) / 1000.0;
        if (!ok || bare < 0) {
            state.SkipWithError("AddList was refused, or the echo did not carry every frame");
            break;
        }
        pair.add(program, bare);
        state.SetIterationTime(program);
    }
    pair.report(state);
    state.counters["commands"] = kCommands;
    state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(addList)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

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
