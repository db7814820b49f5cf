/*
 * Talks to the device by request and reply over a serial line. OpenCommPort() turns "COMn" into a
 * device path, sets the line up and files the descriptor under a new handle, with the kind
 * SelectDevType() chose last. SetTimeOver() and ReadCardSN() look the handle up and run one
 * exchange() each. g_mutex guards the kind, the counter and the port table but is not held during
 * an exchange, so a slow device does not hold up calls on other handles.
 */
#include "platform/tavrex/tavrex.h"

#include "platform/tavrex/protocol.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

namespace {

using namespace tavrex;

// The longest silence before a reply starts and between its parts. The gap restarts with each
// read, so it does not limit the reply's total time.
constexpr int kFirstByteMs = 500;
constexpr int kByteGapMs = 100;

// The kind is copied at opening; a later SelectDevType() does not change open ports.
struct Port {
    int fd = -1;
    int kind = 0;
};

std::mutex g_mutex;
int g_kind = 0; // the kind chosen for the next open
// Counts up without reusing numbers, so a closed handle does not come to mean a newer port.
int g_nextHandle = 1;
std::map<int, Port> g_ports;

std::string libraryFolder()
{
    Dl_info info {};
    // The address of one of the library's own functions tells dladdr which file holds it, so the
    // settings are sought beside the library, not in the working directory.
    if (dladdr(reinterpret_cast<void*>(&SelectDevType), &info) && info.dli_fname) {
        std::string path = info.dli_fname;
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    }
    return ".";
}

std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return {};
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// The device path of "COMn" from the settings file, else /dev/ttyS<n-1>.
std::string devicePath(int n)
{
    const char* env = std::getenv("TAVREX_CONFIG");
    const std::string file = env && *env ? std::string(env) : libraryFolder() + "/tavrex.ini";
    std::ifstream in(file);
    std::string line;
    bool ports = false;
    const std::string wanted = "COM" + std::to_string(n);
    while (std::getline(in, line)) {
        line = trim(line.substr(0, line.find(';')));
        if (line.empty())
            continue;
        if (line.front() == '[') {
            ports = strcasecmp(line.c_str(), "[Ports]") == 0;
            continue;
        }
        const size_t eq = line.find('=');
        // The first match wins: under [Ports], "com3 = /dev/pts/5 ; desk" gives "/dev/pts/5" for n
        // = 3.
        if (ports && eq != std::string::npos && strcasecmp(trim(line.substr(0, eq)).c_str(), wanted.c_str()) == 0)
            return trim(line.substr(eq + 1));
    }
    return "/dev/ttyS" + std::to_string(n - 1);
}

speed_t speedOf(int baud)
{
    // B0 marks a speed outside the table, which OpenCommPort() refuses before opening anything.
    switch (baud) {
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
    }
}

// Whether `fd` has a byte within `ms`.
bool readable(int fd, int ms)
{
    pollfd p { fd, POLLIN, 0 };
    return ::poll(&p, 1, ms) > 0 && (p.revents & POLLIN);
}

// One request and its reply; false when the device did not answer properly.
bool exchange(int fd, const Frame& request, Frame& reply)
{
    tcflush(fd, TCIFLUSH); // a late reply of an earlier request is not this one's
    const Bytes out = encode(request);
    size_t sent = 0;
    // A write may take only part of the frame, so the rest is sent from where it stopped.
    while (sent < out.size()) {
        const ssize_t n = ::write(fd, out.data() + sent, out.size() - sent);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    Bytes in;
    int wait = kFirstByteMs;
    for (;;) {
        if (!readable(fd, wait))
            return false;
        uint8_t buf[64];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        in.insert(in.end(), buf, buf + n);
        size_t used = 0;
        switch (decode(in, reply, used)) {
        case Parse::Complete:
            // Empty data is refused here because the callers read data[0] unchecked.
            return reply.device == request.device && reply.command == request.command && !reply.data.empty();
        case Parse::Bad:
            return false;
        case Parse::NeedMore:
            wait = kByteGapMs;
            break;
        }
    }
}

bool portOf(int hdc, Port& port)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_ports.find(hdc);
    if (it == g_ports.end())
        return false;
    port = it->second;
    return true;
}

} // namespace

int32_t SelectDevType(int32_t DevType)
{
    if (DevType != TAVREX_KIND_IC && DevType != TAVREX_KIND_ID)
        return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_kind = DevType;
    return 1;
}

int32_t OpenCommPort(const char* lpszPortNum, int32_t dwBaudRate)
{
    if (!lpszPortNum || strncasecmp(lpszPortNum, "COM", 3) != 0)
        return -1;
    char* end = nullptr;
    const long n = std::strtol(lpszPortNum + 3, &end, 10);
    // "COM3" gives 3, while "COM", "COM3x", "COM0" and "COM256" are refused.
    if (end == lpszPortNum + 3 || *end != '\0' || n < 1 || n > 255)
        return -1;
    const speed_t speed = speedOf(dwBaudRate);
    if (speed == B0)
        return -1;
    const int fd = ::open(devicePath(int(n)).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios tio {};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        // CLOCAL ignores the modem control lines and CREAD turns the receiver on. With raw mode's
        // 8 data bits, the next line leaves no parity and one stop bit.
        tio.c_cflag |= CLOCAL | CREAD;
        tio.c_cflag &= ~(PARENB | CSTOPB);
        cfsetispeed(&tio, speed);
        cfsetospeed(&tio, speed);
        tcsetattr(fd, TCSANOW, &tio);
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    const int handle = g_nextHandle++;
    g_ports[handle] = Port { fd, g_kind };
    return handle;
}

int32_t SetTimeOver(int32_t hdc, int32_t DevNo, int32_t TimeOut)
{
    Port port;
    if (!portOf(hdc, port) || DevNo < 0 || DevNo > 255 || TimeOut < 0 || TimeOut > 255)
        return 0;
    Frame reply;
    // The port's kind reaches the device in this request alone; ReadCardSN() sends only the door
    // number.
    if (!exchange(port.fd, { uint8_t(DevNo), CmdSetTimeOut, { uint8_t(port.kind), uint8_t(TimeOut) } }, reply))
        return -1;
    return reply.data[0] == StatusDone ? 1 : 0;
}

int32_t ReadCardSN(int32_t hdc, int32_t DevNo, int32_t DoorNo, int32_t* CardSN)
{
    Port port;
    if (!CardSN || !portOf(hdc, port) || DevNo < 0 || DevNo > 255 || DoorNo < 0 || DoorNo > 255)
        return 0;
    Frame reply;
    if (!exchange(port.fd, { uint8_t(DevNo), CmdReadCardSN, { uint8_t(DoorNo) } }, reply))
        return -1;
    // A refusal gives 0 just as a missing card does, and *CardSN keeps its old value.
    if (reply.data[0] != StatusDone)
        return 0;
    if (reply.data.size() != 5)
        return -1;
    // The highest byte comes first, and each is widened before shifting. Serials from 0x80000000
    // up come out negative: FF FF FF FE gives -2.
    const uint32_t sn = uint32_t(reply.data[1]) << 24 | uint32_t(reply.data[2]) << 16 | uint32_t(reply.data[3]) << 8
        | uint32_t(reply.data[4]);
    *CardSN = int32_t(sn);
    return 1;
}

void CloseCommPort(int32_t hdc)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_ports.find(hdc);
    if (it == g_ports.end())
        return;
    ::close(it->second.fd);
    // With the entry gone, a second close of this handle cannot hit a descriptor number the system
    // has since given out again.
    g_ports.erase(it);
}
