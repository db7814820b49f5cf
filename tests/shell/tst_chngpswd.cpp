/*
 * Runs the change-password dialog as an operator would and checks the effect in the employee
 * table. Before each test and each data row, init() opens a fresh database, installs the prompter
 * and adds one operator whose password is "old", keeping the id for the dialog and for later
 * look-ups. A test fills the boxes, presses cmdOK and compares the prompts, the dialog's
 * visibility and the stored password; a refused change must leave that password exactly as it was.
 */
#include "shell/forms/chngpswd.h"
#include "shell/operators.h"
#include "tests/shell/peoplefixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

QLineEdit* box(QWidget& w, const char* name)
{
    return w.findChild<QLineEdit*>(QString::fromLatin1(name));
}

QVariant stored(const QString& id)
{
    return rt::Database::scalar(QStringLiteral("SELECT \"操作密码\" FROM employee WHERE \"职员编号\" = ?"), { id });
}

const QString kNotOld = QStringLiteral("您沒有輸入正確的舊密碼。您想繼續嗎﹖");
const QString kEmpty = QStringLiteral("新密碼不能為空白。");
const QString kConfirm = QStringLiteral("不能確認新密碼﹐請再試。");

} // namespace

class TestChngpswd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<PeopleDatabase>();
        QVERIFY2(m_db->opened, qPrintable(m_db->openError));
        m_p = std::make_unique<testsupport::ScriptedPrompter>();
        m_id = shell::addFirstOperator(QStringLiteral("管理員"), QStringLiteral("old"));
        // Forgets prompts from adding the operator, if there were any, so tests count only the
        // dialog's own.
        m_p->clear();
    }
    void cleanup()
    {
        m_p.reset();
        m_db.reset();
    }

    void checksInOrder_data();
    void checksInOrder();
    void wrongOldPasswordQuestion();
    void nobodyLoggedInNeverEnablesTheNewBoxes();
    void failedStoreIsNotReportedAsSuccess();

private:
    std::unique_ptr<PeopleDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_p;
    QString m_id;
};

void TestChngpswd::checksInOrder_data()
{
    QTest::addColumn<QString>("oldPw");
    QTest::addColumn<QString>("newPw");
    QTest::addColumn<QString>("confirmPw");
    QTest::addColumn<QString>("message"); // empty: stored
    QTest::addColumn<QString>("focus");
    // Each row fails exactly the first check it breaks, whatever else is wrong.
    QTest::newRow("old wrong, new empty") << "bad"
                                          << ""
                                          << "x" << kNotOld << "txtOldPassword";
    // Three blanks count as empty, and this check comes before the comparison with "x", so only
    // kEmpty appears.
    QTest::newRow("new blank, confirm differs") << "old"
                                                << "   "
                                                << "x" << kEmpty << "txtNewPassword";
    // The old password is compared after trimming, so " old " passes and the mismatch is reached.
    QTest::newRow("confirm differs") << " old "
                                     << "new1"
                                     << "new2" << kConfirm << "txtConfirmPassword";
    QTest::newRow("stored") << "old"
                            << "new1"
                            << "new1"
                            << ""
                            << "";
}

void TestChngpswd::checksInOrder()
{
    QFETCH(QString, oldPw);
    QFETCH(QString, newPw);
    QFETCH(QString, confirmPw);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    const QVariant before = stored(m_id);
    shell::forms::FrmChangePassword d(m_id);
    d.show();
    // focusWidget() is null while no window of the program is active, so the focus check below
    // depends on this wait.
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QCOMPARE(box(d, "txtName")->text(), QStringLiteral("管理員"));
    QVERIFY(!box(d, "txtNewPassword")->isEnabled());
    box(d, "txtOldPassword")->setText(oldPw);
    QCOMPARE(box(d, "txtNewPassword")->isEnabled(), oldPw.trimmed() == QLatin1String("old"));
    // setText() also works on a disabled box, so the row with the wrong old password still carries
    // its other errors.
    box(d, "txtNewPassword")->setText(newPw);
    box(d, "txtConfirmPassword")->setText(confirmPw);
    // Yes means carry on after a wrong old password, which is why the dialog must stay open; the
    // other rows do not ask this question.
    m_p->answer(rt::ID_YES);
    d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    if (message.isEmpty()) {
        QVERIFY(!d.isVisible());
        QCOMPARE(m_p->messages(), QStringList());
        // Success is shown as a "wait" prompt, which messages() leaves out, hence an empty message
        // list beside one entry in shown.
        QCOMPARE(m_p->shown.size(), 1);
        QCOMPARE(m_p->shown.at(0).kind, QStringLiteral("wait"));
        QCOMPARE(m_p->shown.at(0).text, QStringLiteral("密碼更新成功"));
        QVERIFY(shell::isPasswordHash(stored(m_id)));
        QVERIFY(shell::checkOperatorPassword(m_id, QStringLiteral("new1")));
        QVERIFY(!shell::checkOperatorPassword(m_id, QStringLiteral("old")));
        return;
    }
    QVERIFY(d.isVisible());
    QCOMPARE(m_p->messages(), QStringList { message });
    QCOMPARE(m_p->beeps, 1);
    QCOMPARE(m_p->lastMessage()->title, QStringLiteral("信息"));
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QCOMPARE(stored(m_id), before);
    if (message == kConfirm)
        QVERIFY(box(d, "txtConfirmPassword")->text().isEmpty());
    if (message == kNotOld)
        QVERIFY(box(d, "txtOldPassword")->text().isEmpty());
}

void TestChngpswd::wrongOldPasswordQuestion()
{
    shell::forms::FrmChangePassword d(m_id);
    d.show();
    box(d, "txtOldPassword")->setText(QStringLiteral("nope"));
    // No gives up the change: the dialog closes and the old password stays valid.
    m_p->answer(rt::ID_NO);
    d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    QVERIFY(!d.isVisible());
    QCOMPARE(m_p->lastMessage()->type, int(rt::MB_YESNO + rt::MB_ICONQUESTION));
    QVERIFY(shell::checkOperatorPassword(m_id, QStringLiteral("old")));
}

void TestChngpswd::nobodyLoggedInNeverEnablesTheNewBoxes()
{
    // An empty id and an id that brings up no name. With no operator behind them, blank input must
    // not count as equal to a missing password.
    for (const QString& who : { QString(), QStringLiteral("0099") }) {
        shell::forms::FrmChangePassword d(who);
        QVERIFY(box(d, "txtName")->text().isEmpty());
        for (const QString& typed : { QString(), QStringLiteral(" "), QStringLiteral("old") }) {
            box(d, "txtOldPassword")->setText(typed);
            QVERIFY(!box(d, "txtNewPassword")->isEnabled());
            QVERIFY(!box(d, "txtConfirmPassword")->isEnabled());
        }
    }
}

void TestChngpswd::failedStoreIsNotReportedAsSuccess()
{
    // Aborts updates on employee while reads go on working, so the old password is accepted and
    // only the storing fails.
    QVERIFY(exec(QStringLiteral(
        "CREATE TRIGGER employee_locked BEFORE UPDATE ON employee BEGIN SELECT RAISE(ABORT, 'locked'); END")));
    const QVariant before = stored(m_id);
    shell::forms::FrmChangePassword d(m_id);
    d.show();
    box(d, "txtOldPassword")->setText(QStringLiteral("old"));
    box(d, "txtNewPassword")->setText(QStringLiteral("new1"));
    box(d, "txtConfirmPassword")->setText(QStringLiteral("new1"));
    d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    QVERIFY(d.isVisible());
    // Looks through shown, not messages(), because the success text would arrive as a "wait"
    // prompt.
    for (const auto& s : m_p->shown)
        QVERIFY(s.text != QStringLiteral("密碼更新成功"));
    QCOMPARE(m_p->messages().size(), 1);
    QCOMPARE(stored(m_id), before);
}

QTEST_MAIN(TestChngpswd)
#include "tst_chngpswd.moc"
