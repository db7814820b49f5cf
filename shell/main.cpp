#include "platform/capture/capturecontrol.h"
#include "platform/com/host.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjstyle.h"
#include "platform/tormic/widgetprompter.h"
#include "shell/startup.h"

#include <QApplication>

#include <csignal>

void registerSubsystems(); // generated: every subsystem in build order

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A file-size limit makes a write fail, which the writers report, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    tormic::installApplicationLook();
    tormic::WidgetPrompter prompter;
    rt::setPrompter(&prompter);
    registerSubsystems();
    shell::ApplicationHooks hooks;
    hooks.create = [] {
        // The card-reader control beside the program is the one its screen hosts;
        // a registry that lacks it gets it registered (a failure shows when the screen opens).
        com::registerServerFor(QStringLiteral("OstrelP.Ostrel"), rt::progPath(QStringLiteral("libostrel.so")));
        // The camera screens are offered only where a camera can serve them.
        tormic::oApp().tuxiang = capture::cameraPresent();
        return true;
    };
    hooks.run = [] { tormic::oApp().Do(); };
    hooks.release = [] { tormic::releaseApp(); };
    const int rc = shell::startup(QCoreApplication::applicationFilePath(), hooks);
    rt::setPrompter(nullptr);
    return rc;
}
