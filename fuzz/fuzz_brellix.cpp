// The controllers' library against a hostile controller: a peer on loopback
// answers each request with bytes of the input, now a well-formed reply of
// that very request with any status and data, now anything at all. Every call
// must return within its bound, fill no buffer past its length, and hand over
// records of 22 characters only.

#include "platform/brellix/brellix.h"
#include "platform/brellix/codec.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace brellix;

namespace {

int g_listener = -1;
int g_port = 0;

// Plays the controller for one input: one chunk of the input per request.
void playPeer(const uint8_t* data, size_t size)
{
    pollfd p { g_listener, POLLIN, 0 };
    if (::poll(&p, 1, 500) <= 0)
        return;
    const int fd = ::accept(g_listener, nullptr, nullptr);
    if (fd < 0)
        return;
    std::size_t at = 0;
    Bytes in;
    uint8_t chunk[8192];
    while (at < size) {
        pollfd q { fd, POLLIN, 0 };
        if (::poll(&q, 1, 500) <= 0)
            break;
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            break;
        in.insert(in.end(), chunk, chunk + n);
        for (;;) {
            Frame request;
            std::size_t used = 0;
            const ParseResult r = parseFrame(in.data(), in.size(), request, used);
            if (r == ParseResult::NeedMore)
                break;
            in.erase(in.begin(), in.begin() + std::ptrdiff_t(used));
            if (r != ParseResult::Complete || at + 2 > size)
                continue;
            const uint8_t mode = data[at];
            const std::size_t length = std::min<std::size_t>(std::size_t(data[at + 1]) * (mode & 0x10 ? 16 : 1),
                                                              size - at - 2);
            const Bytes piece(data + at + 2, data + at + 2 + length);
            at += 2 + length;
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
            if (::send(fd, out.data(), out.size(), MSG_NOSIGNAL) < 0)
                break;
        }
    }
    ::close(fd);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static char config[] = "/tmp/fuzz_brellix_XXXXXX";
    const int fd = ::mkstemp(config);
    if (fd < 0)
        std::abort();
    const char text[] = "[Timing]\nReplyMs=30\nByteMs=10\nConnectMs=300\nRepeats=0\n";
    if (::write(fd, text, sizeof text - 1) != ssize_t(sizeof text - 1))
        std::abort();
    ::close(fd);
    ::setenv("BRELLIX_CONFIG", config, 1);
    g_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (g_listener < 0 || ::bind(g_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || ::listen(g_listener, 4) != 0 || ::getsockname(g_listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        std::abort();
    g_port = ntohs(addr.sin_port);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::thread peer(playPeer, data + 1, size - 1);
    if (OpenCommPort("NET", g_port) == 1) {
        const char* dev = "127.0.0.1";
        int32_t value = 0;
        ReadState(dev, &value);
        const uint8_t plan = data[0];
        if (plan & 1) {
            int32_t count = 0;
            if (ReadAllRecord(dev, 0, &count) == 1) {
                for (int i = 0; i < 400; ++i) {
                    std::vector<char> record(23, '\x7F');
                    if (ReadRecord(record.data()) != 1)
                        break;
                    if (std::strlen(record.data()) > 22)
                        std::abort();
                }
            }
        }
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
    peer.join();
    return 0;
}
