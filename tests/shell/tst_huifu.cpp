/*
 * Tests the restore form on real files in the fixture's folder. The first test takes a backup,
 * damages the tables and a raw file, restores through the buttons and compares with what was there
 * before. The others cover an empty or missing source folder, a No, and a copy that fails. A
 * restore click with a folder given asks first, so the answer is queued ahead of it, and the
 * outcome is read from the prompter and txtMessage.
 */
#include "shell/backup.h"
#include "shell/forms/backupforms.h"
#include "tests/shell/recordsfixture.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using shell::forms::FrmHuifu;

namespace {
QLineEdit* box(QWidget& f, const char* name)
{
    return f.findChild<QLineEdit*>(QString::fromLatin1(name));
}
void click(QWidget& f, const char* name)
{
    f.findChild<QPushButton*>(QString::fromLatin1(name))->click();
}
// A snapshot of both tables as text, with rowid included, so restored rows must also keep their
// row numbers. The -- entry marks where ygjc starts, so a row cannot pass for one of the other
// table.
QStringList tables()
{
    QStringList out = rowsOf(QStringLiteral("SELECT rowid, * FROM customer ORDER BY rowid"));
    out << QStringLiteral("--") << rowsOf(QStringLiteral("SELECT rowid, * FROM ygjc ORDER BY rowid"));
    return out;
}
} // namespace

class TstHuifu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void restoreBringsTheTablesBack()
    {
        RecordsDatabase db;
        QVERIFY(db.opened);
        QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO customer(\"用户姓名\", \"用户工号\") VALUES ('張三', 'A1')")));
        QVERIFY(rt::Database::exec(QStringLiteral("INSERT INTO ygjc(\"用户编号\", \"赏罚类型\") VALUES ('000001', '獎勵')")));
        QVERIFY(db.folder.write(QStringLiteral("raw/20261221.txt"), "0001\r\n"));
        // Taken before the damage, as it is what the restored tables are compared with.
        const QStringList before = tables();
        const QString bak = db.folder.file(QStringLiteral("Bak"));
        const shell::BackupFlags flags = shell::backupFlagsNow();
        QVERIFY(shell::backupBasic(bak, flags).ok);
        QVERIFY(shell::backupRaw(bak, flags).ok);
        // Three kinds of loss follow: a table emptied, a value changed and a file removed. The
        // first two come back with cmdBasic, the file with cmdRaw.
        QVERIFY(rt::Database::exec(QStringLiteral("DELETE FROM ygjc")));
        QVERIFY(rt::Database::exec(QStringLiteral("UPDATE customer SET \"用户姓名\" = '改名'")));
        QVERIFY(QFile::remove(db.folder.file(QStringLiteral("raw/20261221.txt"))));

        testsupport::ScriptedPrompter prompter;
        FrmHuifu f;
        QCOMPARE(f.objectName(), QStringLiteral("frmHuifu"));
        QCOMPARE(f.windowTitle(), QStringLiteral("還原數據"));
        QCOMPARE(box(f, "txtMessage")->text(), QStringLiteral("敬告﹕數據還原之前先做備份﹗"));
        QCOMPARE(box(f, "txtFolder")->text(), QDir::toNativeSeparators(db.folder.file(QStringLiteral("DATABAK"))));
        // The box starts with DATABAK, but the backup went to Bak.
        box(f, "txtFolder")->setText(bak);
        prompter.answer(rt::ID_YES);
        click(f, "cmdBasic");
        QCOMPARE(prompter.messages(),
                 QStringList{QStringLiteral("系統基本數據將還原到\n\"") + db.folder.file(QStringLiteral("data"))
                             + QStringLiteral("\"\n\"") + db.folder.file(QStringLiteral("rygztemp"))
                             + QStringLiteral("\"\n該目錄下相同文件將被覆蓋﹗")});
        QCOMPARE(prompter.lastMessage()->type, rt::MB_YESNO + rt::MB_ICONEXCLAMATION + rt::MB_DEFBUTTON2);
        QCOMPARE(box(f, "txtMessage")->text(), QStringLiteral("系統基本數據還原完成﹗"));
        // A restore overwrites files in the data folder, so the form has to leave the database
        // open again for the query below.
        QVERIFY(rt::Database::isOpen());
        QCOMPARE(tables(), before);

        prompter.clear();
        prompter.answer(rt::ID_YES);
        click(f, "cmdRaw");
        QCOMPARE(prompter.messages(), QStringList{QStringLiteral("考勤原始數據將還原到\"") + db.folder.file(QStringLiteral("raw"))
                                                  + QStringLiteral("\"\n該目錄下相同文件將被覆蓋﹗")});
        QCOMPARE(box(f, "txtMessage")->text(), QStringLiteral("考勤原始數據還原完成﹗"));
        QCOMPARE(db.folder.read(QStringLiteral("raw/20261221.txt")), QByteArray("0001\r\n"));
    }

    void emptyBoxAndNo()
    {
        RecordsDatabase db;
        QVERIFY(db.opened);
        testsupport::ScriptedPrompter prompter;
        FrmHuifu f;
        // An empty answer to the folder prompt clears the preset path. Both buttons then refuse
        // before asking anything, so no Yes or No is queued.
        prompter.answerText(QString());
        click(f, "cmdFolder");
        click(f, "cmdBasic");
        click(f, "cmdRaw");
        QCOMPARE(prompter.messages(), (QStringList{"請選擇數據來源目錄﹗", "請選擇數據來源目錄﹗"}));
        QCOMPARE(prompter.beeps, 2);

        prompter.clear();
        const QString bak = db.folder.file(QStringLiteral("nothing here"));
        box(f, "txtFolder")->setText(bak);
        prompter.answer(rt::ID_NO);
        click(f, "cmdBasic");
        QCOMPARE(prompter.messages().size(), 1);
        QVERIFY(!QFileInfo::exists(bak));
        QCOMPARE(box(f, "txtMessage")->text(), QStringLiteral("敬告﹕數據還原之前先做備份﹗"));

        // A backup folder without files copies nothing and says it is done.
        prompter.answer(rt::ID_YES);
        // The folder does not exist at all, which counts as nothing to copy and not as a failure.
        click(f, "cmdRaw");
        QCOMPARE(box(f, "txtMessage")->text(), QStringLiteral("考勤原始數據還原完成﹗"));
    }

    void failedCopyIsReportedWithoutCompletionText()
    {
        RecordsDatabase db;
        QVERIFY(db.opened);
        const QString bak = db.folder.file(QStringLiteral("bak"));
        QVERIFY(db.folder.write(QStringLiteral("bak/raw/20261221.txt"), "0001"));
        // Writing a file below raw/20261221.txt makes that name a folder, so the copy of the same
        // name cannot be placed there.
        QVERIFY(db.folder.write(QStringLiteral("raw/20261221.txt/blocked"), "a folder where the copy should go"));
        testsupport::ScriptedPrompter prompter;
        FrmHuifu f;
        box(f, "txtFolder")->setText(bak);
        prompter.answer(rt::ID_YES);
        click(f, "cmdRaw");
        // The question comes first, then the error, which names the file that was to be written.
        QCOMPARE(prompter.messages().size(), 2);
        QVERIFY2(prompter.messages().last().contains(db.folder.file(QStringLiteral("raw/20261221.txt"))),
                 qPrintable(prompter.messages().last()));
        QCOMPARE(prompter.lastMessage()->title, QStringLiteral("錯誤"));
        QCOMPARE(box(f, "txtMessage")->text(), QStringLiteral("考勤原始數據還原失敗﹗"));
    }
};

QTEST_MAIN(TstHuifu)
#include "tst_huifu.moc"
