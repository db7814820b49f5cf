/*
 * Drives the time zone window through its widgets, found by object name, and checks the outcome in
 * the widgets, the prompter and the tables. A zone is a name with a mask of 48 half-hour boxes,
 * written as 12 hexadecimal digits. Two zones are stored before a test, but the window is built
 * later by open, so that a test can first change the tables or the operator. Answers to questions
 * and to the name dialog must be prepared before the click that brings them up.
 */
#include "cards/forms/timezone.h"
#include "cards/schema_intake.h"
#include "cards/timezones.h"
#include "platform/runtime/database.h"
#include "platform/tormic/mjapplication.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace cards;

namespace {

// Runs `fill` on the new-name dialog once it is up, then clicks its button.
void answerNameDialog(const QString& text, const QString& button = QStringLiteral("cmdOK"), int clicks = 1)
{
    // The click on cmdNew does not return while the modal dialog is up, so code after it could not
    // fill the dialog in. The zero timer fires inside the dialog's event loop instead. The values
    // are captured by copy because this function has returned by then.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<FrmGettmnm*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto* entry = dialog->findChild<QLineEdit*>(QStringLiteral("txtName"));
        for (int i = 0; i < clicks; ++i) {
            entry->setText(text);
            dialog->findChild<QPushButton*>(button)->click();
        }
        // A refused name leaves the dialog open. Without the reject the click on cmdNew would
        // never return and the test would hang.
        if (dialog->isVisible())
            dialog->reject();
    });
}

} // namespace

class TestTimezone : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    // The application object is shared by the tests of this class, so it is released once, after
    // the last of them.
    void cleanupTestCase() { tormic::releaseApp(); }
    void opensWithTheFirstZoneInBrowseMode();
    void emptyTableShowsTickedBoxes();
    void modifyTickAndSave_data();
    void modifyTickAndSave();
    void zoneInUseIsNeitherModifiedNorDeleted();
    void unusedZoneIsDeleted();
    void newNameIsCheckedAndShownCleared();
    void cardIssueButtonByLevel_data();
    void cardIssueButtonByLevel();

private:
    QPushButton* button(const char* name) { return m_form->findChild<QPushButton*>(QString::fromLatin1(name)); }
    QCheckBox* check(int n) { return m_form->findChild<QCheckBox*>(QStringLiteral("Check%1").arg(n)); }
    QListWidget* list() { return m_form->findChild<QListWidget*>(QStringLiteral("lstTimeZone")); }
    // Reads the ticks of the boxes, first to last, back into a mask, so that what the window shows
    // can be compared with what is stored.
    QString boxes()
    {
        QList<bool> bits;
        for (int n = 1; n <= kHalfHours; ++n)
            bits << check(n)->isChecked();
        return maskOfHalfHours(bits);
    }
    // Waits for the window to be on screen, as the tests send mouse clicks to its boxes.
    void open()
    {
        m_form = new FrmTimezone;
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
    }

    std::unique_ptr<testsupport::TempDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    FrmTimezone* m_form = nullptr;
};

void TestTimezone::init()
{
    m_db.reset(new testsupport::TempDatabase({ declareIntakeTables }));
    QVERIFY2(m_db->opened, qPrintable(m_db->openError));
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    QVERIFY(addTimeZone(QStringLiteral("全天候")));
    QVERIFY(storeTimeZoneMask(QStringLiteral("全天候"), QStringLiteral("FFFFFFFFFFFF")));
    QVERIFY(addTimeZone(QStringLiteral("Am")));
    // The lower-case mask is deliberate: the window has to read it and show the same boxes as for
    // 0000FF000000.
    QVERIFY(storeTimeZoneMask(QStringLiteral("Am"), QStringLiteral("0000ff000000")));
}

void TestTimezone::cleanup()
{
    // The form goes first, while the prompter and the database it works with still exist. Deleting
    // a null pointer does nothing, so a test that failed before open is covered.
    delete m_form;
    m_form = nullptr;
    m_prompter.reset();
    m_db.reset();
}

void TestTimezone::opensWithTheFirstZoneInBrowseMode()
{
    open();
    QCOMPARE(m_form->windowTitle(), QStringLiteral("自定义时区"));
    QCOMPARE(list()->count(), 2);
    // Am was stored second but is listed first, so the list is sorted. Row 0 is Am and row 1 is
    // 全天候 in the tests below.
    QCOMPARE(list()->currentItem()->text(), QStringLiteral("Am"));
    QCOMPARE(boxes(), QStringLiteral("0000FF000000")); // a lower-case mask shows as its upper-case form
    // Box n starts n - 1 half hours after midnight: 16 half hours for box 17 make 08:00.
    QCOMPARE(check(17)->text(), QStringLiteral("08:00至08:30"));
    QVERIFY(button("cmdNew")->isEnabled() && button("cmdDelete")->isEnabled() && button("cmdModify")->isEnabled());
    QVERIFY(!button("cmdSave")->isEnabled());
    // Browse mode: a click on a box changes nothing.
    QTest::mouseClick(check(1), Qt::LeftButton);
    QVERIFY(!check(1)->isChecked());
    list()->setCurrentRow(1);
    QCOMPARE(boxes(), QStringLiteral("FFFFFFFFFFFF"));
}

void TestTimezone::emptyTableShowsTickedBoxes()
{
    QVERIFY(rt::Database::exec(QStringLiteral("DELETE FROM \"timezone\"")));
    open();
    QCOMPARE(list()->count(), 0);
    // With no zone to show, the boxes are all ticked and not cleared.
    QCOMPARE(boxes(), QStringLiteral("FFFFFFFFFFFF"));
}

void TestTimezone::modifyTickAndSave_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("mask");
    // Four boxes make one digit. Boxes 17 to 24 fill the fifth and sixth digits, which gives
    // 0000FF000000.
    QTest::newRow("08:00 to 12:00") << 17 << 24 << "0000FF000000";
    QTest::newRow("all") << 1 << 48 << "FFFFFFFFFFFF";
    // From 1 to 0 is an empty range, so no box is wanted.
    QTest::newRow("none") << 1 << 0 << "000000000000";
}

void TestTimezone::modifyTickAndSave()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, mask);
    open();
    button("cmdModify")->click();
    QVERIFY(m_form->editing());
    QVERIFY(!button("cmdNew")->isEnabled() && !button("cmdClose")->isEnabled() && button("cmdSave")->isEnabled());
    QVERIFY(!list()->isEnabled()); // the list cannot change in edit mode
    for (int n = 1; n <= kHalfHours; ++n) {
        const bool want = n >= from && n <= to;
        // Clicks just the boxes that differ. Am opens with 17 to 24 ticked, so the first row
        // clicks none and saves the mask as it was.
        if (check(n)->isChecked() != want)
            QTest::mouseClick(check(n), Qt::LeftButton);
    }
    QVERIFY(!m_form->close()); // no way out but saving
    button("cmdSave")->click();
    QVERIFY(!m_form->editing());
    QCOMPARE(timeZoneMask(QStringLiteral("Am")), mask);
    // Saving one zone must leave the other one alone.
    QCOMPARE(timeZoneMask(QStringLiteral("全天候")), QStringLiteral("FFFFFFFFFFFF"));
}

void TestTimezone::zoneInUseIsNeitherModifiedNorDeleted()
{
    QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO \"order_line_items\"(\"时区名\") VALUES ('全天候')")));
    open();
    list()->setCurrentRow(1);
    button("cmdModify")->click();
    QVERIFY(!m_form->editing());
    QCOMPARE(m_prompter->lastMessage()->text, QStringLiteral("注册表正在使用此时区，不能修改。"));
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("信息"));
    // Answering yes makes sure that the zone survives because it is in use and not because the
    // question was declined.
    m_prompter->answer(rt::ID_YES);
    button("cmdDelete")->click();
    // The messages add up over the test. Modify refuses at once, while delete asks first and looks
    // for use after the yes.
    QCOMPARE(m_prompter->messages(),
             QStringList({ QStringLiteral("注册表正在使用此时区，不能修改。"), QStringLiteral("您确定要删除这条记录吗？"),
                           QStringLiteral("注册表正在使用此时区，不能删除。") }));
    QCOMPARE(m_prompter->shown.at(1).title, QStringLiteral("删除警告"));
    QCOMPARE(m_prompter->shown.at(1).type, rt::MB_YESNO | rt::MB_ICONQUESTION);
    QCOMPARE(timeZoneNames(), QStringList({ QStringLiteral("Am"), QStringLiteral("全天候") }));
    QCOMPARE(list()->count(), 2);
    // A zone whose name no line carries can be modified.
    list()->setCurrentRow(0);
    button("cmdModify")->click();
    QVERIFY(m_form->editing());
}

void TestTimezone::unusedZoneIsDeleted()
{
    open();
    // The first click is answered with no and must leave both zones in place.
    m_prompter->answer(rt::ID_NO);
    button("cmdDelete")->click();
    QCOMPARE(list()->count(), 2);
    m_prompter->answer(rt::ID_YES);
    button("cmdDelete")->click();
    QCOMPARE(timeZoneNames(), QStringList { QStringLiteral("全天候") });
    QCOMPARE(list()->count(), 1);
}

void TestTimezone::newNameIsCheckedAndShownCleared()
{
    open();
    // An empty entry and an existing name are refused; the dialog stays open.
    answerNameDialog(QStringLiteral("   "));
    button("cmdNew")->click();
    QCOMPARE(m_prompter->lastMessage()->text, QStringLiteral("时区名字段不能为空白。"));
    QCOMPARE(m_prompter->beeps, 1);
    // The blanks around the name are cut before the comparison, so this counts as the existing Am.
    answerNameDialog(QStringLiteral(" Am "));
    button("cmdNew")->click();
    QCOMPARE(m_prompter->lastMessage()->text, QStringLiteral("时区名不能重复命名，请重新输入一个唯一的时区名。"));
    QCOMPARE(timeZoneNames().size(), 2);
    // Cancel returns nothing; the editor does nothing.
    answerNameDialog(QStringLiteral("X"), QStringLiteral("cmdCancel"));
    button("cmdNew")->click();
    QCOMPARE(timeZoneNames().size(), 2);
    // Letter case counts: "am" is a new name.
    answerNameDialog(QStringLiteral(" am "));
    button("cmdNew")->click();
    QCOMPARE(timeZoneNames(), QStringList({ QStringLiteral("Am"), QStringLiteral("am"), QStringLiteral("全天候") }));
    // The new zone becomes the current one. Its boxes are cleared, and the window stays in browse
    // mode until cmdModify is clicked.
    QCOMPARE(list()->currentItem()->text(), QStringLiteral("am"));
    QCOMPARE(boxes(), QStringLiteral("000000000000"));
    QVERIFY(!m_form->editing());
}

void TestTimezone::cardIssueButtonByLevel_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("afterwards");
    QTest::newRow("一級操作") << "一級操作" << true;
    QTest::newRow("二級操作") << "二級操作" << true;
    QTest::newRow("三級操作") << "三級操作" << false;
}

void TestTimezone::cardIssueButtonByLevel()
{
    QFETCH(QString, level);
    QFETCH(bool, afterwards);
    tormic::oApp().setOperator(QStringLiteral("001"), level);
    auto* quick = tormic::oApp().oQuickToolBar();
    // The button is enabled first, so that finding it disabled after open shows the window's
    // doing.
    quick->setButtonEnabled(QStringLiteral("cmdSendCard"), true);
    open();
    QVERIFY(!quick->buttonEnabled(QStringLiteral("cmdSendCard")));
    button("cmdClose")->click();
    // Closing gives the button back to the first two levels; for 三級操作 it stays disabled although
    // it was enabled before.
    QCOMPARE(quick->buttonEnabled(QStringLiteral("cmdSendCard")), afterwards);
}

// The form and its dialog are widgets, so this test needs a full QApplication.
QTEST_MAIN(TestTimezone)
#include "tst_timezone.moc"
