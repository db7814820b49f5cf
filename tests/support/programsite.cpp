/*
 * Drives the program's own device code against the simulated controllers of the base class. The
 * base constructor has already set BRELLIX_CONFIG when start() binds the communication library,
 * and the simulator is launched after that. The registry helpers read controllers(), so call them
 * after start(), which may replace automatically chosen addresses while it retries.
 */
#include "tests/support/programsite.h"

#include "devices/exchange.h"
#include "devices/registry.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/protect.h"
#include "shell/zq.h"

#include <QCoreApplication>

namespace testsupport {

ProgramSite::~ProgramSite()
{
    // The library may still talk to the simulator until it is gone.
    stop();
    shell::releaseZq();
}

bool ProgramSite::start()
{
    QString folder = qEnvironmentVariable("VARNEL_PROGRAM_DIR");
    if (folder.isEmpty()) // run by hand from build/tests
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    const QString library = folder + QStringLiteral("/libbrellix.so");
    if (!shell::bindZq(library)) {
        m_bindError = QStringLiteral("cannot bind %1").arg(library);
        return false;
    }
    // error() prefers m_bindError, so a stale bind failure would hide the simulator's own reason.
    m_bindError.clear();
    return SimulatedSite::start();
}

QList<SimulatedSite::Controller> ProgramSite::netAndSerial(const QString& password)
{
    return { net(QStringLiteral("0005"), password), serial(QStringLiteral("0012"), 3, password) };
}

bool ProgramSite::enterControllers(devices::Registry& registry) const
{
    for (const Controller& c : controllers()) {
        // Read as decimal despite the leading zeros: "0005" gives 5 and "0012" gives 12.
        const int number = c.number.toInt();
        if (c.link == QLatin1String("net")) {
            if (!registry.setControllerMode(number, QStringLiteral("1")) || !registry.setControllerIp(number, c.ip))
                return false;
        } else {
            registry.setControllerPort(number, c.port);
        }
    }
    return true;
}

bool ProgramSite::registerSite(const QList<int>& doorsInUse) const
{
    devices::Registry r;
    if (!r.load() || !enterControllers(r))
        return false;
    for (int door : doorsInUse)
        if (!r.setDoorInUse(door, true))
            return false;
    // A refusal above returns before store() is reached.
    return r.store();
}

bool ProgramSite::storeCommDefaults() const
{
    // first() needs a non-empty list, so a site without controllers gets an empty password.
    const QString password = controllers().isEmpty() ? QString() : controllers().first().password;
    return rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("BaudRate"), QStringLiteral("9600"))
        && rt::iniWriteProtected(QStringLiteral("Defaults"), QStringLiteral("CommMiMa"), password);
}

bool ProgramSite::clearCardLists()
{
    for (const Controller& c : controllers()) {
        // Lift any injected fault first, since it could keep the controller from answering the
        // exchange below.
        command(QStringLiteral("fail ") + c.number + QStringLiteral(" off"));
        const bool net = c.link == QLatin1String("net");
        // A network controller gets mode "1" and speed 0, a serial one mode "0" and 9600 baud.
        devices::ControllerExchange exchange(
            { c.number, net ? QStringLiteral("1") : QStringLiteral("0"), c.port, c.ip }, net ? 0 : 9600);
        if (!exchange.open() || ZqClearList(exchange.devNo()) != 1)
            return false;
    }
    return true;
}

} // namespace testsupport
