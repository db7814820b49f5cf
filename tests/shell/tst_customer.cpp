/*
 * Drives the customer form over a small seeded database and checks both its boxes and what it
 * writes to the customer and orders tables. init() fills departments, shifts, titles, two persons
 * and four orders before a test creates the form and calls Init(), so the lists and the first
 * person are there to load. The helpers imitate a user leaving a box or picking from a list, since
 * setting a value alone does not send those events. Orders hold copies of a person's data, and
 * saving the person has to bring those copies into step.
 */
#include "shell/forms/customer.h"
#include "tests/shell/peoplefixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using shell::forms::FrmCustomer;

namespace {

QLineEdit* box(QWidget& w, const char* name)
{
    return w.findChild<QLineEdit*>(QString::fromLatin1(name));
}

QComboBox* list(QWidget& w, const char* name)
{
    return w.findChild<QComboBox*>(QString::fromLatin1(name));
}

void leave(QWidget* w)
{
    // The event is sent straight to the widget and handled before sendEvent() returns, so the rule
    // for leaving a box runs without a shown or active window.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(w, &out);
}

void pick(QComboBox* c, int i)
{
    c->setCurrentIndex(i);
    // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the user, so
    // it is emitted by hand.
    Q_EMIT c->activated(i);
}

QStringList orders()
{
    // In SQL a NULL in any part makes the whole joined text NULL, so a result like 000002|李四||||
    // also shows that the unset columns hold empty text. Ordering by rowid keeps the order of
    // insertion in init().
    return column(QStringLiteral(
        "SELECT \"用户编号\" || '|' || \"用户姓名\" || '|' || \"用户工号\" || '|' || \"部门名称\" || '|' || \"职务\" "
        "|| '|' || \"备注\" FROM orders ORDER BY rowid"));
}

} // namespace

class TestCustomer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<PeopleDatabase>();
        QVERIFY2(m_db->opened, qPrintable(m_db->openError));
        m_p = std::make_unique<testsupport::ScriptedPrompter>();
        QVERIFY(exec(QStringLiteral(
            "INSERT INTO department(\"部门编号\", \"上级编号\", \"部门名称\") VALUES ('1_', '0_', '總公司'), "
            "('2_', '1_', '研發部')")));
        QVERIFY(
            exec(QStringLiteral("INSERT INTO planwork(\"班别\", \"班别说明\") VALUES ('A1', '早班'), ('B1', '晚班')")));
        QVERIFY(exec(QStringLiteral("INSERT INTO zhiwu(\"职务\") VALUES ('經理'), ('主任')")));
        // No person number is given here, yet the orders below must refer to the right person; the
        // tests rely on 000001 for the first one.
        QVERIFY(exec(QStringLiteral("INSERT INTO customer(\"用户姓名\", \"部门编号\", \"部门名称\", \"职务\") VALUES "
                                    "('張三', '1_', '總公司', '主任'), ('李四', '2_', '研發部', '經理')")));
        const QString o = QStringLiteral("INSERT INTO orders(\"用户编号\", \"用户姓名\", \"状态\") VALUES (?, ?, ?)");
        QVERIFY(exec(o, { QStringLiteral("000001"), QStringLiteral("張三"), QStringLiteral("註冊") }));
        QVERIFY(exec(o, { QStringLiteral("000002"), QStringLiteral("李四"), QStringLiteral("註冊") }));
        // The first person's orders differ in state and have another person's between them, so an
        // update limited to one state or to one row would show.
        QVERIFY(exec(o, { QStringLiteral("000001"), QStringLiteral("張三"), QStringLiteral("註銷") }));
        QVERIFY(exec(o, { QStringLiteral("000001"), QStringLiteral("張三"), QStringLiteral("掛失") }));
    }
    void cleanup()
    {
        m_p.reset();
        m_db.reset();
    }

    void listsAndBoxes();
    void saveRewritesCopiesInThatPersonsOrders();
    void jobNumberRuleOnLeavingTheBox_data();
    void jobNumberRuleOnLeavingTheBox();
    void emptyAndDuplicateNumberMessages();
    void newPersonWithoutShiftAndRefusedDelete();

private:
    std::unique_ptr<PeopleDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_p;
};

void TestCustomer::listsAndBoxes()
{
    FrmCustomer f;
    QVERIFY(f.Init());
    QCOMPARE(f.objectName(), QStringLiteral("frmCustomer"));
    QCOMPARE(f.windowTitle(), QStringLiteral("基本資料建立"));
    QCOMPARE(box(f, "txtUserId")->text(), QStringLiteral("000001"));
    QVERIFY(box(f, "txtUserId")->isReadOnly());
    auto* shift = list(f, "cboShift");
    // Two shifts plus a leading empty entry. The code sits in the item data, so index 0 means no
    // shift and index 2 is B1.
    QCOMPARE(shift->count(), 3);
    QCOMPARE(shift->itemData(0).toString(), QString());
    QCOMPARE(shift->itemData(2).toString(), QStringLiteral("B1"));
    QCOMPARE(shift->toolTip(), QStringLiteral("請為攷勤人員設置班別,如不參與攷勤設置為空."));
    QCOMPARE(list(f, "cboTitle")->currentText(), QStringLiteral("主任"));
    QVERIFY(!f.findChild<QCheckBox*>(QStringLiteral("chkInUse"))->isEnabled());
    // Month of birth follows the birth date when the box is left.
    box(f, "txtBirthDate")->setText(QStringLiteral("1985/03/20"));
    leave(box(f, "txtBirthDate"));
    QCOMPARE(box(f, "txtBirthMonth")->text(), QStringLiteral("03"));
    // Emptying the date has to empty the month as well, or the old 03 would stay behind.
    box(f, "txtBirthDate")->clear();
    leave(box(f, "txtBirthDate"));
    QCOMPARE(box(f, "txtBirthMonth")->text(), QString());
    // A name wider than 8 bytes is not accepted by the box.
    box(f, "txtUserName")->clear();
    // Inserted singly, as when typing, so each character is judged alone: at two bytes each, four
    // fill the limit and the fifth is refused.
    for (const QChar c : QStringLiteral("一二三四五"))
        box(f, "txtUserName")->insert(QString(c));
    QCOMPARE(box(f, "txtUserName")->text(), QStringLiteral("一二三四"));
}

void TestCustomer::saveRewritesCopiesInThatPersonsOrders()
{
    FrmCustomer f;
    QVERIFY(f.Init());
    box(f, "txtUserName")->setText(QStringLiteral("張三豐"));
    box(f, "txtJobNumber")->setText(QStringLiteral("A00001"));
    // Departments have no empty first entry, so index 1 is the second one; index 1 of the shifts
    // is the first shift, A1.
    pick(list(f, "cboDepartment"), 1);
    pick(list(f, "cboTitle"), 0);
    pick(list(f, "cboShift"), 1);
    m_p->answerText(QStringLiteral("/photos/zs.jpg"));
    f.findChild<QPushButton*>(QStringLiteral("cmdPhoto"))->click();
    QVERIFY(f.save());
    QCOMPARE(column(QStringLiteral(
                 "SELECT \"部门编号\" || '|' || \"部门名称\" || '|' || \"班别\" || '|' || \"照片目录\" FROM customer "
                 "WHERE \"用户编号\" = '000001'")),
        QStringList { "2_|研發部|A1|/photos/zs.jpg" });
    // The photo path ends up in the last column of the order, and the customer table keeps it too.
    const QString copy = QStringLiteral("000001|張三豐|A00001|研發部|經理|/photos/zs.jpg");
    QCOMPARE(orders(), QStringList({ copy, "000002|李四||||", copy, copy }));

    // A refused save leaves the person and the copies as they were.
    box(f, "txtUserName")->setText(QStringLiteral("  "));
    QVERIFY(!f.save());
    QCOMPARE(orders(), QStringList({ copy, "000002|李四||||", copy, copy }));
    f.restore();
    QCOMPARE(box(f, "txtUserName")->text(), QStringLiteral("張三豐"));
}

void TestCustomer::jobNumberRuleOnLeavingTheBox_data()
{
    QTest::addColumn<QString>("jobNumber");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("letters and digits") << " aB12 " << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("blank inside") << "A 1" << false;
    QTest::newRow("hyphen") << "A-1" << false;
    QTest::newRow("double-byte") << "工號" << false;
}

void TestCustomer::jobNumberRuleOnLeavingTheBox()
{
    QFETCH(QString, jobNumber);
    QFETCH(bool, accepted);
    FrmCustomer f;
    QVERIFY(f.Init());
    box(f, "txtJobNumber")->setText(jobNumber);
    leave(box(f, "txtJobNumber"));
    if (accepted) {
        QCOMPARE(m_p->messages(), QStringList());
        QVERIFY(f.save());
        return;
    }
    QCOMPARE(m_p->messages(), QStringList { QStringLiteral("用戶編號只能輸入字母和數字﹗") });
    QCOMPARE(m_p->lastMessage()->title, QStringLiteral("提示"));
    QCOMPARE(m_p->lastMessage()->type, int(rt::MB_ICONEXCLAMATION));
    QCOMPARE(m_p->beeps, 1);
    // The rule holds on saving too, so a user who ignores the message cannot store the number.
    QVERIFY(!f.save());
    QCOMPARE(
        column(QStringLiteral("SELECT \"用户工号\" FROM customer WHERE \"用户编号\" = '000001'")), QStringList { "" });
}

void TestCustomer::emptyAndDuplicateNumberMessages()
{
    FrmCustomer f;
    QVERIFY(f.Init());
    QVERIFY(f.addnew());
    QVERIFY(!f.save());
    QCOMPARE(m_p->messages(), QStringList { QStringLiteral("用戶姓名不能為空白。") });
    QCOMPARE(m_p->lastMessage()->title, QStringLiteral("信息"));
    QCOMPARE(m_p->beeps, 1);
    // A number that another row holds (here forced by a test trigger) is refused as a duplicate.
    QVERIFY(exec(
        QStringLiteral("CREATE TRIGGER force_dup AFTER INSERT ON customer BEGIN UPDATE customer SET \"用户编号\" = "
                       "'000001' WHERE rowid = NEW.rowid; END")));
    // Without a name the check for an empty name would fire first and the duplicate would not be
    // reached.
    box(f, "txtUserName")->setText(QStringLiteral("王五"));
    m_p->clear();
    QVERIFY(!f.save());
    QCOMPARE(m_p->messages(), QStringList { QStringLiteral("用戶編號已經存在。請重新輸入。") });
    // Still the two seeded persons, so the refused row was not left behind.
    QCOMPARE(rt::Database::liveCount(QStringLiteral("customer")), qint64(2));
}

void TestCustomer::newPersonWithoutShiftAndRefusedDelete()
{
    FrmCustomer f;
    QVERIFY(f.Init());
    QVERIFY(f.addnew());
    QCOMPARE(list(f, "cboShift")->currentIndex(), 0);
    box(f, "txtUserName")->setText(QStringLiteral("王五"));
    QVERIFY(f.save());
    QCOMPARE(box(f, "txtUserId")->text(), QStringLiteral("000003"));
    QCOMPARE(column(QStringLiteral("SELECT \"班别\" FROM customer WHERE \"用户编号\" = '000003'")), QStringList { "" });
    // A person without orders is deleted; one with card records is not.
    QVERIFY(f.deleteRecord());
    // The saved person was still the current record, so the delete took 000003 and the two seeded
    // persons remain.
    QCOMPARE(rt::Database::liveCount(QStringLiteral("customer")), qint64(2));
    f.first();
    // Now on 000001, whose three orders block the delete.
    QVERIFY(!f.deleteRecord());
    QCOMPARE(m_p->messages(), QStringList { QStringLiteral("此用戶有使用IC卡的記錄﹐不能刪除。") });
    QCOMPARE(rt::Database::liveCount(QStringLiteral("customer")), qint64(2));
}

QTEST_MAIN(TestCustomer)
#include "tst_customer.moc"
