/*
 * Checks the dialog that edits the initial PIN, kept in the ini file under [Defaults] InitMiMa.
 * Each test first makes its own TempProgramFolder, so it starts without a stored value and must
 * create the folder before any dialog, which loads the PIN when constructed. cmdOK writes the box
 * back in protected form; storeInitialPin and initialPin reach the same value without the dialog.
 * Tests therefore compare two views: the raw ini text and the PIN read from it.
 */
#include "cards/forms/initmima.h"
#include "cards/initmima.h"

#include "platform/runtime/profile.h"
#include "platform/runtime/protect.h"
#include "platform/tormic/mjapplication.h"
#include "tests/support/testsupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace cards {
// Declared by hand, so the signature and namespace must match the definition for the test to link.
void registerSubsystem();
}

using namespace cards;

class TestInitmima : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openedByName();
    void storedProtectedAndReadBack_data();
    void storedProtectedAndReadBack();
    void plainValueIsReadAndRewrittenProtected_data();
    void plainValueIsReadAndRewrittenProtected();
    void cancelAndCloseBoxStoreNothing();
    void boxTakesOnlySixDigits();
    void emptyBoxClearsTheStoredPin();

private:
    // The text as it stands in the ini file, still protected, where initialPin() gives the
    // readable digits.
    static QString stored() { return rt::iniText(QStringLiteral("Defaults"), QStringLiteral("InitMiMa"), 200); }
};

void TestInitmima::openedByName()
{
    testsupport::TempProgramFolder folder;
    // The form is opened by its name, so its subsystem has to be registered before createForm is
    // asked for it.
    registerSubsystem();
    // Created without a parent, so the unique_ptr is its owner.
    std::unique_ptr<QWidget> form(tormic::createForm(QStringLiteral("initmima"), nullptr));
    QVERIFY(form);
    QCOMPARE(form->objectName(), QStringLiteral("frmInitmima"));
    QCOMPARE(form->windowTitle(), QStringLiteral("設置初始密碼"));
    QVERIFY(qobject_cast<QDialog*>(form.get())->isModal());
    QVERIFY(!(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
}

void TestInitmima::storedProtectedAndReadBack_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("four digits stay four") << "1234" << "1234";
    QTest::newRow("six digits") << "987654" << "987654";
    QTest::newRow("empty box stores empty") << "" << "";
}

void TestInitmima::storedProtectedAndReadBack()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    testsupport::TempProgramFolder folder;
    FrmInitmima dialog;
    auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("txtPassword"));
    QVERIFY(box);
    QCOMPARE(box->text(), QString()); // key missing: the box starts empty
    QCOMPARE(box->echoMode(), QLineEdit::Password);
    box->setText(typed);
    dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(initialPin(), expected);
    // An empty PIN is left out because every string contains the empty string, so the contains
    // check could not hold for it.
    if (!expected.isEmpty()) {
        QVERIFY(rt::isProtected(stored()));
        QVERIFY(!stored().contains(expected));
    }
    // A dialog opened afterwards shows the stored PIN.
    FrmInitmima again;
    QCOMPARE(again.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->text(), expected);
}

void TestInitmima::plainValueIsReadAndRewrittenProtected_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("pin");
    QTest::newRow("plain digits") << "4321" << "4321";
    // Shows the limit applied on reading: 12345678 gives 123456. In the next row the blanks are
    // trimmed, so " 55 " gives 55.
    QTest::newRow("longer than six: the first six") << "12345678" << "123456";
    QTest::newRow("blanks around") << " 55 " << "55";
}

void TestInitmima::plainValueIsReadAndRewrittenProtected()
{
    QFETCH(QString, plain);
    QFETCH(QString, pin);
    testsupport::TempProgramFolder folder;
    // Written straight to the ini file, bypassing storeInitialPin, so the value lies there
    // unprotected.
    QVERIFY(rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("InitMiMa"), plain));
    QCOMPARE(initialPin(), pin);
    FrmInitmima dialog;
    auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("txtPassword"));
    QCOMPARE(box->text(), pin);
    QCOMPARE(box->echoMode(), QLineEdit::Password);
    // Nothing is edited: confirming the loaded PIN is enough to replace the plain text with a
    // protected one.
    dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    QVERIFY(rt::isProtected(stored()));
    QCOMPARE(initialPin(), pin);
}

void TestInitmima::cancelAndCloseBoxStoreNothing()
{
    testsupport::TempProgramFolder folder;
    QVERIFY(storeInitialPin(QStringLiteral("111")));
    // The raw text is kept as well as the PIN, so a rewrite that changed only the protected form
    // would also be noticed.
    const QString before = stored();
    {
        FrmInitmima dialog;
        dialog.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(QStringLiteral("999"));
        dialog.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    {
        FrmInitmima dialog;
        // Shown first so that close() acts on a visible window, as the close box would.
        dialog.show();
        dialog.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(QStringLiteral("999"));
        dialog.close();
    }
    QCOMPARE(stored(), before);
    QCOMPARE(initialPin(), QStringLiteral("111"));
}

void TestInitmima::boxTakesOnlySixDigits()
{
    testsupport::TempProgramFolder folder;
    FrmInitmima dialog;
    auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("txtPassword"));
    // Key events are needed because setText() bypasses a validator. From 12a3b45678 the letters
    // are dropped, leaving 12345678, and input stops after six digits: 123456.
    QTest::keyClicks(box, QStringLiteral("12a3b45678"));
    QCOMPARE(box->text(), QStringLiteral("123456"));
}

void TestInitmima::emptyBoxClearsTheStoredPin()
{
    testsupport::TempProgramFolder folder;
    QVERIFY(storeInitialPin(QStringLiteral("777")));
    FrmInitmima dialog;
    dialog.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->clear();
    dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    // Clearing the box stores a truly empty value, not a protected empty string.
    QCOMPARE(stored(), QString());
    QCOMPARE(initialPin(), QString());
}

QTEST_MAIN(TestInitmima)
#include "tst_initmima.moc"
