/*
 * Reads card serials from a controller or from an issuing device and turns them into ten-digit
 * card numbers, which can be looked up or added in the card table. The issuing device is driven
 * through a library loaded at run time, whose functions IssuerLibrary resolves and wraps. Both
 * reading classes follow the same course: start opens the connection, readOnce gives a number or
 * nothing, and finish closes it.
 */
#include "cards/intake.h"

#include "platform/runtime/progfolder.h"
#include "shell/numbering.h"
#include "shell/zq.h"

#include <cstdlib>

namespace cards {

namespace {
QString tenDigits(quint64 value)
{
    // Pads with zeros on the left, so 12345 becomes 0000012345. Longer values would not be cut,
    // but a 32-bit serial never needs more than ten digits.
    return QStringLiteral("%1").arg(value, 10, 10, QLatin1Char('0'));
}
} // namespace

QString cardNumberFromControllerSerial(int32_t serial)
{
    // Widened to 64 bits before the sign is dropped, because the lowest 32-bit value has no
    // positive counterpart in 32 bits: -2147483648 gives 2147483648, and -5 gives 0000000005.
    return tenDigits(quint64(std::llabs(qint64(serial))));
}

QString cardNumberFromIssuerSerial(int32_t serial)
{
    // Keeps the low 24 bits only, so the number is at most 0016777215, which is also the result
    // for serial -1.
    return tenDigits(quint64(uint32_t(serial) & 0xFFFFFFu));
}

bool cardInStock(const QString& number)
{
    return rt::Database::scalar(QStringLiteral("SELECT count(*) FROM \"card\" WHERE \"卡编号\" = ?"), { number }).toInt() > 0;
}

bool appendCard(const QString& number, rt::EngineError* error)
{
    // The numbering call and the insert share one transaction, and commit is reached only when
    // both have succeeded.
    rt::Transaction transaction;
    if (!shell::zidongbianhao(QStringLiteral("card"), nullptr, error))
        return false;
    if (!rt::Database::exec(QStringLiteral("INSERT INTO \"card\"(\"卡编号\") VALUES (?)"), { number }, error))
        return false;
    return transaction.commit();
}

IssuerLibrary::~IssuerLibrary()
{
    release();
}

bool IssuerLibrary::bind(const QString& path)
{
    // Drops an earlier binding first, so that a failed attempt leaves the object unbound and not
    // tied to the old library.
    release();
    m_lib = std::make_unique<QLibrary>(path.isEmpty() ? rt::progPath(QStringLiteral("libtavrex.so")) : path);
    if (!m_lib->load()) {
        m_lib.reset();
        return false;
    }
    m_select = reinterpret_cast<decltype(m_select)>(m_lib->resolve("SelectDevType"));
    m_open = reinterpret_cast<decltype(m_open)>(m_lib->resolve("OpenCommPort"));
    m_timeOver = reinterpret_cast<decltype(m_timeOver)>(m_lib->resolve("SetTimeOver"));
    m_read = reinterpret_cast<decltype(m_read)>(m_lib->resolve("ReadCardSN"));
    m_close = reinterpret_cast<decltype(m_close)>(m_lib->resolve("CloseCommPort"));
    // All or nothing: if one function is missing, the library is released again. The wrappers can
    // therefore test m_bound alone before using a pointer.
    m_bound = m_select && m_open && m_timeOver && m_read && m_close;
    if (!m_bound)
        release();
    return m_bound;
}

void IssuerLibrary::release()
{
    // The pointers lead into the library's code, so they are cleared before it is unloaded.
    m_bound = false;
    m_select = nullptr;
    m_open = nullptr;
    m_timeOver = nullptr;
    m_read = nullptr;
    m_close = nullptr;
    if (m_lib) {
        // Unloading is explicit because destroying a QLibrary object leaves the library loaded.
        m_lib->unload();
        m_lib.reset();
    }
}

int32_t IssuerLibrary::ZqYSelectDevType(int32_t devType) const
{
    // Unbound, this gives 0, which IssuerReading takes as a failure since it accepts only 1.
    return m_bound ? m_select(devType) : 0;
}

int32_t IssuerLibrary::ZqYOpenCommPort(const char* port, int32_t baud) const
{
    // Here the failure value is -1, the same value IssuerReading uses for a port that is not open.
    return m_bound ? m_open(port, baud) : -1;
}

int32_t IssuerLibrary::ZqYSetTimeOver(int32_t hdc, int32_t devNo, int32_t timeOut) const
{
    return m_bound ? m_timeOver(hdc, devNo, timeOut) : 0;
}

int32_t IssuerLibrary::ZqYReadCardSN(int32_t hdc, int32_t devNo, int32_t doorNo, int32_t* cardSN) const
{
    return m_bound ? m_read(hdc, devNo, doorNo, cardSN) : 0;
}

void IssuerLibrary::ZqYCloseCommPort(int32_t hdc) const
{
    if (m_bound)
        m_close(hdc);
}

ControllerReading::ControllerReading(const devices::CommFields& reader, int baudRate) : m_exchange(reader, baudRate) { }

CardReading::Start ControllerReading::start()
{
    return m_exchange.open() ? Start::Started : Start::PortFailed;
}

std::optional<QString> ControllerReading::readOnce()
{
    int32_t serial = 0;
    // A serial of 0 counts as no card even when the call reports 1.
    if (ZqReadCardSN(m_exchange.devNo(), &serial) != 1 || serial == 0)
        return std::nullopt;
    return cardNumberFromControllerSerial(serial);
}

void ControllerReading::interrupt()
{
    ZqStopOpCard(m_exchange.devNo()); // its result is not looked at
}

void ControllerReading::finish()
{
    m_exchange.close();
}

// Kind 1 starts at 9600 baud, any other kind at 19200. The port name is kept as Latin-1 bytes
// because the library takes a plain char pointer.
IssuerReading::IssuerReading(const IssuerLibrary& library, int kind, const QString& port)
    : m_library(library), m_kind(kind), m_port(port.toLatin1()), m_baudRate(kind == 1 ? 9600 : 19200)
{
}

IssuerReading IssuerReading::reader(const IssuerLibrary& library, const QString& port, int baudRate, int readerNo)
{
    // The desktop reader of the older new-card screens is the IC device.
    IssuerReading r(library, 1, port);
    // Replaces the rate derived from the kind, and m_controllerNumbers below switches readOnce to
    // the controller's way of numbering.
    r.m_baudRate = baudRate;
    r.m_devNo = readerNo;
    r.m_controllerNumbers = true;
    return r;
}

// The device kind is selected before the port is opened, and the timeout needs the handle that
// opening returns. Refused means the device kind or the timeout was not accepted, PortFailed that
// the port did not open.
CardReading::Start IssuerReading::start()
{
    if (m_library.ZqYSelectDevType(m_kind) != 1)
        return Start::Refused;
    m_handle = m_library.ZqYOpenCommPort(m_port.constData(), m_baudRate);
    if (m_handle == -1)
        return Start::PortFailed;
    if (m_library.ZqYSetTimeOver(m_handle, m_devNo, kTimeOut) != 1) {
        // The port is already open at this point, so it is closed here; resetting the handle keeps
        // a later finish from closing it twice.
        m_library.ZqYCloseCommPort(m_handle);
        m_handle = -1;
        return Start::Refused;
    }
    return Start::Started;
}

std::optional<QString> IssuerReading::readOnce()
{
    int32_t serial = 0;
    if (m_library.ZqYReadCardSN(m_handle, m_devNo, kDoorNo, &serial) != 1)
        return std::nullopt;
    // The same card gets different numbers in the two modes: serial 16777221 gives 0016777221 here
    // but 0000000005 below, where only the low 24 bits count.
    if (m_controllerNumbers)
        return serial == 0 ? std::nullopt : std::optional<QString>(cardNumberFromControllerSerial(serial));
    return cardNumberFromIssuerSerial(serial);
}

void IssuerReading::finish()
{
    // Can be called after a failed start or a second time, as the handle is then -1 and nothing is
    // closed.
    if (m_handle != -1)
        m_library.ZqYCloseCommPort(m_handle);
    m_handle = -1;
}

} // namespace cards
