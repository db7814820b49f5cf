/*
 * Drives the backup form through its own widgets, looked up by object name, and checks what it
 * asks, what it shows and what lands on disk. A test builds a RecordsDatabase first and the form
 * after it, because the form takes its default folder from the database's folder and settles its
 * flags on opening. Where a prompt is expected, a ScriptedPrompter holds the answer, which must be
 * queued before the click that asks for it. The recorded prompts, the text in txtMessage and the
 * files under the test folder then tell whether the backup was refused, declined, done or failed.
 */
#include "shell/forms/backupforms.h"
#include "tests/shell/recordsfixture.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using shell::forms::FrmBeifen;

namespace {
QLineEdit* box(QWidget& f, const char* name)
{
    return f.findChild<QLineEdit*>(QString::fromLatin1(name));
}
void click(QWidget& f, const char* name)
{
    // click() runs the connected handler before it returns, so prompts have been answered and
    // files copied by the time the next check runs.
    f.findChild<QPushButton*>(QString::fromLatin1(name))->click();
}
// The second button of a Yes/No box is No, so a bare Enter declines and nothing is overwritten.
const int kQuestion = rt::MB_YESNO + rt::MB_ICONEXCLAMATION + rt::MB_DEFBUTTON2;
} // namespace

class TstBeifen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensWithTheDefaultFolderAndTheWarning()
    {
        RecordsDatabase db;
        FrmBeifen f;
        QCOMPARE(f.objectName(), QStringLiteral("frmBeifen"));
        QCOMPARE(f.windowTitle(), QStringLiteral("數據備份"));
        QCOMPARE(box(f, "txtFolder")->text(), QDir::toNativeSeparators(db.folder.file(QStringLiteral("DATABAK"))));
        QCOMPARE(box(f, "txtMessage")->text(), QStringLiteral("敬告﹕數據備份之前先檢查磁盤空間是否夠用﹗"));
        QVERIFY(box(f, "txtMessage")->isReadOnly());
        QVERIFY(QFileInfo(db.folder.file(QStringLiteral("raw"))).isDir());
        QVERIFY(QFileInfo(db.folder.file(QStringLiteral("rygztemp"))).isDir());
    }

    void emptyFolderBoxIsRefused_data()
    {
        QTest::addColumn<bool>("viaPicker");
        QTest::addColumn<QString>("button");
        // The first two rows both type three blanks and differ only in the button; the third
        // empties the box through the picker instead.
        QTest::newRow("typed empty, basic") << false << "cmdBasic";
        QTest::newRow("blanks, raw") << false << "cmdRaw";
        QTest::newRow("picker cancelled, basic") << true << "cmdBasic";
    }

    void emptyFolderBoxIsRefused()
    {
        QFETCH(bool, viaPicker);
        QFETCH(QString, button);
        RecordsDatabase db;
        testsupport::ScriptedPrompter prompter;
        FrmBeifen f;
        if (viaPicker) {
            // An empty answer stands for a cancelled picker. The form writes it into the box, so
            // cancelling wipes the default path instead of keeping it.
            prompter.answerText(QString());
            click(f, "cmdFolder");
            QCOMPARE(prompter.shown.last().kind, QStringLiteral("getdir"));
            QCOMPARE(prompter.shown.last().text, QStringLiteral("選擇目錄:"));
            QCOMPARE(box(f, "txtFolder")->text(), QString());
        } else {
            box(f, "txtFolder")->setText(QStringLiteral("   "));
        }
        prompter.clear();
        click(f, button.toLatin1().constData());
        QCOMPARE(prompter.messages(), QStringList{"請選擇數據備份目錄﹗"});
        QCOMPARE(prompter.lastMessage()->type, int(rt::MB_ICONEXCLAMATION));
        QCOMPARE(prompter.lastMessage()->title, QStringLiteral("提示"));
        QCOMPARE(prompter.beeps, 1);
        // A refused backup must not fall back to the default folder and create it.
        QVERIFY(!QFileInfo::exists(db.folder.file(QStringLiteral("DATABAK"))));
    }

    void noLeavesEverything()
    {
        RecordsDatabase db;
        testsupport::ScriptedPrompter prompter;
        FrmBeifen f;
        const QString folder = db.folder.file(QStringLiteral("Backups/Mon"));
        box(f, "txtFolder")->setText(QStringLiteral("  ") + folder + QStringLiteral(" "));
        prompter.answer(rt::ID_NO);
        click(f, "cmdBasic");
        // The folder as it will be used: trimmed, not upper-cased.
        QCOMPARE(prompter.messages(), QStringList{QStringLiteral("系統基本數據將拷貝到\"") + folder
                                                  + QStringLiteral("\"\n該目錄下相同文件將被覆蓋﹗")});
        QCOMPARE(prompter.lastMessage()->type, kQuestion);
        QCOMPARE(prompter.lastMessage()->title, QStringLiteral("提示"));
        // Neither Backups nor Mon exists beforehand, so looking for the parent also catches a
        // folder made before the question was answered.
        QVERIFY(!QFileInfo::exists(db.folder.file(QStringLiteral("Backups"))));
        QCOMPARE(box(f, "txtMessage")->text(), QStringLiteral("敬告﹕數據備份之前先檢查磁盤空間是否夠用﹗"));
    }

    void backupToANewFolder()
    {
        RecordsDatabase db;
        QVERIFY(db.opened);
        // Has to exist before the form is built, as the flags are settled at that moment; the
        // basic backup is then expected to include it.
        QVERIFY(db.folder.write(QStringLiteral("rygztemp/gz202611.db"), "payroll"));
        testsupport::ScriptedPrompter prompter;
        FrmBeifen f;
        QVERIFY(!f.flags().raw);
        // A journal file arriving after the screen opened is not copied: the flags stand.
        QVERIFY(db.folder.write(QStringLiteral("raw/20261221.txt"), "0001\r\n"));
        const QString folder = db.folder.file(QStringLiteral("New Bak"));
        box(f, "txtFolder")->setText(folder);
        prompter.answer(rt::ID_YES);
        click(f, "cmdBasic");
        QCOMPARE(box(f, "txtMessage")->text(), QStringLiteral("系統基本數據備份完成﹗"));
        QVERIFY(QFile::exists(folder + QStringLiteral("/data/menjin.db")));
        QVERIFY(QFile::exists(folder + QStringLiteral("/rygztemp/gz202611.db")));
        // The copied files include the database itself, and the program must still have an open
        // connection afterwards.
        QVERIFY(rt::Database::isOpen());

        prompter.clear();
        prompter.answer(rt::ID_YES);
        click(f, "cmdRaw");
        QCOMPARE(prompter.messages(), QStringList{QStringLiteral("打卡原始數據將拷貝到\"") + folder
                                                  + QStringLiteral("\"\n該目錄下相同文件將被覆蓋﹗")});
        QCOMPARE(box(f, "txtMessage")->text(), QStringLiteral("打卡原始數據備份完成﹗"));
        QVERIFY(QFileInfo(folder + QStringLiteral("/raw")).isDir());
        QVERIFY(!QFile::exists(folder + QStringLiteral("/raw/20261221.txt")));

        // Again, with the raw file there from the start: it is copied.
        FrmBeifen again;
        again.findChild<QLineEdit*>(QStringLiteral("txtFolder"))->setText(folder);
        prompter.answer(rt::ID_YES);
        click(again, "cmdRaw");
        QVERIFY(QFile::exists(folder + QStringLiteral("/raw/20261221.txt")));
    }

    void failedCopyIsReportedWithoutCompletionText()
    {
        RecordsDatabase db;
        QVERIFY(db.opened);
        testsupport::ScriptedPrompter prompter;
        FrmBeifen f;
        const QString folder = db.folder.file(QStringLiteral("bak"));
        // Writing a file below bak/data/menjin.db turns that name into a folder, so copying the
        // database file onto it fails without any change to permissions.
        QVERIFY(db.folder.write(QStringLiteral("bak/data/menjin.db/blocked"), "a folder where the copy should go"));
        box(f, "txtFolder")->setText(folder);
        prompter.answer(rt::ID_YES);
        click(f, "cmdBasic");
        // One message is the question and the other the failure, so the error is reported once.
        QCOMPARE(prompter.messages().size(), 2);
        QVERIFY2(prompter.messages().last().contains(folder + QStringLiteral("/data/menjin.db")),
                 qPrintable(prompter.messages().last()));
        QVERIFY(prompter.messages().last().startsWith(QStringLiteral("文件拷貝失敗﹕")));
        QCOMPARE(prompter.lastMessage()->title, QStringLiteral("錯誤"));
        QCOMPARE(prompter.lastMessage()->type, int(rt::MB_ICONSTOP));
        QCOMPARE(box(f, "txtMessage")->text(), QStringLiteral("系統基本數據備份失敗﹗"));
        QVERIFY(rt::Database::isOpen());
    }
};

QTEST_MAIN(TstBeifen)
#include "tst_beifen.moc"
