// The card-reader link against a device that answers arbitrary bytes, and the
// hexadecimal codecs on arbitrary text: a link failure is a COM error, never
// a crash, and hex text that parses encodes back to itself.

#include "cardreader/hexcodec.h"
#include "cardreader/link.h"
#include "cardreader/testing/scriptedserial.h"
#include "platform/com/com.h"

#include <cstdlib>

namespace {

// Time that passes only when the link waits, so that a silent device costs nothing.
class FuzzClock : public rt::Clock {
public:
    qint64 monotonicMs() const override { return m_now; }
    void sleepMs(int ms) override { m_now += ms > 0 ? ms : 1; }

private:
    qint64 m_now = 0;
};

class Host : public ostrel::LinkHost {
public:
    explicit Host(FuzzClock& clock) : m_clock(clock), m_serial(&clock) {}
    ostrel::SerialComponent& serial() override { return m_serial; }
    rt::Clock& linkClock() override { return m_clock; }
    QString baudRate() const override { return QStringLiteral("9600"); }
    quint8 slave() const override { return 1; }
    void showLampsRed() override {}
    void yieldToHost() override { m_clock.sleepMs(1); }
    ostrel::ScriptedSerial& script() { return m_serial; }

private:
    FuzzClock& m_clock;
    ostrel::ScriptedSerial m_serial;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray all(reinterpret_cast<const char*>(data), qsizetype(size));

    // The codecs.
    const QString text = QString::fromLatin1(all);
    try {
        if (ostrel::isHexText(text)) {
            // The pairs' bytes and their check byte.
            const QByteArray bytes = ostrel::hexToBytes(text);
            if (bytes.isEmpty() || ostrel::bytesToHex(bytes.chopped(1)) != text.left(text.size() / 2 * 2).toUpper()
                || quint8(bytes.back()) != ostrel::xorOf(bytes.chopped(1)))
                std::abort();
        } else {
            ostrel::hexToBytes(text);
        }
    } catch (const com::ComError&) {
        // Text that is not hexadecimal is refused with the argument error.
    }
    ostrel::hexToText(text);

    // The link: the device answers the rest of the input, in pieces after each byte written.
    FuzzClock clock;
    Host host(clock);
    const int pieces = 1 + data[0] % 4;
    const qsizetype step = std::max<qsizetype>(1, (all.size() - 2) / pieces);
    for (qsizetype at = 2; at < all.size(); at += step)
        host.script().after(1, all.mid(at, step), data[1] % 50);
    ostrel::Link link(host);
    try {
        link.sendAddress(1);
        switch (data[1] % 3) {
        case 0: link.receiveFrame(data[0] % 40, 200); break;
        case 1: link.receiveSizedFrame(); break;
        default: link.sendBytesAcked(all.left(16), 16); break;
        }
    } catch (const com::ComError&) {
        // A link failure, as the host receives it.
    }
    link.closePort();
    return 0;
}
