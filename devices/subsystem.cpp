#include "devices/bells.h"
#include "devices/doorpasswords.h"
#include "devices/forms/baonao.h"
#include "devices/forms/copycs.h"
#include "devices/forms/deviceforms.h"
#include "devices/forms/door.h"
#include "devices/forms/optioncontroller.h"
#include "devices/forms/optiongroups.h"
#include "devices/forms/optionusers.h"
#include "devices/forms/news.h"
#include "devices/forms/option.h"
#include "devices/forms/reader.h"
#include "devices/forms/reader2.h"
#include "devices/forms/timer.h"
#include "devices/forms/title.h"
#include "devices/forms/xiafa.h"
#include "devices/paramtables.h"
#include "devices/usergroups.h"
#include "devices/shortmessage.h"
#include "platform/tormic/mjapplication.h"
#include "shell/maintenance.h"

namespace devices {

// The tables, views and screens of the controller and door configuration.
void registerSubsystem()
{
    declareParameterTables();
    // Databases of earlier versions hold the door passwords in clear; the start
    // seals them. Should that fail (no machine key), they stay readable as they
    // are and the next start tries again.
    shell::addStartupStep([] { sealClearDoorPasswords(); });
    declareNewsTables();
    registerExchangeForms();
    tormic::registerForm(QStringLiteral("door"), [](QWidget* parent) { return FrmDoor::create(parent); });
    tormic::registerForm(QStringLiteral("reader"), [](QWidget* parent) { return new FrmReader(parent); });
    tormic::registerForm(QStringLiteral("reader2"), [](QWidget* parent) { return new FrmReader2(parent); });
    registerOptionForm();
    tormic::registerForm(QStringLiteral("timer"), [](QWidget* parent) { return new FrmTimer(parent); });
    declareAuthorisedView();
    // The editor calls FrmCopycs::run and FrmBaonao::edit with its own values;
    // opened by name, the copy dialog copies from its opener's `nodedoorid`
    // property and the bell dialog edits the default bell.
    tormic::registerForm(QStringLiteral("copycs"), [](QWidget* parent) {
        return new FrmCopycs(parent ? parent->property("nodedoorid").toString() : QString(), parent);
    });
    tormic::registerForm(QStringLiteral("baonao"), [](QWidget* parent) { return new FrmBaonao(kDefaultBell, parent); });
    registerOptionPage(5, [](const OptionState& s, QWidget* p) { return new UsegroupPage(s, p); });
    registerOptionPage(6, [](const OptionState& s, QWidget* p) { return new AuthorisedPage(s, p); });
    registerOptionPage(7, [](const OptionState& s, QWidget* p) { return new ControllerPage(s, p); });
    tormic::registerForm(QStringLiteral("xiafa"), [](QWidget* parent) { return new FrmXiaFa(parent); });
    tormic::registerForm(QStringLiteral("title"), [](QWidget* parent) { return FrmTitle::create(parent); });
    tormic::registerForm(QStringLiteral("news"), [](QWidget* parent) { return FrmNews::create(parent); });
}

} // namespace devices
