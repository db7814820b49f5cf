/*
 * Ties two screen names to functions that build a new dialog on request, the address dialog
 * starting with four empty boxes.
 */
#include "devices/forms/deviceforms.h"

#include "devices/forms/ipaddress.h"
#include "devices/forms/setnetpwd.h"
#include "platform/tormic/mjapplication.h"

namespace devices {

void registerExchangeForms()
{
    tormic::registerForm(QStringLiteral("setnetpwd"), [](QWidget* parent) { return new FrmSetnetpwd(parent); });
    tormic::registerForm(QStringLiteral("ipaddress"), [](QWidget* parent) { return new FrmIpaddress(QString(), parent); });
}

} // namespace devices
