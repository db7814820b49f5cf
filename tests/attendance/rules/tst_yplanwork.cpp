// The roster screen: refill, holiday work, order, confirmation and exclusive use of `paiban`.
#include "attendance/rules/forms/yplanwork.h"
#include "attendance/rules/roster.h"
#include "platform/runtime/profile.h"
#include "platform/tormic/mjprogress.h"
#include "rosterfixture.h"
#include "tests/support/searchdialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using attendance::rules::forms::FrmYplanwork;

namespace {

// Compared character by character with the prompt, including the \r that separates its two lines.
const QString kQuestion
    = QStringLiteral("系統將按用戶基本檔案中的班別進行原始班別預排﹐\r以前所做的修改將被覆蓋﹐你想繼續嗎﹖");

// Two shifts and three persons, of whom 000002 has no shift and so takes no part in the roster.
// The test clock fixes today as 21 December 2026, and no roster is laid out yet; tests that need
// one call refillRoster themselves.
struct Screen {
    RosterDatabase fx;
    testsupport::TestClock clock;
    testsupport::ScriptedPrompter prompter;
    Screen()
    {
        fx.shift(QStringLiteral("A"), QStringLiteral("10"), QStringLiteral("08:00-17:00"));
        fx.shift(QStringLiteral("B"), QStringLiteral("10"), QStringLiteral("09:00-18:00"));
        // Job numbers run against person numbers, so the two orders differ.
        rt::Database::exec(
            QStringLiteral("INSERT INTO \"customer\"(\"用户编号\", \"用户姓名\", \"用户工号\", \"班别\") VALUES "
                           "('000001', '甲', 'Z9', 'A   '), ('000002', '乙', 'Z1', ''), "
                           "('000003', '丙', 'A1', 'B   ')"));
    }
};

// The screen has two tables: Grid1 lists the persons, Grid2 the days of the current one. The
// result is null if the name is unknown.
QTableWidget* grid(QWidget& f, const char* name)
{
    return f.findChild<QTableWidget*>(QLatin1String(name));
}

// The end date is the first day no longer laid out, so 1 to 3 January covers two days.
void setPeriod(FrmYplanwork& f, const QDate& start, const QDate& end)
{
    f.findChild<QDateEdit*>(QStringLiteral("Olecontrol1"))->setDate(start);
    f.findChild<QDateEdit*>(QStringLiteral("Olecontrol2"))->setDate(end);
}

// Returns after the button's whole action has run, so prompter answers and search answers have to
// be queued before it.
void click(QWidget& f, const char* name)
{
    f.findChild<QPushButton*>(QLatin1String(name))->click();
}

// Answers the search dialog once it is up: the name equal to `value`.
void answerSearch(const QString& value)
{
    testsupport::answerSearch(QStringLiteral("用户姓名"), 0, value);
}

// The period a refill saves in the profile. It names the last day laid out, not the end date: 1 to
// 3 January is saved as "2000/01/01─2000/01/02", and a refill without days as "無".
QString period()
{
    return rt::iniText(QStringLiteral("checking-in"), QStringLiteral("KaoQinRiQi"), 22);
}

} // namespace

// Every test builds its own Screen first and the form after it, so the form is destroyed while the
// database and the prompter still exist.
class TestYplanwork : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOnToday();
    void refillAnsweredNoChangesNothing();
    void refillAndReopen();
    void orderServesDisplayOnly();
    void holidayWorkIsWrittenAtOnce();
    void confirmShowsCompletion();
    void holdsPaibanExclusively();
    void searchNarrowsThePersonList();
};

void TestYplanwork::opensOnToday()
{
    Screen s;
    FrmYplanwork f;
    QVERIFY(f.Init());
    QCOMPARE(f.objectName(), QStringLiteral("frmYplanwork"));
    QCOMPARE(f.windowTitle(), QStringLiteral("用戶班別預排"));
    QCOMPARE(f.findChild<QDateEdit*>(QStringLiteral("Olecontrol1"))->date(), QDate(2026, 12, 21));
    QCOMPARE(f.findChild<QDateEdit*>(QStringLiteral("Olecontrol2"))->date(), QDate(2026, 12, 21));
    // Only persons with a shift, in person order.
    QTableWidget* persons = grid(f, "Grid1");
    // 000002 is missing because its shift is empty.
    QCOMPARE(persons->rowCount(), 2);
    QCOMPARE(persons->item(0, 0)->text(), QStringLiteral("000001"));
    QCOMPARE(persons->item(1, 0)->text(), QStringLiteral("000003"));
    QCOMPARE(f.currentPerson(), QStringLiteral("000001"));
    // No refill has run, so the current person has no days to show.
    QCOMPARE(grid(f, "Grid2")->rowCount(), 0);
}

void TestYplanwork::refillAnsweredNoChangesNothing()
{
    Screen s;
    // Two days for two persons give the four rows counted below.
    QVERIFY(attendance::rules::refillRoster(QDate(2000, 1, 1), QDate(2000, 1, 3)).ok);
    FrmYplanwork f;
    QVERIFY(f.Init());
    // A different period, so that a refill carried out despite the No would change both the row
    // count and the saved period.
    setPeriod(f, QDate(2000, 2, 1), QDate(2000, 3, 1));
    s.prompter.answer(rt::ID_NO);
    click(f, "Command1");
    QCOMPARE(s.prompter.beeps, 1);
    QCOMPARE(s.prompter.shown.size(), 1);
    QCOMPARE(s.prompter.shown.first().text, kQuestion);
    // The second button, No, is the default, so pressing Enter by habit does not overwrite the
    // roster.
    QCOMPARE(s.prompter.shown.first().type, rt::MB_YESNO + rt::MB_ICONEXCLAMATION + rt::MB_DEFBUTTON2);
    QCOMPARE(s.prompter.shown.first().title, QStringLiteral("警告"));
    // recordCount includes rows marked as deleted, so 4 shows that nothing was removed and nothing
    // added.
    QCOMPARE(rt::Database::recordCount(QStringLiteral("yplanwork")), 4);
    QCOMPARE(period(), QStringLiteral("2000/01/01─2000/01/02"));
}

void TestYplanwork::refillAndReopen()
{
    Screen s;
    {
        // The inner block destroys this screen before the next one opens. A screen holds `paiban`
        // exclusively, so the second Init would be refused while this one lives.
        FrmYplanwork f;
        QVERIFY(f.Init());
        setPeriod(f, QDate(2000, 2, 1), QDate(2000, 3, 1));
        s.prompter.answer(rt::ID_YES);
        click(f, "Command1");
        // 1 February up to, but without, 1 March is 29 days in the leap year 2000, for two
        // persons.
        QCOMPARE(rt::Database::liveCount(QStringLiteral("yplanwork")), 2 * 29);
        QCOMPARE(period(), QStringLiteral("2000/02/01─2000/02/29"));
        QTableWidget* days = grid(f, "Grid2");
        // Just the current person's days are listed, half of the 58 rows.
        QCOMPARE(days->rowCount(), 29);
        QCOMPARE(days->item(0, 0)->text(), QStringLiteral("2000/02/01"));
        QCOMPARE(days->item(0, 1)->text(), QStringLiteral("二"));
        QCOMPARE(days->item(0, 2)->text(), QStringLiteral("A   "));
        auto* combo = qobject_cast<QComboBox*>(days->cellWidget(0, 2));
        // The combo shows the shift but is disabled, so the shift cannot be changed in this table.
        QVERIFY(combo && !combo->isEnabled());
        QCOMPARE(combo->currentText(), QStringLiteral("A   "));
        QCOMPARE(combo->count(), 2);
        QCOMPARE(days->item(0, 3)->text(), QStringLiteral("照常上班"));
        // Record 1 is odd and white, record 2 even and tinted.
        QCOMPARE(days->item(0, 0)->background().color(), QColor(Qt::white));
        QCOMPARE(days->item(1, 0)->background().color(), QColor(255, 255, 226));
        // The second refill on the same day: nothing laid out, "無".
        setPeriod(f, QDate(2000, 2, 1), QDate(2000, 2, 1));
        s.prompter.answer(rt::ID_YES);
        click(f, "Command1");
        // Start and end are the same day, which leaves no day to lay out, yet the 58 earlier rows
        // are gone: a refill clears the roster first.
        QCOMPARE(rt::Database::liveCount(QStringLiteral("yplanwork")), 0);
        QCOMPARE(period(), QStringLiteral("無"));
        // Four days across the leap day, 27 February to 1 March, as the state to be found on
        // reopening.
        setPeriod(f, QDate(2000, 2, 27), QDate(2000, 3, 2));
        s.prompter.answer(rt::ID_YES);
        click(f, "Command1");
    }
    FrmYplanwork again;
    QVERIFY(again.Init());
    QCOMPARE(again.findChild<QDateEdit*>(QStringLiteral("Olecontrol1"))->date(), QDate(2000, 2, 27));
    // The end date comes back as it was entered, one day after the last day laid out.
    QCOMPARE(again.findChild<QDateEdit*>(QStringLiteral("Olecontrol2"))->date(), QDate(2000, 3, 2));
}

void TestYplanwork::orderServesDisplayOnly()
{
    Screen s;
    FrmYplanwork f;
    QVERIFY(f.Init());
    // Switches to job number order. A1 of 000003 sorts before Z9 of 000001, so the list turns
    // round.
    f.findChild<QRadioButton*>(QStringLiteral("Option2"))->click();
    QTableWidget* persons = grid(f, "Grid1");
    QCOMPARE(persons->item(0, 0)->text(), QStringLiteral("000003"));
    setPeriod(f, QDate(2000, 3, 6), QDate(2000, 3, 8));
    s.prompter.answer(rt::ID_YES);
    click(f, "Command1");
    // The rows are still written by person number and then by day, whatever order the list shows.
    QCOMPARE(s.fx.column(QStringLiteral("SELECT \"用户编号\" || \"日期\" FROM \"yplanwork\" ORDER BY rowid")),
        (QStringList { "0000012000-03-06", "0000012000-03-07", "0000032000-03-06", "0000032000-03-07" }));
    // The refill makes the list's first person current.
    QCOMPARE(f.currentPerson(), QStringLiteral("000003"));
}

void TestYplanwork::holidayWorkIsWrittenAtOnce()
{
    Screen s;
    // Three days each: rows 1 to 3 belong to 000001 and rows 4 to 6 to 000003.
    QVERIFY(attendance::rules::refillRoster(QDate(2000, 3, 6), QDate(2000, 3, 9)).ok);
    FrmYplanwork f;
    QVERIFY(f.Init());
    grid(f, "Grid1")->setCurrentCell(1, 0);
    QCOMPARE(f.currentPerson(), QStringLiteral("000003"));
    QTableWidget* days = grid(f, "Grid2");
    QCOMPARE(days->rowCount(), 3);
    // The second day of 000003 is row 5 of the table, hence the 1 in fifth place below. No button
    // is clicked to save it.
    days->item(1, 3)->setCheckState(Qt::Checked);
    QCOMPARE(s.fx.column(QStringLiteral("SELECT \"节假上班\" FROM \"yplanwork\" ORDER BY rowid")),
        (QStringList { "0", "0", "0", "0", "1", "0" }));
    days->item(1, 3)->setCheckState(Qt::Unchecked);
    // The sum covers all rows, so it also shows that no other person's mark was set on the way.
    QCOMPARE(s.fx.column(QStringLiteral("SELECT sum(\"节假上班\") FROM \"yplanwork\"")).first(), QStringLiteral("0"));
}

void TestYplanwork::confirmShowsCompletion()
{
    Screen s;
    QVERIFY(attendance::rules::refillRoster(QDate(2000, 3, 6), QDate(2000, 3, 9)).ok);
    FrmYplanwork f;
    QVERIFY(f.Init());
    // isVisible() is true just for a child of a shown window, so the bar could not be seen to
    // appear without this.
    f.show();
    auto* bar = f.findChild<tormic::MjProgressBar*>(QStringLiteral("Mjprogressbar1"));
    QVERIFY(bar && !bar->isVisible());
    click(f, "Command3");
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->lblTitle->text(), QStringLiteral("班別預排完成﹗"));
    // Two persons with three days each are the six steps of the bar.
    QCOMPARE(bar->total(), 6);
    QCOMPARE(bar->percent(), 100);
    // Twice the six roster rows.
    QCOMPARE(rt::Database::liveCount(QStringLiteral("paiban")), 12);
    // Completion is reported in the bar alone, with no message to answer.
    QVERIFY(s.prompter.shown.isEmpty());
}

void TestYplanwork::holdsPaibanExclusively()
{
    Screen s;
    {
        FrmYplanwork f;
        QVERIFY(f.Init());
        // The form took the table in Init and keeps it, so a second use fails until the form is
        // destroyed at the end of the block.
        rt::TableUse other(QStringLiteral("paiban"), false);
        QVERIFY(!other.ok());
    }
    // Now the roles are swapped: this use stays open while the next form tries to start.
    rt::TableUse review(QStringLiteral("paiban"), false);
    QVERIFY(review.ok());
    FrmYplanwork refused;
    QVERIFY(!refused.Init());
    // The refusal is told to the operator once, in addition to the false result.
    QCOMPARE(s.prompter.shown.size(), 1);
}

void TestYplanwork::searchNarrowsThePersonList()
{
    Screen s;
    QVERIFY(attendance::rules::refillRoster(QDate(2000, 3, 6), QDate(2000, 3, 8)).ok);
    FrmYplanwork f;
    QVERIFY(f.Init());
    // The operator's text is a value, never SQL.
    answerSearch(QStringLiteral("丙' OR '1'='1"));
    click(f, "Command4");
    // Spliced into a statement, the text would match every person. As a value it matches no name,
    // and both tables are emptied.
    QCOMPARE(grid(f, "Grid1")->rowCount(), 0);
    QCOMPARE(grid(f, "Grid2")->rowCount(), 0);
    answerSearch(QStringLiteral("丙"));
    click(f, "Command4");
    // The second search looks through all persons again, not through the empty result of the
    // first.
    QCOMPARE(grid(f, "Grid1")->rowCount(), 1);
    QCOMPARE(f.currentPerson(), QStringLiteral("000003"));
    // The days follow the person found: 6 and 7 March.
    QCOMPARE(grid(f, "Grid2")->rowCount(), 2);
}

QTEST_MAIN(TestYplanwork)
#include "tst_yplanwork.moc"
