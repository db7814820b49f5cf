/*
 * Drives the import form as a user would, by reaching its boxes and buttons through their object
 * names, clicking, and reading the status box. A ScriptedPrompter is created before the form in
 * each test; it supplies the answer of the file dialog and records messages and beeps, so nothing
 * waits for a person. The imported rows are checked in the RecordsDatabase, which has to exist
 * before OK is clicked.
 */
#include "platform/runtime/codepage.h"
#include "shell/forms/importcust.h"
#include "shell/import.h"
#include "tests/shell/recordsfixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QtTest>

using shell::forms::FrmImportcust;

namespace {
// The name must be the object name of an existing child of this type. findChild gives nullptr
// otherwise, and the callers use the result directly.
QLineEdit* box(FrmImportcust& f, const char* name)
{
    return f.findChild<QLineEdit*>(QString::fromLatin1(name));
}
QPushButton* button(FrmImportcust& f, const char* name)
{
    return f.findChild<QPushButton*>(QString::fromLatin1(name));
}
} // namespace

class TstImportcust : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void okFollowsTheSourceBox()
    {
        RecordsDatabase db;
        testsupport::ScriptedPrompter prompter;
        FrmImportcust f;
        QCOMPARE(f.objectName(), QStringLiteral("frmImportcust"));
        QCOMPARE(f.windowTitle(), QStringLiteral("人員數據匯入"));
        QCOMPARE(box(f, "txtStatus")->text(), QStringLiteral("數据格式：張三  A00001（兩列間的分隔符為{Tab}）"));
        QCOMPARE(box(f, "txtStatus")->focusPolicy(), Qt::NoFocus);
        QVERIFY(!button(f, "cmdOK")->isEnabled());
        QTest::keyClicks(box(f, "txtSource"), QStringLiteral("a.txt"));
        QVERIFY(button(f, "cmdOK")->isEnabled());
        // clear() is a change made by code, not typing, so the OK button has to follow every text
        // change and not only key input.
        box(f, "txtSource")->clear();
        QVERIFY(!button(f, "cmdOK")->isEnabled());

        // The answer is queued before the click, because the dialog is asked for and answered
        // while click() runs.
        prompter.answerText(QStringLiteral("/some/Folder/List.TXT"));
        button(f, "cmdBrowse")->click();
        QCOMPARE(prompter.shown.last().kind, QStringLiteral("getfile"));
        QCOMPARE(prompter.shown.last().labels.prompt, QStringLiteral("導入:"));
        QCOMPARE(prompter.shown.last().labels.button, QStringLiteral("確定"));
        QCOMPARE(box(f, "txtSource")->text(), QStringLiteral("/some/Folder/List.TXT")); // as chosen
        QVERIFY(button(f, "cmdOK")->isEnabled());
        // An empty answer replaces the earlier path instead of keeping it, and so OK is switched
        // off again.
        prompter.answerText(QString());
        button(f, "cmdBrowse")->click();
        QCOMPARE(box(f, "txtSource")->text(), QString());
        QVERIFY(!button(f, "cmdOK")->isEnabled());
    }

    void sampleThenImport()
    {
        RecordsDatabase db;
        QVERIFY(db.opened);
        testsupport::ScriptedPrompter prompter;
        FrmImportcust f;
        button(f, "cmdSample")->click();
        const QString path = shell::samplePath();
        QCOMPARE(prompter.messages(),
            QStringList { QStringLiteral("系統將創建示例文件：\"") + path + QStringLiteral("\" ！") });
        QCOMPARE(prompter.lastMessage()->title, QStringLiteral("提示"));
        // The whole type value is compared, so an added button or another icon would fail here as
        // well.
        QCOMPARE(prompter.lastMessage()->type, rt::MB_OK + rt::MB_ICONEXCLAMATION);
        QVERIFY(QFile::exists(path));
        QCOMPARE(box(f, "txtSource")->text(), QString()); // not filled with the sample's path

        // The path is entered by hand since the sample button leaves the box empty. It must come
        // before the click, as click() does nothing on a disabled button.
        box(f, "txtSource")->setText(path);
        button(f, "cmdOK")->click();
        QCOMPARE(box(f, "txtStatus")->text(), QStringLiteral("已導入數據條數﹕ 3 完成﹗"));
        QCOMPARE(persons(), (QStringList { "000001|張三|A00001", "000002|李四|A00002", "000003|王五|A00003" }));
    }

    void badLinesAreSkippedAndCounted()
    {
        RecordsDatabase db;
        QVERIFY(db.opened);
        testsupport::ScriptedPrompter prompter;
        QVERIFY(db.folder.write(QStringLiteral("staff.txt"),
            rt::encode(QStringLiteral("甲\tA1\r\n沒有分隔符\r\n\t無名\r\n乙\t") + QString(260, QLatin1Char('9'))
                + QStringLiteral("\r\n丙\tA3\r\n"))));
        FrmImportcust f;
        box(f, "txtSource")->setText(db.folder.file(QStringLiteral("staff.txt")));
        button(f, "cmdOK")->click();
        QCOMPARE(
            box(f, "txtStatus")->text(), QStringLiteral("已導入數據條數﹕ 2 完成﹗  跳過條數﹕ 3（第 2、3、4 行）"));
        QCOMPARE(persons(), (QStringList { "000001|甲|A1", "000002|丙|A3" }));
        // Skipped lines are reported in the status box alone; no message box interrupts the user.
        QVERIFY(prompter.messages().isEmpty());

        // Lines of control characters are named too, the first five of them.
        box(f, "txtSource")
            ->setText(qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/tests/shell/data/controlnames.txt"));
        button(f, "cmdOK")->click();
        QCOMPARE(box(f, "txtStatus")->text(),
            QStringLiteral("已導入數據條數﹕ 2 完成﹗  跳過條數﹕ 6（第 1、2、4、5、7… 行）"));
        QVERIFY(prompter.messages().isEmpty());
    }

    void failuresAreReported()
    {
        RecordsDatabase db;
        QVERIFY(db.opened);
        testsupport::ScriptedPrompter prompter;
        FrmImportcust f;
        box(f, "txtSource")->setText(db.folder.file(QStringLiteral("missing.txt")));
        button(f, "cmdOK")->click();
        QCOMPARE(prompter.messages(), QStringList { "文件不存在﹗" });
        QCOMPARE(prompter.lastMessage()->title, QStringLiteral("錯誤"));
        QCOMPARE(prompter.lastMessage()->type, int(rt::MB_ICONEXCLAMATION));
        // The failure gives one beep together with its one message.
        QCOMPARE(prompter.beeps, 1);

        // A row the database refuses: no completion text, the line is named.
        prompter.clear();
        // The earlier messages were cleared above, so the size checked below counts this import
        // alone. The trigger refuses just the name 壞 and lets 甲 through.
        QVERIFY(
            rt::Database::exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON customer WHEN NEW.\"用户姓名\" = "
                                              "'壞' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        QVERIFY(db.folder.write(QStringLiteral("in.txt"), rt::encode(QStringLiteral("甲\tA1\r\n壞\tA2\r\n"))));
        box(f, "txtSource")->setText(db.folder.file(QStringLiteral("in.txt")));
        button(f, "cmdOK")->click();
        // The count reached so far stays visible, but without 完成, which is what tells a stopped
        // import from a finished one.
        QCOMPARE(box(f, "txtStatus")->text(), QStringLiteral("已導入數據條數﹕ 1"));
        QCOMPARE(prompter.messages().size(), 1);
        // Only the beginning is compared, so the message may go on after the line number and the
        // fixed wording.
        QVERIFY(prompter.messages().first().startsWith(QStringLiteral("第 2 行數據無法寫入﹗")));
        QCOMPARE(prompter.lastMessage()->title, QStringLiteral("錯誤"));
    }
};

// The form is made of widgets and needs the application object that this macro creates before the
// tests run.
QTEST_MAIN(TstImportcust)
#include "tst_importcust.moc"
