// The card-reader control's transfer of stored records (ReadAllRecord) against
// the scripted device, beside its bare baseline in the same run: the same reply
// bytes in one buffer, read by a plain loop that checks each frame's XOR,
// answers ACK into an output buffer and hands the record's hexadecimal text to
// the host, as the control's events do. What the control itself costs a
// collection, without the line's speed.
#include "bench/support/bare.h"
#include "cardreader/hexcodec.h"
#include "cardreader/ostrel.h"
#include "cardreader/testing/scriptedserial.h"

#include "platform/com/host.h"

#include <QApplication>

namespace {

constexpr int kRecordBytes = 18;

QByteArray recordFrame(int n)
{
    QByteArray bytes;
    for (int i = 0; i < kRecordBytes; ++i)
        bytes.append(char((n * 31 + i * 7) & 0xFF));
    bytes.append(char(ostrel::xorOf(bytes)));
    return bytes;
}

QByteArray countFrame(int records)
{
    QByteArray count;
    count.append(char(records >> 8)).append(char(records & 0xFF));
    count.append(char(ostrel::xorOf(count)));
    return count;
}

// The bare loop over what the device sends after the request: ACK, the record
// length, the count frame and the records. The host's items: the count, then
// each record, as upper-case hexadecimal text.
bool bareTransfer(const QByteArray& in, QByteArray* out, QStringList* items)
{
    static const char digits[] = "0123456789ABCDEF";
    auto hex = [](const char* p, int n) {
        QString s(2 * n, Qt::Uninitialized);
        QChar* d = s.data();
        for (int i = 0; i < n; ++i) {
            d[2 * i] = QLatin1Char(digits[quint8(p[i]) >> 4]);
            d[2 * i + 1] = QLatin1Char(digits[quint8(p[i]) & 15]);
        }
        return s;
    };
    auto check = [](const char* p, int n) {
        quint8 x = 0;
        for (int i = 0; i < n; ++i)
            x ^= quint8(p[i]);
        return x == 0;
    };
    const char* p = in.constData();
    const char* end = p + in.size();
    if (end - p < 5 || quint8(p[0]) != ostrel::ACK)
        return false;
    out->append(char(ostrel::ACK));
    const int length = quint8(p[1]);
    out->append(char(ostrel::ACK));
    p += 2;
    if (!check(p, 3))
        return false;
    out->append(char(ostrel::ACK));
    const int records = quint8(p[0]) << 8 | quint8(p[1]);
    items->append(hex(p, 2));
    p += 3;
    for (int i = 0; i < records; ++i, p += length + 1) {
        if (end - p < length + 1 || !check(p, length + 1))
            return false;
        out->append(char(ostrel::ACK));
        items->append(hex(p, length));
    }
    return true;
}

void transfer(benchmark::State& state)
{
    const int records = int(state.range(0));
    QByteArray device;
    device.append(char(ostrel::ACK)).append(char(kRecordBytes)).append(countFrame(records));
    for (int i = 0; i < records; ++i)
        device.append(recordFrame(i));
    benchsupport::Pair pair;
    for (auto _ : state) {
        ostrel::Ostrel control;
        auto* port = new ostrel::ScriptedSerial;
        control.setSerialComponent(std::unique_ptr<ostrel::SerialComponent>(port));
        port->after(5, QByteArray(1, char(ostrel::ACK)));
        port->after(1, QByteArray(1, char(kRecordBytes)));
        port->after(1, countFrame(records));
        for (int i = 0; i < records; ++i)
            port->after(1, recordFrame(i));
        QStringList items;
        com::EventSink sink(&control, "OnComm", [&] {
            if (control.commEvent() == 3000)
                items << control.infor();
        });
        bool ok = false;
        const double program = benchsupport::seconds([&] { ok = control.ReadAllRecord(2) == com::VariantTrue; });

        QStringList bareItems;
        QByteArray answered;
        const double bare = benchsupport::seconds([&] { ok = bareTransfer(device, &answered, &bareItems) && ok; });
        if (!ok || items != bareItems)
            state.SkipWithError("the transfer failed, or the bare loop handed other items");
        pair.add(program, bare);
        state.SetIterationTime(program);
    }
    pair.report(state);
    state.SetItemsProcessed(state.iterations() * records); // items_per_second: records per second
}
BENCHMARK(transfer)->Arg(1000)->Arg(65535)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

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
