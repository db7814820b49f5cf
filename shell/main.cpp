#include "platform/capture/capturecontrol.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjstyle.h"
#include "platform/tormic/widgetprompter.h"
#include "shell/startup.h"

#include <QApplication>

void registerSubsystems(); // generated: every subsystem in build order

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tormic::installApplicationLook();
    tormic::WidgetPrompter prompter;
    rt::setPrompter(&prompter);
    registerSubsystems();
    shell::ApplicationHooks hooks;
    hooks.create = [] {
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
