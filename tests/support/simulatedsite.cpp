/*
 * Runs the ctlsim process for a test and talks to it over a control socket. The constructor fixes
 * the paths and addresses and points BRELLIX_CONFIG at a settings file that does not exist yet;
 * start() writes that file and site.json, launches the process and waits for its "ready" line.
 * After that, command() carries requests to the simulator, and state() and stop() are built on it.
 * Destruction stops the process before the environment is restored and the temporary folder goes.
 */
#include "tests/support/simulatedsite.h"

#include "platform/ctlsim/control.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QThread>

namespace testsupport {

SimulatedSite::Controller SimulatedSite::net(const QString& number, const QString& password, const QString& type)
{
    Controller c;
    c.number = number;
    c.password = password;
    c.type = type;
    return c;
}

SimulatedSite::Controller SimulatedSite::serial(const QString& number, int port, const QString& password,
                                                const QString& type)
{
    Controller c = net(number, password, type);
    c.link = QStringLiteral("serial");
    c.port = port;
    return c;
}

SimulatedSite::SimulatedSite(const QList<Controller>& controllers, const Timing& timing)
    : SimulatedSite(controllers, timing, QString())
{
}

SimulatedSite::SimulatedSite(const QList<Controller>& controllers, const Timing& timing, const QString& stateDir)
    : m_controllers(controllers), m_timing(timing)
{
    // The default state folder lies in m_dir and is deleted with this object; a folder given by
    // the caller stays, so a later site can be started on the same state.
    m_stateDir = stateDir.isEmpty() ? m_dir.filePath(QStringLiteral("state")) : stateDir;
    m_configPath = m_dir.filePath(QStringLiteral("brellix.ini"));
    m_controlPath = m_dir.filePath(QStringLiteral("control.sock"));
    // The indexes are kept because the addresses are no longer empty once chosen, and a retry must
    // still know which ones it may replace.
    for (int i = 0; i < m_controllers.size(); ++i)
        if (m_controllers.at(i).link == QLatin1String("net") && m_controllers.at(i).ip.isEmpty())
            m_autoIp << i;
    chooseAddresses();
    // The flag tells a variable that was set but empty from one that was not set, so that the
    // destructor can restore either.
    m_hadConfig = qEnvironmentVariableIsSet("BRELLIX_CONFIG");
    m_oldConfig = qgetenv("BRELLIX_CONFIG");
    qputenv("BRELLIX_CONFIG", m_configPath.toLocal8Bit());
}

SimulatedSite::~SimulatedSite()
{
    // The control socket lies in m_dir, so the process must be told to quit while that folder
    // still exists.
    stop();
    if (m_hadConfig)
        qputenv("BRELLIX_CONFIG", m_oldConfig);
    else
        qunsetenv("BRELLIX_CONFIG");
}

void SimulatedSite::chooseAddresses()
{
    // One random 127.a.b.0/24 per site keeps parallel tests apart on port 1868,
    // and away from the demo site's 127.0.0.x, which scripts/run starts beside them.
    const quint32 a = QRandomGenerator::global()->bounded(1, 255);
    const quint32 b = QRandomGenerator::global()->bounded(1, 255);
    int host = 1;
    for (int i : std::as_const(m_autoIp))
        m_controllers[i].ip = QStringLiteral("127.%1.%2.%3").arg(a).arg(b).arg(host++);
}

bool SimulatedSite::start()
{
    // Should another test hold the chosen addresses, try other ones.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Any failure leads to a retry, not just an address clash; m_error then holds the reason
        // of the latest failed attempt.
        if (startOnce())
            return true;
        // With every address given by the caller, another attempt would only repeat the same
        // setup.
        if (m_autoIp.isEmpty())
            return false;
        chooseAddresses();
    }
    return false;
}

bool SimulatedSite::startOnce()
{
    QDir().mkpath(m_stateDir);
    QJsonArray list;
    for (const Controller& c : m_controllers) {
        QJsonObject o { { QStringLiteral("number"), c.number },
                        { QStringLiteral("link"), c.link },
                        { QStringLiteral("type"), c.type },
                        { QStringLiteral("password"), c.password } };
        if (c.link == QLatin1String("net"))
            o.insert(QStringLiteral("ip"), c.ip);
        else
            o.insert(QStringLiteral("port"), c.port);
        list.append(o);
    }
    QFile site(QDir(m_stateDir).filePath(QStringLiteral("site.json")));
    if (!site.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write the site");
        return false;
    }
    site.write(QJsonDocument(QJsonObject { { QStringLiteral("controllers"), list } }).toJson());
    // Closing flushes the buffered text, which must be on disk before ctlsim is launched.
    site.close();
    QFile config(m_configPath);
    // Opening truncates the file, so each attempt begins with the [Timing] section alone.
    if (!config.open(QIODevice::WriteOnly | QIODevice::Text)) {
        m_error = QStringLiteral("cannot write the library settings");
        return false;
    }
    // The reply limit also serves as the connect limit: the defaults give ReplyMs=150, ByteMs=50,
    // ConnectMs=150 and Repeats=1.
    config.write(QStringLiteral("[Timing]\nReplyMs=%1\nByteMs=%2\nConnectMs=%3\nRepeats=%4\n")
                     .arg(m_timing.replyMs)
                     .arg(m_timing.byteMs)
                     .arg(m_timing.replyMs)
                     .arg(m_timing.repeats)
                     .toUtf8());
    config.close();

    QString folder = qEnvironmentVariable("VARNEL_PROGRAM_DIR");
    if (folder.isEmpty()) // run by hand from build/tests
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    const QString program = QDir(folder).filePath(QStringLiteral("ctlsim"));
    // Error output goes straight to the test's own; standard output stays readable here for the
    // "ready" line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, { QStringLiteral("--state"), m_stateDir, QStringLiteral("--portmap"), m_configPath,
                               QStringLiteral("--control"), m_controlPath });
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("cannot start %1").arg(program);
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    // Output is gathered across reads because the line may arrive in pieces, such as "rea" and
    // then "dy\n". Waiting in steps of 100 ms lets an early end of the process be noticed well
    // before the 10 seconds are up.
    while (!out.contains("ready\n") && timer.elapsed() < 10000) {
        if (m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("ctlsim ended at start");
            return false;
        }
        m_process.waitForReadyRead(100);
        out += m_process.readAllStandardOutput();
    }
    if (!out.contains("ready\n")) {
        m_error = QStringLiteral("ctlsim did not become ready");
        // End the process here, because m_process cannot be started again for the next attempt
        // while it still runs.
        stop();
        return false;
    }
    return true;
}

void SimulatedSite::stop()
{
    // This makes a repeated call harmless, as when a derived class stops the site before this
    // class's destructor does.
    if (m_process.state() == QProcess::NotRunning)
        return;
    command(QStringLiteral("quit"));
    // Allow 3 seconds for a clean exit, then kill and wait again so that the process is reaped.
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool SimulatedSite::running() const
{
    return m_process.state() == QProcess::Running;
}

QString SimulatedSite::ip(const QString& number) const
{
    // Numbers are compared as text, so "5" does not find "0005"; an unknown number gives an empty
    // string.
    for (const Controller& c : m_controllers)
        if (c.number == number)
            return c.ip;
    return QString();
}

QString SimulatedSite::command(const QString& line)
{
    return ctlsim::controlCommand(m_controlPath, line);
}

QJsonObject SimulatedSite::state(const QString& number)
{
    // An answer that is not a JSON object, such as an error line, gives an empty object.
    return QJsonDocument::fromJson(command(QStringLiteral("get ") + number).toUtf8()).object();
}

} // namespace testsupport
