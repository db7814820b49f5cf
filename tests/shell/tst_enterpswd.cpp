/*
 * Tests the password dialog that lets a first-level operator confirm an action, and the login
 * dialog beside it. Both share the base class OperatorPasswordDialog, so pick and tryPassword work
 * on either. Operators are added before the dialog loads its list; after show(), a test picks a
 * name, tries a password and reads the outcome from isVisible(), result() and the recorded
 * messages. A wrong try costs one of three, and the dialog closes itself when they are used up.
 */
#include "shell/forms/enterpswd.h"
#include "shell/forms/login.h"
#include "shell/operators.h"
#include "shell/startup.h"
#include "tests/shell/peoplefixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using shell::forms::FrmEnterpswd;
using shell::forms::OperatorPasswordDialog;

namespace {

// Qt SQL binds a null QString as NULL, so a missing position is stored as an empty string instead.
// The password is stored afterwards, since that call needs the key the database gave the row; with
// an empty one it is skipped.
QString addOperator(
    const QString& name, const QString& level, const QString& password, const QString& position = QString())
{
    exec(QStringLiteral("INSERT INTO employee(\"职员姓名\", \"操作权限\", \"现居职位\") VALUES (?, ?, ?)"),
        { name, shell::levelCodeOf(level), position.isNull() ? QStringLiteral("") : position });
    const QString id = column(QStringLiteral("SELECT \"职员编号\" FROM employee ORDER BY rowid DESC LIMIT 1")).value(0);
    if (!password.isEmpty())
        shell::storeOperatorPassword(id, password);
    return id;
}

// setCurrentIndex does not send activated, which QComboBox keeps for choices by the user, so it is
// sent by hand.
void pick(OperatorPasswordDialog& d, const QString& name)
{
    auto* list = d.findChild<QComboBox*>(QStringLiteral("cboOperator"));
    const int i = list->findText(name);
    list->setCurrentIndex(i);
    Q_EMIT list->activated(i);
}

void tryPassword(OperatorPasswordDialog& d, const QString& password)
{
    d.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(password);
    d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
}

const QString kWrong = QStringLiteral("操作密碼無效﹐請輸入正確地操作密碼。");
// Shown in place of kWrong at the third wrong try, not after it.
const QString kThree = QStringLiteral("三次輸入已到﹐您將不能進行此項操作。");

} // namespace

class TestEnterpswd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<PeopleDatabase>();
        QVERIFY2(m_db->opened, qPrintable(m_db->openError));
        m_p = std::make_unique<testsupport::ScriptedPrompter>();
        // pub() outlives the test and refusesToOpen sets this to false, so it is put back for the
        // next one.
        shell::pub().gttrade = true;
    }
    void cleanup()
    {
        m_p.reset();
        m_db.reset();
    }

    void refusesToOpen_data();
    void refusesToOpen();
    void listShowsOperatorsByNameWithPositionAndLevel();
    void threeWrongTriesEndTheDialog();
    void rightPasswordOnTheThirdTryConfirms();
    void onlyAFirstLevelOperatorConfirms();

private:
    std::unique_ptr<PeopleDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_p;
};

// Each row breaks one condition alone: the first has an operator but no gttrade, the second the
// reverse, so the message tells which check refused.
void TestEnterpswd::refusesToOpen_data()
{
    QTest::addColumn<bool>("gttrade");
    QTest::addColumn<bool>("operators");
    QTest::addColumn<QString>("message");
    QTest::newRow("gttrade false") << false << true << shell::forms::CLASSBROWERR_LOC;
    QTest::newRow("no operators") << true << false << QStringLiteral("文件中沒有職員可進行登錄。");
}

void TestEnterpswd::refusesToOpen()
{
    QFETCH(bool, gttrade);
    QFETCH(bool, operators);
    QFETCH(QString, message);
    shell::pub().gttrade = gttrade;
    if (operators)
        addOperator(QStringLiteral("甲"), shell::kLevelFirst, QStringLiteral("pw"));
    m_p->clear();
    QVERIFY(!FrmEnterpswd::run(nullptr));
    QCOMPARE(m_p->messages(), QStringList { message });
}

void TestEnterpswd::listShowsOperatorsByNameWithPositionAndLevel()
{
    // b is added before a, so the first entry having key 0002 proves the list is sorted by name
    // and not by key.
    addOperator(QStringLiteral("b王"), shell::kLevelSecond, QStringLiteral("pw"), QStringLiteral("主任"));
    addOperator(QStringLiteral("a李"), shell::kLevelFirst, QStringLiteral("pw"), QStringLiteral("經理"));
    exec(QStringLiteral("INSERT INTO employee(\"职员姓名\", \"操作权限\") VALUES ('c陳', '1')"));
    // The insert check wants a level that exists, so the row goes in with one and gets the unknown
    // 9 afterwards.
    exec(QStringLiteral("UPDATE employee SET \"操作权限\" = '9' WHERE \"职员姓名\" = 'c陳'"));
    FrmEnterpswd d;
    QVERIFY(d.Init());
    QCOMPARE(d.windowTitle(), QStringLiteral("登錄"));
    auto* list = d.findChild<QComboBox*>(QStringLiteral("cboOperator"));
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->itemText(0), QStringLiteral("a李"));
    QCOMPARE(list->currentData().toString(), QStringLiteral("0002"));
    QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("txtPosition"))->text(), QStringLiteral("經理"));
    QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("txtLevel"))->text(), shell::kLevelFirst);
    pick(d, QStringLiteral("c陳")); // a level code without a level row
    QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("txtLevel"))->text(), QString());
    auto* box = d.findChild<QLineEdit*>(QStringLiteral("txtPassword"));
    // setText is cut to this length as well, so the passwords in these tests have to fit in 8
    // characters.
    QCOMPARE(box->maxLength(), 8);
    QCOMPARE(box->echoMode(), QLineEdit::Password);
}

void TestEnterpswd::threeWrongTriesEndTheDialog()
{
    addOperator(QStringLiteral("甲"), shell::kLevelFirst, QStringLiteral("right"));
    addOperator(QStringLiteral("乙"), shell::kLevelFirst, QStringLiteral("other"));
    FrmEnterpswd d;
    QVERIFY(d.Init());
    d.show();
    QCOMPARE(d.property("nentrytimes").toInt(), 3);
    tryPassword(d, QStringLiteral("wrong1"));
    QCOMPARE(d.property("nentrytimes").toInt(), 2);
    QVERIFY(d.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->text().isEmpty());
    pick(d, QStringLiteral("乙")); // another name does not restore the tries
    // This password belongs to 甲, so it is a wrong try while 乙 is picked, and uses up the second.
    tryPassword(d, QStringLiteral("right"));
    QVERIFY(d.isVisible());
    tryPassword(d, QStringLiteral("wrong3"));
    QVERIFY(!d.isVisible());
    QVERIFY(!d.result());
    QCOMPARE(m_p->messages(), QStringList({ kWrong, kWrong, kThree }));
    QCOMPARE(m_p->lastMessage()->type, int(rt::MB_ICONSTOP));
    QCOMPARE(m_p->lastMessage()->title, QStringLiteral("信息"));
    QCOMPARE(m_p->shown.at(0).type, int(rt::MB_ICONEXCLAMATION));
    QCOMPARE(m_p->beeps, 3);
}

void TestEnterpswd::rightPasswordOnTheThirdTryConfirms()
{
    const QString id = addOperator(QStringLiteral("甲"), shell::kLevelFirst, QStringLiteral("right"));
    FrmEnterpswd d;
    QVERIFY(d.Init());
    d.show();
    tryPassword(d, QStringLiteral("x"));
    tryPassword(d, QStringLiteral("y"));
    // Two tries are gone, so this is the last. The spaces around the password are dropped before
    // it is compared.
    tryPassword(d, QStringLiteral(" right "));
    QVERIFY(!d.isVisible());
    QVERIFY(d.result());
    QCOMPARE(d.matchedOperator(), id);

    // Cancel gives false.
    FrmEnterpswd c;
    QVERIFY(c.Init());
    c.show();
    c.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    QVERIFY(!c.isVisible());
    QVERIFY(!c.result());
}

void TestEnterpswd::onlyAFirstLevelOperatorConfirms()
{
    addOperator(QStringLiteral("甲"), shell::kLevelSecond, QStringLiteral("pw2"));
    addOperator(QStringLiteral("乙"), shell::kLevelFirst, QStringLiteral("pw1"));
    FrmEnterpswd d;
    QVERIFY(d.Init());
    d.show();
    pick(d, QStringLiteral("甲"));
    tryPassword(d, QStringLiteral("pw2"));
    // The password is right but the level is not, so the dialog stays open with its own message
    // and another operator can still confirm.
    QVERIFY(d.isVisible());
    QCOMPARE(m_p->messages(), QStringList { QStringLiteral("只有一級操作員才能進行此項操作。") });
    pick(d, QStringLiteral("乙"));
    tryPassword(d, QStringLiteral("pw1"));
    QVERIFY(d.result());

    // The login itself takes any operator.
    shell::forms::FrmLogin login;
    QVERIFY(login.loadOperators());
    login.show();
    pick(login, QStringLiteral("甲"));
    tryPassword(login, QStringLiteral("pw2"));
    QVERIFY(login.result());
}

QTEST_MAIN(TestEnterpswd)
#include "tst_enterpswd.moc"
