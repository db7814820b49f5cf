// The controllers' library against a hostile controller: a peer on loopback
// answers each request with bytes of the input, now a well-formed reply of
// that very request with any status and data, now anything at all. Every call
// must return within its bound, fill no buffer past its length, and hand over
// records of 22 characters only, also through a held transfer that is then
// settled with KeepRecords. Each input gets a listener of its own, so that a
// connection left over from one input never answers the next.
//
// Input: one byte of plan (which functions run), then per request one byte of
// mode (bit 0: a reply frame of the request, bit 4: length in sixteens), one
// byte of length and that many bytes of reply data (or raw bytes).

#include "platform/brellix/brellix.h"
#include "platform/brellix/codec.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace brellix;

namespace {

// A listening socket on a free loopback port; -1 when none could be made.
int listenOnLoopback(int* port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

// Plays the controller for one input: one chunk of the input per request, on
// every connection the library makes; once the input is used up, every
// connection is closed at once, so that the library's calls end without
// waiting for replies that cannot come.
class Peer {
public:
    Peer(int listener, const uint8_t* data, size_t size)
        : m_listener(listener)
        , m_data(data)
        , m_size(size)
    {
        if (::pipe2(m_wake, O_CLOEXEC) != 0)
            std::abort();
        m_thread = std::thread([this] { run(); });
    }
    ~Peer()
    {
        [[maybe_unused]] auto w = ::write(m_wake[1], "x", 1);
        m_thread.join();
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }

private:
    // Waits until `fd` can be read; false once the peer is told to stop.
    bool wait(int fd)
    {
        pollfd p[2] = { { fd, POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
        while (::poll(p, 2, -1) < 0)
            ;
        return !(p[1].revents & POLLIN);
    }

    void run()
    {
        while (wait(m_listener)) {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            serve(fd);
            ::close(fd);
        }
    }

    void serve(int fd)
    {
        Bytes in;
        uint8_t chunk[8192];
        while (m_at < m_size && wait(fd)) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n <= 0)
                return; // the library closed or dropped the connection
            in.insert(in.end(), chunk, chunk + n);
            for (;;) {
                Frame request;
                std::size_t used = 0;
                const ParseResult r = parseFrame(in.data(), in.size(), request, used);
                if (r == ParseResult::NeedMore)
                    break;
                in.erase(in.begin(), in.begin() + std::ptrdiff_t(used));
                if (r != ParseResult::Complete || m_at + 2 > m_size)
                    continue;
                if (!send(fd, request))
                    return;
            }
        }
    }

    bool send(int fd, const Frame& request)
    {
        const uint8_t mode = m_data[m_at];
        const std::size_t length
            = std::min<std::size_t>(std::size_t(m_data[m_at + 1]) * (mode & 0x10 ? 16 : 1), m_size - m_at - 2);
        const Bytes piece(m_data + m_at + 2, m_data + m_at + 2 + length);
        m_at += 2 + length;
        Bytes out;
        if (mode & 1) {
            Frame reply = makeReply(request, int8_t(piece.empty() ? 1 : piece[0]));
            if (!piece.empty())
                reply.payload.assign(piece.begin(), piece.end());
            if (reply.payload.size() > kMaxBody - kMinBody)
                reply.payload.resize(kMaxBody - kMinBody);
            out = encodeFrame(reply);
        } else {
            out = piece;
        }
        return ::send(fd, out.data(), out.size(), MSG_NOSIGNAL) >= 0;
    }

    int m_listener;
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    int m_wake[2] = { -1, -1 };
    std::thread m_thread;
};

// A record transfer as the batch collection runs it: held when the plan says
// so, every record checked, and what was taken settled with KeepRecords.
void transfer(const char* dev, uint8_t plan)
{
    int32_t count = 0;
    if (ReadAllRecord(dev, 0, &count) != 1)
        return;
    if (plan & 32)
        HoldRecords();
    int32_t store = 0, first = 0;
    const bool marked = ReadRecordMark(&store, &first) == 1;
    int32_t taken = 0;
    for (; taken < 400; ++taken) {
        std::vector<char> record(23, '\x7F');
        if (ReadRecord(record.data()) != 1)
            break;
        if (std::strlen(record.data()) > 22)
            std::abort();
    }
    if (uint32_t(taken) > uint32_t(count))
        std::abort(); // more records than announced
    if ((plan & 64) && marked && taken > 0)
        KeepRecords(dev, store, first + taken - 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static char config[] = "/tmp/fuzz_brellix_XXXXXX";
    const int fd = ::mkstemp(config);
    if (fd < 0)
        std::abort();
    const char text[] = "[Timing]\nReplyMs=5\nByteMs=2\nConnectMs=300\nRepeats=0\n";
    if (::write(fd, text, sizeof text - 1) != ssize_t(sizeof text - 1))
        std::abort();
    ::close(fd);
    ::setenv("BRELLIX_CONFIG", config, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    int port = 0;
    const int listener = listenOnLoopback(&port);
    if (listener < 0)
        std::abort();
    {
        Peer peer(listener, data + 1, size - 1);
        if (OpenCommPort("NET", port) == 1) {
            const char* dev = "127.0.0.1";
            int32_t value = 0;
            ReadState(dev, &value);
            const uint8_t plan = data[0];
            if (plan & 1)
                transfer(dev, plan);
            std::vector<char> time(15), about(71), setting(2049);
            if (plan & 2)
                ReadTime(dev, time.data());
            if (plan & 4)
                ReadDevAbout(dev, about.data());
            if (plan & 8)
                ReadSetting(dev, 65, setting.data());
            if (plan & 16)
                ReadCardSN(dev, &value);
            CloseCommPort();
        }
    }
    ::close(listener);
    return 0;
}
