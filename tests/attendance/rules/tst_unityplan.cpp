// The roster template dialog: the picker, edits of the template and applying it.
#include "attendance/rules/forms/unityplan.h"
#include "attendance/rules/forms/yplanwork.h"
#include "attendance/rules/roster.h"
#include "attendance/rules/rostertemplate.h"
#include "platform/tormic/mjapplication.h"
#include "rosterfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using attendance::rules::forms::FrmGetcard;

namespace {

// Three persons on shift A get a roster from 6 to 8 March 2000. The end day is left out, so each
// has two rows, 6 and 7 March, and the template starts with the two days of 000001. Members are
// constructed before the constructor body runs, so the database exists when the first shift is
// added.
struct Roster {
    RosterDatabase fx;
    testsupport::ScriptedPrompter prompter;
    Roster()
    {
        fx.shift(QStringLiteral("A"), QStringLiteral("10"), QStringLiteral("08:00-17:00"));
        fx.shift(QStringLiteral("N"), QStringLiteral("11"), QStringLiteral("22:00-06:00"));
        fx.person(QStringLiteral("000001"), QStringLiteral("A"), QStringLiteral("甲"));
        fx.person(QStringLiteral("000002"), QStringLiteral("A"), QStringLiteral("乙"));
        fx.person(QStringLiteral("000003"), QStringLiteral("A"), QStringLiteral("丙"));
        attendance::rules::refillRoster(QDate(2000, 3, 6), QDate(2000, 3, 8));
        attendance::rules::fillTemplate(QStringLiteral("000001"));
    }
    // 000002 stands ahead of 000001 here, so a dialog that kept the given order would be noticed:
    // its list has to start with 000001.
    QStringList items() const
    {
        return { attendance::rules::personItem(QStringLiteral("000002"), QStringLiteral("乙"), QString()),
            attendance::rules::personItem(QStringLiteral("000001"), QStringLiteral("甲"), QString()),
            attendance::rules::personItem(QStringLiteral("000003"), QStringLiteral("丙"), QString()) };
    }
    // Joins person, shift and holiday mark of a row into one text. Shift codes are padded to four
    // characters, so a day on A without holiday work reads "000001A   0".
    QStringList roster() const
    {
        return fx.column(
            QStringLiteral("SELECT \"用户编号\" || \"新班别\" || \"节假上班\" FROM \"yplanwork\" ORDER BY rowid"));
    }
};

// Gives null when no child has both this name and this type. Callers use the result at once, so
// renaming a widget in the dialog means renaming it here too.
template <typename T> T* child(QWidget& w, const char* name)
{
    return w.findChild<T*>(QLatin1String(name));
}

} // namespace

class TestUnityplan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensWithTemplateAndPersons();
    void editAndApply();
    void applyAnsweredNo();
    void emptyListsWarn();
    void openedFromRosterScreen();
    // Runs once after the last test, because the application object reached through tormic::oApp()
    // outlives the single tests.
    void cleanupTestCase() { tormic::releaseApp(); }
};

void TestUnityplan::opensWithTemplateAndPersons()
{
    Roster r;
    FrmGetcard d(r.items());
    d.Init();
    QCOMPARE(d.windowTitle(), QStringLiteral("統一排班"));
    auto* source = child<QListWidget>(d, "lstSource");
    QCOMPARE(source->count(), 3);
    QCOMPARE(source->item(0)->text().left(6), QStringLiteral("000001"));
    QCOMPARE(child<QListWidget>(d, "lstSelected")->count(), 0);
    // Nobody is selected yet, so there is no one to apply the template to; editAndApply sees the
    // button enabled after an add.
    QVERIFY(!child<QPushButton>(d, "cmdOK")->isEnabled());
    auto* grid = child<QTableWidget>(d, "Grid1");
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("2000/03/06"));
    // Row 1 is 7 March 2000, a Tuesday.
    QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("二"));
    auto* combo = qobject_cast<QComboBox*>(grid->cellWidget(0, 2));
    QVERIFY(combo);
    QCOMPARE(combo->objectName(), QStringLiteral("Combo1"));
    QCOMPARE(combo->currentText(), QStringLiteral("A   "));
    QCOMPARE(combo->count(), 2);
}

void TestUnityplan::editAndApply()
{
    Roster r;
    FrmGetcard d(r.items());
    d.Init();
    auto* grid = child<QTableWidget>(d, "Grid1");
    // The text must carry the padding to match an entry of the combo.
    qobject_cast<QComboBox*>(grid->cellWidget(1, 2))->setCurrentText(QStringLiteral("N   "));
    grid->item(0, 3)->setCheckState(Qt::Checked);
    // Both edits are in the template table before cmdOK is touched: the first day keeps A and
    // gains the holiday mark, the second changes to N.
    QCOMPARE(r.fx.column(QStringLiteral("SELECT \"班别\" || \"节假上班\" FROM \"unityplan\" ORDER BY rowid")),
        (QStringList { "A   1", "N   0" }));
    // The roster waits for the template to be applied.
    const QStringList before = r.roster();
    QCOMPARE(before.first(), QStringLiteral("000001A   0"));

    auto* source = child<QListWidget>(d, "lstSource");
    // The list is sorted, so rows 0 and 2 are 000001 and 000003. 000002 stays unselected and shows
    // that others are left alone.
    source->item(0)->setSelected(true); // the template's own person
    source->item(2)->setSelected(true);
    child<QPushButton>(d, "cmdAdd")->click();
    QVERIFY(child<QPushButton>(d, "cmdOK")->isEnabled());
    // The answer is queued first, since the question is asked and answered inside click().
    r.prompter.answer(rt::ID_YES);
    child<QPushButton>(d, "cmdOK")->click();
    QCOMPARE(r.prompter.shown.size(), 2);
    QCOMPARE(r.prompter.shown.at(0).text, QStringLiteral("確實要用模板為選定人員排班嗎﹖"));
    QCOMPARE(r.prompter.shown.at(0).type, rt::MB_YESNO + rt::MB_ICONQUESTION);
    QCOMPARE(r.prompter.shown.at(0).title, QStringLiteral("Orbent Access Control System"));
    QCOMPARE(r.prompter.shown.at(1).kind, QStringLiteral("wait"));
    QCOMPARE(r.prompter.shown.at(1).text, QStringLiteral("複製完成﹗"));
    // Days are matched one to one: 6 March becomes A with mark 1 and 7 March becomes N with mark 0
    // for the two selected persons, while 000002 keeps A and 0 on both.
    const QStringList after { "000001A   1", "000001N   0", "000002A   0", "000002A   0", "000003A   1",
        "000003N   0" };
    QCOMPARE(r.roster(), after);
    // The dialog stays open with its lists; applying again changes nothing more.
    QCOMPARE(child<QListWidget>(d, "lstSelected")->count(), 2);
    // The question comes again with every click, so a further answer is needed.
    r.prompter.answer(rt::ID_YES);
    child<QPushButton>(d, "cmdOK")->click();
    QCOMPARE(r.roster(), after);
}

void TestUnityplan::applyAnsweredNo()
{
    Roster r;
    FrmGetcard d(r.items());
    d.Init();
    child<QPushButton>(d, "cmdAddAll")->click();
    const QStringList before = r.roster();
    r.prompter.answer(rt::ID_NO);
    child<QPushButton>(d, "cmdOK")->click();
    QCOMPARE(r.roster(), before);
    // Just the question was shown; the completion message does not follow a No.
    QCOMPARE(r.prompter.shown.size(), 1);
}

void TestUnityplan::emptyListsWarn()
{
    Roster r;
    // With no persons to choose from, Init itself beeps and warns, before any button is clicked.
    FrmGetcard d(QStringList {});
    d.Init();
    QCOMPARE(r.prompter.beeps, 1);
    QCOMPARE(r.prompter.shown.size(), 1);
    QCOMPARE(r.prompter.shown.first().text, QStringLiteral("可選人員名單為空﹗"));
    QCOMPARE(r.prompter.shown.first().type, rt::MB_ICONEXCLAMATION);
    QCOMPARE(r.prompter.shown.first().title, QStringLiteral("信息窗口"));
}

void TestUnityplan::openedFromRosterScreen()
{
    Roster r;
    attendance::rules::forms::FrmYplanwork f;
    QVERIFY(f.Init());
    // Row 1 is 000002, so the current person is not the first one when the dialog is opened.
    f.findChild<QTableWidget*>(QStringLiteral("Grid1"))->setCurrentCell(1, 0);
    QStringList seen;
    QString status;
    // Acts on the dialog once it is up, then closes it.
    QTimer timer;
    timer.setInterval(10);
    // The dialog runs its own event loop inside click(), so the test can reach it just from a
    // timer that fires in that loop.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        // No modal window yet, or a different one: wait for the next tick.
        if (!w || w->objectName() != QLatin1String("frmGetcard"))
            return;
        // Stopped before events are processed, or a further tick could enter this function again
        // while it is still running.
        timer.stop();
        QApplication::processEvents();
        // Read while the dialog is open. Without a main window the text stays empty and the
        // comparison at the end fails.
        if (QMainWindow* main = tormic::oApp().mainWindow())
            status = main->statusBar()->currentMessage();
        auto* source = w->findChild<QListWidget*>(QStringLiteral("lstSource"));
        for (int i = 0; i < source->count(); ++i)
            seen << source->item(i)->text().left(6);
        // Closing the dialog ends its event loop and lets the click on Command2 return.
        w->findChild<QPushButton*>(QStringLiteral("cmdExit"))->click();
    });
    timer.start();
    child<QPushButton>(f, "Command2")->click();
    QCOMPARE(seen, (QStringList { "000001", "000002", "000003" }));
    QCOMPARE(status, QStringLiteral("統一排班"));
    // The template now holds the current person's days, the earlier ones only marked.
    QCOMPARE(rt::Database::liveCount(QStringLiteral("unityplan")), 2);
    // The fixture's own fillTemplate call left two rows, which stay as marked records beside the
    // two new ones: 2 + 2 = 4.
    QCOMPARE(rt::Database::recordCount(QStringLiteral("unityplan")), 4);
    // After the dialog the screen is back on its first person, although row 1 was current before.
    QCOMPARE(f.currentPerson(), QStringLiteral("000001"));
}

// The widgets need the QApplication this main creates. The moc file is included below because the
// Q_OBJECT class is defined in this source.
QTEST_MAIN(TestUnityplan)
#include "tst_unityplan.moc"
