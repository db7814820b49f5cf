#pragma once

#include "cardreader/serialcomponent.h"

#include "platform/runtime/clock.h"

#include <QByteArray>
#include <QString>

namespace ostrel {

constexpr quint8 ACK = 0x26;
constexpr quint8 NAK = 0x35;

// Time limits of the exchanges, in milliseconds.
constexpr int kReplyMs = 3000;
constexpr int kRecordMs = 20000;
constexpr int kStatusMs = 50;

// What the link needs of the control that owns it.
class LinkHost {
public:
    virtual ~LinkHost() = default;
    virtual SerialComponent& serial() = 0;
    virtual rt::Clock& linkClock() = 0;
    virtual QString baudRate() const = 0;
    virtual quint8 slave() const = 0;
    virtual void showLampsRed() = 0;
    // Lets pending host messages and events run during a wait.
    virtual void yieldToHost() = 0;
};

// A request frame as it goes on the line: count, command, data, XOR check of
// command and data. Raises CTL_E_OVERFLOW when command and data exceed 254
// bytes, and the argument error for text that is not hexadecimal.
QByteArray buildFrame(const QString& commandHex, const QString& dataHex);

// The master side of the serial protocol: addressing with mark parity, framed
// requests, acknowledged replies, raw blocks, timeouts and the link errors.
class Link {
public:
    explicit Link(LinkHost& host);

    // Closes the port if it is open; both lamps red.
    void closePort();
    // Sends the address byte with mark parity and leaves the port open with space parity.
    void sendAddress(quint8 address);
    // Opens the port again with the settings last set (space parity after an exchange).
    void reopenPort();
    void sendByte(quint8 value);
    // One byte within the limit; otherwise the port is closed and error 2003 raised.
    quint8 receiveByte(int limitMs);
    // Hex of a reply frame of `length` data bytes, acknowledged; NAK for a bad check,
    // 2000 at the third bad frame, 2001 when no complete frame arrives within the
    // limit (counted once for all attempts). The port is closed before an error.
    QString receiveFrame(int length, int limitMs);
    // A length frame, then a frame of that many bytes, 3 seconds each.
    QString receiveSizedFrame();
    void sendFrame(const QString& commandHex, const QString& dataHex);
    void writeFrame(const QByteArray& frame);
    // The block's first n bytes and their XOR, sent up to 3 times until ACK; false on
    // the third NAK or any other answer; 2003 when the device stays silent.
    bool sendBytesAcked(const QByteArray& block, int n);
    // Addresses the slave and sends the command with the slave address and the
    // text as data; true for ACK. The port is closed afterwards.
    bool sendTextCommand(const QString& commandHex, const QString& text, int limitMs);

private:
    // Polls until `count` bytes wait or the limit has passed since `startMs`.
    bool waitFor(int count, qint64 startMs, int limitMs);

    LinkHost& m_host;
};

} // namespace ostrel
