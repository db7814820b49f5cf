/*
 * Drives the shift dialog through its child widgets, found by object name, and checks what it
 * shows, what it refuses and which row it stores in planwork. Each test opens its own
 * RulesDatabase before it builds a dialog, so no rows pass from one test to the next. Where
 * confirm() may ask or complain, a ScriptedPrompter is in place first and records the messages.
 * confirm() either reports a problem and stores nothing, or inserts the row, which storedShifts
 * then reads back as one text with bars between the columns.
 */
#include "attendance/rules/forms/addshift.h"
#include "rulesfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QValidator>

using namespace attendance::rules;
using attendance::rules::forms::FrmBanbieadd;

namespace {

// Stops with the widget's name when it is missing or of another type. The assertion is compiled
// out of builds without asserts, where such a name ends in a null pointer at the caller.
template <typename T> T* child(QWidget& w, const QString& name)
{
    T* c = w.findChild<T*>(name);
    Q_ASSERT_X(c, "child", qPrintable(name));
    return c;
}

// The controls go in pairs, an odd number for a start and the next even one for its end: 1 and 2
// are the first period, 5 and 6 the third. A text that is not HH:mm gives an invalid time, which
// QTimeEdit ignores, so the old value stays.
void setTime(FrmBanbieadd& d, int control, const char* hhmm)
{
    child<QTimeEdit>(d, QStringLiteral("Olecontrol%1").arg(control))
        ->setTime(QTime::fromString(QString::fromLatin1(hhmm), QStringLiteral("HH:mm")));
}

// setCurrentIndex does not send activated, which Qt keeps for a choice made by the user. It is
// emitted by hand so that the dialog reacts as it would to a real choice.
void chooseKind(FrmBanbieadd& d, int index)
{
    auto* kind = child<QComboBox>(d, QStringLiteral("Combo1"));
    kind->setCurrentIndex(index);
    Q_EMIT kind->activated(index);
}

// The expected texts in the tests depend on this column order. A value with three parts, such as
// 0-15-0, has one part for each period.
QStringList storedShifts()
{
    return rowsOf(
        QStringLiteral("SELECT \"班别\", \"班别说明\", \"时间段一\", \"时间段二\", \"时间段三\", \"类型\", "
                       "\"中途休息\", \"中途加班\", \"加班标记\", \"下班免打卡\", \"直落加班\" FROM planwork"));
}

} // namespace

class TstAddshift : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opening();
    void kindsSetPeriodsAndDescription();
    void overtimeHidesMidMinutes();
    void refusesBlankAndDuplicateCodes();
    void refusesInconsistentTimesOneBoxEach();
    void storesTheShift();
    void rotationIsNotChecked();
    void escapeDoesNotClose();
};

void TstAddshift::opening()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    FrmBanbieadd d;
    QCOMPARE(d.windowTitle(), QStringLiteral("班別設置"));
    QCOMPARE(child<QComboBox>(d, QStringLiteral("Combo1"))->currentText(), QStringLiteral("普通班"));
    QVERIFY(child<QRadioButton>(d, QStringLiteral("Option1"))->isChecked());
    QCOMPARE(child<QLineEdit>(d, QStringLiteral("Text2"))->text(), QStringLiteral("普通班"));
    // The dialog is never shown here, so isVisible would be false for each control. isHidden tells
    // whether the control itself was hidden.
    QVERIFY(!child<QTimeEdit>(d, QStringLiteral("Olecontrol1"))->isHidden());
    QVERIFY(child<QTimeEdit>(d, QStringLiteral("Olecontrol3"))->isHidden());
    QVERIFY(child<QSpinBox>(d, QStringLiteral("Spinner6"))->isHidden());
    QVERIFY(!child<QComboBox>(d, QStringLiteral("Combo5"))->isEnabled());
    QCOMPARE(child<QComboBox>(d, QStringLiteral("Combo5"))->currentData().toInt(), 1);
    QCOMPARE(child<QComboBox>(d, QStringLiteral("Combo5"))->itemText(2), QStringLiteral("法定休息日加班"));
    QVERIFY(child<QPushButton>(d, QStringLiteral("Command1"))->isDefault());
    // The code box takes at most 4 bytes of the code page.
    auto* code = child<QLineEdit>(d, QStringLiteral("Text1"));
    // The limit counts bytes and not characters: three Chinese characters take 6 bytes and are
    // refused, while one such character and two ASCII ones take 2 + 1 + 1 = 4 and just fit.
    QString typed = QStringLiteral("早班夜");
    int pos = 0;
    QCOMPARE(code->validator()->validate(typed, pos), QValidator::Invalid);
    typed = QStringLiteral("早A1");
    QCOMPARE(code->validator()->validate(typed, pos), QValidator::Acceptable);
    // Entering the description selects it whole.
    auto* description = child<QLineEdit>(d, QStringLiteral("Text2"));
    // The dialog is not on screen and gets no real focus, so the event is sent straight to the
    // box.
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(description, &in);
    // Waits for the selection instead of reading it at once, as it may be made only when the event
    // loop runs.
    QTRY_COMPARE(description->selectedText(), QStringLiteral("普通班"));
}

void TstAddshift::kindsSetPeriodsAndDescription()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    FrmBanbieadd d;
    // A text of the user's own, to show that choosing a kind overwrites it.
    child<QLineEdit>(d, QStringLiteral("Text2"))->setText(QStringLiteral("typed"));
    // A three-shift rotation fixes the number of periods at three, so the choice of fewer is
    // disabled as well as changed.
    chooseKind(d, 2);
    QCOMPARE(child<QLineEdit>(d, QStringLiteral("Text2"))->text(), QStringLiteral("三班倒"));
    QVERIFY(child<QRadioButton>(d, QStringLiteral("Option3"))->isChecked());
    QVERIFY(!child<QRadioButton>(d, QStringLiteral("Option1"))->isEnabled());
    QVERIFY(!child<QTimeEdit>(d, QStringLiteral("Olecontrol5"))->isHidden());
    chooseKind(d, 0);
    QCOMPARE(child<QLineEdit>(d, QStringLiteral("Text2"))->text(), QStringLiteral("普通班"));
    QVERIFY(child<QRadioButton>(d, QStringLiteral("Option3"))->isChecked()); // n stays
    QVERIFY(child<QRadioButton>(d, QStringLiteral("Option1"))->isEnabled());
    // Two periods: the third pair of times goes and the second stays.
    child<QRadioButton>(d, QStringLiteral("Option2"))->click();
    QVERIFY(child<QTimeEdit>(d, QStringLiteral("Olecontrol5"))->isHidden());
    QVERIFY(!child<QTimeEdit>(d, QStringLiteral("Olecontrol4"))->isHidden());
}

void TstAddshift::overtimeHidesMidMinutes()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    FrmBanbieadd d;
    // Set before the box is hidden, to prove below that hiding keeps the value and unticking
    // brings it back.
    child<QSpinBox>(d, QStringLiteral("Spinner4"))->setValue(60);
    // click() and not setChecked(), because setChecked() does not send clicked, and a handler tied
    // to that signal would not run.
    child<QCheckBox>(d, QStringLiteral("Check5"))->click();
    QVERIFY(child<QSpinBox>(d, QStringLiteral("Spinner4"))->isHidden());
    QVERIFY(child<QCheckBox>(d, QStringLiteral("Check8"))->isHidden());
    QVERIFY(child<QComboBox>(d, QStringLiteral("Combo5"))->isEnabled());
    child<QCheckBox>(d, QStringLiteral("Check5"))->click();
    QVERIFY(!child<QSpinBox>(d, QStringLiteral("Spinner4"))->isHidden());
    QCOMPARE(child<QSpinBox>(d, QStringLiteral("Spinner4"))->value(), 60);
    QVERIFY(!child<QComboBox>(d, QStringLiteral("Combo5"))->isEnabled());
}

void TstAddshift::refusesBlankAndDuplicateCodes()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    testsupport::ScriptedPrompter prompter;
    {
        FrmBanbieadd d;
        // Blanks alone count as an empty code.
        child<QLineEdit>(d, QStringLiteral("Text1"))->setText(QStringLiteral("  "));
        d.confirm();
        QCOMPARE(prompter.messages(), QStringList { "班彆不能為空白﹗" });
        QCOMPARE(prompter.lastMessage()->title, QStringLiteral("信息"));
        QCOMPARE(prompter.lastMessage()->type, rt::MB_OK + rt::MB_ICONEXCLAMATION);
        QCOMPARE(prompter.beeps, 1);
        // The same dialog is used on, so a refusal must leave it open and able to store a
        // corrected code.
        child<QLineEdit>(d, QStringLiteral("Text1"))->setText(QStringLiteral("A"));
        d.confirm();
        QVERIFY(d.addedRecno() > 0);
    }
    // Forgets the message about the blank code, so the next comparison sees the duplicate one
    // alone.
    prompter.clear();
    FrmBanbieadd d;
    child<QLineEdit>(d, QStringLiteral("Text1"))->setText(QStringLiteral("A"));
    d.confirm();
    QCOMPARE(prompter.messages(), QStringList { "班彆不能重複﹗" });
    // A new dialog starts at 0 and a refusal leaves it there; a number above 0 means that a row
    // was inserted.
    QCOMPARE(d.addedRecno(), 0);
    // Another case or a leading blank is another code.
    child<QLineEdit>(d, QStringLiteral("Text1"))->setText(QStringLiteral("a"));
    d.confirm();
    QVERIFY(d.addedRecno() > 0);
    QCOMPARE(storedShifts().size(), 2);
}

void TstAddshift::refusesInconsistentTimesOneBoxEach()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    testsupport::ScriptedPrompter prompter;
    FrmBanbieadd d;
    child<QLineEdit>(d, QStringLiteral("Text1"))->setText(QStringLiteral("N"));
    child<QRadioButton>(d, QStringLiteral("Option2"))->click();
    // The times clash on purpose. The second period, 08:00-10:00, begins before the first,
    // 12:00-20:00, has ended, and the 900 given to Spinner4 below is more than the 480 minutes of
    // that first period.
    setTime(d, 1, "12:00");
    setTime(d, 2, "20:00");
    setTime(d, 3, "08:00");
    setTime(d, 4, "10:00");
    child<QSpinBox>(d, QStringLiteral("Spinner1"))->setValue(30);
    child<QSpinBox>(d, QStringLiteral("Spinner4"))->setValue(900);
    d.confirm();
    // One confirm gives both messages, each in its own box, so the first fault found does not end
    // the checking.
    QCOMPARE(prompter.messages(), (QStringList { messageA(), messageB() }));
    QCOMPARE(prompter.beeps, 2);
    QCOMPARE(prompter.lastMessage()->title, QStringLiteral("非法的班別設置"));
    QCOMPARE(prompter.lastMessage()->type, rt::MB_OK + rt::MB_ICONSTOP);
    QVERIFY(storedShifts().isEmpty());
    // The input stays as typed for the user to correct.
    QCOMPARE(child<QSpinBox>(d, QStringLiteral("Spinner4"))->value(), 900);
}

void TstAddshift::storesTheShift()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    testsupport::ScriptedPrompter prompter;
    FrmBanbieadd d;
    child<QLineEdit>(d, QStringLiteral("Text1"))->setText(QStringLiteral("D1"));
    child<QRadioButton>(d, QStringLiteral("Option3"))->click();
    setTime(d, 1, "08:00");
    setTime(d, 2, "12:00");
    setTime(d, 3, "13:30");
    setTime(d, 4, "17:30");
    setTime(d, 5, "20:00");
    setTime(d, 6, "23:00");
    // Spinner2 belongs to the second period, so 15 ends up in the middle of 0-15-0.
    child<QSpinBox>(d, QStringLiteral("Spinner2"))->setValue(15);
    child<QCheckBox>(d, QStringLiteral("Check9"))->setChecked(true);
    // Marks the third period as overtime. Combo7 then counts, and its index 2 is stored as 3 in
    // 0-0-3.
    child<QCheckBox>(d, QStringLiteral("Check7"))->click();
    child<QComboBox>(d, QStringLiteral("Combo7"))->setCurrentIndex(2);
    // Check10 and Spinner6 can still be set from code while hidden. The row below has N and 0 in
    // their places, so confirm() leaves out what overtime hides.
    child<QCheckBox>(d, QStringLiteral("Check10"))->setChecked(true); // hidden under overtime
    child<QSpinBox>(d, QStringLiteral("Spinner6"))->setValue(60); // hidden under overtime
    child<QCheckBox>(d, QStringLiteral("Check4"))->setChecked(true);
    // Values of a period that is then hidden are not stored.
    child<QRadioButton>(d, QStringLiteral("Option2"))->click();
    // Going to two periods and back must not lose the third: 20:00-23:00 is still stored.
    child<QRadioButton>(d, QStringLiteral("Option3"))->click();
    d.confirm();
    QVERIFY(prompter.messages().isEmpty());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(storedShifts(),
        QStringList { "D1  |普通班|08:00-12:00|13:30-17:30|20:00-23:00|30|0-15-0|0-0-0|0-0-3|N-N-Y|N-Y-N" });

    // A second dialog, for the case where the periods stay hidden at the time of saving. The 5 in
    // Spinner3 belongs to the third period and must come out as 0, with the second and third times
    // empty.
    FrmBanbieadd one;
    child<QLineEdit>(one, QStringLiteral("Text1"))->setText(QStringLiteral("N1"));
    child<QRadioButton>(one, QStringLiteral("Option3"))->click();
    child<QSpinBox>(one, QStringLiteral("Spinner3"))->setValue(5);
    child<QRadioButton>(one, QStringLiteral("Option1"))->click();
    // 22:00-06:00 ends on the next day and is accepted as a valid period.
    setTime(one, 1, "22:00");
    setTime(one, 2, "06:00");
    one.confirm();
    // The code is padded with blanks to its full four places, so N1 reads back with two after it.
    QCOMPARE(storedShifts().last(), QStringLiteral("N1  |普通班|22:00-06:00|||11|0-0-0|0-0-0|0-0-0|N-N-N|N-N-N"));
}

void TstAddshift::rotationIsNotChecked()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    testsupport::ScriptedPrompter prompter;
    FrmBanbieadd d;
    // Kind 1 is the two-shift rotation, for which the checks on times are skipped.
    chooseKind(d, 1);
    child<QLineEdit>(d, QStringLiteral("Text1"))->setText(QStringLiteral("R"));
    setTime(d, 1, "20:00");
    setTime(d, 2, "08:00");
    setTime(d, 3, "08:00");
    setTime(d, 4, "20:00");
    // 1440 minutes is twice the 720 of 20:00-08:00. It still has to be stored as given, with no
    // message.
    child<QSpinBox>(d, QStringLiteral("Spinner1"))->setValue(1440);
    d.confirm();
    QVERIFY(prompter.messages().isEmpty());
    QCOMPARE(
        storedShifts(), QStringList { "R   |兩班倒|20:00-08:00|08:00-20:00||40|1440-0-0|0-0-0|0-0-0|N-N-N|N-N-N" });
}

void TstAddshift::escapeDoesNotClose()
{
    RulesDatabase db;
    QVERIFY(db.opened);
    FrmBanbieadd d;
    d.show();
    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(d.isVisible());
    // Esc is ignored, so Command2 is the way out without saving.
    child<QPushButton>(d, QStringLiteral("Command2"))->click();
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(storedShifts().isEmpty());
}

QTEST_MAIN(TstAddshift)
#include "tst_addshift.moc"
