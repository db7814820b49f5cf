// The controller simulator: the controllers of a site as one program, reached by
// the communication library over loopback TCP and pseudo-terminals.

#include "platform/ctlsim/site.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
// A signal handler may do little more than call write, so it sends one byte into this pipe and the
// event loop, watching the other end, does the quitting. Both ends are -1 until main has opened
// the pipe.
int g_signalPipe[2] = { -1, -1 };
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &c, 1);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Controller simulator"));
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("state"), QStringLiteral("Folder with site.json and the controllers' state."),
                       QStringLiteral("folder") });
    parser.addOption({ QStringLiteral("portmap"), QStringLiteral("Library settings file to receive the COM ports."),
                       QStringLiteral("file") });
    parser.addOption({ QStringLiteral("control"), QStringLiteral("Local socket of the control channel."),
                       QStringLiteral("path") });
    parser.addOption({ QStringLiteral("net-port"), QStringLiteral("TCP port of the network controllers."),
                       QStringLiteral("port"), QStringLiteral("1868") });
    parser.process(app);
    if (!parser.isSet(QStringLiteral("state"))) {
        std::fprintf(stderr, "ctlsim: --state <folder> is required\n");
        return 2;
    }
    ctlsim::Options options;
    options.stateDir = QDir(parser.value(QStringLiteral("state"))).absolutePath();
    options.portMap = parser.value(QStringLiteral("portmap"));
    // A relative socket path counts from the current folder (a bare name would
    // otherwise be sought in the temporary folder).
    options.controlPath = parser.isSet(QStringLiteral("control"))
        ? QFileInfo(parser.value(QStringLiteral("control"))).absoluteFilePath()
        : QDir(options.stateDir).filePath(QStringLiteral("control.sock"));
    options.netPort = parser.value(QStringLiteral("net-port")).toInt();

    // The pipe comes before the handlers, which write to it. A signal that arrives before the
    // event loop runs is not lost: its byte waits in the pipe and ends the loop once it starts.
    if (::pipe(g_signalPipe) != 0)
        return 1;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    // With SIGPIPE ignored, writing to a connection the peer has closed fails with an error that
    // writeAll reports, instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    ctlsim::Site site;
    // The signal is emitted inside Site::control, before the answer to the command is written. The
    // queued connection lets that handler finish first.
    QObject::connect(&site, &ctlsim::Site::quitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    QString error;
    if (!site.start(options, &error)) {
        std::fprintf(stderr, "ctlsim: %s\n", qPrintable(error));
        return 1;
    }
    // By now the ports and the control socket are open, so a parent process may connect on reading
    // this line. Without the flush it would stay in the buffer when stdout is a pipe.
    std::printf("ready\n");
    std::fflush(stdout);
    const int rc = app.exec();
    // Writes the changes whose save timer had not yet run out and waits for the writer thread.
    site.save();
    return rc;
}
