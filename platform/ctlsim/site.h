#pragma once

// The simulated site: its controllers, the network endpoints (one loopback
// address each) and the serial buses (one pseudo-terminal per port number), the
// control channel, and the controllers' state kept in the state folder.

#include "platform/ctlsim/controller.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <memory>
#include <thread>
#include <vector>

class QLocalServer;
class QSocketNotifier;

namespace ctlsim {

class DescriptorServer;

struct Options {
    QString stateDir; // holds site.json and one <number>.json per controller
    QString portMap; // the library's settings file that gets the pty paths; empty: none
    QString controlPath; // local socket of the control channel
    int netPort = 1868;
};

class Site : public QObject {
    Q_OBJECT
public:
    explicit Site(QObject* parent = nullptr);
    ~Site() override;

    // Reads the site and the stored state, opens every endpoint and the control
    // channel, and writes the port map. False with `error` when any of it fails.
    bool start(const Options& options, QString* error);
    // Writes every changed controller's state now, and waits until it is written.
    void save();

    // One control command line and its answer (see PROTOCOL.md).
    QByteArray control(const QByteArray& line);
    Controller* controller(const QString& number) const;
    QJsonObject endpoints() const;

Q_SIGNALS:
    void quitRequested();

private:
    struct Bus {
        int port = 0;
        int master = -1;
        int slave = -1; // kept open so that the line stays up between the library's openings
        QString path;
        QSocketNotifier* notifier = nullptr;
        QByteArray buffer;
        QList<Controller*> controllers;
    };

    bool loadSite(QString* error);
    bool openBus(Bus& bus, QString* error);
    bool listen(Controller* c, QString* error);
    // Serves the requests that come on the accepted connection `fd` to controller `c`.
    void openConnection(int fd, Controller* c);
    bool writePortMap(QString* error);
    void readBus(Bus* bus);
    // Takes the complete request frames off `buffer` and answers each through `send`.
    template <typename Pick, typename Send>
    void serve(QByteArray& buffer, Pick pick, Send send);
    void markChanged(Controller* c);
    // Begins writing the changed controllers' states without waiting for it.
    void startSaving();

    Options m_options;
    std::vector<std::unique_ptr<Controller>> m_controllers;
    std::vector<std::unique_ptr<Bus>> m_buses;
    QList<DescriptorServer*> m_servers;
    QSet<int> m_connections; // the network controllers' open connections
    QLocalServer* m_controlServer = nullptr;
    QSet<Controller*> m_changed;
    QTimer m_saveTimer;
    std::thread m_writer; // writes the states last taken
};

} // namespace ctlsim
