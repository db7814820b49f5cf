/*
 * Turns a parsed site description into register entries and a serial speed. The seeding half loads
 * a Registry, refuses if a door is in use, fills in the controllers one by one and calls store
 * only after the loop has accepted them all. The speed half touches only the ini settings. Both
 * return a bool and put their outcome into the optional message.
 */
#include "demo/demosite.h"

#include "devices/paramtables.h"
#include "devices/registry.h"
#include "platform/runtime/profile.h"
#include "shell/menudef.h"

#include <QJsonArray>

namespace demo {

using namespace devices;

namespace {

// Gives false so that a caller can set its reason and leave in one return statement; with a null
// message the text is dropped.
bool fail(QString* message, const QString& text)
{
    if (message)
        *message = text;
    return false;
}

} // namespace

bool seedDemoSite(const QJsonObject& site, QString* message)
{
    const QJsonArray controllers = site.value(QStringLiteral("controllers")).toArray();
    if (controllers.isEmpty())
        return fail(message, QStringLiteral("the site names no controllers"));
    Registry registry;
    QString error;
    if (!registry.load(&error))
        return fail(message, error);
    // This runs before the first setter, so one door in use ends the seeding with nothing changed.
    for (const DoorRow& d : registry.doors()) {
        if (d.inUse)
            return fail(message, QStringLiteral("doors are in use already; the register is left as it is"));
    }
    for (const QJsonValue& v : controllers) {
        const QJsonObject c = v.toObject();
        bool ok = false;
        // The number must be a JSON string such as "3". A JSON number reads as an empty string
        // here, fails the conversion and is refused.
        const int number = c.value(QStringLiteral("number")).toString().toInt(&ok);
        if (!ok || number < 0 || number >= kControllers)
            return fail(
                message, QStringLiteral("controller number %1").arg(c.value(QStringLiteral("number")).toString()));
        // Any link other than "net", a missing one included, is taken as serial.
        const bool net = c.value(QStringLiteral("link")).toString() == QLatin1String("net");
        const QString type = c.value(QStringLiteral("type")).toString(QStringLiteral("A"));
        if (!registry.setControllerType(number, type))
            return fail(message, QStringLiteral("controller %1: type %2").arg(numberKey(number), type));
        registry.setControllerMode(number, net ? QStringLiteral("1") : QStringLiteral("0"));
        if (net) {
            if (!registry.setControllerIp(number, c.value(QStringLiteral("ip")).toString()))
                return fail(message, QStringLiteral("controller %1: address").arg(numberKey(number)));
        } else {
            registry.setControllerPort(number, c.value(QStringLiteral("port")).toInt(1));
        }
        // Type F takes only its first two door slots, but its doors still start at the
        // controller's usual multiple: controller 0 gets doors 0 and 1.
        const int doorSlots = type == QLatin1String("F") ? 2 : kDoorsPerController;
        for (int s = 0; s < doorSlots; ++s)
            registry.setDoorInUse(number * kDoorsPerController + s, true);
    }
    rt::EngineError e;
    if (!registry.store(&e))
        return fail(message, e.text);
    if (message)
        *message = QStringLiteral("%1 controllers registered").arg(controllers.size());
    return true;
}

bool setDemoSpeed(const QJsonObject& site, QString* message)
{
    // A speed already marked counts as success, so the description is not even looked at.
    if (shell::markedBaudBar() > 0) {
        if (message)
            *message = QStringLiteral("the serial speed is set already");
        return true;
    }
    // Converted to text because the menu's speeds are compared as strings; 19200 becomes "19200",
    // and a value that is not a number falls back to 9600.
    const QString speed = QString::number(site.value(QStringLiteral("baudRate")).toInt(9600));
    if (!shell::baudRates().contains(speed))
        return fail(message, QStringLiteral("serial speed %1").arg(speed));
    if (!rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("BaudRate"), speed))
        return fail(message, QStringLiteral("%1 cannot be written").arg(rt::iniPath()));
    if (message)
        *message = QStringLiteral("serial speed %1 bps").arg(speed);
    return true;
}

} // namespace demo
