#pragma once

// Byte transports of the library: a TCP connection to one controller on the
// network, and a serial line (RS-485 bus) shared by the controllers on it. Every
// wait is bounded by the caller's limit.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace brellix {

class Transport {
public:
    virtual ~Transport() = default;
    // Writes all bytes within `timeoutMs`. False on error or time-out.
    virtual bool send(const uint8_t* data, std::size_t size, int timeoutMs) = 0;
    // Waits at most `timeoutMs` for bytes: > 0 bytes read, 0 none in time, < 0 the link is broken.
    virtual int receive(uint8_t* data, std::size_t size, int timeoutMs) = 0;
    // Drops whatever is waiting to be read (late replies of an earlier request).
    virtual void discardInput() = 0;
    // Milliseconds one byte takes on the wire (0 when not limited by a line speed).
    virtual double byteTimeMs() const { return 0; }
};

// A TCP connection to ip:port; nullptr when it cannot be made within `timeoutMs`.
std::unique_ptr<Transport> connectTcp(const std::string& ip, int port, int timeoutMs, std::string* error = nullptr);

// The serial device at `path`, raw 8N1 at `baud` bit/s; nullptr when it cannot be
// opened or the speed is not a standard one.
std::unique_ptr<Transport> openSerial(const std::string& path, int baud, std::string* error = nullptr);

// True when `baud` is a line speed the serial transport supports.
bool isSupportedBaud(int baud);

// Milliseconds on a monotonic clock.
int64_t monotonicMs();

} // namespace brellix
