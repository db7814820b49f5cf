/*
 * Exercises the dialog that adds a person, checking what reaches the customer table, what is
 * refused and what is dropped. Before each test the database is opened and a ScriptedPrompter put
 * in place, which records messages and beeps and supplies the file chooser's answer. A test then
 * builds the dialog with a number, calls Init, fills widgets found by object name, and confirms
 * through confirm() or cmdOK. The results are read back from lRetVal, the prompter and the table
 * itself. Several tests count on starting with exactly two persons, whatever an earlier test
 * added.
 */
#include "cards/forms/custadd.h"
#include "cardsfixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace cards;

class TestCustadd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(m_db.open());
        m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    }
    void cleanup()
    {
        // The dialogs are locals of the test functions, so they are already destroyed when the
        // prompter and the database go away here.
        m_prompter.reset();
        rt::Database::close();
    }
    void storesTheTypedNumberAfterTheNameIsGiven();
    void takenNumberIsRefusedAndCancelGivesFalse();
    void closeBoxAfterAFailureDropsTheRow();
    void cancelledChooserKeepsThePicture();
    void emptyNumberTakesTheNextFree();

private:
    // click() runs the connected slots before it returns, so a test can check the effects on its
    // next line.
    static void click(QWidget& w, const char* name) { w.findChild<QPushButton*>(QString::fromLatin1(name))->click(); }
    static QLineEdit* edit(QWidget& w, const char* name) { return w.findChild<QLineEdit*>(QString::fromLatin1(name)); }
    int persons() const { return int(rt::Database::liveCount(QStringLiteral("customer"))); }
    cardstest::CardsFolder m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
};

void TestCustadd::storesTheTypedNumberAfterTheNameIsGiven()
{
    FrmCustadd dialog(QStringLiteral("000777"));
    QVERIFY(dialog.Init());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("添加新用户"));
    QCOMPARE(edit(dialog, "txtCustomer_ID")->text(), QStringLiteral("000777"));
    QVERIFY(edit(dialog, "txtCustomer_ID")->isReadOnly());
    // The name is still empty, so confirm() refuses: one message, one beep and no new row. The
    // same dialog stays usable and is completed below.
    QVERIFY(!dialog.confirm());
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("用户姓名字段不能为空白。") });
    QCOMPARE(m_prompter->beeps, 1);
    QCOMPARE(persons(), 2);

    edit(dialog, "txtCustomerName")->setText(QStringLiteral("王五"));
    click(dialog, "tglSex");
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("tglSex"))->text(), QStringLiteral("女性"));
    auto* inUse = dialog.findChild<QCheckBox*>(QStringLiteral("chkInUse"));
    inUse->setChecked(true);
    QCOMPARE(inUse->text(), QStringLiteral("使用门禁"));
    edit(dialog, "txtPhone")->setText(QStringLiteral("0912345678"));
    click(dialog, "cmdOK");
    QVERIFY(dialog.lRetVal);
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    // The prompter still holds the refusal from the first attempt, so the save notice is looked up
    // as the last entry.
    QCOMPARE(m_prompter->shown.last().kind, QStringLiteral("wait"));
    QCOMPARE(m_prompter->shown.last().text, QStringLiteral("保存成功！"));
    QCOMPARE(cardstest::field(QStringLiteral("customer"), QStringLiteral("用户姓名"), QStringLiteral("用户编号"),
                              QStringLiteral("000777")).toString(),
             QStringLiteral("王五"));
    // The single click on tglSex changed its caption to 女性, and that choice is stored as 0.
    QCOMPARE(cardstest::field(QStringLiteral("customer"), QStringLiteral("性别"), QStringLiteral("用户编号"),
                              QStringLiteral("000777")).toInt(),
             0);
    QCOMPARE(cardstest::field(QStringLiteral("customer"), QStringLiteral("联络电话"), QStringLiteral("用户编号"),
                              QStringLiteral("000777")).toString(),
             QStringLiteral("0912345678"));
}

void TestCustadd::takenNumberIsRefusedAndCancelGivesFalse()
{
    FrmCustadd dialog(QStringLiteral("000001"));
    QVERIFY(dialog.Init());
    edit(dialog, "txtCustomerName")->setText(QStringLiteral("王五"));
    click(dialog, "cmdOK");
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("用户编号已经存在。请重新输入。") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("信息"));
    QCOMPARE(m_prompter->beeps, 1);
    // This test does not call show(), so the check rests on its second half: the refused save must
    // not have ended the dialog as accepted.
    QVERIFY(dialog.isVisible() || dialog.QDialog::result() != QDialog::Accepted);
    QCOMPARE(persons(), 2);
    click(dialog, "cmdCancel");
    QVERIFY(!dialog.lRetVal);
    // The existing person keeps the name 張三; the typed 王五 must not overwrite the row that owns the
    // number.
    QCOMPARE(cardstest::field(QStringLiteral("customer"), QStringLiteral("用户姓名"), QStringLiteral("用户编号"),
                              QStringLiteral("000001")).toString(),
             QStringLiteral("張三"));
}

void TestCustadd::closeBoxAfterAFailureDropsTheRow()
{
    FrmCustadd dialog(QStringLiteral("000778"));
    QVERIFY(dialog.Init());
    dialog.show();
    // The empty name makes this attempt fail, which leaves the dialog open with an unsaved person
    // for close() to discard.
    QVERIFY(!dialog.confirm());
    QVERIFY(dialog.close());
    QVERIFY(!dialog.lRetVal);
    QCOMPARE(persons(), 2);
}

void TestCustadd::cancelledChooserKeepsThePicture()
{
    FrmCustadd dialog(QStringLiteral("000779"));
    QVERIFY(dialog.Init());
    // The empty answer plays a cancelled chooser. It has to be queued before the click, because
    // the chooser is asked during it.
    m_prompter->answerText(QString());
    click(dialog, "cmdPhoto");
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("imgPhoto"))->pixmap().isNull());
    edit(dialog, "txtCustomerName")->setText(QStringLiteral("趙六"));
    QVERIFY(dialog.confirm());
    // Saving without a picture must leave the column NULL.
    QVERIFY(cardstest::field(QStringLiteral("customer"), QStringLiteral("照片"), QStringLiteral("用户编号"),
                             QStringLiteral("000779")).isNull());
}

void TestCustadd::emptyNumberTakesTheNextFree()
{
    // Braces are needed here: with parentheses, FrmCustadd dialog(QString()) would declare a
    // function instead of creating a dialog.
    FrmCustadd dialog { QString() };
    QVERIFY(dialog.Init());
    edit(dialog, "txtCustomerName")->setText(QStringLiteral("趙六"));
    QVERIFY(dialog.confirm());
    // With no number given, the dialog picks one itself; after the two starting persons it is
    // 000003, padded to six digits.
    QCOMPARE(cardstest::field(QStringLiteral("customer"), QStringLiteral("用户姓名"), QStringLiteral("用户编号"),
                              QStringLiteral("000003")).toString(),
             QStringLiteral("趙六"));
}

// The .moc include that follows is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestCustadd)
#include "tst_custadd.moc"
