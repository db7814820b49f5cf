/*
 * Runs a site of simulated controllers, set up from site.json, behind one pseudo-terminal per
 * serial port and one TCP listener per network controller. Bytes from either side collect in a
 * buffer and go through serve, which cuts out frames, lets the addressed controller answer and
 * notes whether its state changed. Changed controllers are copied after a short delay and written
 * as JSON by a writer thread, one at a time. A line-based control channel acts on the same
 * controllers and uses the same way to disk. Apart from that writing, everything runs on the event
 * loop's thread, so the controllers need no lock.
 */
#include "platform/ctlsim/site.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTcpServer>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace brellix;

namespace ctlsim {

namespace {

// Takes literal IPv4 addresses whose top byte is 127: shifting 0x7F000000 right by 24 bits leaves
// 127. Host names do not parse and IPv6 addresses, the loopback one included, fail the protocol
// check.
bool isLoopbackIp(const QString& ip)
{
    QHostAddress a;
    return a.setAddress(ip) && a.protocol() == QAbstractSocket::IPv4Protocol && (a.toIPv4Address() >> 24) == 127;
}

// The most records one `fill` stores.
constexpr std::size_t kMaxFill = 100000;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Writes all bytes to a non-blocking descriptor. When it is full, poll waits up to 200 ms for
// room; the limit holds for each wait, not for the whole call. On false a part of the bytes may
// already have gone out, so the caller must not simply send them again. The event loop stands
// still meanwhile.
bool writeAll(int fd, const Bytes& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd p { fd, POLLOUT, 0 };
        if (::poll(&p, 1, 200) <= 0)
            return false;
    }
    return true;
}

} // namespace

// Hands each accepted connection's descriptor to `accepted`, which reads and
// writes it directly: a request is answered with one read and one write, with
// no buffering of the socket classes between.
class DescriptorServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;
    // Must be set before the event loop can deliver a connection, since it is called without a
    // check. The function takes over the descriptor and has to close it.
    std::function<void(int)> accepted;

protected:
    // The base version is not called, so no QTcpSocket is made and nothing else will close the
    // descriptor.
    void incomingConnection(qintptr fd) override { accepted(int(fd)); }
};

Site::Site(QObject* parent) : QObject(parent)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(200);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] { startSaving(); });
}

// save comes first because it also joins the writer thread; destroying a std::thread that is still
// joinable ends the program. m_connections holds just the open descriptors, so none is closed
// twice.
Site::~Site()
{
    save();
    for (int fd : std::as_const(m_connections))
        ::close(fd);
    for (auto& bus : m_buses) {
        if (bus->master >= 0)
            ::close(bus->master);
        if (bus->slave >= 0)
            ::close(bus->slave);
    }
}

// Compares text, so the number must have its four-digit form: "0007" is found, "7" is not. Returns
// null when there is no match; the site keeps ownership.
Controller* Site::controller(const QString& number) const
{
    for (const auto& c : m_controllers)
        if (c->number == number)
            return c.get();
    return nullptr;
}

// The order matters: the controllers must be loaded before their lines are opened, and the port
// map needs the paths that openBus finds. On failure, what was opened so far stays open until the
// site is destroyed.
bool Site::start(const Options& options, QString* error)
{
    m_options = options;
    if (!loadSite(error))
        return false;
    for (auto& bus : m_buses)
        if (!openBus(*bus, error))
            return false;
    // All network controllers share one port number, so each needs a loopback address of its own;
    // a second listener on the same address fails here.
    for (const auto& c : m_controllers)
        if (c->link == QLatin1String("net") && !listen(c.get(), error))
            return false;
    if (!m_options.portMap.isEmpty() && !writePortMap(error))
        return false;

    m_controlServer = new QLocalServer(this);
    // A socket left by an earlier run is taken over; any other file is not ours to remove.
    struct stat st {};
    const QByteArray controlPath = QFile::encodeName(m_options.controlPath);
    // lstat looks at the path itself and does not follow a symbolic link, so a link in the way is
    // refused as well, even one that points to a socket.
    if (::lstat(controlPath.constData(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            setError(error, QStringLiteral("control channel %1: a file that is not a socket is in the way")
                                .arg(m_options.controlPath));
            return false;
        }
        QLocalServer::removeServer(m_options.controlPath);
    }
    if (!m_controlServer->listen(m_options.controlPath)) {
        setError(error, QStringLiteral("control channel %1: %2").arg(m_options.controlPath, m_controlServer->errorString()));
        return false;
    }
    connect(m_controlServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_controlServer->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                // An incomplete line stays in the socket's buffer until its newline arrives;
                // several lines that came together are answered in order, one line each. Compact
                // JSON contains no line breaks, so it keeps to this too.
                while (s->canReadLine()) {
                    const QByteArray answer = control(s->readLine().trimmed());
                    s->write(answer + '\n');
                    s->flush();
                }
            });
        }
    });
    return true;
}

bool Site::loadSite(QString* error)
{
    QFile file(QDir(m_options.stateDir).filePath(QStringLiteral("site.json")));
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("cannot read %1").arg(file.fileName()));
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (doc.isNull()) {
        setError(error, QStringLiteral("%1: %2").arg(file.fileName(), parseError.errorString()));
        return false;
    }
    QMap<int, Bus*> buses;
    QSet<QString> numbers;
    for (const QJsonValue& v : doc.object().value(QStringLiteral("controllers")).toArray()) {
        const QJsonObject o = v.toObject();
        auto c = std::make_unique<Controller>();
        bool ok = false;
        const int n = o.value(QStringLiteral("number")).toString().toInt(&ok);
        // The set holds the plain number, so "7" and "0007" count as a repeat. The number must be
        // a JSON string: a JSON number reads as empty text here and is refused.
        if (!ok || n < 0 || n > 254 || numbers.contains(QString::number(n))) {
            setError(error, QStringLiteral("bad or repeated controller number in the site"));
            return false;
        }
        numbers.insert(QString::number(n));
        // Pads to four digits, 7 becoming "0007". This form also names the state file and is what
        // controller() looks for.
        c->number = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        c->type = o.value(QStringLiteral("type")).toString(QStringLiteral("A")) == QLatin1String("F")
            ? QStringLiteral("F")
            : QStringLiteral("A");
        c->password = o.value(QStringLiteral("password")).toString().left(6);
        c->link = o.value(QStringLiteral("link")).toString();
        if (c->link == QLatin1String("net")) {
            c->ip = o.value(QStringLiteral("ip")).toString();
            if (!isLoopbackIp(c->ip)) {
                setError(error, QStringLiteral("controller %1: only loopback addresses (127.0.0.0/8)").arg(c->number));
                return false;
            }
        } else if (c->link == QLatin1String("serial")) {
            c->port = o.value(QStringLiteral("port")).toInt();
            if (c->port < 1 || c->port > 255) {
                setError(error, QStringLiteral("controller %1: serial port 1 to 255").arg(c->number));
                return false;
            }
            // Controllers with the same port number share one bus and so one pseudo-terminal. Each
            // Bus is allocated on its own, so pointers to it stay good while m_buses grows.
            if (!buses.contains(c->port)) {
                m_buses.push_back(std::make_unique<Bus>());
                m_buses.back()->port = c->port;
                buses.insert(c->port, m_buses.back().get());
            }
            // The bus does not own its controllers. The pointer stays good when the unique_ptr
            // moves into m_controllers below, because the object itself does not move.
            buses[c->port]->controllers.append(c.get());
        } else {
            setError(error, QStringLiteral("controller %1: link is net or serial").arg(c->number));
            return false;
        }
        // Read after the site's values are set. Without a state file the controller starts with
        // those values and its defaults.
        QFile state(QDir(m_options.stateDir).filePath(c->number + QStringLiteral(".json")));
        if (state.open(QIODevice::ReadOnly))
            c->fromJson(QJsonDocument::fromJson(state.readAll()).object());
        // 0 stands for a store that has no name yet. The upper bound is exclusive, so the draw
        // gives 1 to 0xFFFFFFFE and never 0 again.
        if (c->store == 0)
            c->store = QRandomGenerator::global()->bounded(1u, 0xFFFFFFFFu);
        m_controllers.push_back(std::move(c));
    }
    return true;
}

bool Site::openBus(Bus& bus, QString* error)
{
    // Non-blocking, because readBus reads until nothing is left; a blocking read would stop the
    // whole event loop there.
    bus.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (bus.master < 0 || ::grantpt(bus.master) != 0 || ::unlockpt(bus.master) != 0) {
        setError(error, QStringLiteral("no pseudo-terminal for COM%1").arg(bus.port));
        return false;
    }
    bus.path = QString::fromLocal8Bit(::ptsname(bus.master));
    // The slave end is kept open for as long as the bus exists. On Linux, once the last slave
    // descriptor is closed, reading the master fails with EIO, so a client closing its port would
    // leave the notifier firing without end.
    bus.slave = ::open(bus.path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (bus.slave < 0) {
        setError(error, QStringLiteral("cannot open %1").arg(bus.path));
        return false;
    }
    // Raw mode on both ends: otherwise the terminal layer would echo bytes back, translate line
    // ends and hold input until a newline, all of which breaks binary frames.
    termios tio {};
    ::tcgetattr(bus.slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(bus.slave, TCSANOW, &tio);
    ::tcgetattr(bus.master, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(bus.master, TCSANOW, &tio);
    bus.notifier = new QSocketNotifier(bus.master, QSocketNotifier::Read, this);
    Bus* b = &bus;
    connect(bus.notifier, &QSocketNotifier::activated, this, [this, b] { readBus(b); });
    return true;
}

// Handles each complete frame in `buffer` and leaves an incomplete one there for the next read.
// `pick` maps an address to a controller, or null for silence; `send` passes a reply back along
// the line the request came from.
template <typename Pick, typename Send>
void Site::serve(QByteArray& buffer, Pick pick, Send send)
{
    for (;;) {
        Frame frame;
        std::size_t used = 0;
        const auto* data = reinterpret_cast<const uint8_t*>(buffer.constData());
        const ParseResult r = parseFrame(data, std::size_t(buffer.size()), frame, used);
        if (r == ParseResult::NeedMore)
            return;
        // Taken out before the frame is judged, so that skipped bytes go as well. The loop relies
        // on parseFrame using at least one byte whenever it does not ask for more; otherwise it
        // would never end.
        buffer.remove(0, qsizetype(used));
        if (r == ParseResult::Garbage || (frame.command & kReplyFlag))
            continue;
        Controller* c = pick(frame.address);
        if (!c)
            continue; // nobody on the line has that address: silence, as on a real bus
        Bytes reply;
        bool changed = false;
        if (c->handle(frame, reply, changed))
            send(reply);
        // Checked apart from the answer: a controller may change its state and still stay silent,
        // and that change must be saved too.
        if (changed)
            markChanged(c);
    }
}

void Site::readBus(Bus* bus)
{
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(bus->master, chunk, sizeof chunk);
        if (n <= 0)
            break;
        bus->buffer.append(chunk, qsizetype(n));
    }
    // Bounds the buffer when data piles up faster than frames come out of it. The newest bytes are
    // kept, as a request still under way stands at the end; parsing finds its place again from
    // there.
    if (bus->buffer.size() > qsizetype(4 * kMaxFrame))
        bus->buffer.remove(0, bus->buffer.size() - qsizetype(kMaxFrame));
    serve(
        bus->buffer,
        [bus](uint8_t address) -> Controller* {
            // At most one controller matches: loadSite refuses repeated numbers, and 0 to 254 fits
            // the one-byte address without wrapping.
            for (Controller* c : bus->controllers)
                if (c->address() == address)
                    return c;
            return nullptr;
        },
        [bus](const Bytes& reply) { writeAll(bus->master, reply); });
}

bool Site::listen(Controller* c, QString* error)
{
    auto* server = new DescriptorServer(this);
    if (!server->listen(QHostAddress(c->ip), quint16(m_options.netPort))) {
        setError(error, QStringLiteral("controller %1: %2:%3: %4")
                            .arg(c->number, c->ip)
                            .arg(m_options.netPort)
                            .arg(server->errorString()));
        return false;
    }
    m_servers.append(server);
    // Set after listening has begun but still in time, as connections are handed over by the event
    // loop, which cannot run before this function returns.
    server->accepted = [this, c](int fd) { openConnection(fd, c); };
    return true;
}

void Site::openConnection(int fd, Controller* c)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // each reply on the wire at once
    // Kept so that the destructor can close connections that are still open.
    m_connections.insert(fd);
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    // Held by the lambda below, so it lives as long as the notifier's connection and carries a
    // partial frame from one wake-up to the next.
    auto buffer = std::make_shared<QByteArray>();
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier, fd, c, buffer] {
        bool open = true;
        char chunk[8192];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n > 0) {
                buffer->append(chunk, qsizetype(n));
                if (std::size_t(n) < sizeof chunk)
                    break; // the rest, if any, wakes the notifier again
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // A read of 0 means the peer has closed, and errors other than "nothing there now" end
            // the connection too. Requests that arrived before the end are still carried out
            // below, but get no reply.
            open = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            break;
        }
        if (buffer->size() > qsizetype(4 * kMaxFrame))
            buffer->remove(0, buffer->size() - qsizetype(kMaxFrame));
        // The controller answers to the common network address and to its own; frames for other
        // addresses meet silence.
        serve(
            *buffer, [c](uint8_t address) { return address == kNetAddress || address == c->address() ? c : nullptr; },
            [&open, fd](const Bytes& reply) {
                // A peer that takes no reply for so long is gone: the connection is dropped
                // rather than left with half a frame on it.
                if (open && !writeAll(fd, reply))
                    open = false;
            });
        // The notifier is switched off before the close, or it would watch a dead descriptor, or
        // one whose number a new connection has taken. It is deleted later because this code runs
        // inside its signal and uses what the lambda holds.
        if (!open) {
            notifier->setEnabled(false);
            notifier->deleteLater();
            m_connections.remove(fd);
            ::close(fd);
        }
    });
}

// Puts the pseudo-terminal paths into the [Ports] section of the library's settings file. With
// port 3 on /dev/pts/5, an old line "com3 = /dev/pts/2" goes and "COM3=/dev/pts/5" comes directly
// below the heading. A file that does not exist yet is treated as empty and gets the section.
bool Site::writePortMap(QString* error)
{
    QStringList lines;
    QFile in(m_options.portMap);
    if (in.open(QIODevice::ReadOnly | QIODevice::Text))
        lines = QString::fromUtf8(in.readAll()).split(u'\n');
    // One line end is added when writing; without this step each run would leave another blank
    // line at the end.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    QSet<QString> ours;
    for (const auto& bus : m_buses)
        ours.insert(QStringLiteral("com%1").arg(bus->port));
    // Drop our ports' old lines wherever they stand in [Ports], keep everything else.
    int portsAt = -1;
    QString section;
    for (int i = 0; i < lines.size(); ++i) {
        const QString t = lines.at(i).trimmed();
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            section = t.mid(1, t.size() - 2).trimmed().toLower();
            if (section == QLatin1String("ports") && portsAt < 0)
                portsAt = i;
            continue;
        }
        // The next line moves into the freed place, so the index steps back to avoid skipping it.
        // portsAt stays right because the removed lines all stand below the first [Ports] heading.
        if (section == QLatin1String("ports") && ours.contains(t.section(u'=', 0, 0).trimmed().toLower()))
            lines.removeAt(i--);
    }
    if (portsAt < 0) {
        lines << QStringLiteral("[Ports]");
        portsAt = int(lines.size()) - 1;
    }
    int at = portsAt + 1;
    for (const auto& bus : m_buses)
        lines.insert(at++, QStringLiteral("COM%1=%2").arg(bus->port).arg(bus->path));
    // QSaveFile writes a temporary file and puts it in place on commit, so a failed write leaves
    // the old settings whole.
    QSaveFile out(m_options.portMap);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) {
        setError(error, QStringLiteral("cannot write %1").arg(m_options.portMap));
        return false;
    }
    out.write((lines.join(u'\n') + u'\n').toUtf8());
    if (!out.commit()) {
        setError(error, QStringLiteral("cannot write %1").arg(m_options.portMap));
        return false;
    }
    return true;
}

// A running timer is not started again, so steady traffic cannot put off the save. Changes at 0,
// 50 and 190 ms lead to one save at about 200 ms.
void Site::markChanged(Controller* c)
{
    m_changed.insert(c);
    if (!m_saveTimer.isActive())
        m_saveTimer.start();
}

// Returns when the state as of this call has been dealt with by the writer, which makes it fit for
// "sync" and for shutdown. It blocks the event loop until then.
void Site::save()
{
    startSaving();
    if (m_writer.joinable())
        m_writer.join();
}

void Site::startSaving()
{
    // The changed controllers are copied here and written on a thread of their
    // own: a state of many thousands of records takes a while to write and
    // sync, and the controllers go on answering meanwhile.
    std::vector<std::pair<QString, Controller>> changed;
    for (Controller* c : std::as_const(m_changed))
        changed.emplace_back(c->number, *c);
    // Cleared as soon as the copies exist: a change made while they are being written enters the
    // set anew and goes out with the next save.
    m_changed.clear();
    if (m_writer.joinable())
        m_writer.join(); // the states written before are written first
    if (changed.empty())
        return;
    // The thread gets the folder and the copies as its own and touches no member of the site. Qt
    // containers in the copies may still share data with the live controllers, which works across
    // threads because their reference counts are atomic and a change detaches first.
    m_writer = std::thread([dir = QDir(m_options.stateDir), changed = std::move(changed)] {
        for (const auto& [number, c] : changed) {
            QSaveFile out(dir.filePath(number + QStringLiteral(".json")));
            if (out.open(QIODevice::WriteOnly)) {
                out.write(QJsonDocument(c.toJson()).toJson(QJsonDocument::Indented));
                if (!out.commit())
                    qWarning("ctlsim: the state of %s could not be written", qPrintable(number));
            }
        }
    });
}

QJsonObject Site::endpoints() const
{
    QJsonObject ports;
    for (const auto& bus : m_buses)
        ports.insert(QStringLiteral("COM%1").arg(bus->port), bus->path);
    QJsonObject net;
    for (const auto& c : m_controllers)
        if (c->link == QLatin1String("net"))
            net.insert(c->number, QStringLiteral("%1:%2").arg(c->ip).arg(m_options.netPort));
    return QJsonObject { { QStringLiteral("ports"), ports }, { QStringLiteral("net"), net } };
}

// Runs one command line and returns its answer without a line end. Commands for the whole site
// come first; the others need a controller number as second word. Errors return early, past the
// markChanged at the end.
QByteArray Site::control(const QByteArray& line)
{
    const QStringList words = QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return "error: empty command";
    const QString cmd = words.at(0).toLower();
    auto arg = [&](int i, const QString& def = QString()) { return i < words.size() ? words.at(i) : def; };
    if (cmd == QLatin1String("ping"))
        return "ok";
    if (cmd == QLatin1String("ports"))
        return QJsonDocument(endpoints()).toJson(QJsonDocument::Compact);
    if (cmd == QLatin1String("sync")) {
        save();
        return "ok";
    }
    if (cmd == QLatin1String("quit")) {
        save();
        Q_EMIT quitRequested();
        return "ok";
    }
    bool ok = false;
    const int n = arg(1).toInt(&ok);
    // Padding lets the caller write 7 or 0007 for the same controller.
    Controller* c = ok ? controller(QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'))) : nullptr;
    if (!c)
        return "error: no such controller";
    if (cmd == QLatin1String("get"))
        return QJsonDocument(c->toJson()).toJson(QJsonDocument::Compact);
    QByteArray answer = "ok";
    if (cmd == QLatin1String("swipe")) {
        // Read as 64 bits so that a value too large shows up instead of wrapping: 4294967295
        // passes, 4294967296 is refused.
        const qint64 serial = arg(2).toLongLong(&ok);
        if (!ok || serial < 0 || serial > 0xFFFFFFFFLL)
            return "error: card serial";
        const int reader = arg(3, QStringLiteral("0")).toInt();
        // -1 lets the controller choose the record type from its card list.
        const int type = words.size() > 4 ? arg(4).toInt() : -1;
        answer = "ok " + c->swipe(uint32_t(serial), reader, type);
    } else if (cmd == QLatin1String("event")) {
        answer = "ok " + c->event(arg(2), arg(3, QStringLiteral("0")).toInt());
    } else if (cmd == QLatin1String("record")) {
        // store22 has one false for two causes, so the size of the store picks the message; when
        // it is full, a malformed record gets the "full" answer too.
        if (!c->store22(arg(2).toLatin1()))
            return c->records.size() >= Controller::kMaxRecords ? "error: the record store is full"
                                                                 : "error: a record has 22 printable characters";
    } else if (cmd == QLatin1String("fill")) {
        const int count = arg(2).toInt(&ok);
        if (!ok || count < 0 || std::size_t(count) > kMaxFill)
            return "error: fill 0 to " + QByteArray::number(qulonglong(kMaxFill)) + " records";
        // Checked before the first record, so a fill is stored whole or not at all: with 950000
        // records held, 60000 more are refused and 50000 fit exactly.
        if (c->records.size() + std::size_t(count) > Controller::kMaxRecords)
            return "error: the record store is full";
        // A count of 10 gives cards 1000000 to 1000009 at readers 0 to 7, then 0 and 1.
        for (int i = 0; i < count; ++i)
            c->swipe(uint32_t(1000000 + i), i % 8, 0);
    } else if (cmd == QLatin1String("reset")) {
        c->factoryReset();
    } else if (cmd == QLatin1String("present")) {
        c->presentedCard = uint32_t(arg(2).toLongLong());
    } else if (cmd == QLatin1String("mode")) {
        const QString m = arg(2);
        if (m == QLatin1String("normal"))
            c->mode = Controller::Mode::Normal;
        else if (m == QLatin1String("silent"))
            c->mode = Controller::Mode::Silent;
        else if (m == QLatin1String("garble"))
            c->mode = Controller::Mode::Garble;
        else
            return "error: mode normal, silent or garble";
    } else if (cmd == QLatin1String("fail")) {
        // Failures add up over several commands; "off" clears them all at once.
        if (arg(2) == QLatin1String("off"))
            c->failing.clear();
        else if (!arg(2).isEmpty())
            c->failing.insert(arg(2));
        else
            return "error: fail what";
    } else if (cmd == QLatin1String("alarm")) {
        // Every word but "off", or none, raises the alarm. Raising it also records an event,
        // clearing it does not.
        c->alarm = arg(2) != QLatin1String("off");
        if (c->alarm)
            c->event(QStringLiteral("!ALMALARM!"), 0);
    } else if (cmd == QLatin1String("password")) {
        // "-" stands for the empty password, since splitting the line drops empty words.
        c->password = arg(2) == QLatin1String("-") ? QString() : arg(2).left(6);
    } else if (cmd == QLatin1String("clock")) {
        // A time without an offset is taken as local time of the host.
        const QDateTime t = QDateTime::fromString(arg(2), Qt::ISODate);
        if (!t.isValid())
            return "error: clock yyyy-MM-ddTHH:mm:ss";
        c->setClock(t);
    } else {
        return "error: unknown command";
    }
    markChanged(c);
    return answer;
}

} // namespace ctlsim
