/*
 * Runs the master's half of the exchange over the host's serial component. A request is built by
 * buildFrame(), the slave is addressed with one parity and the frame sent with another, and the
 * answer is read through waitFor(), the one place that waits. Timeouts and repeated bad checks
 * close the port before they raise, so a caller that catches the error finds it closed.
 */
#include "cardreader/link.h"

#include "cardreader/errors.h"
#include "cardreader/hexcodec.h"

namespace ostrel {

namespace {
// Longest a single poll blocks; the real port returns as soon as input arrives.
constexpr int kPollMs = 5;
} // namespace

// The count byte includes the check byte, hence the limit of 254 for command and data. Command
// "01" with data "05" gives 03 01 05 04: count 3, the two bytes, and 01 XOR 05.
QByteArray buildFrame(const QString& commandHex, const QString& dataHex)
{
    const QString joined = commandHex + dataHex;
    const int count = int(joined.size() / 2);
    if (count + 1 > 255)
        raiseControlError(com::CTL_E_OVERFLOW);
    const QByteArray body = hexToBytes(joined);
    QByteArray frame;
    frame.reserve(body.size() + 1);
    frame.append(char(count + 1));
    frame.append(body);
    return frame;
}

Link::Link(LinkHost& host)
    : m_host(host)
{
}

void Link::closePort()
{
    SerialComponent& port = m_host.serial();
    if (port.isOpen())
        port.setOpen(false);
    m_host.showLampsRed();
}

void Link::sendAddress(quint8 address)
{
    SerialComponent& port = m_host.serial();
    if (port.isOpen())
        port.setOpen(false);
    port.setSettings(m_host.baudRate() + QStringLiteral(",M,8,1"));
    port.clearOutBuffer();
    port.clearInBuffer();
    port.setOpen(true);
    sendByte(address);
    // Closing lets the address byte leave with mark parity before the parity changes.
    port.setOpen(false);
    port.setSettings(m_host.baudRate() + QStringLiteral(",S,8,1"));
    port.setOpen(true);
}

void Link::reopenPort()
{
    SerialComponent& port = m_host.serial();
    if (!port.isOpen())
        port.setOpen(true);
}

void Link::sendByte(quint8 value)
{
    m_host.serial().write(QByteArray(1, char(value)));
}

// Time is tested before input, so bytes found only once the limit has passed count as a timeout.
// yieldToHost() runs host code in the middle of an exchange.
bool Link::waitFor(int count, qint64 startMs, int limitMs)
{
    SerialComponent& port = m_host.serial();
    rt::Clock& clock = m_host.linkClock();
    for (;;) {
        const qint64 elapsed = clock.monotonicMs() - startMs;
        if (elapsed >= limitMs)
            return false;
        if (port.inBufferCount() >= count)
            return true;
        m_host.yieldToHost();
        // Never blocks past the limit: with 2 ms left it waits 2, not 5.
        port.waitForInput(int(qMin<qint64>(kPollMs, limitMs - elapsed)));
    }
}

quint8 Link::receiveByte(int limitMs)
{
    const qint64 start = m_host.linkClock().monotonicMs();
    if (!waitFor(1, start, limitMs)) {
        closePort();
        raiseCommError(2003);
    }
    return quint8(m_host.serial().read(1).at(0));
}

QString Link::receiveFrame(int length, int limitMs)
{
    const qint64 start = m_host.linkClock().monotonicMs();
    int badFrames = 0;
    for (;;) {
        if (!waitFor(length + 1, start, limitMs)) {
            closePort();
            raiseCommError(2001);
        }
        QByteArray frame = m_host.serial().read(length + 1);
        // Data XORed with its own check byte gives 0, so one test covers the whole frame.
        if (xorOf(frame) == 0) {
            sendByte(ACK);
            frame.chop(1);
            return bytesToHex(frame);
        }
        sendByte(NAK);
        if (++badFrames == 3) {
            closePort();
            raiseCommError(2000);
        }
    }
}

QString Link::receiveSizedFrame()
{
    const QString size = receiveFrame(1, kReplyMs);
    // The size arrives as two hex digits: "0A" asks for a frame of 10 bytes.
    const int n = size.toInt(nullptr, 16);
    return receiveFrame(n, kReplyMs);
}

void Link::sendFrame(const QString& commandHex, const QString& dataHex)
{
    writeFrame(buildFrame(commandHex, dataHex));
}

void Link::writeFrame(const QByteArray& frame)
{
    m_host.serial().write(frame);
}

bool Link::sendBytesAcked(const QByteArray& block, int n)
{
    QByteArray message = block;
    message.append(char(xorOf(block.left(n))));
    // Returning false leaves the port open; only a silent device closes it, through receiveByte().
    for (int send = 1; send <= 3; ++send) {
        m_host.serial().write(message);
        const quint8 answer = receiveByte(kReplyMs);
        if (answer == ACK)
            return true;
        if (answer != NAK)
            return false;
    }
    return false;
}

bool Link::sendTextCommand(const QString& commandHex, const QString& text, int limitMs)
{
    const quint8 address = m_host.slave();
    // Built before the address goes out, so a text too long for a frame raises with the line
    // untouched.
    const QByteArray frame = buildFrame(commandHex, byteToHex(address) + textToHex(text));
    sendAddress(address);
    writeFrame(frame);
    const quint8 answer = receiveByte(limitMs);
    closePort();
    return answer == ACK;
}

} // namespace ostrel
