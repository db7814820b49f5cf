#pragma once

#include "cardreader/serialcomponent.h"

#include "platform/runtime/clock.h"

#include <QList>
#include <QStringList>

#include <deque>

namespace ostrel {

// A serial component that plays a scripted device: it records every byte the
// control writes with the parity of the line at that moment, and answers from a
// script of steps. Time passes on the clock it is given (waits advance a test clock).
class ScriptedSerial : public SerialComponent {
public:
    struct WireByte {
        quint8 value;
        char parity; // 'M', 'S', 'N', 'E' or 'O'
    };

    // clock: not owned; nullptr uses rt::clock().
    explicit ScriptedSerial(rt::Clock* clock = nullptr);

    // Script: once the control has written `count` more bytes (counted from the
    // previous step), the device answers `reply`, `delayMs` later. Steps run in order;
    // a device that stays silent simply has no further step.
    ScriptedSerial& after(int count, const QByteArray& reply, int delayMs = 0);
    // Same with the reply as hex text ("26 0A 0A"; blanks allowed).
    ScriptedSerial& afterHex(int count, const QString& replyHex, int delayMs = 0);
    int pendingSteps() const { return int(m_steps.size()); }

    // What went out.
    const QList<WireByte>& written() const { return m_written; }
    QByteArray writtenBytes() const;
    // Upper-case hex of the written bytes, blank-separated ("00 02 01 01").
    QString writtenHex() const;
    // The parity of each written byte, as "MSSS".
    QString writtenParities() const;
    // Bytes written while the port was closed (the control must never do that).
    int writesWhileClosed() const { return m_writesWhileClosed; }
    QList<int> events() const { return m_events; }
    int opens() const { return m_opens; }
    // Raises a notification with any event code, as the component does for line events.
    void raiseEvent(int code) { notify(code); }
    void clearLog();

    int commPort() const override { return m_commPort; }
    void setCommPort(int port) override;
    bool isOpen() const override { return m_open; }
    void setOpen(bool open) override;
    void setSettings(const QString& settings) override;
    QString settings() const override { return m_settings; }
    int inBufferCount() override;
    void clearInBuffer() override;
    void clearOutBuffer() override { }
    void write(const QByteArray& bytes) override;
    QByteArray read(int count) override;
    void waitForInput(int ms) override;
    void setEventHandler(std::function<void(int)> handler) override { m_handler = std::move(handler); }

private:
    struct Step {
        int count;
        QByteArray reply;
        int delayMs;
    };
    struct Pending {
        qint64 dueMs;
        QByteArray bytes;
    };
    rt::Clock& clock() const { return m_clock ? *m_clock : rt::clock(); }
    void advanceScript();
    void deliverDue();
    void notify(int code);

    rt::Clock* m_clock;
    std::deque<Step> m_steps;
    std::deque<Pending> m_pending;
    int m_sinceStep = 0;
    QList<WireByte> m_written;
    QList<int> m_events;
    QByteArray m_in;
    qsizetype m_inPos = 0;
    QString m_settings = QStringLiteral("9600,N,8,1");
    char m_parity = 'N'; // of m_settings, read once when they are set
    int m_commPort = 1;
    bool m_open = false;
    int m_opens = 0;
    int m_writesWhileClosed = 0;
    std::function<void(int)> m_handler;
};

} // namespace ostrel
