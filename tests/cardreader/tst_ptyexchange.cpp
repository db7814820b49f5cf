/*
 * Runs the control's exchanges over a real pseudo-terminal, so that opening the port, byte timing
 * and Qt's notifications take part. PtyDevice answers from a thread on the master end, while the
 * control opens the slave end by the name that mapPort wrote to the settings file. A test creates
 * the device, maps a port number to it, starts play() if an answer is wanted, and then calls the
 * control. The tests share one growing settings file, so they use different port numbers.
 */
#include "cardreader/ostrel.h"
#include "cardreader/qtserialcomponent.h"

#include <QTemporaryDir>
#include <QTest>

#include <mutex>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The device end of a pseudo-terminal pair, played by a thread: reads the
// master side and answers as a reader answers About. Parity is not carried by a
// pseudo-terminal; the bytes and their timing are.
class PtyDevice {
public:
    // A failure at the master end returns before the slave is opened; m_slave stays -1 and
    // isValid() reports false.
    PtyDevice()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_slaveName = QString::fromLocal8Bit(::ptsname(m_master));
        // Held open so that the line keeps its raw settings while the control closes and reopens it.
        m_slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);
        termios raw {};
        ::tcgetattr(m_slave, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(m_slave, TCSANOW, &raw);
    }
    ~PtyDevice()
    {
        // The thread polls m_master, so it is stopped and joined before the descriptors are
        // closed. Destroying a joinable std::thread would end the program.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    bool isValid() const { return m_master >= 0 && m_slave >= 0; }
    QString slaveName() const { return m_slaveName; }

    // Plays the script: after `count` bytes from the control, write `reply`.
    void play(QList<QPair<int, QByteArray>> script)
    {
        // Captured by value, since the thread may outlive the caller's list. Call play() once per
        // device: assigning to a joinable std::thread terminates the program.
        m_thread = std::thread([this, script] {
            for (const auto& [count, reply] : script) {
                if (!readBytes(count))
                    return;
                ::write(m_master, reply.constData(), size_t(reply.size()));
            }
            readBytes(1); // the last acknowledgement
        });
    }
    QByteArray received() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

private:
    bool readBytes(int count)
    {
        int got = 0;
        while (got < count && !m_stop) {
            pollfd p { m_master, POLLIN, 0 };
            // The 20 ms limit brings the loop back to m_stop when the control sends nothing, so
            // that the destructor's join() can return.
            if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
                continue;
            char buf[64];
            // Asks for no more than is still missing, so bytes meant for the next step stay in the
            // terminal's queue.
            const ssize_t n = ::read(m_master, buf, size_t(qMin(count - got, int(sizeof buf))));
            if (n > 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_received.append(buf, n);
                got += int(n);
            }
        }
        return got == count;
    }

    int m_master = -1;
    int m_slave = -1;
    QString m_slaveName;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    QByteArray m_received;
    mutable std::mutex m_mutex;
};

} // namespace

class TstPtyExchange : public QObject {
    Q_OBJECT

    // Maps COMn to `path` in the control's settings file.
    void mapPort(int n, const QString& path)
    {
        QFile file(m_dir.filePath("ostrel.ini"));
        QVERIFY(file.open(QIODevice::Append | QIODevice::Text));
        // The heading is written once, with the first entry, and later calls append below it. The
        // remark after the semicolon must not become part of the device name.
        if (file.size() == 0)
            file.write("; test ports\n[Ports]\n");
        file.write(QStringLiteral("COM%1 = %2 ; pseudo-terminal\n").arg(n).arg(path).toLocal8Bit());
    }

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() { qputenv("OSTREL_CONFIG", m_dir.filePath("ostrel.ini").toLocal8Bit()); }

    void aboutOverAPseudoTerminal()
    {
        PtyDevice device;
        QVERIFY(device.isValid());
        mapPort(7, device.slaveName());
        QCOMPARE(ostrel::QtSerialComponent::deviceName(7), device.slaveName());
        QCOMPARE(ostrel::QtSerialComponent::deviceName(2), QStringLiteral("/dev/ttyS1"));

        ostrel::Ostrel control;
        control.setCommPort(7);
        control.setBaudRate(QStringLiteral("19200"));
        // After the four request bytes comes 03 03, the length 3 and its check. The
        // acknowledgement then brings 41 42 00 03: "AB", a zero byte and the check 41 xor 42 xor
        // 00 = 03.
        device.play({ { 4, QByteArray::fromHex("0303") }, { 1, QByteArray::fromHex("41420003") } });
        QCOMPARE(control.About(), QStringLiteral("AB"));
        QVERIFY(!control.serialComponent().isOpen());
        QCOMPARE(control.serialComponent().settings(), QStringLiteral("19200,S,8,1"));
        // About can return before the thread has read the last 26, so the comparison is retried.
        QTRY_COMPARE(device.received().toHex(' '), QByteArray("00 02 01 01 26 26"));
    }

    void silentDeviceOverAPseudoTerminalIsError2003()
    {
        // Without play() no thread runs and nothing answers.
        PtyDevice device;
        QVERIFY(device.isValid());
        mapPort(8, device.slaveName());
        ostrel::Ostrel control;
        control.setCommPort(8);
        QElapsedTimer timer;
        timer.start();
        try {
            control.ReadStatus(); // waits 0.05 s for its byte
            QFAIL("no error");
        } catch (const com::ComError& e) {
            QCOMPARE(e.code(), com::interfaceError(2003));
        }
        QVERIFY(timer.elapsed() >= 50);
        QVERIFY(!control.serialComponent().isOpen());
    }

    void handlerFailureDuringARealExchangeReachesTheCaller()
    {
        PtyDevice device;
        QVERIFY(device.isValid());
        mapPort(10, device.slaveName());
        ostrel::Ostrel control;
        control.setCommPort(10);
        device.play({ { 4, QByteArray::fromHex("0303") }, { 1, QByteArray::fromHex("41420003") } });
        // The host's handler calls back into the control from the serial port's own
        // notification and does not catch the refusal.
        QObject::connect(&control, &ostrel::Ostrel::OnComm, &control, [&] { control.About(); });
        // The refusal thrown inside the handler must come out of the outer About(). If the
        // exchange stops halfway, the device thread is still waiting for bytes and its destructor
        // ends it.
        try {
            control.About();
            QFAIL("no error");
        } catch (const com::ComError& e) {
            QCOMPARE(e.code(), com::RPC_E_SERVERCALL_RETRYLATER);
        }
    }

    void missingPortIsTheComponentsError()
    {
        mapPort(9, "/dev/no-such-port");
        ostrel::Ostrel control;
        control.setCommPort(9);
        try {
            control.About();
            QFAIL("no error");
        } catch (const com::ComError& e) {
            // The port component's own number comes through, not one of the control's 2000 codes.
            QCOMPARE(e.number(), 8002);
        }
    }
};

QTEST_MAIN(TstPtyExchange)
#include "tst_ptyexchange.moc"
