/*
 * Times request and reply frames over loopback TCP between the calling thread and a peer thread.
 * Both walk the same conversations in the same order, so each knows how many bytes come next and
 * the frames need no length prefix. The threads share the conversations, the listener and the
 * largest frame size without a lock, since neither changes them while the peer runs.
 */
#include "bench/support/echo.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace benchsupport {

// One read may return only part of a frame, so the loop continues until all of it is in. A closed
// connection reads as 0 and gives false.
bool readExactly(int fd, uint8_t* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

bool writeAll(int fd, const std::vector<uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // With MSG_NOSIGNAL a vanished peer shows up as an error here, not as a SIGPIPE that would
        // end the process.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

void noDelay(int fd)
{
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

double echoMs(const std::vector<Conversation>& conversations)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port is left at 0, so the system picks a free one; getsockname writes it back into addr,
    // where the client finds it for connect.
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (listener >= 0)
            ::close(listener);
        return -1;
    }
    // Both sides size their buffer by the largest frame, so every readExactly below fits.
    std::size_t largest = 1;
    for (const Conversation& c : conversations)
        for (const FrameExchange& e : c)
            largest = std::max({ largest, e.request.size(), e.reply.size() });
    std::thread peer([&] {
        std::vector<uint8_t> buffer(largest);
        for (const Conversation& c : conversations) {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0)
                return;
            noDelay(fd);
            for (const FrameExchange& e : c)
                if (!readExactly(fd, buffer.data(), e.request.size()) || !writeAll(fd, e.reply))
                    break;
            ::close(fd);
        }
    });
    std::vector<uint8_t> buffer(largest);
    bool ok = true;
    const auto start = std::chrono::steady_clock::now();
    for (const Conversation& c : conversations) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        noDelay(fd);
        ok = ok && fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        for (const FrameExchange& e : c)
            ok = ok && writeAll(fd, e.request) && readExactly(fd, buffer.data(), e.reply.size());
        if (fd >= 0)
            ::close(fd);
        if (!ok)
            break;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // On Linux the shutdown makes a blocked accept return an error, so the peer thread ends and
    // join does not hang.
    if (!ok) // the peer may still wait for a connection that never comes
        ::shutdown(listener, SHUT_RDWR);
    peer.join();
    ::close(listener);
    return ok ? ms : -1;
}

} // namespace benchsupport
