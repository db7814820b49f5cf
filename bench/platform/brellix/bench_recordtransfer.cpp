// The record transfer beside its bare baselines, in one run:
//  - over loopback TCP: ReadAllRecord/ReadRecord of 20,000 records from the
//    simulator, against an echo of the same frames (a peer that answers each
//    request frame with its reply frame, made beforehand), the client keeping
//    as many record requests on their way as the library does, and timed like
//    the library from making the connection to closing it;
//  - over a serial line: the same transfer of 400 records through a relay of
//    pseudo-terminals that carries both directions on one line clock at 9600
//    baud (ten bits a byte; a half-duplex bus carries one byte at a time),
//    against the line rate for the bytes that crossed.
// An argument "tcp" or "serial" runs that part alone.

#include "bench/support/echo.h"
#include "platform/brellix/brellix.h"
#include "platform/brellix/codec.h"
#include "platform/brellix/exchange.h"
#include "tests/support/simulatedsite.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace brellix;
using testsupport::SimulatedSite;
using Clock = std::chrono::steady_clock;

using benchsupport::noDelay;
using benchsupport::readExactly;
using benchsupport::writeAll;

namespace {

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// What the library exchanges for `count` records: the count, the record requests, the end.
std::vector<std::pair<Bytes, Bytes>> framesOf(int count)
{
    std::vector<std::pair<Bytes, Bytes>> frames;
    const std::string record(kRecordLength, '0');
    uint8_t sequence = 0;
    auto add = [&](uint8_t command, const Bytes& args, const Bytes& data) {
        const Frame request = makeRequest(0x12345678, sequence++, command, kNetAddress, "", args);
        frames.emplace_back(encodeFrame(request), encodeFrame(makeReply(request, StatusDone, data)));
    };
    add(CmdReadAllRecord, Writer().u8(0).bytes, Writer().u32(count).u32(7).u32(1).bytes);
    for (int from = 0; from < count; from += int(kRecordsPerFrame)) {
        const int n = std::min(int(kRecordsPerFrame), count - from);
        Writer data;
        data.u32(uint32_t(from + 1)).u8(uint8_t(n));
        for (int i = 0; i < n; ++i)
            data.raw(record);
        add(CmdReadRecords, Writer().u32(7).u32(uint32_t(from)).u32(uint32_t(from + 1)).u8(uint8_t(n)).bytes,
            data.bytes);
    }
    add(CmdEndTransfer, Writer().u32(7).u32(uint32_t(count)).bytes, {});
    return frames;
}

// The bare baseline: the same frames between two plain sockets on loopback,
// the record requests kept `inFlight` at a time on their way, as the library
// keeps them (the count before and the end after go one at a time).
double echoMs(const std::vector<std::pair<Bytes, Bytes>>& frames, std::size_t inFlight)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::thread peer([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        noDelay(fd);
        std::vector<uint8_t> buffer(kMaxFrame);
        for (const auto& [request, reply] : frames)
            if (!readExactly(fd, buffer.data(), request.size()) || !writeAll(fd, reply))
                break;
        ::close(fd);
    });
    std::vector<uint8_t> buffer(kMaxFrame);
    // Timed from the connection to its close, as the library's transfer is.
    const auto start = Clock::now();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    noDelay(fd);
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    const std::size_t last = frames.size() - 1; // the end of the transfer
    bool ok = writeAll(fd, frames[0].first) && readExactly(fd, buffer.data(), frames[0].second.size());
    std::size_t sent = 1, answered = 1;
    while (ok && answered < last) {
        while (ok && sent < last && sent - answered < inFlight)
            ok = writeAll(fd, frames[sent++].first);
        ok = ok && readExactly(fd, buffer.data(), frames[answered++].second.size());
    }
    ok = ok && writeAll(fd, frames[last].first) && readExactly(fd, buffer.data(), frames[last].second.size());
    ::close(fd);
    const double ms = msSince(start);
    peer.join();
    ::close(listener);
    return ok ? ms : -1;
}

// One whole transfer through the library; -1 when it did not deliver `count` records.
double transferMs(const char* port, int speed, const char* devNo, int count)
{
    const auto start = Clock::now();
    if (OpenCommPort(port, speed) != 1)
        return -1;
    int32_t announced = 0;
    int got = 0;
    if (ReadAllRecord(devNo, 0, &announced) == 1 && announced == count) {
        char record[kRecordLength + 1];
        while (got < count && ReadRecord(record) == 1)
            ++got;
        ReadRecord(record); // the last one is kept too
    }
    CloseCommPort();
    const double ms = msSince(start);
    return got == count ? ms : -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A pseudo-terminal pair in raw mode: the master and the path of its other end.
struct Pty {
    int master = -1;
    int slave = -1;
    std::string path;
    bool open()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return false;
        path = ::ptsname(master);
        slave = ::open(path.c_str(), O_RDWR | O_NOCTTY); // kept open so the line stays up
        termios tio {};
        for (int fd : { master, slave }) {
            ::tcgetattr(fd, &tio);
            ::cfmakeraw(&tio);
            ::tcsetattr(fd, TCSANOW, &tio);
        }
        return slave >= 0;
    }
};

// The half-duplex line both directions share: one byte on it at a time, each
// taking the time of ten bits.
struct Line {
    explicit Line(double bytesPerSecond)
        : byteTime(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / bytesPerSecond)))
    {
    }
    // Waits until a byte handed over now has crossed: it goes on the line as
    // soon as the line is free, whichever direction had it before.
    void carry()
    {
        Clock::time_point crossed;
        {
            std::lock_guard lock(m_mutex);
            crossed = std::max(Clock::now(), m_freeAt) + byteTime;
            m_freeAt = crossed;
        }
        std::this_thread::sleep_until(crossed);
    }
    const Clock::duration byteTime;

private:
    std::mutex m_mutex;
    Clock::time_point m_freeAt {};
};

// Copies bytes from `in` to `out` over the line, counting them.
void pace(int in, int out, Line& line, std::atomic<bool>& stop, std::atomic<long>& moved)
{
    uint8_t chunk[64];
    while (!stop) {
        pollfd p { in, POLLIN, 0 };
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::read(in, chunk, sizeof chunk);
        if (n <= 0)
            continue;
        for (ssize_t i = 0; i < n; ++i) {
            line.carry();
            [[maybe_unused]] auto w = ::write(out, chunk + i, 1);
            ++moved;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SimulatedSite site({ SimulatedSite::net(QStringLiteral("0001")), SimulatedSite::serial(QStringLiteral("0002"), 2) },
        { 1000, 200, 2 });
    if (!site.start()) {
        std::fprintf(stderr, "the simulator did not start: %s\n", qPrintable(site.error()));
        return 1;
    }
    const QByteArray ip = site.ip(QStringLiteral("0001")).toLatin1();
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    // Loopback TCP.
    if (only != QLatin1String("serial")) {
        const int count = 20000;
        const auto frames = framesOf(count);
        std::size_t bytes = 0;
        for (const auto& [request, reply] : frames)
            bytes += request.size() + reply.size();
        // Each run measures both, one right after the other, so that they share
        // the machine's load of that moment; the ratio is the median of the runs'.
        std::vector<double> library, echo, ratio;
        const int runs = 11;
        for (int run = 0; run < runs; ++run) {
            site.command(QStringLiteral("fill 1 %1").arg(count));
            const double ms = transferMs("NET", 1868, ip.constData(), count);
            if (ms < 0) {
                std::fprintf(stderr, "the transfer over TCP did not deliver every record\n");
                return 1;
            }
            library.push_back(ms);
            echo.push_back(echoMs(frames, Exchange::kNetworkDepth));
            if (echo.back() < 0) {
                std::fprintf(stderr, "the echo did not carry every frame\n");
                return 1;
            }
            ratio.push_back(echo.back() / library.back());
        }
        const double lib = median(library), base = median(echo);
        std::printf("loopback TCP, %d records in %zu frames (%zu bytes), median of %d runs:\n", count,
            frames.size() * 2, bytes, runs);
        std::printf("  echo of the same frames, %zu in flight %6.2f ms  %10.0f records/s\n", Exchange::kNetworkDepth,
            base, count / base * 1000);
        std::printf("  library from the simulator%8.2f ms  %10.0f records/s\n", lib, count / lib * 1000);
        std::printf("  library / echo throughput %8.2f  (each run's own ratio; goal at least 0.80)\n", median(ratio));
    }
    if (only == QLatin1String("tcp"))
        return 0;

    // Serial at 9600 baud through the paced relay.
    const QJsonObject ports = QJsonDocument::fromJson(site.command(QStringLiteral("ports")).toUtf8()).object();
    const QByteArray busPath
        = ports.value(QStringLiteral("ports")).toObject().value(QStringLiteral("COM2")).toString().toLocal8Bit();
    const int bus = ::open(busPath.constData(), O_RDWR | O_NOCTTY);
    Pty line;
    if (bus < 0 || !line.open()) {
        std::fprintf(stderr, "no pseudo-terminals for the relay\n");
        return 1;
    }
    termios tio {};
    ::tcgetattr(bus, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(bus, TCSANOW, &tio);
    QFile config(site.configPath());
    if (!config.open(QIODevice::Append | QIODevice::Text))
        return 1;
    config.write(QByteArray("[Ports]\nCOM7=") + line.path.c_str() + "\n");
    config.close();
    std::atomic<bool> stop = false;
    std::atomic<long> moved = 0;
    const double bytesPerSecond = 9600 / 10.0;
    Line wire(bytesPerSecond);
    std::thread toBus(pace, line.master, bus, std::ref(wire), std::ref(stop), std::ref(moved));
    std::thread fromBus(pace, bus, line.master, std::ref(wire), std::ref(stop), std::ref(moved));
    const int serialCount = 400;
    site.command(QStringLiteral("fill 2 %1").arg(serialCount));
    const double serialMs = transferMs("COM7", 9600, "0002", serialCount);
    stop = true;
    toBus.join();
    fromBus.join();
    if (serialMs < 0) {
        std::fprintf(stderr, "the transfer over the serial relay did not deliver every record\n");
        return 1;
    }
    // Both directions share the half-duplex bus: the line rate for every byte that crossed.
    const double lineMs = double(moved) / bytesPerSecond * 1000;
    std::printf("serial at 9600 baud through a paced pseudo-terminal relay, %d records (%ld bytes on the line):\n",
        serialCount, long(moved));
    std::printf("  line rate for those bytes %8.0f ms\n", lineMs);
    std::printf("  library from the simulator%8.0f ms\n", serialMs);
    std::printf("  share of the line rate    %8.2f\n", lineMs / serialMs);
    return 0;
}
