// Records per second through the stored-record transfer, against the scripted
// device: what the control itself costs a collection, without the line's speed.
#include "cardreader/hexcodec.h"
#include "cardreader/ostrel.h"
#include "cardreader/testing/scriptedserial.h"

#include "platform/com/host.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

QByteArray recordFrame(int n)
{
    QByteArray bytes;
    for (int i = 0; i < 18; ++i)
        bytes.append(char((n * 31 + i * 7) & 0xFF));
    bytes.append(char(ostrel::xorOf(bytes)));
    return bytes;
}

void transfer(benchmark::State& state)
{
    const int records = int(state.range(0));
    std::size_t received = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ostrel::Ostrel control;
        auto* port = new ostrel::ScriptedSerial;
        control.setSerialComponent(std::unique_ptr<ostrel::SerialComponent>(port));
        port->after(5, QByteArray(1, char(ostrel::ACK)));
        port->after(1, QByteArray(1, char(18)));
        QByteArray count;
        count.append(char(records >> 8)).append(char(records & 0xFF));
        count.append(char(ostrel::xorOf(count)));
        port->after(1, count);
        for (int i = 0; i < records; ++i)
            port->after(1, recordFrame(i));
        QStringList items;
        com::EventSink sink(&control, "OnComm", [&] {
            if (control.commEvent() == 3000)
                items << control.infor();
        });
        state.ResumeTiming();

        if (control.ReadAllRecord(2) != com::VariantTrue)
            state.SkipWithError("transfer failed");
        received += std::size_t(items.size() - 1);
    }
    state.SetItemsProcessed(int64_t(received)); // items_per_second: records per second
}

} // namespace

BENCHMARK(transfer)->Arg(1000)->Arg(65535)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
