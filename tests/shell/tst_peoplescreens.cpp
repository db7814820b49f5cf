/*
 * Opens the people screens through the application object by their short names and runs the login
 * dialog as a user would. Each test registers the screens on a new database and afterwards takes
 * everything down in the opposite order. Closing a screen finishes in the event loop, so the tests
 * wait for the widget to disappear before checking that its tables are released.
 */
#include "platform/tormic/mjapplication.h"
#include "shell/forms/peoplescreens.h"
#include "shell/operators.h"
#include "tests/shell/peoplefixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestPeopleScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<PeopleDatabase>();
        QVERIFY2(m_db->opened, qPrintable(m_db->openError));
        m_p = std::make_unique<testsupport::ScriptedPrompter>();
        shell::registerPeopleScreens();
    }
    void cleanup()
    {
        // The handler and the application go first and the database last, so nothing that may
        // still use the tables outlives them.
        tormic::MjApplication::setLoginHandler(nullptr);
        tormic::releaseApp();
        m_p.reset();
        m_db.reset();
    }

    void screensOpenByName_data();
    void screensOpenByName();
    void loginHandlerSetsTheOperator();

private:
    std::unique_ptr<PeopleDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_p;
};

void TestPeopleScreens::screensOpenByName_data()
{
    // The first column is the name passed to DoForm; the second is the object name of the widget
    // it must create, under which the application also tracks the open form.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("form");
    QTest::newRow("employee") << "employee"
                              << "frmEmployee";
    QTest::newRow("customer") << "customer"
                              << "frmCustomer";
    QTest::newRow("chngpswd") << "chngpswd"
                              << "frmChangePassword";
    QTest::newRow("department") << "department"
                                << "frmDepartment";
    QTest::newRow("xueli") << "xueli"
                           << "frmXueli";
    QTest::newRow("zhiwu") << "zhiwu"
                           << "frmZhiwu";
    QTest::newRow("rylb") << "rylb"
                          << "frmRylb";
}

void TestPeopleScreens::screensOpenByName()
{
    QFETCH(QString, name);
    QFETCH(QString, form);
    // The guarded pointer turns null when the widget is destroyed, which is how the test detects
    // the end of the screen.
    QPointer<QWidget> w = tormic::oApp().DoForm(name);
    QVERIFY(w);
    QCOMPARE(w->objectName(), form);
    QVERIFY(tormic::oApp().formOpen(form));
    w->close();
    // Destruction may come only after control returns to the event loop, so this polls. Checking
    // the tables straight after close could still find them in use.
    QTRY_VERIFY(!w); // closed screens are gone and give their tables back
    QVERIFY(!rt::TableUse::inUse(QStringLiteral("department")));
    QVERIFY(!rt::TableUse::inUse(QStringLiteral("customer")));
}

void TestPeopleScreens::loginHandlerSetsTheOperator()
{
    const QString id = shell::addFirstOperator(QStringLiteral("管理員"), QStringLiteral("top"));
    // Login does not return until its dialog closes, so the input is queued beforehand and runs
    // inside the dialog's own event loop. No operator is picked: with one in the database, the
    // dialog must already offer that one.
    QTimer::singleShot(0, [] {
        QWidget* w = QApplication::activeModalWidget();
        QVERIFY(w);
        w->findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(QStringLiteral("top"));
        w->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    QVERIFY(tormic::oApp().login());
    QCOMPARE(tormic::oApp().GetEmployeeID(), id);
    QCOMPARE(tormic::oApp().getuserlevel(), shell::kLevelFirst);

    // A cancelled login keeps the operator.
    QTimer::singleShot(
        0, [] { QApplication::activeModalWidget()->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click(); });
    // Cancelling returns false and must not clear the operator set by the first login, so a failed
    // change of operator leaves the session as it was.
    QVERIFY(!tormic::oApp().login());
    QCOMPARE(tormic::oApp().GetEmployeeID(), id);
}

// The screens are widgets and need a full QApplication, which this main creates.
QTEST_MAIN(TestPeopleScreens)
#include "tst_peoplescreens.moc"
