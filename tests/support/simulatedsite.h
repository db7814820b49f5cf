#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// The communication library's time limits while a test runs: short, so that a
// silent controller costs a test a fraction of a second.
struct SimulatedTiming {
    int replyMs = 150;
    int byteMs = 50;
    int repeats = 1;
};

// A controller simulator (build/bin/ctlsim) started for one test: its
// controllers on loopback addresses and pseudo-terminals, its own state folder,
// and the communication library's settings file pointed at it (BRELLIX_CONFIG)
// with short time limits. Stopped and the environment restored when destroyed.
class SimulatedSite {
public:
    struct Controller {
        QString number; // "0001"
        QString link = QStringLiteral("net"); // "net" or "serial"
        int port = 0; // serial: the COM number of its bus
        QString ip; // net: left empty, a free loopback address is chosen
        QString type = QStringLiteral("A");
        QString password;
    };
    static Controller net(const QString& number, const QString& password = QString(),
                          const QString& type = QStringLiteral("A"));
    static Controller serial(const QString& number, int port, const QString& password = QString(),
                             const QString& type = QStringLiteral("A"));
    using Timing = SimulatedTiming;

    explicit SimulatedSite(const QList<Controller>& controllers, const Timing& timing = Timing());
    SimulatedSite(const QList<Controller>& controllers, const Timing& timing, const QString& stateDir);
    ~SimulatedSite();

    // Starts the simulator and waits until it listens. False with the reason in error().
    bool start();
    void stop();
    bool running() const;
    QString error() const { return m_error; }

    // The IPv4 address text of a network controller (its DevNo).
    QString ip(const QString& number) const;
    // The controllers as started, network ones with their chosen addresses.
    const QList<Controller>& controllers() const { return m_controllers; }
    QString stateDir() const { return m_stateDir; }
    QString configPath() const { return m_configPath; }

    // One control command, e.g. "swipe 1 1234567890 0", and the simulator's answer line.
    QString command(const QString& line);
    bool ok(const QString& line) { return command(line).startsWith(QLatin1String("ok")); }
    // What a controller holds (see its state file): settings, cards, records, title...
    QJsonObject state(const QString& number);

private:
    bool startOnce();
    void chooseAddresses();
    QList<Controller> m_controllers;
    QList<int> m_autoIp; // controllers whose address this helper chose
    Timing m_timing;
    QTemporaryDir m_dir;
    QString m_stateDir;
    QString m_configPath;
    QString m_controlPath;
    QProcess m_process;
    QString m_error;
    QByteArray m_oldConfig;
    bool m_hadConfig = false;
};

} // namespace testsupport
