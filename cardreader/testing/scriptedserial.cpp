/*
 * Plays the far end of a serial line: writes are logged and counted against a queue of steps, and
 * a step that is reached becomes a reply with a due time on the clock. Replies are not pushed.
 * They move to the receive buffer when the caller counts, reads or waits, and that move raises the
 * receive event, so a delayed answer needs both time to pass and one of those calls.
 */
#include "cardreader/testing/scriptedserial.h"

#include "platform/com/com.h"

namespace ostrel {

ScriptedSerial::ScriptedSerial(rt::Clock* clock)
    : m_clock(clock)
{
}

ScriptedSerial& ScriptedSerial::after(int count, const QByteArray& reply, int delayMs)
{
    m_steps.push_back({ count, reply, delayMs });
    // A step can be met as soon as it is added, by a count of 0 or by surplus bytes of earlier
    // writes.
    advanceScript();
    return *this;
}

ScriptedSerial& ScriptedSerial::afterHex(int count, const QString& replyHex, int delayMs)
{
    return after(count, QByteArray::fromHex(replyHex.toLatin1()), delayMs);
}

QByteArray ScriptedSerial::writtenBytes() const
{
    QByteArray bytes;
    for (const WireByte& b : m_written)
        bytes.append(char(b.value));
    return bytes;
}

QString ScriptedSerial::writtenHex() const
{
    return QString::fromLatin1(writtenBytes().toHex(' ').toUpper());
}

QString ScriptedSerial::writtenParities() const
{
    QString parities;
    for (const WireByte& b : m_written)
        parities.append(QLatin1Char(b.parity));
    return parities;
}

void ScriptedSerial::clearLog()
{
    m_written.clear();
    m_events.clear();
    m_writesWhileClosed = 0;
}

void ScriptedSerial::setCommPort(int port)
{
    if (m_open)
        throw com::ComError(com::controlError(8000), QStringLiteral("SerialPort"),
            QStringLiteral("Operation valid only when the port is closed"));
    if (port < 1 || port > 255)
        throw com::ComError(
            com::controlError(8002), QStringLiteral("SerialPort"), QStringLiteral("Invalid port number"));
    m_commPort = port;
}

void ScriptedSerial::setOpen(bool open)
{
    if (open && !m_open)
        ++m_opens;
    m_open = open;
    if (!open) {
        // A closed port receives nothing: what was waiting is gone.
        m_in.clear();
        m_inPos = 0;
    }
}

void ScriptedSerial::advanceScript()
{
    while (!m_steps.empty() && m_sinceStep >= m_steps.front().count) {
        const Step step = m_steps.front();
        m_steps.pop_front();
        // Subtracting keeps the surplus: with steps of 4 and 2, one write of 6 bytes fires both,
        // and one of 5 leaves 1 towards the second.
        m_sinceStep -= step.count;
        if (!step.reply.isEmpty())
            m_pending.push_back({ clock().monotonicMs() + step.delayMs, step.reply });
    }
}

void ScriptedSerial::deliverDue()
{
    bool arrived = false;
    const qint64 now = clock().monotonicMs();
    // Only the front is tested, so replies keep script order even when a later one has the earlier
    // due time.
    while (!m_pending.empty() && m_pending.front().dueMs <= now) {
        // A reply that falls due while the port is closed is lost; one not yet due survives
        // closing and reopening.
        if (m_open) {
            if (m_inPos > 4096) {
                m_in.remove(0, m_inPos);
                m_inPos = 0;
            }
            m_in.append(m_pending.front().bytes);
            arrived = true;
        }
        m_pending.pop_front();
    }
    // Raised once after the loop, so the handler finds all due bytes in the buffer.
    if (arrived)
        notify(EvReceive);
}

void ScriptedSerial::notify(int code)
{
    m_events.append(code);
    if (m_handler)
        m_handler(code);
}

int ScriptedSerial::inBufferCount()
{
    deliverDue();
    return int(m_in.size() - m_inPos);
}

void ScriptedSerial::clearInBuffer()
{
    m_in.clear();
    m_inPos = 0;
}

void ScriptedSerial::setSettings(const QString& settings)
{
    m_settings = settings;
    const QString parity = settings.section(QLatin1Char(','), 1, 1).trimmed().toUpper();
    m_parity = parity.isEmpty() ? '?' : parity.at(0).toLatin1();
}

void ScriptedSerial::write(const QByteArray& bytes)
{
    for (const char b : bytes)
        m_written.append({ quint8(b), m_parity });
    if (!m_open) {
        m_writesWhileClosed += int(bytes.size());
        return;
    }
    m_sinceStep += int(bytes.size());
    // Runs before the send event, so its handler can already read a reply without delay.
    advanceScript();
    notify(EvSend);
}

QByteArray ScriptedSerial::read(int count)
{
    deliverDue();
    const qsizetype available = m_in.size() - m_inPos;
    const qsizetype n = count > 0 ? qMin<qsizetype>(count, available) : available;
    const QByteArray bytes = m_in.mid(m_inPos, n);
    m_inPos += n;
    return bytes;
}

void ScriptedSerial::waitForInput(int ms)
{
    clock().sleepMs(ms);
    deliverDue();
}

} // namespace ostrel
