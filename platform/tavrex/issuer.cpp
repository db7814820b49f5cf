/*
 * Plays the device's end of the serial line inside the process. start() opens a pseudo-terminal
 * and runs serve() on a thread, which gathers bytes, cuts them into frames with decode(), lets
 * answer() build each reply and writes it back. layCard(), takeCard() and requests() share the
 * card and the request log with answer() under m_mutex, while the running and silent flags are
 * atomic.
 */
#include "platform/tavrex/issuer.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace tavrex {

namespace {
int baudOf(speed_t s)
{
    switch (s) {
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}
} // namespace

SimulatedIssuer::SimulatedIssuer(int kind) : m_kind(kind) { }

SimulatedIssuer::~SimulatedIssuer()
{
    stop();
}

bool SimulatedIssuer::start()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The slave can be opened only after both grantpt and unlockpt. On failure the master stays in
    // m_master for stop() to close.
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return false;
    const char* name = ::ptsname(m_master);
    if (!name)
        return false;
    m_slavePath = name;
    m_slaveKeep = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slaveKeep >= 0) {
        termios tio {};
        if (tcgetattr(m_slaveKeep, &tio) == 0) {
            // A terminal's default mode would hold input until a newline, echo requests back and
            // take ETX (0x03) for the interrupt key.
            cfmakeraw(&tio);
            tcsetattr(m_slaveKeep, TCSANOW, &tio);
        }
    }
    // Set before the thread starts, or serve() could find it false and return at once.
    m_running = true;
    m_thread = std::thread([this] { serve(); });
    return true;
}

void SimulatedIssuer::stop()
{
    // serve() sees the flag within one 20 ms poll. The descriptors are closed only after the join,
    // so the thread cannot use a closed one; the -1 values make a second stop() harmless.
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
    if (m_slaveKeep >= 0)
        ::close(m_slaveKeep);
    if (m_master >= 0)
        ::close(m_master);
    m_slaveKeep = m_master = -1;
}

bool SimulatedIssuer::writeConfig(const std::string& iniPath, int port) const
{
    std::ofstream out(iniPath, std::ios::trunc);
    out << "[Ports]\nCOM" << port << '=' << m_slavePath << '\n';
    return bool(out);
}

void SimulatedIssuer::layCard(uint32_t serial)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hasCard = true;
    m_card = serial;
}

void SimulatedIssuer::takeCard()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hasCard = false;
}

std::vector<SimulatedIssuer::Request> SimulatedIssuer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

Frame SimulatedIssuer::answer(const Frame& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    termios tio {};
    // Both ends of a pseudo-terminal share their settings, so the master shows the speed the
    // library set on the slave.
    const int baud = tcgetattr(m_master, &tio) == 0 ? baudOf(cfgetospeed(&tio)) : 0;
    m_requests.push_back({ request.device, request.command, request.data, baud });
    Frame reply { request.device, request.command, {} };
    switch (request.command) {
    case CmdSetTimeOut:
        // The kind is kept even when refused: an issuer of kind 1 sent { 9, 50 } refuses it, and
        // refuses card reads too until a request names kind 1.
        m_setKind = request.data.empty() ? 0 : request.data[0];
        reply.data = { uint8_t(m_setKind == m_kind && request.data.size() == 2 ? StatusDone : StatusRefused) };
        break;
    case CmdReadCardSN:
        if (m_setKind != m_kind)
            reply.data = { StatusRefused };
        else if (!m_hasCard)
            reply.data = { StatusNoCard };
        else
            reply.data = { StatusDone, uint8_t(m_card >> 24), uint8_t(m_card >> 16), uint8_t(m_card >> 8), uint8_t(m_card) };
        break;
    default:
        reply.data = { StatusRefused };
    }
    return reply;
}

void SimulatedIssuer::serve()
{
    Bytes in;
    while (m_running) {
        pollfd p { m_master, POLLIN, 0 };
        if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
            continue;
        uint8_t buf[64];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            continue;
        in.insert(in.end(), buf, buf + n);
        for (;;) {
            Frame request;
            size_t used = 0;
            const Parse result = decode(in, request, used);
            if (result == Parse::NeedMore)
                break;
            if (result == Parse::Bad) {
                // Just one byte goes, since a genuine STX may lie among the others.
                in.erase(in.begin()); // look for the next frame start
                continue;
            }
            in.erase(in.begin(), in.begin() + long(used));
            const Frame reply = answer(request);
            // The request is already logged and applied here; only the reply is withheld.
            if (m_silent)
                continue;
            const Bytes out = encode(reply);
            if (::write(m_master, out.data(), out.size()) < 0)
                break;
        }
    }
}

} // namespace tavrex
