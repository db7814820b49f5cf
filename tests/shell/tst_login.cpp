/*
 * Tests loginOperator together with the two dialogs it can open: the setup of a first operator
 * when the table is empty, and the ordinary login otherwise. The call blocks until its modal
 * dialog closes, so each test first queues a step with whenModal and then calls it; the step runs
 * inside the dialog's event loop and works the widgets by object name. init() gives each test a
 * new database and a new prompter, whose recorded messages show which entries were refused.
 */
#include "shell/forms/login.h"
#include "shell/operators.h"
#include "tests/shell/peoplefixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Runs `step` on the modal dialog once it is up.
void whenModal(std::function<void(QWidget*)> step)
{
    // The lambda holds its own copy of `step`, since whenModal returns before the timer fires. As
    // long as no modal widget is up it queues itself again, so it does not matter how many events
    // pass before the dialog appears. Anything the step captures by reference must live until the
    // dialog has closed.
    QTimer::singleShot(0, [step] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            whenModal(step);
            return;
        }
        step(w);
    });
}

// setText replaces the former content, so a step can correct a field without emptying it first.
void type(QWidget* w, const char* name, const QString& text)
{
    w->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(text);
}

void click(QWidget* w, const char* name)
{
    w->findChild<QPushButton*>(QString::fromLatin1(name))->click();
}

} // namespace

class TestLogin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The database is opened before the prompter is made, and cleanup() releases them in the
        // opposite order.
        m_db = std::make_unique<PeopleDatabase>();
        QVERIFY2(m_db->opened, qPrintable(m_db->openError));
        m_p = std::make_unique<testsupport::ScriptedPrompter>();
    }
    void cleanup()
    {
        m_p.reset();
        m_db.reset();
    }

    void emptyTableStartsFirstOperatorSetup();
    void cancelledSetupLogsNobodyIn();
    void loginWithOperators();

private:
    std::unique_ptr<PeopleDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_p;
};

void TestLogin::emptyTableStartsFirstOperatorSetup()
{
    QStringList steps;
    // One opening of the dialog covers three refused tries and the accepted one: each refusal
    // leaves it open, so `w` stays usable for the next click.
    whenModal([&](QWidget* w) {
        steps << w->objectName();
        QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("txtPassword"))->echoMode(), QLineEdit::Password);
        QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("txtConfirmPassword"))->echoMode(), QLineEdit::Password);
        click(w, "cmdOK"); // no name
        type(w, "txtName", QStringLiteral("管理員"));
        type(w, "txtPassword", QStringLiteral("   "));
        click(w, "cmdOK"); // blank password
        type(w, "txtPassword", QStringLiteral("abc123"));
        type(w, "txtConfirmPassword", QStringLiteral("abc124"));
        click(w, "cmdOK"); // not confirmed
        // A failed confirmation empties only the second box. That is why the step types the
        // confirmation again but not the password.
        QVERIFY(w->findChild<QLineEdit*>(QStringLiteral("txtConfirmPassword"))->text().isEmpty());
        type(w, "txtConfirmPassword", QStringLiteral("abc123"));
        click(w, "cmdOK");
    });
    QString id, level;
    QVERIFY(shell::forms::loginOperator(nullptr, &id, &level));
    // Exactly one entry proves that the step ran, and that it met the setup dialog rather than the
    // login.
    QCOMPARE(steps, QStringList { "frmFirstOperator" });
    QCOMPARE(
        m_p->messages(), QStringList({ "操作員姓名不能為空白。", "新密碼不能為空白。", "不能確認新密碼﹐請再試。" }));
    QCOMPARE(id, QStringLiteral("0001"));
    QCOMPARE(level, shell::kLevelFirst);
    // The table must hold a hash, not the text typed; the check below shows that the hash still
    // accepts that text.
    const QVariant stored = rt::Database::scalar(QStringLiteral("SELECT \"操作密码\" FROM employee"));
    QVERIFY(shell::isPasswordHash(stored));
    QVERIFY(shell::checkOperatorPassword(id, QStringLiteral("abc123")));
}

void TestLogin::cancelledSetupLogsNobodyIn()
{
    whenModal([](QWidget* w) { click(w, "cmdCancel"); });
    // The marker value shows that a cancelled login leaves the caller's variable untouched. The
    // level pointer may be null.
    QString id = QStringLiteral("x");
    QVERIFY(!shell::forms::loginOperator(nullptr, &id, nullptr));
    QCOMPARE(id, QStringLiteral("x"));
    QVERIFY(!shell::hasOperators());
}

void TestLogin::loginWithOperators()
{
    // With one operator present, loginOperator shows frmLogin instead of the setup. This operator
    // takes 0001, so the one inserted next becomes 0002.
    const QString first = shell::addFirstOperator(QStringLiteral("管理員"), QStringLiteral("top"));
    // An operator from an older database, whose password is the 8-byte scramble.
    exec(QStringLiteral("INSERT INTO employee(\"职员姓名\", \"操作权限\", \"操作密码\") VALUES ('舊人', ?, ?)"),
        { shell::levelCodeOf(shell::kLevelThird),
            shell::legacyScramble(QStringLiteral("old1"), shell::scrambleKey()) });
    whenModal([](QWidget* w) {
        QCOMPARE(w->objectName(), QStringLiteral("frmLogin"));
        auto* list = w->findChild<QComboBox*>(QStringLiteral("cboOperator"));
        list->setCurrentIndex(list->findText(QStringLiteral("舊人")));
        // Qt emits activated() only for a choice made by the user, not for setCurrentIndex, so the
        // step emits it itself.
        Q_EMIT list->activated(list->currentIndex());
        type(w, "txtPassword", QStringLiteral("old1"));
        click(w, "cmdOK");
    });
    QString id, level;
    QVERIFY(shell::forms::loginOperator(nullptr, &id, &level));
    QCOMPARE(id, QStringLiteral("0002"));
    QCOMPARE(level, shell::kLevelThird);
    // The row was inserted with the old scramble, so finding a hash now means that the successful
    // login replaced the stored password.
    QVERIFY(shell::isPasswordHash(
        rt::Database::scalar(QStringLiteral("SELECT \"操作密码\" FROM employee WHERE \"职员编号\" = ?"), { id })));
    QVERIFY(!first.isEmpty());

    // Three wrong passwords end the login with nobody logged in.
    whenModal([](QWidget* w) {
        for (int i = 0; i < 3; ++i) {
            type(w, "txtPassword", QStringLiteral("bad"));
            click(w, "cmdOK");
        }
    });
    // Cleared so that last() can only find a message from this login.
    m_p->clear();
    QVERIFY(!shell::forms::loginOperator(nullptr, &id, &level));
    QCOMPARE(m_p->messages().last(), QStringLiteral("三次輸入已到﹐您將不能進行此項操作。"));
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
