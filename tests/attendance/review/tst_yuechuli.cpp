// The month-end screen and its month picker.
#include "attendance/review/archive.h"
#include "attendance/review/forms/kaoqinyue.h"
#include "attendance/review/forms/yuechuli.h"
#include "platform/runtime/progfolder.h"
#include "platform/tormic/mjapplication.h"
#include "reviewfixture.h"
#include "shell/period.h"

#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace attendance::review;
using attendance::review::forms::FrmKaoqinyue;
using attendance::review::forms::FrmYuechuli;
using attendance::rules::ShiftKind;

namespace {

// The text the status box holds on opening. A test that still reads it after a click knows that
// the click reported nothing.
const QString kWarning = QStringLiteral("敬告﹕數據備份之前先檢查磁盤空間是否夠用﹗");

// findChild gives null for an unknown name, so a misspelt button crashes the test instead of
// failing it. The click runs its slot before it returns, so the answers to its questions must be
// queued first.
void click(FrmYuechuli& f, const char* name)
{
    f.findChild<QPushButton*>(QString::fromLatin1(name))->click();
}

// Gives the display texts in list order, so a comparison checks the sorting as well as the
// content. The folder name behind an item is in its Qt::UserRole data.
QStringList items(const FrmYuechuli& f)
{
    QStringList out;
    for (int i = 0; i < f.months()->count(); ++i)
        out << f.months()->item(i)->text();
    return out;
}

// Sets or clears the selection of each item, so what was selected before is replaced. A text that
// matches no item is passed over in silence, and then the click that follows works on less than
// the test meant.
void select(FrmYuechuli& f, const QStringList& which)
{
    for (int i = 0; i < f.months()->count(); ++i)
        f.months()->item(i)->setSelected(which.contains(f.months()->item(i)->text()));
}

// Looks at the disk and not at the list, so a deletion is proved apart from what the screen
// displays.
bool isMonth(const QString& folder)
{
    return QDir(rt::joinPath(rt::progPath(QStringLiteral("kaoqin")), folder)).exists();
}

} // namespace

class TstYuechuli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after the last test while the QApplication made by QTEST_MAIN still exists, so the
    // object released here does not outlive it.
    void cleanupTestCase() { tormic::releaseApp(); }
    void picker();
    void opens();
    void archives();
    void restoresTheFirstSelected();
    void restoreSetsThePeriodBack();
    void deletes();
};

void TstYuechuli::picker()
{
    // The picker starts from the program's clock, so a fixed clock makes the opening date, and the
    // month 200503 taken from it, predictable.
    testsupport::TestClock clock(QDateTime(QDate(2005, 3, 15), QTime(10, 0)));
    FrmKaoqinyue f;
    QCOMPARE(f.windowTitle(), QStringLiteral("請確定考勤月份"));
    QCOMPARE(f.picker()->date(), QDate(2005, 3, 15));
    // The missing close button goes with the ignored Esc below: neither can leave the picker
    // without a confirmed month.
    QVERIFY(!(f.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(f.month(), QStringLiteral("200503"));
    f.show();
    f.reject(); // Esc does not leave
    QVERIFY(f.isVisible());
    // The day takes no part in the result: 2026/11/30 gives 202611.
    f.picker()->setDate(QDate(2026, 11, 30));
    f.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    QVERIFY(!f.isVisible());
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(f.month(), QStringLiteral("202611"));
}

void TstYuechuli::opens()
{
    testsupport::TempProgramFolder folder;
    // The months are made out of order, and under an upper-case folder name where isMonth looks
    // for a lower-case one. The screen has to list them sorted whatever the case.
    QVERIFY(QDir().mkpath(folder.file(QStringLiteral("KAOQIN/202612"))));
    QVERIFY(QDir().mkpath(folder.file(QStringLiteral("KAOQIN/200503"))));
    QVERIFY(QDir().mkpath(folder.file(QStringLiteral("KAOQIN/202612-before-restore-20270105-093000"))));
    FrmYuechuli f;
    QCOMPARE(f.objectName(), QStringLiteral("frmYuechuli"));
    QCOMPARE(f.windowTitle(), QStringLiteral("月末考勤數據處理"));
    // A month folder such as 200503 shows as 2005/03. A set-aside copy is labelled from the time
    // in its name, 20270105-093000, and not from its month, 202612, and comes after the months.
    QCOMPARE(items(f), QStringList({ "2005/03", "2026/12", "調用前保存的數據 2027/01/05 09:30:00" }));
    // The label leaves out the month, so the folder cannot be worked out from it; the item carries
    // the full name for restoring and deleting.
    QCOMPARE(
        f.months()->item(2)->data(Qt::UserRole).toString(), QStringLiteral("202612-before-restore-20270105-093000"));
    QCOMPARE(f.status(), kWarning);
    QVERIFY(f.findChild<QLineEdit*>()->isReadOnly());
    QCOMPARE(f.findChild<QLineEdit*>()->focusPolicy(), Qt::NoFocus);

    // Opened with no archive folder, it makes one.
    testsupport::TempProgramFolder fresh;
    // The list is empty although the first folder is still there with three entries, so the newest
    // temporary folder is the one in force.
    FrmYuechuli g;
    QVERIFY(items(g).isEmpty());
    QVERIFY(QFileInfo(fresh.file(QStringLiteral("kaoqin"))).isDir());
}

void TstYuechuli::archives()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    // The person names shift A and the roster needs the person, so the three are made in this
    // order.
    QVERIFY(db.shift("A", ShiftKind::Ordinary, { { "08:00-17:00", 60 } }));
    QVERIFY(db.person("000001", "A"));
    QVERIFY(db.roster(QDate(2005, 3, 1), 2));
    testsupport::ScriptedPrompter prompter;
    FrmYuechuli f;
    int picks = 0;
    // Stands in for the modal picker, which would otherwise wait for a user. The counter shows
    // whether the month was asked for at all.
    f.setMonthPicker([&] {
        ++picks;
        return QStringLiteral("200503");
    });

    // No to the first question: nothing at all.
    prompter.answer(rt::ID_NO);
    click(f, "Command1");
    // The question comes before the picker, so a No leaves the counter at 0.
    QCOMPARE(picks, 0);
    QCOMPARE(f.status(), kWarning);
    QCOMPARE(prompter.lastMessage()->title, QStringLiteral("提示"));
    QCOMPARE(prompter.lastMessage()->type, rt::MB_YESNO + rt::MB_ICONQUESTION);
    QCOMPARE(prompter.beeps, 1);

    prompter.answer(rt::ID_YES);
    click(f, "Command1");
    QCOMPARE(prompter.messages().last(), QStringLiteral("確定要備份當前考勤數據嗎﹖"));
    QCOMPARE(items(f), QStringList { "2005/03" });
    QCOMPARE(f.status(), QStringLiteral("備份當前考勤數據完成﹗"));
    QVERIFY(QFileInfo(db.folder.file(QStringLiteral("kaoqin/200503/paiban.db"))).isFile());

    // The month exists: No leaves it as it was.
    QVERIFY(db.folder.write(QStringLiteral("kaoqin/200503/paiban.db"), "earlier"));
    // Emptied by hand, because the completion text of the run before would look the same as a new
    // one. A box that stays empty proves that the refused run wrote nothing to it.
    f.findChild<QLineEdit*>()->clear();
    // Answers are used in the order queued: Yes to making the backup, then No to overwriting the
    // month.
    prompter.answer(rt::ID_YES);
    prompter.answer(rt::ID_NO);
    click(f, "Command1");
    QCOMPARE(prompter.messages().last(), QStringLiteral("本月考勤數據已經存在﹐是否用當前考勤數據覆蓋本月考勤數據﹗"));
    QCOMPARE(db.folder.read(QStringLiteral("kaoqin/200503/paiban.db")), QByteArray("earlier"));
    QCOMPARE(f.status(), QString());
    // Yes replaces it.
    prompter.answer(rt::ID_YES);
    prompter.answer(rt::ID_YES);
    click(f, "Command1");
    // The marker text was put in place of the archived database. Its absence is enough to prove
    // the overwrite, without knowing the bytes of the new file.
    QVERIFY(db.folder.read(QStringLiteral("kaoqin/200503/paiban.db")) != QByteArray("earlier"));
    QCOMPARE(items(f), QStringList { "2005/03" });
    QCOMPARE(f.status(), QStringLiteral("備份當前考勤數據完成﹗"));

    // A failure says what failed and claims nothing.
    QVERIFY(db.folder.write(QStringLiteral("kaoqin/200504"), "a file"));
    // A plain file now has the name the month's folder would need, so the backup cannot succeed.
    f.setMonthPicker([] { return QStringLiteral("200504"); });
    prompter.answer(rt::ID_YES);
    prompter.answer(rt::ID_YES);
    click(f, "Command1");
    QVERIFY(prompter.messages().last().startsWith(QStringLiteral("備份當前考勤數據失敗")));
    QCOMPARE(prompter.lastMessage()->title, QStringLiteral("錯誤"));
    QCOMPARE(f.status(), QStringLiteral("備份當前考勤數據完成﹗")); // the earlier text, untouched
    // The plain file 200504 is not offered as a month, since the list takes folders.
    QCOMPARE(items(f), QStringList { "2005/03" });
}

void TstYuechuli::restoresTheFirstSelected()
{
    // The time becomes part of the set-aside copy's name, so 09:30 on 2027/01/05 must give
    // 20270105-093000.
    testsupport::TestClock clock(QDateTime(QDate(2027, 1, 5), QTime(9, 30)));
    ReviewDatabase db;
    QVERIFY(db.opened);
    QVERIFY(db.shift("A", ShiftKind::Ordinary, { { "08:00-17:00", 60 } }));
    QVERIFY(db.person("000001", "A"));
    // With one person, a roster of one, two or three days leaves that many rows in yplanwork. The
    // row count then tells which month is live: 1 for November, 2 for December, 3 for January.
    QVERIFY(db.roster(QDate(2026, 11, 1), 1));
    QVERIFY(archiveMonth(QStringLiteral("202611")).ok);
    QVERIFY(db.roster(QDate(2026, 12, 1), 2));
    QVERIFY(archiveMonth(QStringLiteral("202612")).ok);
    QVERIFY(db.roster(QDate(2027, 1, 1), 3));
    testsupport::ScriptedPrompter prompter;
    FrmYuechuli f;
    QCOMPARE(items(f), QStringList({ "2026/11", "2026/12" }));

    // Nothing selected: nothing done, nothing said.
    prompter.answer(rt::ID_YES);
    click(f, "Command2");
    QCOMPARE(prompter.messages().size(), 1);
    QCOMPARE(f.status(), kWarning);
    // Three rows and not six, so each roster replaced the one before, and the click without a
    // selection left January in place.
    QCOMPARE(rt::Database::liveCount(QStringLiteral("yplanwork")), qint64(3));

    // Two are selected but one can be live at a time. The first in list order wins, which the
    // single row below confirms.
    select(f, { "2026/11", "2026/12" });
    prompter.answer(rt::ID_YES);
    click(f, "Command2");
    QCOMPARE(prompter.messages().last(), QStringLiteral("確定要調用歷史考勤數據嗎﹖"));
    QCOMPARE(rt::Database::liveCount(QStringLiteral("yplanwork")), qint64(1)); // November's
    // The roster screen wrote each month's period as it was built; the archive kept it.
    QCOMPARE(f.status(),
        QStringLiteral("調用歷史考勤數據完成﹗考勤期間已恢復為 2026/11/01─2026/11/01﹔"
                       "原有數據已保存於 kaoqin/202611-before-restore-20270105-093000"));
    // The copy set aside is offered after the months, and is restored like one.
    const QString copy = QStringLiteral("調用前保存的數據 2027/01/05 09:30:00");
    QCOMPARE(items(f), QStringList({ "2026/11", "2026/12", copy }));
    // The second restore sets aside a copy of its own; another second gives it another time in its
    // name.
    clock.advanceSecond();
    select(f, { copy });
    prompter.answer(rt::ID_YES);
    click(f, "Command2");
    QCOMPARE(rt::Database::liveCount(QStringLiteral("yplanwork")), qint64(3)); // January's again
    QVERIFY(f.status().contains(QStringLiteral("考勤期間已恢復為 2027/01/01─2027/01/03")));
    // Two months and two copies, one from each restore.
    QCOMPARE(items(f).size(), 4);
}

// December restored over a November period: the period is December's again.
void TstYuechuli::restoreSetsThePeriodBack()
{
    testsupport::TestClock clock(QDateTime(QDate(2027, 1, 5), QTime(9, 30)));
    ReviewDatabase db;
    QVERIFY(db.opened);
    QVERIFY(db.shift("A", ShiftKind::Ordinary, { { "08:00-17:00", 60 } }));
    QVERIFY(db.person("000001", "A"));
    // Building the roster also writes the attendance period, so the archive made next holds
    // 2026/12/01 to 2026/12/31. The November roster then overwrites the live period, and without
    // that the restore would have nothing visible to change.
    QVERIFY(db.roster(QDate(2026, 12, 1), 31));
    QVERIFY(archiveMonth(QStringLiteral("202612")).ok);
    QVERIFY(db.roster(QDate(2026, 11, 1), 30));
    QCOMPARE(shell::readAttendancePeriod().first, QDate(2026, 11, 1));
    testsupport::ScriptedPrompter prompter;
    FrmYuechuli f;
    select(f, { "2026/12" });
    prompter.answer(rt::ID_YES);
    click(f, "Command2");
    // Only the start is compared, because the text goes on with the name of the set-aside copy. On
    // failure the whole status is printed.
    QVERIFY2(f.status().startsWith(QStringLiteral("調用歷史考勤數據完成﹗考勤期間已恢復為 2026/12/01─2026/12/31")),
        qPrintable(f.status()));
    QCOMPARE(shell::readAttendancePeriod().first, QDate(2026, 12, 1));
    QCOMPARE(shell::readAttendancePeriod().last, QDate(2026, 12, 31));

    // A month archived before the period was kept says that the period stays.
    QVERIFY(QFile::remove(db.folder.file(QStringLiteral("kaoqin/202612/KAOQINRIQI.INI"))));
    // The restore above left December's period in force. Writing November's makes an unchanged
    // period tell apart from one set back to December.
    QVERIFY(shell::writeAttendancePeriod(QDate(2026, 11, 1), QDate(2026, 11, 30)));
    clock.advanceSecond();
    prompter.answer(rt::ID_YES);
    // Nothing is selected again here, so the screen has to keep 2026/12 selected after it has
    // listed the new copy.
    click(f, "Command2");
    QVERIFY2(f.status().startsWith(QStringLiteral("調用歷史考勤數據完成﹗此數據未保存考勤期間﹐考勤期間沒有改變")),
        qPrintable(f.status()));
    QCOMPARE(shell::readAttendancePeriod().first, QDate(2026, 11, 1));
}

void TstYuechuli::deletes()
{
    // No database is opened, and the archives are mere folders with a dummy file: listing and
    // deleting do not depend on what is in them.
    testsupport::TempProgramFolder folder;
    for (const char* m : { "200503", "202611", "202612", "202612-before-restore-20270105-093000" })
        QVERIFY(folder.write(QStringLiteral("kaoqin/%1/paiban.db").arg(QLatin1String(m)), "x"));
    testsupport::ScriptedPrompter prompter;
    FrmYuechuli f;
    QCOMPARE(items(f).size(), 4);

    prompter.answer(rt::ID_NO);
    click(f, "Command3");
    QCOMPARE(f.status(), kWarning);

    // Nothing selected: nothing deleted, and still done.
    prompter.answer(rt::ID_YES);
    click(f, "Command3");
    QCOMPARE(prompter.messages().last(), QStringLiteral("確定要刪除歷史考勤數據嗎﹖"));
    QCOMPARE(f.status(), QStringLiteral("刪除歷史考勤數據完成﹗"));
    QCOMPARE(items(f).size(), 4);

    // Three selected, one of them already gone: all three items go, a set-aside copy with them.
    QVERIFY(QDir(folder.file(QStringLiteral("kaoqin/202611"))).removeRecursively());
    select(f, { "2026/11", "2026/12", "調用前保存的數據 2027/01/05 09:30:00" });
    // An earlier run left the same completion text, so the box is emptied to make sure that the
    // text below comes from this one.
    f.findChild<QLineEdit*>()->clear();
    prompter.answer(rt::ID_YES);
    click(f, "Command3");
    QCOMPARE(items(f), QStringList { "2005/03" });
    QVERIFY(!isMonth(QStringLiteral("202612")));
    QVERIFY(!isMonth(QStringLiteral("202612-before-restore-20270105-093000")));
    // The month that was not selected must outlive the others.
    QVERIFY(isMonth(QStringLiteral("200503")));
    QCOMPARE(f.status(), QStringLiteral("刪除歷史考勤數據完成﹗"));
}

QTEST_MAIN(TstYuechuli)
#include "tst_yuechuli.moc"
