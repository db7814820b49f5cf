/*
 * Checks the dialog for lateness, early leaving and overtime against the program's ini file: what
 * it loads, what it refuses and what it writes. Each test makes a temporary program folder before
 * the form, because the form takes its values from the file as it is built. confirm(), also
 * reached through Command1, checks the rules one after the other and writes once none is broken;
 * Command2 leaves the file alone.
 */
#include "attendance/rules/forms/cdzt.h"
#include "platform/runtime/profile.h"
#include "tests/support/testsupport.h"

#include "platform/tormic/mjapplication.h"
#include <QPushButton>
#include <QSpinBox>

#include <QTest>
#include <QTimeEdit>

using attendance::rules::forms::FrmCdzt;

namespace {

// The section is read in lower case and written with a capital, so its name has to match in either
// case. A key that was never written gives an empty text, which the tests take as proof that
// nothing was saved.
QString stored(int n)
{
    return rt::iniText(QStringLiteral("checking-in"), QStringLiteral("lcValue%1").arg(n), 20);
}

QSpinBox* spinner(FrmCdzt& form, int n)
{
    return form.findChild<QSpinBox*>(QStringLiteral("Spinner%1").arg(n));
}

} // namespace

class TstCdzt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Activating a screen creates the application object; it goes before the QApplication does.
    void cleanupTestCase() { tormic::releaseApp(); }
    void opensFromTheFile();
    void refusesOneRuleAtATime();
    void writesModesAndKeepsTheSnackTime();
    void cancelWritesNothing();
};

void TstCdzt::opensFromTheFile()
{
    testsupport::TempProgramFolder folder;
    rt::iniWrite(QStringLiteral("Checking-in"), QStringLiteral("lcValue1"), QStringLiteral("5"));
    rt::iniWrite(QStringLiteral("Checking-in"), QStringLiteral("lcValue4"), QStringLiteral("900"));
    rt::iniWrite(QStringLiteral("Checking-in"), QStringLiteral("lcValue8"), QStringLiteral("2230"));
    FrmCdzt form;
    QCOMPARE(form.windowTitle(), QStringLiteral("遲到/早退/加班設定"));
    QCOMPARE(spinner(form, 1)->value(), 5);
    QCOMPARE(spinner(form, 2)->value(), 0);
    // The file says 900, but the spinner stops at 720 and shows that.
    QCOMPARE(spinner(form, 4)->value(), 720);
    // Without a key this spinner starts at 1, where the second one starts at 0.
    QCOMPARE(spinner(form, 5)->value(), 1);
    QCOMPARE(spinner(form, 1)->toolTip(), QStringLiteral("輸入0─720的值"));
    auto* snack = form.findChild<QTimeEdit*>(QStringLiteral("Olecontrol1"));
    QVERIFY(snack && snack->isHidden());
    // The time is kept as four digits without a colon, so 2230 is read as 22:30.
    QCOMPARE(snack->time(), QTime(22, 30));
}

void TstCdzt::refusesOneRuleAtATime()
{
    testsupport::TempProgramFolder folder;
    testsupport::ScriptedPrompter prompter;
    FrmCdzt form;
    // Two rules are broken at once: spinner 3 must be above spinner 1, and 10 is not above 10;
    // spinner 4 must be above spinner 2, and 20 is below 30. The first alone is reported.
    spinner(form, 1)->setValue(10);
    spinner(form, 3)->setValue(10);
    spinner(form, 2)->setValue(30);
    spinner(form, 4)->setValue(20);
    form.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    QCOMPARE(prompter.messages(), QStringList { "遲到的計算方式不合理﹐請重新設置﹗" });
    QCOMPARE(prompter.lastMessage()->title, QStringLiteral("提示"));
    QCOMPARE(prompter.lastMessage()->type, rt::MB_OK + rt::MB_ICONEXCLAMATION);
    QCOMPARE(prompter.beeps, 1);
    QVERIFY(!QFile::exists(rt::iniPath()) || stored(1).isEmpty());
    QCOMPARE(form.result(), 0);

    // 11 is just above 10, so the first rule now holds and the second gets its turn.
    spinner(form, 3)->setValue(11);
    prompter.clear();
    form.confirm();
    QCOMPARE(prompter.messages(), QStringList { "早退的計算方式不合理﹐請重新設置﹗" });
    QCOMPARE(spinner(form, 2)->value(), 30);
    QVERIFY(stored(1).isEmpty());
}

void TstCdzt::writesModesAndKeepsTheSnackTime()
{
    testsupport::TempProgramFolder folder;
    testsupport::ScriptedPrompter prompter;
    rt::iniWrite(QStringLiteral("Checking-in"), QStringLiteral("lcValue8"), QStringLiteral("0730"));
    rt::iniWrite(QStringLiteral("Checking-in"), QStringLiteral("lcValue7"), QStringLiteral("15"));
    FrmCdzt form;
    spinner(form, 1)->setValue(15);
    spinner(form, 4)->setValue(60);
    form.confirm();
    QVERIFY(prompter.messages().isEmpty());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // The test sets no value for the fifth and sixth keys; confirm() supplies them itself. The
    // last two come back as they were in the file, although the snack time is hidden. Key n is at
    // place n - 1.
    const QStringList expected { "15", "0", "0", "60", "2", "1", "15", "0730" };
    for (int n = 1; n <= 8; ++n)
        QCOMPARE(stored(n), expected.at(n - 1));
}

void TstCdzt::cancelWritesNothing()
{
    testsupport::TempProgramFolder folder;
    FrmCdzt form;
    spinner(form, 1)->setValue(7);
    form.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(stored(1).isEmpty());
}

QTEST_MAIN(TstCdzt)
#include "tst_cdzt.moc"
