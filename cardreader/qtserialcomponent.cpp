/*
 * Implements the serial component on QSerialPort with calls that block until done or timed out.
 * setOpen finds the device name in an ini file, opens it and applies the settings; write and
 * waitForInput then run Qt's wait functions, whose signals reach the owner's handler through
 * notify. An exception from that handler is kept in m_pendingError until a later step calls
 * rethrowPending. The port number can change only while the port is closed, and reading or writing
 * needs it open.
 */
#include "cardreader/qtserialcomponent.h"

#include "platform/com/com.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <dlfcn.h>
#include <termios.h>

#include <utility>

namespace ostrel {

namespace {
// Errors of the serial component, numbered as the communications control numbers them.
constexpr int kErrPortOpen = 8000; // operation not valid while the port is open
constexpr int kErrBadPort = 8002;
constexpr int kErrAlreadyOpen = 8005;
constexpr int kErrNotOpen = 8012;
constexpr int kErrSettings = 8015;
// Limit for a whole drain, not for each single wait in it.
constexpr int kDrainMs = 5000;
} // namespace

QtSerialComponent::QtSerialComponent()
{
    // These signals fire inside the wait functions below or from the host's event loop. The
    // connections end with m_port, a member, so the captured pointer does not outlive this object.
    QObject::connect(&m_port, &QSerialPort::readyRead, [this] { notify(EvReceive); });
    QObject::connect(&m_port, &QSerialPort::bytesWritten, [this](qint64) { notify(EvSend); });
}

QtSerialComponent::~QtSerialComponent()
{
    // Dropped first, so that closing cannot call into an owner that may already be going away.
    m_handler = {};
    if (m_port.isOpen())
        m_port.close();
}

QString QtSerialComponent::configPath()
{
    // The environment variable wins, then the file beside the module, then one in the current
    // directory.
    const QString named = qEnvironmentVariable("OSTREL_CONFIG");
    if (!named.isEmpty())
        return named;
    Dl_info info {};
    // Looks up the module that contains this very function, so the ini file is sought beside the
    // library and not beside the host's executable.
    if (::dladdr(reinterpret_cast<void*>(&QtSerialComponent::configPath), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + QStringLiteral("/ostrel.ini");
    return QStringLiteral("ostrel.ini");
}

QString QtSerialComponent::deviceName(int port)
{
    // Read anew at each opening, so an edited file takes effect the next time. In section [ports]
    // the line "COM3 = /dev/ttyUSB0 ; desk" gives /dev/ttyUSB0 for port 3; section and key ignore
    // case, and the first match with a value wins.
    QFile file(configPath());
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QString section;
        const QString key = QStringLiteral("com%1").arg(port);
        while (!file.atEnd()) {
            QString line = QString::fromLocal8Bit(file.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
                continue;
            if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
                section = line.mid(1, line.size() - 2).trimmed().toLower();
                continue;
            }
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (section != QLatin1String("ports") || eq < 0 || line.left(eq).trimmed().toLower() != key)
                continue;
            QString value = line.mid(eq + 1);
            // Only a semicolon after a blank starts a remark, so a device name may contain one.
            if (const qsizetype semi = value.indexOf(QLatin1String(" ;")); semi >= 0)
                value = value.left(semi);
            value = value.trimmed();
            if (!value.isEmpty())
                return value;
        }
    }
    // Ports count from 1 and the system's devices from 0: port 1 is /dev/ttyS0.
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
}

void QtSerialComponent::raise(int number, const QString& text) const
{
    throw com::ComError(com::controlError(number), QStringLiteral("SerialPort"), text);
}

void QtSerialComponent::notify(int code)
{
    // Called from inside the serial port's own signals, which must not be left by
    // an exception: what the handler throws is kept and thrown once Qt has returned.
    if (!m_handler)
        return;
    try {
        m_handler(code);
    } catch (...) {
        // The first error is kept; later ones are dropped until it has been thrown.
        if (!m_pendingError)
            m_pendingError = std::current_exception();
    }
}

void QtSerialComponent::rethrowPending()
{
    if (m_pendingError)
        std::rethrow_exception(std::exchange(m_pendingError, nullptr));
}

void QtSerialComponent::setCommPort(int port)
{
    if (m_port.isOpen())
        raise(kErrPortOpen, QStringLiteral("Operation valid only when the port is closed"));
    if (port < 1 || port > 255)
        raise(kErrBadPort, QStringLiteral("Invalid port number"));
    m_commPort = port;
}

void QtSerialComponent::setSettings(const QString& settings)
{
    // Four parts are expected, as in "9600,N,8,1". The rate must be a number and the parity one of
    // the five letters; the last two parts are left to applySettings.
    const QStringList parts = settings.split(QLatin1Char(','));
    bool ok = parts.size() == 4;
    if (ok)
        parts.at(0).toInt(&ok);
    // The length test is needed because contains also accepts an empty text or a run such as "NE".
    if (!ok || !QStringLiteral("NEOMS").contains(parts.at(1).trimmed().toUpper()) || parts.at(1).trimmed().size() != 1)
        raise(kErrSettings, QStringLiteral("Invalid settings"));
    m_settings = settings;
    // On a closed port the settings are only stored; setOpen applies them.
    if (m_port.isOpen())
        applySettings();
}

void QtSerialComponent::applySettings()
{
    const QStringList parts = m_settings.split(QLatin1Char(','));
    static const QHash<QChar, QSerialPort::Parity> parities = { { QLatin1Char('N'), QSerialPort::NoParity },
        { QLatin1Char('E'), QSerialPort::EvenParity }, { QLatin1Char('O'), QSerialPort::OddParity },
        { QLatin1Char('M'), QSerialPort::MarkParity }, { QLatin1Char('S'), QSerialPort::SpaceParity } };
    bool ok = m_port.setBaudRate(parts.at(0).toInt());
    // The setter stands before `&& ok`, so it runs even when an earlier one has failed.
    ok = m_port.setParity(parities.value(parts.at(1).trimmed().toUpper().at(0))) && ok;
    ok = m_port.setDataBits(QSerialPort::DataBits(parts.at(2).toInt())) && ok;
    ok = m_port.setStopBits(parts.at(3).trimmed() == QLatin1String("2") ? QSerialPort::TwoStop : QSerialPort::OneStop)
        && ok;
    if (!ok)
        raise(kErrSettings, QStringLiteral("Could not set comm state: %1").arg(m_port.errorString()));
}

void QtSerialComponent::setOpen(bool open)
{
    if (open == m_port.isOpen())
        return;
    if (!open) {
        // Let every written byte leave the line before the port (and maybe the parity) changes.
        QElapsedTimer timer;
        timer.start();
        // Each wait gets only what is left of the 5000 ms: after 1200 ms the next one may take
        // 3800.
        while (m_port.bytesToWrite() > 0 && timer.elapsed() < kDrainMs)
            m_port.waitForBytesWritten(int(kDrainMs - timer.elapsed()));
        // The loop above empties only Qt's buffer; tcdrain waits until the system has sent its
        // own.
        if (m_port.handle() >= 0)
            ::tcdrain(m_port.handle());
        m_port.close();
        // Thrown only now, so an error from the handler does not keep the port open.
        rethrowPending();
        return;
    }
    m_port.setPortName(deviceName(m_commPort));
    if (!m_port.open(QIODevice::ReadWrite)) {
        // Number and text are fetched before clearError resets them.
        const auto error = m_port.error();
        const QString why = m_port.errorString();
        m_port.clearError();
        if (error == QSerialPort::DeviceNotFoundError)
            raise(kErrBadPort, QStringLiteral("Invalid port number: %1").arg(why));
        // Qt reports a port held by another process as a permission error, hence this number.
        if (error == QSerialPort::PermissionError)
            raise(kErrAlreadyOpen, QStringLiteral("Port already open: %1").arg(why));
        raise(kErrSettings, QStringLiteral("Cannot open the port: %1").arg(why));
    }
    try {
        applySettings();
    } catch (...) {
        // Without this the caller would see a failed opening and yet have an open port.
        m_port.close();
        throw;
    }
}

int QtSerialComponent::inBufferCount()
{
    if (!m_port.isOpen())
        raise(kErrNotOpen, QStringLiteral("Port is not open"));
    // Notifications raised while the host's messages ran (readyRead) end up here.
    rethrowPending();
    return int(m_port.bytesAvailable());
}

void QtSerialComponent::clearInBuffer()
{
    if (m_port.isOpen()) {
        m_port.clear(QSerialPort::Input);
        m_port.readAll();
    }
}

void QtSerialComponent::clearOutBuffer()
{
    if (m_port.isOpen())
        m_port.clear(QSerialPort::Output);
}

void QtSerialComponent::write(const QByteArray& bytes)
{
    if (!m_port.isOpen())
        raise(kErrNotOpen, QStringLiteral("Port is not open"));
    m_port.write(bytes);
    QElapsedTimer timer;
    timer.start();
    // Waiting here also makes Qt report the written bytes, so the handler gets EvSend before write
    // returns.
    while (m_port.bytesToWrite() > 0 && timer.elapsed() < kDrainMs)
        m_port.waitForBytesWritten(int(kDrainMs - timer.elapsed()));
    rethrowPending();
}

QByteArray QtSerialComponent::read(int count)
{
    if (!m_port.isOpen())
        raise(kErrNotOpen, QStringLiteral("Port is not open"));
    // A count of zero or less takes everything received so far; otherwise fewer bytes than asked
    // for may come back.
    return count > 0 ? m_port.read(count) : m_port.readAll();
}

void QtSerialComponent::waitForInput(int ms)
{
    // A closed port sleeps for the same time, so a caller that polls in a loop does not spin.
    if (m_port.isOpen())
        m_port.waitForReadyRead(ms);
    else if (ms > 0)
        QThread::msleep(ms);
    rethrowPending();
}

} // namespace ostrel
