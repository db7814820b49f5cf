/*
 * Drives the IP address dialog through its four boxes and its OK button, then checks the address
 * it hands back, the messages it raises and how it can be left. One table of cases covers how four
 * texts become an address, another the range check made when the cursor leaves a box. Two further
 * tests cover a click on OK with a refused number still in a box, and Escape. Where messages
 * matter, a ScriptedPrompter is created before the dialog and its record is compared afterwards.
 */
#include "devices/forms/ipaddress.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace devices;

class TestIpaddress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void result_data();
    void result();
    void leavingABoxChecksIt_data();
    void leavingABoxChecksIt();
    void okInARefusedBoxDoesNotClose();
    void leftOnlyByItsButton();

private:
    // Boxes are numbered from 1, so entry i of a row's list belongs to box i + 1. findChild
    // returns null for an unknown name and callers use the pointer directly, so txtIp1 to txtIp4
    // have to exist in the dialog.
    static QLineEdit* box(QDialog& d, int i) { return d.findChild<QLineEdit*>(QStringLiteral("txtIp%1").arg(i)); }
};

void TestIpaddress::result_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("typed"); // empty: keep what opening put in the boxes
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("expected");
    // The boxes keep the argument's digits as given; the zeros go when the address is put
    // together, so "001" and "010" come back as 1 and 10.
    QTest::newRow("leading zeros dropped") << "192.168.001.010" << QStringList()
                                           << QStringList { "192", "168", "001", "010" } << "192.168.1.10";
    // Four empty boxes mean no address at all, an empty string rather than 0.0.0.0.
    QTest::newRow("empty argument") << "" << QStringList() << QStringList { "", "", "", "" } << "";
    // One filled box is enough to make an address, and each empty one then counts as 0. That holds
    // for the first box too, although a typed 0 is refused there.
    QTest::newRow("empty first box") << "" << QStringList { "", "10", "0", "7" } << QStringList { "", "10", "0", "7" }
                                     << "0.10.0.7";
    // A box holding just a space counts as empty, so this row gives no address either.
    QTest::newRow("all cleared") << "10.1.1.1" << QStringList { "", " ", "", "" }
                                 << QStringList { "", " ", "", "" } << "";
    QTest::newRow("empty inner boxes are 0") << "" << QStringList { "127", "", "", "1" }
                                             << QStringList { "127", "", "", "1" } << "127.0.0.1";
    QTest::newRow("fewer parts") << "10.2" << QStringList() << QStringList { "10", "2", "", "" } << "10.2.0.0";
}

void TestIpaddress::result()
{
    QFETCH(QString, argument);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, boxes);
    testsupport::ScriptedPrompter prompter;
    FrmIpaddress dialog(argument);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("IP地址"));
    for (int i = 0; i < 4; ++i) {
        // The dialog is not shown in this test, so filling the boxes moves no focus and the range
        // check stays out of the way.
        if (!typed.isEmpty())
            box(dialog, i + 1)->setText(typed.at(i));
        QCOMPARE(box(dialog, i + 1)->text(), boxes.at(i));
    }
    dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // QTEST compares with the "expected" column of the current row, which is why that column is
    // not fetched above.
    QTEST(dialog.address(), "expected");
    QVERIFY(prompter.shown.isEmpty());
}

void TestIpaddress::leavingABoxChecksIt_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<QString>("after");
    const QString first = QStringLiteral("不是一個有效項目。請指定一個介于1到223之間的數值。");
    const QString other = QStringLiteral("不是一個有效項目。請指定一個介于0到255之間的數值。");
    // A refusal quotes the typed text in front of the fixed sentence and puts the upper limit in
    // the box: 300 becomes 255.
    QTest::newRow("300 in the second") << 2 << "300" << QString("300" + other) << "255";
    QTest::newRow("256 in the fourth") << 4 << "256" << QString("256" + other) << "255";
    QTest::newRow("255 in the third") << 3 << "255" << QString() << "255";
    QTest::newRow("empty third") << 3 << "" << QString() << "";
    // Below the range the replacement is still the upper limit, so 0 becomes 223 and not the
    // nearer 1.
    QTest::newRow("0 in the first") << 1 << "0" << QString("0" + first) << "223";
    QTest::newRow("224 in the first") << 1 << "224" << QString("224" + first) << "223";
    QTest::newRow("223 in the first") << 1 << "223" << QString() << "223";
    QTest::newRow("empty first") << 1 << "" << QString() << "";
}

void TestIpaddress::leavingABoxChecksIt()
{
    QFETCH(int, index);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    testsupport::ScriptedPrompter prompter;
    FrmIpaddress dialog(QStringLiteral("10.1.1.1"));
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // Focus moves between boxes only in an active window; without this wait the box might not be
    // left and nothing would be checked.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QLineEdit* b = box(dialog, index);
    b->setFocus();
    b->setText(typed);
    // Box 4 has no successor, so the cursor goes to box 1 from there.
    box(dialog, index == 4 ? 1 : index + 1)->setFocus(); // the cursor leaves the box
    // Runs the event loop briefly, so that work queued by the focus change is done before the text
    // and focus are read.
    QTest::qWait(20);
    QTEST(b->text(), "after");
    if (message.isEmpty()) {
        QVERIFY(prompter.shown.isEmpty());
        QVERIFY(!b->hasFocus());
    } else {
        QCOMPARE(prompter.messages(), QStringList { message });
        QCOMPARE(prompter.lastMessage()->title, QStringLiteral("錯誤"));
        QCOMPARE(prompter.lastMessage()->type, rt::MB_OK | rt::MB_ICONEXCLAMATION);
        QVERIFY(b->hasFocus()); // the cursor stays in it
    }
}

void TestIpaddress::okInARefusedBoxDoesNotClose()
{
    testsupport::ScriptedPrompter prompter;
    FrmIpaddress dialog(QStringLiteral("10.1.1.1"));
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    box(dialog, 2)->setFocus();
    box(dialog, 2)->setText(QStringLiteral("300"));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"));
    // A real mouse click lets the button take the focus, so box 2 is left and its 300 checked
    // before OK can act. The first click therefore ends with one message and 255 in the box; the
    // second finds a valid number and closes.
    QTest::mouseClick(ok, Qt::LeftButton);
    QTest::qWait(20);
    QVERIFY(dialog.isVisible());
    QCOMPARE(prompter.messages().size(), 1);
    QCOMPARE(box(dialog, 2)->text(), QStringLiteral("255"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.address(), QStringLiteral("10.255.1.1"));
}

void TestIpaddress::leftOnlyByItsButton()
{
    FrmIpaddress dialog(QStringLiteral("10.1.1.1"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowSystemMenuHint));
    dialog.show();
    // A plain QDialog is rejected by Escape; this one has to stay open.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    dialog.close();
}

QTEST_MAIN(TestIpaddress)
#include "tst_ipaddress.moc"
