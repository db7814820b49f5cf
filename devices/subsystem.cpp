#include "devices/forms/deviceforms.h"
#include "devices/forms/door.h"
#include "devices/forms/news.h"
#include "devices/forms/option.h"
#include "devices/forms/reader.h"
#include "devices/forms/reader2.h"
#include "devices/forms/timer.h"
#include "devices/forms/title.h"
#include "devices/forms/xiafa.h"
#include "devices/paramtables.h"
#include "devices/shortmessage.h"
#include "platform/tormic/mjapplication.h"

namespace devices {

// The tables, views and screens of the controller and door configuration.
void registerSubsystem()
{
    declareParameterTables();
    declareNewsTables();
    registerExchangeForms();
    tormic::registerForm(QStringLiteral("door"), [](QWidget* parent) { return FrmDoor::create(parent); });
    tormic::registerForm(QStringLiteral("reader"), [](QWidget* parent) { return new FrmReader(parent); });
    tormic::registerForm(QStringLiteral("reader2"), [](QWidget* parent) { return new FrmReader2(parent); });
    registerOptionForm();
    tormic::registerForm(QStringLiteral("timer"), [](QWidget* parent) { return new FrmTimer(parent); });
    tormic::registerForm(QStringLiteral("xiafa"), [](QWidget* parent) { return new FrmXiaFa(parent); });
    tormic::registerForm(QStringLiteral("title"), [](QWidget* parent) { return FrmTitle::create(parent); });
    tormic::registerForm(QStringLiteral("news"), [](QWidget* parent) { return FrmNews::create(parent); });
}

} // namespace devices
