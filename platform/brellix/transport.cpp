/*
 * Opens a TCP connection or a serial line as a non-blocking descriptor and wraps it in an object
 * that sends and receives within a time limit. Both kinds share the loops of FdTransport: a send
 * writes first and waits for room only when the kernel takes no more, while a receive waits first
 * and then reads. The derived classes change only how bytes are written, how input is dropped and
 * how long a byte takes. The transport owns the descriptor once it is built, so an open that fails
 * after that closes it by returning.
 */
#include "platform/brellix/transport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace brellix {

int64_t monotonicMs()
{
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, so deadlines made from it hold.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// Waits for `events` on `fd` for at most `timeoutMs`; true when ready.
bool waitFd(int fd, short events, int timeoutMs)
{
    // The deadline is fixed once, so a wait interrupted by a signal goes on with the time left:
    // 200 ms interrupted after 150 polls again for 50. Zero or less polls once without sleeping.
    const int64_t deadline = monotonicMs() + (timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        pollfd p { fd, events, 0 };
        const int64_t left = deadline - monotonicMs();
        const int r = ::poll(&p, 1, int(left > 0 ? left : 0));
        // A hang-up or an error on the descriptor also counts as ready; the read or write that
        // follows finds out which it is.
        if (r > 0)
            return true;
        if (r == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

class FdTransport : public Transport {
public:
    explicit FdTransport(int fd) : m_fd(fd) {}
    ~FdTransport() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool send(const uint8_t* data, std::size_t size, int timeoutMs) override
    {
        const int64_t deadline = monotonicMs() + timeoutMs;
        std::size_t done = 0;
        // One deadline covers the whole buffer, and a write may take only part of it: when 12 of
        // 20 bytes are accepted, the next pass offers the remaining 8.
        while (done < size) {
            const ssize_t n = writeSome(data + done, size - done);
            if (n > 0) {
                done += std::size_t(n);
                continue;
            }
            // A full buffer or an interrupted call leads on to the wait for room. Other errors end
            // the send, perhaps with some bytes already out.
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return false;
            const int64_t left = deadline - monotonicMs();
            if (left <= 0 || !waitFd(m_fd, POLLOUT, int(left)))
                return false;
        }
        return true;
    }

    int receive(uint8_t* data, std::size_t size, int timeoutMs) override
    {
        if (!waitFd(m_fd, POLLIN, timeoutMs))
            return 0;
        for (;;) {
            const ssize_t n = ::read(m_fd, data, size);
            if (n > 0)
                return int(n);
            if (n == 0)
                return -1; // the peer closed the connection
            if (errno == EINTR)
                continue;
            // Readiness may be gone by the time of the read; that is no data yet, not a broken
            // link.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return 0;
            return -1;
        }
    }

    void discardInput() override
    {
        uint8_t buf[512];
        while (waitFd(m_fd, POLLIN, 0)) {
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            // A closed connection stays readable for ever, so the loop has to stop at 0 as well as
            // on an error.
            if (n <= 0)
                break;
        }
    }

protected:
    virtual ssize_t writeSome(const uint8_t* data, std::size_t size) { return ::write(m_fd, data, size); }
    int m_fd;
};

class TcpTransport : public FdTransport {
public:
    using FdTransport::FdTransport;

protected:
    ssize_t writeSome(const uint8_t* data, std::size_t size) override
    {
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE,
        // which ends the process by default.
        return ::send(m_fd, data, size, MSG_NOSIGNAL);
    }
};

class SerialTransport : public FdTransport {
public:
    SerialTransport(int fd, int baud) : FdTransport(fd), m_baud(baud) {}
    // At 9600 baud this is about 1.04 ms. A value above 0 also makes Exchange::depth() allow one
    // request at a time.
    double byteTimeMs() const override { return 10000.0 / m_baud; } // 8N1: ten bits a byte
    void discardInput() override
    {
        ::tcflush(m_fd, TCIFLUSH);
        FdTransport::discardInput();
    }

private:
    int m_baud;
};

speed_t speedOf(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    // B0 means hang up in termios and is no line speed, so it can stand for "unsupported".
    default: return B0;
    }
}

void setError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

} // namespace

bool isSupportedBaud(int baud)
{
    return speedOf(baud) != B0;
}

std::unique_ptr<Transport> connectTcp(const std::string& ip, int port, int timeoutMs, std::string* error)
{
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    // The range is checked on the int because the cast to 16 bits wraps: 65537 would become port
    // 1.
    if (port <= 0 || port > 65535 || ::inet_pton(AF_INET, ip.c_str(), &addr.sin_addr) != 1) {
        setError(error, "not an IPv4 address and port");
        return nullptr;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        setError(error, std::strerror(errno));
        return nullptr;
    }
    // Turns off Nagle's algorithm, so a short request is not held back until earlier data is
    // acknowledged.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto transport = std::make_unique<TcpTransport>(fd);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // EINPROGRESS is the usual answer of a non-blocking connect; the socket turns writable
        // when the attempt ends, well or badly.
        if (errno != EINPROGRESS) {
            setError(error, std::strerror(errno));
            return nullptr;
        }
        if (!waitFd(fd, POLLOUT, timeoutMs)) {
            setError(error, "connection timed out");
            return nullptr;
        }
        // Writable does not yet mean connected: SO_ERROR tells how the attempt ended, such as a
        // refusal.
        int soError = 0;
        socklen_t len = sizeof soError;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
        if (soError != 0) {
            setError(error, std::strerror(soError));
            return nullptr;
        }
    }
    return transport;
}

std::unique_ptr<Transport> openSerial(const std::string& path, int baud, std::string* error)
{
    const speed_t speed = speedOf(baud);
    if (speed == B0) {
        setError(error, "unsupported line speed");
        return nullptr;
    }
    // O_NOCTTY keeps the line from becoming the controlling terminal of the process, and
    // O_NONBLOCK keeps the open from waiting for a carrier.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setError(error, std::strerror(errno));
        return nullptr;
    }
    auto transport = std::make_unique<SerialTransport>(fd, baud);
    termios tio {};
    if (::tcgetattr(fd, &tio) != 0) {
        setError(error, "not a serial device");
        return nullptr;
    }
    ::cfmakeraw(&tio);
    // CLOCAL ignores the modem control lines and CREAD turns the receiver on. The eight data bits
    // come from cfmakeraw; the next line sets one stop bit, no parity and no hardware flow
    // control.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    // With both at 0 a read returns at once with what is there, which leaves the waiting to poll.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        setError(error, "line settings refused");
        return nullptr;
    }
    ::tcflush(fd, TCIOFLUSH);
    return transport;
}

} // namespace brellix
