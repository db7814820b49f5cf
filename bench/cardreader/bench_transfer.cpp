// The card-reader control's transfer of stored records (ReadAllRecord) against
// a device at the port's edge that hands over each reply as soon as the control
// has written what calls for it, beside its bare baseline in the same run: the
// same reply bytes in one buffer, read by a plain loop that does what the
// transfer must do for each frame: check its XOR, answer ACK, tell the host of
// the port's send and receive, hand the host the record's hexadecimal text and
// let the host's pending messages run once. What the control itself costs a
// collection, without the line's speed.
#include "bench/support/bare.h"
#include "bench/support/screenmain.h"
#include "cardreader/hexcodec.h"
#include "cardreader/ostrel.h"
#include "cardreader/serialcomponent.h"

#include "platform/com/host.h"

#include <vector>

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

// The device: its replies back to back in one buffer, the k-th released once
// the control has written the request (the address byte and a 4-byte frame)
// and k - 1 bytes more, as the device answers each ACK with its next reply.
// The port's notifications are those of a real port: one on every write, one
// when input arrives.
class BufferedDevice : public ostrel::SerialComponent {
public:
    BufferedDevice(QByteArray replies, std::vector<int> replyEnds)
        : m_replies(std::move(replies))
        , m_ends(std::move(replyEnds))
    {
    }
    int commPort() const override { return 1; }
    void setCommPort(int) override { }
    bool isOpen() const override { return m_open; }
    void setOpen(bool open) override { m_open = open; }
    void setSettings(const QString& settings) override { m_settings = settings; }
    QString settings() const override { return m_settings; }
    int inBufferCount() override
    {
        if (m_due > m_arrived) {
            m_arrived = m_due;
            m_handler(EvReceive);
        }
        return m_arrived - m_read;
    }
    void clearInBuffer() override { }
    void clearOutBuffer() override { }
    void write(const QByteArray& bytes) override
    {
        m_written += int(bytes.size());
        const int released = qMin(m_written - 4, int(m_ends.size()));
        if (released > 0)
            m_due = m_ends[size_t(released - 1)];
        m_handler(EvSend);
    }
    QByteArray read(int count) override
    {
        const int n = qMin(count, m_arrived - m_read);
        const QByteArray bytes(m_replies.constData() + m_read, n);
        m_read += n;
        return bytes;
    }
    void waitForInput(int) override { }
    void setEventHandler(std::function<void(int)> handler) override { m_handler = std::move(handler); }

private:
    const QByteArray m_replies;
    const std::vector<int> m_ends;
    std::function<void(int)> m_handler;
    QString m_settings;
    bool m_open = false;
    int m_written = 0;
    int m_due = 0;
    int m_arrived = 0;
    int m_read = 0;
};

// The bare loop over what the device sends after the request: ACK, the record
// length, the count frame and the records. The host hears of every byte
// written and every arrival, as from the port, and is handed the count and then
// each record as upper-case hexadecimal text; after each record its pending
// messages run once.
using Host = std::function<void(int event, const QString& text)>;

bool bareTransfer(const QByteArray& in, QByteArray* out, const Host& host)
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
    auto ack = [&] {
        out->append(char(ostrel::ACK));
        host(ostrel::SerialComponent::EvSend, QString());
    };
    const QString none;
    const char* p = in.constData();
    const char* end = p + in.size();
    host(ostrel::SerialComponent::EvReceive, none);
    if (end - p < 5 || quint8(p[0]) != ostrel::ACK)
        return false;
    ack();
    host(ostrel::SerialComponent::EvReceive, none);
    const int length = quint8(p[1]);
    ack();
    p += 2;
    host(ostrel::SerialComponent::EvReceive, none);
    if (!check(p, 3))
        return false;
    ack();
    const int records = quint8(p[0]) << 8 | quint8(p[1]);
    host(3000, hex(p, 2));
    p += 3;
    for (int i = 0; i < records; ++i, p += length + 1) {
        host(ostrel::SerialComponent::EvReceive, none);
        if (end - p < length + 1 || !check(p, length + 1))
            return false;
        ack();
        host(3000, hex(p, length));
        QCoreApplication::processEvents();
    }
    return true;
}

void transfer(benchmark::State& state)
{
    const int records = int(state.range(0));
    QByteArray device;
    std::vector<int> replyEnds;
    auto reply = [&](const QByteArray& bytes) {
        device.append(bytes);
        replyEnds.push_back(int(device.size()));
    };
    reply(QByteArray(1, char(ostrel::ACK)));
    reply(QByteArray(1, char(kRecordBytes)));
    reply(countFrame(records));
    for (int i = 0; i < records; ++i)
        reply(recordFrame(i));
    benchsupport::Pair pair;
    for (auto _ : state) {
        ostrel::Ostrel control;
        control.setSerialComponent(std::make_unique<BufferedDevice>(device, replyEnds));
        QStringList items;
        int events = 0;
        com::EventSink sink(&control, "OnComm", [&] {
            ++events;
            if (control.commEvent() == 3000)
                items << control.infor();
        });
        bool ok = false;
        const double program = benchsupport::seconds([&] { ok = control.ReadAllRecord(2) == com::VariantTrue; });

        QStringList bareItems;
        int bareEvents = 0;
        QByteArray answered;
        const Host host = [&](int event, const QString& text) {
            ++bareEvents;
            if (event == 3000)
                bareItems << text;
        };
        const double bare = benchsupport::seconds([&] { ok = bareTransfer(device, &answered, host) && ok; });
        // The control also tells of the request's own writes and of its closing the port.
        if (!ok || items != bareItems || events < bareEvents)
            state.SkipWithError("the transfer failed, or the bare loop did other work");
        state.counters["events"] = events;
        state.counters["bare_events"] = bareEvents;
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
    return benchsupport::runWithWidgets(argc, argv);
}
