// The month-end screen and its month picker.
#include "attendance/review/archive.h"
#include "attendance/review/forms/kaoqinyue.h"
#include "attendance/review/forms/yuechuli.h"
#include "platform/runtime/progfolder.h"
#include "platform/tormic/mjapplication.h"
#include "reviewfixture.h"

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

const QString kWarning = QStringLiteral("敬告﹕數據備份之前先檢查磁盤空間是否夠用﹗");

void click(FrmYuechuli& f, const char* name)
{
    f.findChild<QPushButton*>(QString::fromLatin1(name))->click();
}

QStringList items(const FrmYuechuli& f)
{
    QStringList out;
    for (int i = 0; i < f.months()->count(); ++i)
        out << f.months()->item(i)->text();
    return out;
}

void select(FrmYuechuli& f, const QStringList& which)
{
    for (int i = 0; i < f.months()->count(); ++i)
        f.months()->item(i)->setSelected(which.contains(f.months()->item(i)->text()));
}

bool isMonth(const QString& folder)
{
    return QDir(rt::joinPath(rt::progPath(QStringLiteral("kaoqin")), folder)).exists();
}

} // namespace

class TstYuechuli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanupTestCase() { tormic::releaseApp(); }
    void picker();
    void opens();
    void archives();
    void restoresTheFirstSelected();
    void deletes();
};

void TstYuechuli::picker()
{
    testsupport::TestClock clock(QDateTime(QDate(2005, 3, 15), QTime(10, 0)));
    FrmKaoqinyue f;
    QCOMPARE(f.windowTitle(), QStringLiteral("請確定考勤月份"));
    QCOMPARE(f.picker()->date(), QDate(2005, 3, 15));
    QVERIFY(!(f.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(f.month(), QStringLiteral("200503"));
    f.show();
    f.reject(); // Esc does not leave
    QVERIFY(f.isVisible());
    f.picker()->setDate(QDate(2026, 11, 30));
    f.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    QVERIFY(!f.isVisible());
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(f.month(), QStringLiteral("202611"));
}

void TstYuechuli::opens()
{
    testsupport::TempProgramFolder folder;
    QVERIFY(QDir().mkpath(folder.file(QStringLiteral("KAOQIN/202612"))));
    QVERIFY(QDir().mkpath(folder.file(QStringLiteral("KAOQIN/200503"))));
    QVERIFY(QDir().mkpath(folder.file(QStringLiteral("KAOQIN/202612-before-restore-20270105-093000"))));
    FrmYuechuli f;
    QCOMPARE(f.objectName(), QStringLiteral("frmYuechuli"));
    QCOMPARE(f.windowTitle(), QStringLiteral("月末考勤數據處理"));
    QCOMPARE(items(f), QStringList({ "2005/03", "2026/12" }));
    QCOMPARE(f.status(), kWarning);
    QVERIFY(f.findChild<QLineEdit*>()->isReadOnly());
    QCOMPARE(f.findChild<QLineEdit*>()->focusPolicy(), Qt::NoFocus);

    // Opened with no archive folder, it makes one.
    testsupport::TempProgramFolder fresh;
    FrmYuechuli g;
    QVERIFY(items(g).isEmpty());
    QVERIFY(QFileInfo(fresh.file(QStringLiteral("kaoqin"))).isDir());
}

void TstYuechuli::archives()
{
    ReviewDatabase db;
    QVERIFY(db.opened);
    QVERIFY(db.shift("A", ShiftKind::Ordinary, { { "08:00-17:00", 60 } }));
    QVERIFY(db.person("000001", "A"));
    QVERIFY(db.roster(QDate(2005, 3, 1), 2));
    testsupport::ScriptedPrompter prompter;
    FrmYuechuli f;
    int picks = 0;
    f.setMonthPicker([&] {
        ++picks;
        return QStringLiteral("200503");
    });

    // No to the first question: nothing at all.
    prompter.answer(rt::ID_NO);
    click(f, "Command1");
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
    f.findChild<QLineEdit*>()->clear();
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
    QVERIFY(db.folder.read(QStringLiteral("kaoqin/200503/paiban.db")) != QByteArray("earlier"));
    QCOMPARE(items(f), QStringList { "2005/03" });
    QCOMPARE(f.status(), QStringLiteral("備份當前考勤數據完成﹗"));

    // A failure says what failed and claims nothing.
    QVERIFY(db.folder.write(QStringLiteral("kaoqin/200504"), "a file"));
    f.setMonthPicker([] { return QStringLiteral("200504"); });
    prompter.answer(rt::ID_YES);
    prompter.answer(rt::ID_YES);
    click(f, "Command1");
    QVERIFY(prompter.messages().last().startsWith(QStringLiteral("備份當前考勤數據失敗")));
    QCOMPARE(prompter.lastMessage()->title, QStringLiteral("錯誤"));
    QCOMPARE(f.status(), QStringLiteral("備份當前考勤數據完成﹗")); // the earlier text, untouched
    QCOMPARE(items(f), QStringList { "2005/03" });
}

void TstYuechuli::restoresTheFirstSelected()
{
    testsupport::TestClock clock(QDateTime(QDate(2027, 1, 5), QTime(9, 30)));
    ReviewDatabase db;
    QVERIFY(db.opened);
    QVERIFY(db.shift("A", ShiftKind::Ordinary, { { "08:00-17:00", 60 } }));
    QVERIFY(db.person("000001", "A"));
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
    QCOMPARE(rt::Database::liveCount(QStringLiteral("yplanwork")), qint64(3));

    select(f, { "2026/11", "2026/12" });
    prompter.answer(rt::ID_YES);
    click(f, "Command2");
    QCOMPARE(prompter.messages().last(), QStringLiteral("確定要調用歷史考勤數據嗎﹖"));
    QCOMPARE(rt::Database::liveCount(QStringLiteral("yplanwork")), qint64(1)); // November's
    QCOMPARE(f.status(),
        QStringLiteral("調用歷史考勤數據完成﹗原有數據已保存於 kaoqin/202611-before-restore-20270105-093000"));
    QVERIFY(isMonth(QStringLiteral("202611-before-restore-20270105-093000")));
    QCOMPARE(items(f), QStringList({ "2026/11", "2026/12" })); // the copy kept aside is no month
}

void TstYuechuli::deletes()
{
    testsupport::TempProgramFolder folder;
    for (const char* m : { "200503", "202611", "202612" })
        QVERIFY(folder.write(QStringLiteral("kaoqin/%1/paiban.db").arg(QLatin1String(m)), "x"));
    testsupport::ScriptedPrompter prompter;
    FrmYuechuli f;
    QCOMPARE(items(f).size(), 3);

    prompter.answer(rt::ID_NO);
    click(f, "Command3");
    QCOMPARE(f.status(), kWarning);

    // Nothing selected: nothing deleted, and still done.
    prompter.answer(rt::ID_YES);
    click(f, "Command3");
    QCOMPARE(prompter.messages().last(), QStringLiteral("確定要刪除歷史考勤數據嗎﹖"));
    QCOMPARE(f.status(), QStringLiteral("刪除歷史考勤數據完成﹗"));
    QCOMPARE(items(f).size(), 3);

    // Two selected, one of them already gone: both items go.
    QVERIFY(QDir(folder.file(QStringLiteral("kaoqin/202611"))).removeRecursively());
    select(f, { "2026/11", "2026/12" });
    f.findChild<QLineEdit*>()->clear();
    prompter.answer(rt::ID_YES);
    click(f, "Command3");
    QCOMPARE(items(f), QStringList { "2005/03" });
    QVERIFY(!isMonth(QStringLiteral("202612")));
    QVERIFY(isMonth(QStringLiteral("200503")));
    QCOMPARE(f.status(), QStringLiteral("刪除歷史考勤數據完成﹗"));
}

QTEST_MAIN(TstYuechuli)
#include "tst_yuechuli.moc"
