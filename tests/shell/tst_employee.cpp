/*
 * Tests the operator form: what it shows, what it saves and what it refuses, depending on who is
 * using it. The key passed to the constructor names that operator, and the rights to delete and to
 * change levels follow from it. A test opens the form with Init, moves through the records, edits
 * the widgets and calls save or deleteRecord, then reads the employee table directly. addnew asks
 * for a password twice, so two texts are queued before it is called.
 */
#include "shell/forms/employee.h"
#include "shell/operators.h"
#include "tests/shell/peoplefixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using shell::forms::FrmEmployee;

namespace {

QLineEdit* box(QWidget& w, const char* name)
{
    return w.findChild<QLineEdit*>(QString::fromLatin1(name));
}

QComboBox* levels(QWidget& w)
{
    return w.findChild<QComboBox*>(QStringLiteral("cboLevel"));
}

// The insert names no operator key, so the key comes from the database and is read back from the
// row with the highest rowid. The level is given as text and stored as its code.
QString addOperator(const QString& name, const QString& level)
{
    exec(QStringLiteral("INSERT INTO employee(\"职员姓名\", \"操作权限\", \"操作密码\") VALUES (?, ?, '')"),
        { name, shell::levelCodeOf(level) });
    return column(QStringLiteral("SELECT \"职员编号\" FROM employee ORDER BY rowid DESC LIMIT 1")).value(0);
}

} // namespace

class TestEmployee : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<PeopleDatabase>();
        QVERIFY2(m_db->opened, qPrintable(m_db->openError));
        m_p = std::make_unique<testsupport::ScriptedPrompter>();
        // The order matters: Init shows the first-level operator's row, and one next() leads to
        // the second-level one. The next operator added after these becomes 0003.
        m_admin = addOperator(QStringLiteral("管理員"), shell::kLevelFirst);
        m_clerk = addOperator(QStringLiteral("職員"), shell::kLevelSecond);
    }
    void cleanup()
    {
        m_p.reset();
        m_db.reset();
    }

    void showsOperatorsWithLevelsAndSex();
    void newOperatorGetsAPasswordAndTheLowestLevel();
    void emptyNameAndRefusedInsert();
    void deleteRightsAndRefusal();
    void onlyFirstLevelChangesLevels();

private:
    std::unique_ptr<PeopleDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_p;
    QString m_admin, m_clerk;
};

void TestEmployee::showsOperatorsWithLevelsAndSex()
{
    FrmEmployee f(m_admin);
    QVERIFY(f.Init());
    QCOMPARE(f.objectName(), QStringLiteral("frmEmployee"));
    QCOMPARE(f.windowTitle(), QStringLiteral("系統管理員基本資料建立"));
    QCOMPARE(box(f, "txtId")->text(), m_admin);
    QVERIFY(box(f, "txtId")->isReadOnly());
    QVERIFY(box(f, "txtCreated")->isReadOnly());
    QCOMPARE(levels(f)->count(), 3);
    QCOMPARE(levels(f)->itemText(0), shell::kLevelThird);
    QCOMPARE(levels(f)->currentText(), shell::kLevelFirst);
    auto* sex = f.findChild<QPushButton*>(QStringLiteral("cmdSex"));
    QCOMPARE(sex->text(), QStringLiteral("男性"));
    // Male is shown for a row added without a sex; a click switches it, and female is stored as 0.
    sex->click();
    QCOMPARE(sex->text(), QStringLiteral("女性"));
    QVERIFY(f.save());
    QCOMPARE(column(QStringLiteral("SELECT \"性别\" FROM employee WHERE \"职员编号\" = ?"), { m_admin }),
        QStringList { "0" });
    f.next();
    QCOMPARE(box(f, "txtName")->text(), QStringLiteral("職員"));
    // The button follows the row, so the change to the first operator does not carry over.
    QCOMPARE(sex->text(), QStringLiteral("男性"));
}

void TestEmployee::newOperatorGetsAPasswordAndTheLowestLevel()
{
    FrmEmployee f(m_admin);
    QVERIFY(f.Init());
    // A mistyped confirmation adds no row.
    m_p->answerText(QStringLiteral("init1"));
    m_p->answerText(QStringLiteral("init2"));
    QVERIFY(!f.addnew());
    // messages() leaves out the two password prompts, which are counted in shown.
    QCOMPARE(m_p->messages(), QStringList { QStringLiteral("不能確認新密碼﹐請再試。") });
    m_p->clear();

    m_p->answerText(QStringLiteral("init1"));
    m_p->answerText(QStringLiteral("init1"));
    QVERIFY(f.addnew());
    QCOMPARE(m_p->shown.size(), 2);
    for (const auto& s : m_p->shown) {
        QCOMPARE(s.kind, QStringLiteral("input"));
        QCOMPARE(s.type, 1); // masked
    }
    QCOMPARE(levels(f)->currentIndex(), 0);
    box(f, "txtName")->setText(QStringLiteral("新人"));
    box(f, "txtBirthDate")->setText(QStringLiteral("1990/03/05"));
    QVERIFY(f.save());
    // init made two operators, and the mistyped attempt took no number, so the new one is 0003.
    QCOMPARE(box(f, "txtId")->text(), QStringLiteral("0003"));
    // The typed 1990/03/05 is stored as 1990-03-05. With || one NULL column would make the whole
    // string NULL, so an unsaved field shows too.
    const QString row
        = column(QStringLiteral("SELECT \"职员姓名\" || '|' || \"出生日期\" || '|' || \"操作权限\" FROM employee WHERE "
                                "\"职员编号\" = '0003'"))
              .value(0);
    QCOMPARE(row, QStringLiteral("新人|1990-03-05|%1").arg(shell::levelCodeOf(shell::kLevelThird)));
    const QVariant stored
        = rt::Database::scalar(QStringLiteral("SELECT \"操作密码\" FROM employee WHERE \"职员编号\" = '0003'"));
    // The column must hold a hash, not the typed text, and init1 must still match it.
    QVERIFY(shell::isPasswordHash(stored));
    QVERIFY(shell::checkOperatorPassword(QStringLiteral("0003"), QStringLiteral("init1")));
}

void TestEmployee::emptyNameAndRefusedInsert()
{
    FrmEmployee f(m_admin);
    QVERIFY(f.Init());
    m_p->answerText(QStringLiteral("pw"));
    m_p->answerText(QStringLiteral("pw"));
    QVERIFY(f.addnew());
    m_p->clear();
    QVERIFY(!f.save());
    QCOMPARE(m_p->messages(), QStringList { QStringLiteral("操作員姓名不能為空白。") });
    QCOMPARE(m_p->lastMessage()->type, int(rt::MB_ICONEXCLAMATION));
    QCOMPARE(m_p->lastMessage()->title, QStringLiteral("信息"));
    QCOMPARE(m_p->beeps, 1);
    // restore() gives up the unsaved new row, leaving the two operators from init.
    f.restore();
    QCOMPARE(rt::Database::liveCount(QStringLiteral("employee")), qint64(2));

    // With no level rows the insert check refuses the new operator.
    QVERIFY(exec(QStringLiteral("DELETE FROM user_level")));
    FrmEmployee g(m_admin);
    QVERIFY(g.Init());
    m_p->answerText(QStringLiteral("pw"));
    m_p->answerText(QStringLiteral("pw"));
    QVERIFY(g.addnew());
    // A name is set so that the empty-name refusal does not come first and hide the one for the
    // level.
    box(g, "txtName")->setText(QStringLiteral("無權"));
    m_p->clear();
    QVERIFY(!g.save());
    QCOMPARE(m_p->messages(), QStringList { QStringLiteral("每一位操作員都必須擁有一個操作權限。") });
}

void TestEmployee::deleteRightsAndRefusal()
{
    const QString issuer = addOperator(QStringLiteral("發卡員"), shell::kLevelThird);
    // The orders row refers to its issuer by name, not by key, and that is enough to block the
    // deletion below.
    QVERIFY(exec(QStringLiteral("INSERT INTO orders(\"用户编号\", \"职员姓名\") VALUES ('000001', '發卡員')")));
    FrmEmployee f(m_admin);
    QVERIFY(f.Init());
    QVERIFY(!f.lAllowDelete); // the operator's own row
    // This refusal shows no message, as the list checked below holds just the one for the issuer.
    QVERIFY(!f.deleteRecord());
    f.next();
    QVERIFY(f.lAllowDelete);
    f.next();
    QCOMPARE(f.records().key(), issuer);
    QVERIFY(!f.deleteRecord());
    QCOMPARE(m_p->messages(), QStringList { QStringLiteral("此操作員進行了IC卡發放操作﹐不能刪除。") });
    f.prior();
    QVERIFY(f.deleteRecord());
    QCOMPARE(
        column(QStringLiteral("SELECT \"职员编号\" FROM employee ORDER BY rowid")), QStringList({ m_admin, issuer }));

    // A second-level operator deletes nobody.
    FrmEmployee g(m_clerk);
    QVERIFY(g.Init());
    g.last();
    QVERIFY(!g.lAllowDelete);
}

void TestEmployee::onlyFirstLevelChangesLevels()
{
    FrmEmployee clerk(m_clerk);
    QVERIFY(clerk.Init());
    QVERIFY(!levels(clerk)->isEnabled());
    clerk.next(); // the clerk's own row
    QCOMPARE(clerk.records().key(), m_clerk);
    // Code can change a disabled combo box, so this reaches the check inside save(), which must
    // hold by itself.
    levels(clerk)->setCurrentIndex(levels(clerk)->findText(shell::kLevelFirst));
    QVERIFY(!clerk.save());
    QCOMPARE(m_p->messages(), QStringList { QStringLiteral("只有一級操作員才能更改操作權限。") });
    QCOMPARE(
        shell::levelTextOf(
            column(QStringLiteral("SELECT \"操作权限\" FROM employee WHERE \"职员编号\" = ?"), { m_clerk }).value(0)),
        shell::kLevelSecond);

    FrmEmployee admin(m_admin);
    QVERIFY(admin.Init());
    admin.next();
    levels(admin)->setCurrentIndex(levels(admin)->findText(shell::kLevelThird));
    QVERIFY(admin.save());
    QVERIFY(!shell::isFirstLevelOperator(m_clerk));
    QCOMPARE(
        shell::levelTextOf(
            column(QStringLiteral("SELECT \"操作权限\" FROM employee WHERE \"职员编号\" = ?"), { m_clerk }).value(0)),
        shell::kLevelThird);
}

QTEST_MAIN(TestEmployee)
#include "tst_employee.moc"
