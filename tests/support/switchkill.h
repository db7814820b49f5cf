#pragma once

// Kills a child of the test program at a chosen file change of a folder
// switch (shell::replaceFolder and the backup), so that a test can try every
// moment between two changes: the child is this test program started again.
//
//   main():   if (const auto rc = testsupport::runAsSwitchChild(argc, argv, "--child", declare, job)) return *rc;
//   test:     const int points = testsupport::runSwitchChild({"--child", folder}, 0);
//             for (int n = 1; n <= points; ++n) { reset; runSwitchChild(..., n); settle; check; }

#include "platform/runtime/database.h"
#include "platform/runtime/progfolder.h"
#include "shell/backup.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

namespace testsupport {

// In the child: dies by SIGKILL just before the `killAt`-th change (1-based);
// with 0 the job runs whole and the number of changes is printed at exit.
inline void killAtSwitchPoint(int killAt)
{
    static int reached = 0;
    static int at = 0;
    at = killAt;
    shell::setSwitchSeam([](const QString&) {
        if (++reached == at)
            std::raise(SIGKILL);
    });
    std::atexit([] { std::printf("%d\n", reached); });
}

// The child's side, called first in main(): when the program was started as
// `<flag> <program folder> <kill point>`, opens that folder's database with
// the tables `declare` declares and runs `job`, to die at the kill point; its
// exit code is 0 when the job succeeded. Otherwise nullopt: main runs the tests.
inline std::optional<int> runAsSwitchChild(
    int argc, char** argv, const char* flag, const std::function<void()>& declare, const std::function<bool()>& job)
{
    if (argc != 4 || qstrcmp(argv[1], flag) != 0)
        return std::nullopt;
    QCoreApplication app(argc, argv);
    rt::setProgramFolder(QString::fromLocal8Bit(argv[2]));
    declare();
    if (!rt::Database::open())
        return 2;
    killAtSwitchPoint(std::atoi(argv[3]));
    return job() ? 0 : 1;
}

// In the parent: runs the child with `args` and the kill point; the number of
// changes it printed, or -1 when it was killed (or failed to run).
inline int runSwitchChild(QStringList args, int killAt)
{
    args << QString::number(killAt);
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForStarted(10000) || !child.waitForFinished(60000))
        return -1;
    if (child.exitStatus() != QProcess::NormalExit)
        return -1;
    bool ok = false;
    const int points = child.readAllStandardOutput().trimmed().split('\n').last().toInt(&ok);
    return ok ? points : -1;
}

} // namespace testsupport
