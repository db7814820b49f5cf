#pragma once

#include "cardreader/serialcomponent.h"

#include <QSerialPort>

#include <exception>

namespace ostrel {

// The serial component on Qt SerialPort. Port n is the device that the
// control's settings file maps "COMn" to, else /dev/ttyS<n-1>:
//   [Ports]
//   COM3=/dev/pts/7
// The file is ostrel.ini beside the library, or the file named by OSTREL_CONFIG;
// it is read at every open. Mark and space parity are real parity settings of the line.
class QtSerialComponent : public SerialComponent {
public:
    QtSerialComponent();
    ~QtSerialComponent() override;

    // The settings file in use.
    static QString configPath();
    // The device path of port n.
    static QString deviceName(int port);

    int commPort() const override { return m_commPort; }
    void setCommPort(int port) override;
    bool isOpen() const override { return m_port.isOpen(); }
    void setOpen(bool open) override;
    void setSettings(const QString& settings) override;
    QString settings() const override { return m_settings; }
    int inBufferCount() override;
    void clearInBuffer() override;
    void clearOutBuffer() override;
    void write(const QByteArray& bytes) override;
    QByteArray read(int count) override;
    void waitForInput(int ms) override;
    void setEventHandler(std::function<void(int)> handler) override { m_handler = std::move(handler); }

private:
    void applySettings();
    [[noreturn]] void raise(int number, const QString& text) const;
    void notify(int code);
    void rethrowPending();

    QSerialPort m_port;
    int m_commPort = 1;
    QString m_settings = QStringLiteral("9600,N,8,1");
    std::function<void(int)> m_handler;
    std::exception_ptr m_pendingError;
};

} // namespace ostrel
