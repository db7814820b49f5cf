/*
 * Checks the dialog for the communication password and the way the password travels from there.
 * The dialog keeps it under CommMiMa in the ini file, and communicationPassword() gives it back in
 * readable form, while stored() shows the raw text of the key. Most tests seed the key, drive the
 * dialog and compare both views. The last one follows a saved password through DeviceScreenValues
 * to a simulated controller.
 */
#include "devices/exchange.h"
#include "devices/forms/deviceforms.h"
#include "devices/forms/setnetpwd.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/protect.h"
#include "platform/tormic/mjapplication.h"
#include "shell/zq.h"
#include "tests/support/programsite.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace devices;

class TestSetnetpwd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openedByName();
    void storesProtectedAndReadsBack_data();
    void storesProtectedAndReadsBack();
    void plainDigitsAreReadAndRewrittenProtected();
    void cancelKeepsTheStoredPassword();
    void storedPasswordReachesTheControllers();

private:
    // Returns the text as it stands in the file, so a test can tell a protected value from plain
    // digits; communicationPassword() would hide that difference.
    static QString stored() { return rt::iniText(QStringLiteral("Defaults"), QStringLiteral("CommMiMa"), 200); }
};

void TestSetnetpwd::openedByName()
{
    testsupport::TempProgramFolder folder;
    // Registration has to come first, since createForm() is asked for the forms by name.
    registerExchangeForms();
    // Created without a parent, so the test owns the form and the smart pointer deletes it.
    std::unique_ptr<QWidget> form(tormic::createForm(QStringLiteral("setnetpwd"), nullptr));
    QVERIFY(form);
    QCOMPARE(form->objectName(), QStringLiteral("frmSetnetpwd"));
    QVERIFY(qobject_cast<QDialog*>(form.get())->isModal());
    std::unique_ptr<QWidget> ip(tormic::createForm(QStringLiteral("ipaddress"), nullptr));
    QVERIFY(ip);
    QCOMPARE(ip->objectName(), QStringLiteral("frmIpaddress"));
}

void TestSetnetpwd::storesProtectedAndReadsBack_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("three digits") << "123" << "123";
    QTest::newRow("six digits") << "987654" << "987654";
    // Clearing the box is a valid entry: it must replace the earlier 555 and not be ignored.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blanks removed") << " 12 3" << "123";
}

void TestSetnetpwd::storesProtectedAndReadsBack()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    testsupport::TempProgramFolder folder;
    // An old password is in place, so the box must show it at opening and saving must replace it.
    QVERIFY(rt::iniWriteProtected(QStringLiteral("Defaults"), QStringLiteral("CommMiMa"), QStringLiteral("555")));
    FrmSetnetpwd dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("設置通訊密碼"));
    auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("txtPassword"));
    QVERIFY(box);
    QCOMPARE(box->echoMode(), QLineEdit::Password);
    QCOMPARE(box->text(), QStringLiteral("555"));
    box->setText(typed);
    dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(communicationPassword(), expected);
    // Left out for the empty password, because a string always contains the empty string and the
    // second check would fail.
    if (!expected.isEmpty()) {
        QVERIFY(rt::isProtected(stored()));
        QVERIFY(!stored().contains(expected));
    }
}

void TestSetnetpwd::plainDigitsAreReadAndRewrittenProtected()
{
    testsupport::TempProgramFolder folder;
    // Written without protection, as plain text in the file; the dialog must accept this form as
    // well.
    QVERIFY(rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("CommMiMa"), QStringLiteral("4321")));
    FrmSetnetpwd dialog;
    auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("txtPassword"));
    QCOMPARE(box->text(), QStringLiteral("4321"));
    QCOMPARE(box->echoMode(), QLineEdit::Password);
    // Nothing was edited: confirming alone is enough to turn the plain digits into protected text.
    dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    QVERIFY(rt::isProtected(stored()));
    QCOMPARE(communicationPassword(), QStringLiteral("4321"));
}

void TestSetnetpwd::cancelKeepsTheStoredPassword()
{
    testsupport::TempProgramFolder folder;
    QVERIFY(rt::iniWriteProtected(QStringLiteral("Defaults"), QStringLiteral("CommMiMa"), QStringLiteral("111")));
    const QString before = stored();
    FrmSetnetpwd dialog;
    dialog.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(QStringLiteral("999"));
    dialog.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Comparing the raw text shows that the key was not rewritten at all, which equal readable
    // passwords could not prove.
    QCOMPARE(stored(), before);
    QCOMPARE(communicationPassword(), QStringLiteral("111"));
}

void TestSetnetpwd::storedPasswordReachesTheControllers()
{
    using testsupport::ProgramSite;
    // The simulated controller is set up with the same digits that the dialog saves below. The
    // site is declared first and so outlives the folder, the dialog and the exchange.
    ProgramSite site({ ProgramSite::net(QStringLiteral("0001"), QStringLiteral("246810")) });
    QVERIFY2(site.start(), qPrintable(site.error()));
    testsupport::TempProgramFolder folder;
    FrmSetnetpwd dialog;
    dialog.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(QStringLiteral("246810"));
    dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    // A device screen opened afterwards hands the new password to the library.
    DeviceScreenValues screen;
    // This must happen after the dialog has saved and before the exchange opens, because it passes
    // the stored password on.
    screen.open();
    ControllerExchange e({ QStringLiteral("0001"), QStringLiteral("1"), 0, site.ip(QStringLiteral("0001")) }, 0);
    QVERIFY(e.open());
    char about[71];
    // A successful read from the controller is the proof that the password arrived; opening the
    // exchange alone is not taken as enough.
    QCOMPARE(ZqReadDevAbout(e.devNo(), about), 1);
    e.close();
}

QTEST_MAIN(TestSetnetpwd)
#include "tst_setnetpwd.moc"
