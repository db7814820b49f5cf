#include "shell/startup.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/database.h"
#include "platform/runtime/progfolder.h"
#include "shell/backup.h"
#include "shell/zq.h"

#include <QDir>

namespace shell {

PublicVariables& pub()
{
    static PublicVariables p;
    return p;
}

int startup(const QString& programFile, const ApplicationHooks& hooks)
{
    // 1. The profile functions are linked in; the controllers' library is bound by name.
    bindZq();

    // 2-3. The settings in force at start, and the run's public variables.
    PublicVariables& p = pub();
    p = PublicVariables();
    p.gcoldtalk = QStringLiteral("OFF");
    p.gcoldescape = QStringLiteral("ON");
    p.gcolddir = QDir::currentPath();
    p.gcoldpath = QString();
    p.gcoldclasslib = QString();
    p.savedSettings = true;
    p.datestart = rt::clock().today().addDays(-4);
    p.dateend = p.datestart;
    p.gttrade = true;

    // 4. The program's own folder becomes current for the whole run.
    const QString folder = rt::folderOfProgram(QDir::fromNativeSeparators(programFile));
    QDir::setCurrent(folder);
    rt::setProgramFolder(folder);
    // A backup, restore, payroll save or month-end archive stopped part-way is
    // settled before anything reads the data.
    settleAtStart(folder);

    // 5-7. The search path is built from the program's folder (rt::searchPath);
    // the class library is linked in.
    p.glsystem = false;
    p.gllogin = false;

    // 8-9. The application object holds the whole run.
    if (hooks.create && hooks.create()) {
        p.gcolddir.clear();
        p.gcoldpath.clear();
        p.gcoldclasslib.clear();
        p.gcoldtalk.clear();
        p.gcoldescape.clear();
        p.savedSettings = false;
        if (hooks.run)
            hooks.run();
    }

    // 10. Shutdown.
    if (hooks.release)
        hooks.release();
    releaseZq();
    rt::Database::close();
    p = PublicVariables();
    return 0;
}

} // namespace shell
