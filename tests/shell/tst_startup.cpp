#include "platform/runtime/profile.h"
#include "platform/runtime/progfolder.h"
#include "shell/startup.h"
#include "shell/zq.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QtTest>

class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void programFolderBecomesCurrent();
    void noApplicationObjectSkipsTheRun();
    void unboundLibraryFailsEveryCall();
};

void TestStartup::programFolderBecomesCurrent()
{
    testsupport::TempProgramFolder install;
    install.write(QStringLiteral("MENJIN.INI"), "[Defaults]\r\nBaudRate=9600\r\n");
    QTemporaryDir elsewhere;
    QDir::setCurrent(elsewhere.path());
    rt::setProgramFolder(elsewhere.path());

    QString currentDuringRun;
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
    QVERIFY(released);
}

void TestStartup::unboundLibraryFailsEveryCall()
{
    testsupport::TempProgramFolder install;
    QVERIFY(!shell::bindZq(install.file(QStringLiteral("libbrellix.so"))));
    QCOMPARE(ZqOpenCommPort("COM1", 9600), 0);
    int32_t count = 7;
    QCOMPARE(ZqReadAllRecord("0001", 0, &count), 0);
    QCOMPARE(count, 7);
    ZqCloseCommPort();
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
