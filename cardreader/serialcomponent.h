#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace ostrel {

// The serial-port component the control drives: port number, open state, line
// settings text ("9600,M,8,1"), buffers, byte reads and writes, and its event
// notifications. Its errors are com::ComError, and they reach the host as they are.
class SerialComponent {
public:
    // Event codes of the notifications.
    enum Event { EvSend = 1, EvReceive = 2 };

    virtual ~SerialComponent() = default;

    virtual int commPort() const = 0;
    // Refused while the port is open, and for a number that names no port.
    virtual void setCommPort(int port) = 0;
    virtual bool isOpen() const = 0;
    // Opening applies the line settings; closing waits until written bytes have left.
    virtual void setOpen(bool open) = 0;
    // Speed, parity (N, E, O, M, S), data bits and stop bits, as "9600,S,8,1".
    virtual void setSettings(const QString& settings) = 0;
    virtual QString settings() const = 0;
    // Bytes waiting in the receive buffer.
    virtual int inBufferCount() = 0;
    virtual void clearInBuffer() = 0;
    virtual void clearOutBuffer() = 0;
    virtual void write(const QByteArray& bytes) = 0;
    // Takes up to `count` waiting bytes (0: all of them).
    virtual QByteArray read(int count) = 0;
    // Blocks for at most `ms` or until input arrives, so that a caller can poll.
    virtual void waitForInput(int ms) = 0;
    // The notification handler: called with EvSend or EvReceive (or another code).
    virtual void setEventHandler(std::function<void(int)> handler) = 0;
};

} // namespace ostrel
