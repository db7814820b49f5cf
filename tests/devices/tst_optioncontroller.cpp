/*
 * Drives the controller page of the option editor through its real widgets and checks what lands
 * in the "set" table. Before each test a temporary database, a scripted prompter and a new form
 * are built, and controller 0001 is chosen. The tests then click, type or write a row by SQL,
 * choose a node to store or reload the page, and read the fields back. They depend on a shown,
 * active window, since several boxes are checked or stored only when they lose the focus.
 */
#include "devices/controllerparams.h"
#include "devices/forms/baonao.h"
#include "devices/forms/option.h"
#include "devices/forms/optioncontroller.h"
#include "devices/forms/timeentrybox.h"
#include "devices/paramtables.h"
#include "devices/registry.h"
#include "platform/runtime/database.h"
#include "platform/runtime/protect.h"
#include "platform/tormic/mjapplication.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

using namespace devices;
using testsupport::execOrFail;

namespace {

// Reads the stored value, not the widget. The conversion to a string makes a null field and an
// empty one look alike to the comparisons below.
QString setField(int controller, const char* field)
{
    return controllerField(controller, QString::fromUtf8(field)).toString();
}

} // namespace

// The controller page in the editor, on controller 0001 (doors 0004, 0005) and
// controller 0003 (door 0013).
class TestOptionController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once after the last test, whereas init and cleanup run around each test and around each
    // data row.
    void cleanupTestCase() { tormic::releaseApp(); }
    void init();
    void cleanup();

    void initialBellIsOffAtMidnight();
    void tickTypeUntick();
    void refusedTimeStoresMidnight();
    void timeIsReadWithTheBoxsBlanks();
    void closingOverATimeBoxChecksIt();
    void optionsDialogKeepsThePagesOnFlag_data();
    void optionsDialogKeepsThePagesOnFlag();
    void listsStoreTheirCodes_data();
    void listsStoreTheirCodes();
    void codeOutsideTheListShowsEmpty();
    void capacityWarningEnablesThePercentage();
    void numberBoxesKeepTheirRanges();
    void passwordStoresDigitsWhenLeft();
    void eachControllerShowsItsOwnValues();
    void choosingNodesAloneWritesNothing();

private:
    // Finds a widget by object name and type. It gives null when either does not match, and it
    // needs m_form to be set.
    template <typename T> T* child(const char* name) { return m_form->findChild<T*>(QString::fromUtf8(name)); }
    // Gives the box the focus and takes it away again, so that its leaving check runs. The focus
    // goes to spnClockDrift, so this cannot be used to leave that box. A QVERIFY that fails here
    // returns from this helper only, not from the calling test.
    void leave(QWidget* box)
    {
        box->setFocus();
        QVERIFY(QTest::qWaitFor([box] { return box->hasFocus(); }));
        child<QSpinBox>("spnClockDrift")->setFocus(); // another box on the page
        // Lets queued events run, so that a box which takes the focus back has done so before the
        // caller looks.
        QTest::qWait(10);
    }

    // Members are destroyed in reverse order, so the form goes before the prompter and the
    // database even if cleanup has not run.
    std::unique_ptr<testsupport::TempDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    std::unique_ptr<FrmOption> m_form;
};

void TestOptionController::init()
{
    m_db.reset(new testsupport::TempDatabase({ declareParameterTables }));
    QVERIFY2(m_db->opened, qPrintable(m_db->openError));
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    // The same number 7 is used below for pageEnabled and page. The page is registered before the
    // form is created.
    registerOptionPage(7, [](const OptionState& s, QWidget* p) { return new ControllerPage(s, p); });
    Registry r;
    QVERIFY(r.load());
    // Doors 4 and 5 belong to controller 0001 and door 13 to 0003. They are marked in use and
    // stored before the form is created, because the tests choose nodes of these controllers and
    // doors.
    for (int d : { 4, 5, 13 })
        QVERIFY(r.setDoorInUse(d, true));
    QVERIFY(r.store());
    m_form.reset(FrmOption::create());
    QVERIFY(m_form);
    m_form->show();
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // The second argument of nodeOf is true for a controller number and false for a door number.
    // Each test therefore starts with 0001 on the page.
    m_form->chooseNode(m_form->nodeOf(QStringLiteral("0001"), true));
    QVERIFY(m_form->pageEnabled(7));
}

void TestOptionController::cleanup()
{
    // Tears down in the reverse order of init: the form goes first, while the page registration,
    // the prompter and the database are still there.
    m_form.reset();
    registerOptionPage(7, {});
    m_prompter.reset();
    m_db.reset();
}

void TestOptionController::initialBellIsOffAtMidnight()
{
    for (const char* n : { "01", "16" }) {
        auto* on = m_form->findChild<QCheckBox*>(QStringLiteral("chkBell%1").arg(QLatin1String(n)));
        auto* time = m_form->findChild<TimeEntryBox*>(QStringLiteral("txtBell%1").arg(QLatin1String(n)));
        QCOMPARE(on->text(), QStringLiteral("響鈴時間%1﹕").arg(QLatin1String(n)));
        QVERIFY(!on->isChecked());
        QVERIFY(!time->isEnabled());
        QCOMPARE(time->text(), QStringLiteral("00:00"));
        // The options button can be used even while the bell is off; only the time box is locked.
        QVERIFY(m_form->findChild<QPushButton*>(QStringLiteral("cmdBell%1").arg(QLatin1String(n)))->isEnabled());
    }
}

void TestOptionController::tickTypeUntick()
{
    auto* on = child<QCheckBox>("chkBell01");
    auto* time = child<TimeEntryBox>("txtBell01");
    on->click();
    // A bell is stored as four hex bytes: flags, hour, minute and a number set in the options
    // dialog. The top bit of the flags is the on flag, so ticking turns 7F into FF and leaves the
    // rest alone.
    QCOMPARE(setField(1, "闹铃01"), QStringLiteral("FF000010"));
    QVERIFY(time->isEnabled());
    time->setFocus();
    time->selectAll();
    // Drops the selection and puts the cursor at the start, so the four digits go in from the
    // first hour place.
    time->home(false);
    QTest::keyClicks(time, QStringLiteral("1730"));
    // The field already holds the time before the box is left: 17 is hex 11 and 30 is hex 1E.
    QCOMPARE(setField(1, "闹铃01"), QStringLiteral("FF111E10"));
    leave(time);
    QCOMPARE(time->text(), QStringLiteral("17:30"));
    on->click();
    // Unticking clears only the top bit, FF to 7F. The time stays stored and shown, ready for the
    // next tick.
    QCOMPARE(setField(1, "闹铃01"), QStringLiteral("7F111E10"));
    QVERIFY(!time->isEnabled());
    QCOMPARE(time->text(), QStringLiteral("17:30"));
    // Neither the next bell of this controller nor the same bell of another one may change.
    QCOMPARE(setField(1, "闹铃02"), QStringLiteral("7F000010"));
    QCOMPARE(setField(3, "闹铃01"), QStringLiteral("7F000010"));
}

void TestOptionController::refusedTimeStoresMidnight()
{
    execOrFail(QStringLiteral("UPDATE \"set\" SET \"闹铃01\" = 'FF111E10' WHERE \"控制器编号\" = '0001'"));
    // Choosing the node again makes the page read the row that was just changed by SQL.
    m_form->chooseNode(m_form->nodeOf(QStringLiteral("0001"), true));
    auto* time = child<TimeEntryBox>("txtBell01");
    QCOMPARE(time->text(), QStringLiteral("17:30"));
    time->setFocus();
    time->home(false);
    QTest::keyClicks(time, QStringLiteral("2500"));
    leave(time);
    QCOMPARE(time->text(), QStringLiteral("00:00"));
    QVERIFY(time->hasFocus()); // it holds the focus
    // Hour 25 is refused, so hour and minute become zero, while the on flag and the last byte keep
    // their values.
    QCOMPARE(setField(1, "闹铃01"), QStringLiteral("FF000010"));
    // The box now holds a valid 00:00, so leaving it a second time changes nothing and brings up
    // no prompt.
    leave(time);
    QCOMPARE(time->text(), QStringLiteral("00:00"));
    QCOMPARE(setField(1, "闹铃01"), QStringLiteral("FF000010"));
    QVERIFY(m_prompter->shown.isEmpty());
}

void TestOptionController::timeIsReadWithTheBoxsBlanks()
{
    execOrFail(QStringLiteral("UPDATE \"set\" SET \"闹铃01\" = 'FF111E10' WHERE \"控制器编号\" = '0001'"));
    m_form->chooseNode(m_form->nodeOf(QStringLiteral("0001"), true));
    auto* time = child<TimeEntryBox>("txtBell01");
    time->setFocus();
    time->selectAll();
    QTest::keyClick(time, Qt::Key_Delete);
    // Position 0 stays blank, position 2 is the colon, and the minutes start at position 3.
    time->setCursorPosition(1);
    QTest::keyClicks(time, QStringLiteral("7"));
    time->setCursorPosition(3);
    QTest::keyClicks(time, QStringLiteral("30"));
    QCOMPARE(time->displayText(), QStringLiteral(" 7:30"));
    // The blank hour place is read as hour 7, stored as 07. The shown text is filled up to 07:30
    // only once the box is left.
    QCOMPARE(setField(1, "闹铃01"), QStringLiteral("FF071E10"));
    leave(time);
    QCOMPARE(time->text(), QStringLiteral("07:30"));
    QCOMPARE(setField(1, "闹铃01"), QStringLiteral("FF071E10"));
}

void TestOptionController::closingOverATimeBoxChecksIt()
{
    execOrFail(QStringLiteral("UPDATE \"set\" SET \"闹铃01\" = 'FF111E10' WHERE \"控制器编号\" = '0001'"));
    m_form->chooseNode(m_form->nodeOf(QStringLiteral("0001"), true));
    auto* time = child<TimeEntryBox>("txtBell01");
    time->setFocus();
    // The check on closing concerns the box in front, so the focus has to have arrived before
    // typing and closing.
    QVERIFY(QTest::qWaitFor([time] { return time->hasFocus(); }));
    time->home(false);
    QTest::keyClicks(time, QStringLiteral("2500"));
    // The editor is closed with the box still in front: the check runs all the same.
    m_form->close();
    QCOMPARE(time->text(), QStringLiteral("00:00"));
    QCOMPARE(setField(1, "闹铃01"), QStringLiteral("FF000010"));
    // The refused time keeps the editor open on the box; closing again keeps 00:00.
    QVERIFY(m_form->isVisible());
    QVERIFY(time->hasFocus());
    m_form->close();
    QVERIFY(!m_form->isVisible());
    QCOMPARE(setField(1, "闹铃01"), QStringLiteral("FF000010"));
    QVERIFY(m_prompter->shown.isEmpty());
}

void TestOptionController::optionsDialogKeepsThePagesOnFlag_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");
    // Day n is bit n-1 of the flags. Days 2 and 6 give 02 + 20 = 22 hex, and the on flag 80 makes
    // A2. The last byte is the spinner value, 30 being hex 1E.
    QTest::newRow("Monday and Friday 30 s") << "FF080010" << true << "A208001E";
    QTest::newRow("cancel") << "FF080010" << false << "FF080010";
    // The flags become 22 without the top bit, so accepting the dialog does not switch the bell
    // on. The spinner is not touched here, so the last byte stays 10.
    QTest::newRow("off bell") << "7F080010" << true << "22080010";
}

void TestOptionController::optionsDialogKeepsThePagesOnFlag()
{
    QFETCH(QString, stored);
    QFETCH(bool, ok);
    // Two blanks are added after the stored value to check that they are gone when the dialog
    // receives it.
    execOrFail(QStringLiteral("UPDATE \"set\" SET \"闹铃05\" = '%1  ' WHERE \"控制器编号\" = '0001'").arg(stored));
    m_form->chooseNode(m_form->nodeOf(QStringLiteral("0001"), true));
    QString argument;
    // Queued before the click, because the click does not return until the modal dialog is closed;
    // this code runs inside the dialog's own event loop. The captured locals are still alive then
    // for the same reason.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<FrmBaonao*>(QApplication::activeModalWidget());
        QVERIFY(d);
        argument = d->bellString();
        for (int day = 1; day <= 7; ++day)
            d->findChild<QCheckBox*>(QStringLiteral("Check%1").arg(day))->setChecked(day == 2 || day == 6);
        if (QTest::currentDataTag() == QByteArray("off bell")) {
            d->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
            return;
        }
        d->findChild<QSpinBox*>(QStringLiteral("Spinner1"))->setValue(30);
        d->findChild<QPushButton*>(ok ? "cmdOK" : "cmdCancel")->click();
    });
    child<QPushButton>("cmdBell05")->click();
    QCOMPARE(argument, stored); // without its blanks
    QTEST(setField(1, "闹铃05"), "expected");
    // Whatever the dialog did, the tick box must still follow the flag stored at the start: F for
    // on, 7 for off.
    QCOMPARE(child<QCheckBox>("chkBell05")->isChecked(), stored.startsWith(u'F'));
    QCOMPARE(child<TimeEntryBox>("txtBell05")->text(), QStringLiteral("08:00"));
}

void TestOptionController::listsStoreTheirCodes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    // The same text has a different code in each list: 無效 is 05 for the relay, 07 for Wiegand and
    // 04 for the local port. A code must therefore be looked up in its own list.
    QTest::newRow("relay 無效") << "cboRelay1"
                                << "继电器一"
                                << "無效"
                                << "05";
    QTest::newRow("second relay 電鈴") << "cboRelay2"
                                       << "继电器二"
                                       << "電鈴"
                                       << "02";
    QTest::newRow("Wiegand 無效") << "cboWiegand1"
                                  << "wg接口一"
                                  << "無效"
                                  << "07";
    QTest::newRow("Wiegand W44") << "cboWiegand2"
                                 << "wg接口二"
                                 << "W44輸出"
                                 << "06";
    QTest::newRow("local 無效") << "cboLocalPort"
                                << "本机接口"
                                << "無效"
                                << "04";
    QTest::newRow("backlight 時區") << "cboBacklightMode"
                                    << "背光模式"
                                    << "時區"
                                    << "03";
}

void TestOptionController::listsStoreTheirCodes()
{
    QFETCH(QString, box);
    QFETCH(QString, field);
    QFETCH(QString, text);
    auto* combo = m_form->findChild<QComboBox*>(box);
    QVERIFY(combo);
    QVERIFY(!combo->isEditable());
    const int index = combo->findText(text);
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
    // Setting the index from code does not emit activated, which Qt sends only for a user's
    // choice, so the test sends it itself.
    Q_EMIT combo->activated(index);
    QTEST(controllerField(1, field).toString(), "code");
    // Controller 2 is never chosen here and serves as the yardstick for an untouched row.
    QCOMPARE(controllerField(3, field), controllerField(2, field)); // other controllers keep theirs
}

void TestOptionController::codeOutsideTheListShowsEmpty()
{
    QCOMPARE(child<QComboBox>("cboWiegand2")->currentText(), QStringLiteral("進門2")); // "02"
    QCOMPARE(child<QComboBox>("cboBacklightMode")->currentText(), QStringLiteral("常開")); // "01"
    execOrFail(QStringLiteral("UPDATE \"set\" SET \"本机接口\" = '09' WHERE \"控制器编号\" = '0001'"));
    m_form->chooseNode(m_form->nodeOf(QStringLiteral("0001"), true));
    // Code 09 matches no entry, so nothing is selected, rather than the first entry or the one
    // shown before.
    QCOMPARE(child<QComboBox>("cboLocalPort")->currentIndex(), -1);
}

void TestOptionController::capacityWarningEnablesThePercentage()
{
    auto* warning = child<QCheckBox>("chkCapacityWarning");
    auto* percent = child<QSpinBox>("spnWarnPercent");
    QVERIFY(warning->isChecked());
    QVERIFY(percent->isEnabled());
    QCOMPARE(percent->value(), 95);
    warning->click();
    QCOMPARE(setField(1, "容量预警"), QStringLiteral("0"));
    QVERIFY(!percent->isEnabled());
    // Switching the warning off only locks the percentage; the stored 95 stays and is back in use
    // after the next tick.
    QCOMPARE(setField(1, "报警容限"), QStringLiteral("95"));
    // Going to another controller and back proves that the locked state comes from the stored
    // value, not from the last click.
    m_form->chooseNode(m_form->nodeOf(QStringLiteral("0003"), true));
    m_form->chooseNode(m_form->nodeOf(QStringLiteral("0001"), true));
    QVERIFY(!percent->isEnabled());
    warning->click();
    QVERIFY(percent->isEnabled());
    QCOMPARE(percent->value(), 95);
}

void TestOptionController::numberBoxesKeepTheirRanges()
{
    auto* drift = child<QSpinBox>("spnClockDrift");
    QCOMPARE(drift->minimum(), -99);
    QCOMPARE(drift->maximum(), 99);
    auto* percent = child<QSpinBox>("spnWarnPercent");
    QCOMPARE(percent->minimum(), 0);
    QCOMPARE(percent->maximum(), 99);
    drift->setValue(-99);
    // A value set from code is stored here by calling save directly, without leaving the node.
    QVERIFY(m_form->page(7)->save());
    QCOMPARE(setField(1, "时钟误差"), QStringLiteral("-99"));
    drift->setValue(100); // refused: the box stays at its limit
    QCOMPARE(drift->value(), 99);
    QVERIFY(m_form->page(7)->save());
    QCOMPARE(setField(1, "时钟误差"), QStringLiteral("99"));
    // Leaving another node stores a number still being edited.
    percent->setValue(80);
    m_form->chooseNode(m_form->nodeOf(QStringLiteral("0003"), true));
    // The 80 must go to the controller being left, not to the one being shown, which keeps its own
    // 95.
    QCOMPARE(setField(1, "报警容限"), QStringLiteral("80"));
    QCOMPARE(setField(3, "报警容限"), QStringLiteral("95"));
    QCOMPARE(percent->value(), 95);
}

void TestOptionController::passwordStoresDigitsWhenLeft()
{
    auto* password = child<QLineEdit>("txtMenuPassword");
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    password->setFocus();
    QTest::keyClicks(password, QStringLiteral("12a3456789"));
    // The letter is dropped and input stops at six digits, so 7, 8 and 9 are lost.
    QCOMPARE(password->text(), QStringLiteral("123456"));
    // Unlike the bell times, the password is not stored while it is being typed, only when the box
    // is left.
    QCOMPARE(setField(1, "菜单密码"), QString());
    leave(password);
    // Stored sealed, shown as typed when the controller is chosen again.
    const QString stored = setField(1, "菜单密码");
    QVERIFY(!stored.contains(QStringLiteral("123456")));
    QCOMPARE(rt::unprotectText(stored), std::optional<QString>(QStringLiteral("123456")));
    m_form->chooseNode(m_form->nodeOf(QStringLiteral("0003"), true));
    m_form->chooseNode(m_form->nodeOf(QStringLiteral("0001"), true));
    QCOMPARE(password->text(), QStringLiteral("123456"));
    QCOMPARE(setField(1, "菜单密码"), stored); // shown, not stored again
    auto* period = child<QLineEdit>("txtBacklightPeriod");
    QCOMPARE(period->text(), QStringLiteral("17:00-07:00"));
    period->setFocus();
    // Typing from the start overwrites 17:00 with 18:30; the second half of the period stays as it
    // was.
    period->home(false);
    QTest::keyClicks(period, QStringLiteral("1830"));
    leave(period);
    QCOMPARE(setField(1, "背光时区"), QStringLiteral("18:30-07:00"));
    // One sealed under another machine's key shows as none and stays until the
    // box is edited; emptying the box replaces it.
    const QString foreign = QStringLiteral("$sb1$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    execOrFail(QStringLiteral("UPDATE \"set\" SET \"菜单密码\" = ? WHERE \"控制器编号\" = '0003'"), { foreign });
    m_form->chooseNode(m_form->nodeOf(QStringLiteral("0003"), true));
    QCOMPARE(password->text(), QString());
    m_form->chooseNode(m_form->nodeOf(QStringLiteral("0001"), true));
    m_form->chooseNode(m_form->nodeOf(QStringLiteral("0003"), true));
    // The unreadable value was shown as empty and the node was left once, yet the stored text is
    // unchanged.
    QCOMPARE(setField(3, "菜单密码"), foreign);
    password->setFocus();
    // The text ends up empty as before, but the box has been edited, and that is what allows the
    // empty value to replace the stored one.
    QTest::keyClicks(password, QStringLiteral("7"));
    QTest::keyClick(password, Qt::Key_Backspace);
    leave(password);
    QCOMPARE(setField(3, "菜单密码"), QString());
}

void TestOptionController::eachControllerShowsItsOwnValues()
{
    // Both clicks change controller 0001 only: bell 03 goes on and the key sound goes off. The
    // checks on 0003 then expect the opposite states.
    child<QCheckBox>("chkBell03")->click();
    child<QCheckBox>("chkKeySound")->click();
    m_form->chooseNode(m_form->nodeOf(QStringLiteral("0003"), true));
    QVERIFY(!child<QCheckBox>("chkBell03")->isChecked());
    QVERIFY(child<QCheckBox>("chkKeySound")->isChecked());
    // Flags BE are the on flag 80 plus 3E, days 2 to 6; 08 and 1E give 08:30. Going back to 0001
    // must show 00:00 again, not this time.
    execOrFail(QStringLiteral("UPDATE \"set\" SET \"闹铃03\" = 'BE081E05' WHERE \"控制器编号\" = '0003'"));
    m_form->chooseNode(m_form->nodeOf(QStringLiteral("0003"), true));
    QVERIFY(child<QCheckBox>("chkBell03")->isChecked());
    QCOMPARE(child<TimeEntryBox>("txtBell03")->text(), QStringLiteral("08:30"));
    m_form->chooseNode(m_form->nodeOf(QStringLiteral("0001"), true));
    QVERIFY(child<QCheckBox>("chkBell03")->isChecked());
    QCOMPARE(child<TimeEntryBox>("txtBell03")->text(), QStringLiteral("00:00"));
    QVERIFY(!child<QCheckBox>("chkKeySound")->isChecked());
    QCOMPARE(setField(1, "键盘音"), QStringLiteral("0"));
}

void TestOptionController::choosingNodesAloneWritesNothing()
{
    // Values a box cannot show as stored (an empty period under its mask) stay as they are.
    execOrFail(
        QStringLiteral("UPDATE \"set\" SET \"背光时区\" = '', \"菜单密码\" = '12' WHERE \"控制器编号\" = '0003'"));
    // Joins five fields of the table's rows into one string, so a single comparison at the end
    // shows whether passing through the nodes changed them.
    const QString before
        = rt::Database::scalar(QStringLiteral("SELECT group_concat(\"背光时区\" || \"菜单密码\" || \"报警容限\" || "
                                              "\"时钟误差\" || \"闹铃01\", ',') FROM \"set\""))
              .toString();
    m_form->chooseNode(m_form->nodeOf(QStringLiteral("0003"), true));
    QCOMPARE(child<QLineEdit>("txtMenuPassword")->text(), QStringLiteral("12")); // in clear, as older databases hold it
    // The route passes through doors of both controllers as well, since leaving a controller's
    // page for a door must not write either.
    m_form->chooseNode(m_form->nodeOf(QStringLiteral("0013"), false));
    m_form->chooseNode(m_form->nodeOf(QStringLiteral("0004"), false));
    m_form->chooseNode(m_form->nodeOf(QStringLiteral("0001"), true));
    // Closing by reject is part of the check: it must not store the values that the boxes show
    // differently.
    m_form->reject();
    QCOMPARE(rt::Database::scalar(QStringLiteral("SELECT group_concat(\"背光时区\" || \"菜单密码\" || \"报警容限\" || "
                                                 "\"时钟误差\" || \"闹铃01\", ',') FROM \"set\""))
                 .toString(),
        before);
}

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestOptionController)
#include "tst_optioncontroller.moc"
