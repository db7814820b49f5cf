/*
 * Checks shell::startup, which is given a program path and a set of hooks, and the Zq calls when
 * their library cannot be bound. The hooks record what they see, and the tests inspect those
 * records after startup returns. For the test of two programs on one folder, this executable
 * starts itself again with --run-on, and main then acts as the first program instead of running
 * the tests.
 */
#include "platform/runtime/profile.h"
#include "platform/runtime/progfolder.h"
#include "shell/startup.h"
#include "shell/zq.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QProcess>
#include <QThread>
#include <QtTest>
#include <cstdio>

class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void programFolderBecomesCurrent();
    void noApplicationObjectSkipsTheRun();
    void unboundLibraryFailsEveryCall();
    void aSecondProgramOnTheSameFolderIsRefused();
};

void TestStartup::programFolderBecomesCurrent()
{
    testsupport::TempProgramFolder install;
    install.write(QStringLiteral("MENJIN.INI"), "[Defaults]\r\nBaudRate=9600\r\n");
    QTemporaryDir elsewhere;
    // The current folder and the program folder both point somewhere else first, so the checks
    // pass only if startup itself moves them to the install folder.
    QDir::setCurrent(elsewhere.path());
    rt::setProgramFolder(elsewhere.path());

    QString currentDuringRun;
    // Each variable starts with a value the check would reject, so a run hook that is not called
    // fails the test. Likewise the fallback 6 passed to iniNumber differs from the 9600 in the
    // file.
    qint64 baudDuringRun = -1;
    bool flagsDuringRun = true;
    bool tradeDuringRun = false;
    shell::ApplicationHooks hooks;
    hooks.create = [] { return true; };
    hooks.run = [&] {
        currentDuringRun = QDir::currentPath();
        baudDuringRun = rt::iniNumber(QStringLiteral("Defaults"), QStringLiteral("BaudRate"), 6);
        flagsDuringRun = shell::pub().glsystem || shell::pub().gllogin;
        tradeDuringRun = shell::pub().gttrade;
    };
    shell::startup(install.file(QStringLiteral("varnel")), hooks);
    // Canonical paths are compared because a temporary folder may be reached through a symbolic
    // link.
    QCOMPARE(QDir(currentDuringRun).canonicalPath(), QDir(install.path()).canonicalPath());
    QCOMPARE(baudDuringRun, qint64(9600));
    QVERIFY(!flagsDuringRun);
    QVERIFY(tradeDuringRun);
}

void TestStartup::noApplicationObjectSkipsTheRun()
{
    testsupport::TempProgramFolder install;
    bool ran = false;
    bool released = false;
    shell::ApplicationHooks hooks;
    hooks.create = [] { return false; };
    hooks.run = [&] { ran = true; };
    hooks.release = [&] { released = true; };
    shell::startup(install.file(QStringLiteral("varnel")), hooks);
    QVERIFY(!ran);
    // The release hook is called even though create failed and the run was skipped.
    QVERIFY(released);
}

void TestStartup::unboundLibraryFailsEveryCall()
{
    testsupport::TempProgramFolder install;
    QVERIFY(!shell::bindZq(install.file(QStringLiteral("libbrellix.so"))));
    QCOMPARE(ZqOpenCommPort("COM1", 9600), 0);
    // The 7 is there to show that the failing call leaves the caller's count untouched.
    int32_t count = 7;
    QCOMPARE(ZqReadAllRecord("0001", 0, &count), 0);
    QCOMPARE(count, 7);
    ZqCloseCommPort();
}

void TestStartup::aSecondProgramOnTheSameFolderIsRefused()
{
    testsupport::TempProgramFolder install;
    // The first program: another process running on the folder until it is killed.
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--run-on"), install.path() });
    QVERIFY(first.waitForStarted(5000));
    // Waiting for the start alone is not enough: the process exists before its startup has reached
    // the run, and the second program could then get in first.
    QVERIFY(first.waitForReadyRead(10000)); // it prints a line once its run has begun

    testsupport::ScriptedPrompter prompter;
    bool created = false;
    shell::ApplicationHooks hooks;
    hooks.create = [&] {
        created = true;
        return true;
    };
    QCOMPARE(shell::startup(install.file(QStringLiteral("varnel")), hooks), 1);
    QVERIFY(!created);
    QCOMPARE(prompter.messages().size(), 1);
    QVERIFY2(prompter.messages().at(0).contains(QDir::toNativeSeparators(QDir::cleanPath(install.path()))),
        qPrintable(prompter.messages().at(0)));
    QCOMPARE(prompter.shown.at(0).title, QStringLiteral("信息窗口"));

    // Once the first is gone, however it ended, the folder is free again.
    first.kill();
    QVERIFY(first.waitForFinished(5000));
    prompter.clear();
    QCOMPARE(shell::startup(install.file(QStringLiteral("varnel")), hooks), 0);
    QVERIFY(created);
    QVERIFY(prompter.messages().isEmpty());
}

int main(int argc, char** argv)
{
    // The first program of aSecondProgramOnTheSameFolderIsRefused: its run waits to be killed.
    if (argc == 3 && qstrcmp(argv[1], "--run-on") == 0) {
        QCoreApplication app(argc, argv);
        shell::ApplicationHooks hooks;
        hooks.create = [] { return true; };
        hooks.run = [] {
            std::printf("running\n");
            // Output to a pipe is buffered, and this process never ends by itself. Without the
            // flush the parent would wait for the line until its timeout.
            std::fflush(stdout);
            for (;;)
                QThread::sleep(1);
        };
        return shell::startup(QDir(QString::fromLocal8Bit(argv[2])).filePath(QStringLiteral("varnel")), hooks);
    }
    QCoreApplication app(argc, argv);
    TestStartup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
