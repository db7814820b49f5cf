/*
 * Connects the shell to the runtime and the application framework in one call: it declares the
 * tables first, then hands over the splash and menu functions, the report bars and the screens.
 */
#include "platform/tormic/mjapplication.h"
#include "shell/forms/aboutbox.h"
#include "shell/forms/mainmenu.h"
#include "shell/forms/qianyan.h"
#include "shell/forms/setpicture.h"
#include "shell/maintenance.h"
#include "shell/reportbars.h"
#include "shell/forms/peoplescreens.h"
#include "shell/forms/recordscreens.h"
#include "shell/rewards.h"
#include "shell/schema_people.h"

namespace shell {

// The shell's tables, views and screens.
void registerSubsystem()
{
    declarePeopleTables();
    declareComeinfo();
    declareRewardsTable();

    tormic::MjApplication::setSplash(runSplash);
    tormic::MjApplication::setMenuBuilder(buildMenus);
    installReportBars();
    // Only a factory is registered here; the form is built when the factory is called, with the
    // widget passed in as its parent.
    tormic::registerForm(QStringLiteral("aboutbox"), [](QWidget* parent) { return new FrmAboutbox(parent); });
    tormic::registerForm(QStringLiteral("setpicture"), [](QWidget* parent) { return new FrmSetpicture(parent); });
    registerPeopleScreens();
    forms::registerRecordScreens();
}

} // namespace shell
