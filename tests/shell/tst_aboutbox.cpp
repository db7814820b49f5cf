/*
 * Tests the about dialog, the search for a system information program along a path list, and the
 * reading of a distribution's name from text. The dialog tests make a temporary program folder
 * before the box, so the folder outlives it. Where a slot has a partner ending in _data, Qt Test
 * runs the slot once for each row of that partner. The search test builds its own folders, so its
 * result does not hang on what the machine has installed.
 */
#include "shell/forms/aboutbox.h"
#include "shell/sysinfo.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestAboutbox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void texts();
    void sysInfoButton_data();
    void sysInfoButton();
    void findsTheProgramOnPath();
    void distribution_data();
    void distribution();
};

void TestAboutbox::texts()
{
    testsupport::TempProgramFolder folder;
    shell::FrmAboutbox box(nullptr, QString());
    QCOMPARE(box.windowTitle(), QStringLiteral("About Varnel Access Control System"));
    QCOMPARE(box.findChild<QLabel*>(QStringLiteral("lblAppName"))->text(),
        QStringLiteral("產品名稱﹕Varnel Access Control System v9.0"));
    QCOMPARE(box.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(), QStringLiteral("版本日期﹕2005年5月1日"));
    auto* ok = box.findChild<QPushButton*>(QStringLiteral("cmdOK"));
    QVERIFY(ok->isDefault());
    box.show();
    // The focus check needs a box that is on screen, so the test waits for the window first.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(QApplication::focusWidget(), ok);
    ok->click();
    QVERIFY(!box.isVisible());
}

void TestAboutbox::sysInfoButton_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("found") << "/usr/bin/hardinfo" << true;
    QTest::newRow("none") << "" << false;
}

void TestAboutbox::sysInfoButton()
{
    QFETCH(QString, program);
    QFETCH(bool, enabled);
    testsupport::TempProgramFolder folder;
    // The program's path comes in through the constructor, so the button's state can be tested
    // with no search: a path enables it, an empty one leaves it disabled.
    shell::FrmAboutbox box(nullptr, program);
    QCOMPARE(box.findChild<QPushButton*>(QStringLiteral("cmdSysInfo"))->isEnabled(), enabled);
}

void TestAboutbox::findsTheProgramOnPath()
{
    QTemporaryDir a, b;
    // QFile creates this file without execute permission, so the first search has to come back
    // empty although the name is there.
    QFile notExecutable(a.filePath(QStringLiteral("hardinfo2")));
    QVERIFY(notExecutable.open(QIODevice::WriteOnly));
    notExecutable.close();
    const QString path = a.path() + QLatin1Char(':') + b.path();
    QCOMPARE(shell::findSystemInfoProgram(path), QString());
    QFile program(b.filePath(QStringLiteral("kinfocenter")));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\n");
    program.close();
    // With the execute bit set, the search must pass over the plain file in the first folder and
    // answer with the second folder's program.
    program.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    QCOMPARE(shell::findSystemInfoProgram(path), b.filePath(QStringLiteral("kinfocenter")));
}

void TestAboutbox::distribution_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");
    // NAME stands first in the text, yet PRETTY_NAME must win.
    QTest::newRow("pretty name") << QByteArray(
        "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n")
                                 << "Debian GNU/Linux 12 (bookworm)";
    // Covers the fallback to NAME, a comment line that is skipped and single quotes that are
    // stripped.
    QTest::newRow("name only") << QByteArray("# comment\nNAME='Alpine Linux'\nID=alpine\n") << "Alpine Linux";
    QTest::newRow("nothing") << QByteArray("ID=x\n") << "";
}

void TestAboutbox::distribution()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    QCOMPARE(shell::distributionFrom(text), expected);
    QVERIFY(shell::systemInfo().kernel.startsWith(QStringLiteral("Linux ")));
}

QTEST_MAIN(TestAboutbox)
#include "tst_aboutbox.moc"
