/*
 * Drives the export screen through its widgets, as a user would, and checks the grid, the prompts
 * and the files that result. The usual path is to set dates, tick columns, click Command2 to load,
 * then click Command1 to write the loaded rows in the format picked by a radio button. The form is
 * not handed its surroundings: the scripted prompter, the fixed clock and the temporary program
 * folder are put up before each test and act from outside. Answers have to be queued before the
 * click that asks for them.
 */
#include "monitor/forms/daochu.h"
#include "monitor/journalimport.h"
#include "monitorfixture.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/profile.h"
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjprogress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

#include <QDir>

using namespace monitor;
using testsupport::child;
using testsupport::FileSizeLimit;

class TestDaochu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once after the last test, while init() and cleanup() run around each test and each data
    // row.
    void cleanupTestCase() { tormic::releaseApp(); }
    void init();
    void cleanup();

    void opensOnTodayWithTheSavedChoiceInItsOrder();
    void loadsTheChosenColumnsIntoTheGrid();
    void loadAndExportWithoutWhatTheyNeedAreRefused();
    void exportsWhatWasLoadedAndAsksBeforeReplacing();
    void onlyTheTextFormatTakesSeparatorAndQualifier();
    void charactersTheFileCannotHoldAreNamedFirst();
    void aReplaceThatHitsAFileSizeLimitKeepsTheOldFile_data();
    void aReplaceThatHitsAFileSizeLimitKeepsTheOldFile();

private:
    void tick(FrmDaochu& f, const QStringList& boxes);
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    std::unique_ptr<testsupport::TestClock> m_clock;
};

// The clock is set before a test builds its form, because the form takes its opening dates from
// it: both fields start on 2024-03-05. The journal is imported here, so tests can load rows
// straight away.
void TestDaochu::init()
{
    m_folder = std::make_unique<testsupport::TempProgramFolder>();
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    m_clock = std::make_unique<testsupport::TestClock>(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    QVERIFY(monitortest::openTables());
    QVERIFY(monitortest::importFixtureJournal(*m_folder));
}

// Undoes init() in reverse order, with the tables closed before the temporary folder is given up.
void TestDaochu::cleanup()
{
    monitortest::closeTables();
    m_clock.reset();
    m_prompter.reset();
    m_folder.reset();
}

// Flips each named box instead of setting it, so naming a box that is already ticked clears it.
// The order of the names matters, since the column list follows the order of ticking.
void TestDaochu::tick(FrmDaochu& f, const QStringList& boxes)
{
    for (const QString& b : boxes)
        f.findChild<QCheckBox*>(b)->setChecked(!f.findChild<QCheckBox*>(b)->isChecked());
}

void TestDaochu::opensOnTodayWithTheSavedChoiceInItsOrder()
{
    {
        // The inner scope destroys this form before the second one is built, so what the second
        // shows can come only from the stored choice.
        FrmDaochu f;
        QCOMPARE(f.windowTitle(), QStringLiteral("導出原始數據"));
        QCOMPARE(child<QDateEdit>(f, "Olecontrol1")->date(), QDate(2024, 3, 5));
        QCOMPARE(child<QDateEdit>(f, "Olecontrol2")->date(), QDate(2024, 3, 5));
        QVERIFY(child<QRadioButton>(f, "Option1")->isChecked());
        QCOMPARE(child<QComboBox>(f, "Combo1")->currentText(), QStringLiteral("固定"));
        QVERIFY(child<QLineEdit>(f, "Text1")->text().isEmpty());
        QVERIFY(!child<QCheckBox>(f, "Check9")->isChecked());
        QCOMPARE(child<QTableWidget>(f, "Grid1")->columnCount(), 0);
        QCOMPARE(child<QLabel>(f, "Label1")->text(), QString());
        // Ticked out of box order on purpose: Check3, Check1, Check5 must give 時間,日期,卡號 and not
        // the boxes' own order.
        tick(f, { "Check3", "Check1", "Check5" });
        QCOMPARE(child<QLabel>(f, "Label1")->text(), QStringLiteral("時間,日期,卡號"));
        // A load also stores the column choice, which the second form below depends on.
        child<QPushButton>(f, "Command2")->click();
    }
    FrmDaochu again;
    QCOMPARE(again.choice().list, QStringLiteral("時間,日期,卡號"));
    QCOMPARE(again.choice().count, 3);
    QCOMPARE(child<QLabel>(again, "Label1")->text(), QStringLiteral("時間,日期,卡號"));
    // The order lives in the list alone; the boxes can show only which columns are in it, here 1,
    // 3 and 5.
    for (int i = 1; i <= 8; ++i) {
        const bool ticked = i == 1 || i == 3 || i == 5;
        QCOMPARE(again.findChild<QCheckBox*>(QStringLiteral("Check%1").arg(i))->isChecked(), ticked);
    }
}

void TestDaochu::loadsTheChosenColumnsIntoTheGrid()
{
    FrmDaochu f;
    // Only the start is moved. The end keeps the clock's day, so the range is 2024-02-27 to
    // 2024-03-05 and holds three swipes.
    child<QDateEdit>(f, "Olecontrol1")->setDate(QDate(2024, 2, 27));
    tick(f, { "Check4", "Check8" });
    child<QPushButton>(f, "Command2")->click();
    auto* grid = child<QTableWidget>(f, "Grid1");
    QCOMPARE(grid->columnCount(), 2);
    QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("用戶姓名"));
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("門號"));
    QCOMPARE(grid->rowCount(), 3);
    // Row 2 is the third swipe and column 1 the second ticked box, Check8. The door number keeps
    // its leading zeros because it is shown as text.
    QCOMPARE(grid->item(2, 1)->text(), QStringLiteral("0004"));
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(m_prompter->messages().isEmpty());
    // An end before the start: an empty grid, no message.
    child<QDateEdit>(f, "Olecontrol1")->setDate(QDate(2024, 3, 6));
    // The start is now 2024-03-06 and the end still 2024-03-05. The same grid is refilled, so its
    // three earlier rows have to go.
    child<QPushButton>(f, "Command2")->click();
    QCOMPARE(grid->rowCount(), 0);
    QVERIFY(m_prompter->messages().isEmpty());
}

void TestDaochu::loadAndExportWithoutWhatTheyNeedAreRefused()
{
    FrmDaochu f;
    // Export comes first, while nothing has been loaded. The single message shows that the form
    // stops there.
    child<QPushButton>(f, "Command1")->click();
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("請開啟數據﹗") });
    QCOMPARE(m_prompter->shown.at(0).title, QStringLiteral("信息"));
    // Cleared so that the next comparison sees only the message of the load.
    m_prompter->clear();
    child<QPushButton>(f, "Command2")->click();
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("請選擇導出欄位﹗") });
    QCOMPARE(m_prompter->beeps, 1);
    // The empty choice is saved all the same.
    QCOMPARE(rt::iniText(QStringLiteral("TongYong"), QStringLiteral("LanWeiCount"), 2), QStringLiteral("0"));
}

void TestDaochu::exportsWhatWasLoadedAndAsksBeforeReplacing()
{
    FrmDaochu f;
    child<QDateEdit>(f, "Olecontrol1")->setDate(QDate(2024, 2, 27));
    // Gives the columns 時間, 日期, 卡號, the order the golden file was made for.
    tick(f, { "Check3", "Check1", "Check5" });
    child<QCheckBox>(f, "Check9")->setChecked(true);
    child<QLineEdit>(f, "Text1")->setText(QStringLiteral("\""));
    child<QPushButton>(f, "Command2")->click();
    // Dates changed after the load reach the file only with the next load.
    child<QDateEdit>(f, "Olecontrol1")->setDate(QDate(2024, 3, 5));
    const QString path = m_folder->file(QStringLiteral("swipes.txt"));
    // The path is queued ahead of the click, because the file dialog is answered while click() is
    // still running.
    m_prompter->answerText(path);
    child<QPushButton>(f, "Command1")->click();
    QCOMPARE(
        m_folder->read(QStringLiteral("swipes.txt")), monitortest::golden(QStringLiteral("export_time_date_card.txt")));
    // The file dialog is recorded in shown but does not count among messages(), so this can be
    // empty although a dialog came up.
    QVERIFY(m_prompter->messages().isEmpty());
    QCOMPARE(m_prompter->shown.last().kind, QStringLiteral("putfile"));
    QCOMPARE(m_prompter->shown.last().text, QStringLiteral("保存文件"));
    QCOMPARE(m_prompter->shown.last().labels.prompt, QStringLiteral("文件:"));
    QCOMPARE(m_prompter->shown.last().labels.button, QStringLiteral("保存"));
    auto* bar = child<tormic::MjProgressBar>(f, "Mjprogressbar1");
    QCOMPARE(bar->lblTitle->text(), QStringLiteral("導出數據完成﹗"));
    // The finished text stays on the bar's label even though the bar itself is hidden again.
    QVERIFY(!bar->isVisible());

    // The file exists: No leaves it alone, Yes replaces it.
    QVERIFY(m_folder->write(QStringLiteral("swipes.txt"), "keep me"));
    m_prompter->answerText(path);
    // The second click needs two answers: the path for the dialog, then No for the replace
    // question.
    m_prompter->answer(rt::ID_NO);
    child<QPushButton>(f, "Command1")->click();
    QCOMPARE(m_folder->read(QStringLiteral("swipes.txt")), QByteArray("keep me"));
    const auto* question = m_prompter->lastMessage();
    QCOMPARE(
        question->text, QStringLiteral("在當前位置發現已經存在名為\"%1\"的文件。您希望將該文件替換掉嗎﹖").arg(path));
    // MB_DEFBUTTON2 makes No the default button, so a bare Enter does not replace the file.
    QCOMPARE(question->type, rt::MB_YESNO + rt::MB_ICONINFORMATION + rt::MB_DEFBUTTON2);
    QCOMPARE(question->title, QStringLiteral("提示"));
    m_prompter->answerText(path);
    m_prompter->answer(rt::ID_YES);
    child<QPushButton>(f, "Command1")->click();
    QCOMPARE(
        m_folder->read(QStringLiteral("swipes.txt")), monitortest::golden(QStringLiteral("export_time_date_card.txt")));

    // A cancelled dialog writes nothing and says nothing.
    m_prompter->clear();
    // An empty text stands for a cancelled dialog.
    m_prompter->answerText(QString());
    child<QPushButton>(f, "Command1")->click();
    QVERIFY(m_prompter->messages().isEmpty());
}

void TestDaochu::onlyTheTextFormatTakesSeparatorAndQualifier()
{
    FrmDaochu f;
    // Option1 is text, Option2 the spreadsheet and Option3 HTML. Separator and qualifier are
    // switched off for the latter two and must come back with Option1.
    child<QRadioButton>(f, "Option3")->setChecked(true);
    QVERIFY(!child<QComboBox>(f, "Combo1")->isEnabled());
    QVERIFY(!child<QLineEdit>(f, "Text1")->isEnabled());
    child<QRadioButton>(f, "Option2")->setChecked(true);
    QVERIFY(!child<QComboBox>(f, "Combo1")->isEnabled());
    child<QRadioButton>(f, "Option1")->setChecked(true);
    QVERIFY(child<QComboBox>(f, "Combo1")->isEnabled());
    QVERIFY(child<QLineEdit>(f, "Text1")->isEnabled());

    tick(f, { "Check4" });
    child<QDateEdit>(f, "Olecontrol1")->setDate(QDate(2024, 3, 1));
    child<QPushButton>(f, "Command2")->click();
    // The format is changed after the load and still decides the export: it is read when Command1
    // is clicked, so no new load is needed.
    child<QRadioButton>(f, "Option3")->setChecked(true);
    m_prompter->answerText(m_folder->file(QStringLiteral("swipes.html")));
    child<QPushButton>(f, "Command1")->click();
    QVERIFY(
        QString::fromUtf8(m_folder->read(QStringLiteral("swipes.html"))).contains(QStringLiteral("<td>張三    </td>")));
}

void TestDaochu::charactersTheFileCannotHoldAreNamedFirst()
{
    // Puts two characters into a stored name that the text file's code page lacks. This has to
    // precede the load, since the form exports the rows it loaded and not the table's current
    // state.
    QVERIFY(rt::Database::exec(QStringLiteral("UPDATE %1 SET \"用户姓名\" = ? WHERE \"用户编号\" = '000020'")
                                   .arg(rt::Database::qualified(QStringLiteral("comeinfo"))),
        { QStringLiteral("Zoë 김") }));
    FrmDaochu f;
    child<QDateEdit>(f, "Olecontrol1")->setDate(QDate(2024, 2, 27));
    tick(f, { "Check4", "Check3" });
    child<QCheckBox>(f, "Check9")->setChecked(true);
    child<QPushButton>(f, "Command2")->click();
    const QString path = m_folder->file(QStringLiteral("swipes.txt"));

    // Stop: no file is asked for, none is written.
    m_prompter->answer(rt::ID_NO);
    child<QPushButton>(f, "Command1")->click();
    QCOMPARE(m_prompter->messages(),
        QStringList { QStringLiteral("下列字元無法存入檔案的字碼頁，將寫成「?」﹕\n"
                                     "「ë」（第 3 行）、「김」（第 3 行）。\n是否仍要導出﹖") });
    // No is the default here too, so going on with lost characters takes a deliberate choice.
    QCOMPARE(m_prompter->lastMessage()->type, rt::MB_YESNO + rt::MB_ICONQUESTION + rt::MB_DEFBUTTON2);
    // One prompt in all means that the file dialog was not reached: the question about characters
    // comes before it.
    QCOMPARE(m_prompter->shown.size(), 1);
    QVERIFY(!QFile::exists(path));

    // Go on: they are written as "?".
    m_prompter->clear();
    // Answers are queued in the order of asking, which differs from the replace case: first the
    // question about characters, then the path.
    m_prompter->answer(rt::ID_YES);
    m_prompter->answerText(path);
    child<QPushButton>(f, "Command1")->click();
    // Each lacking character becomes one "?", so "Zoë 김" turns into "Zo? ?".
    QVERIFY(m_folder->read(QStringLiteral("swipes.txt")).contains("Zo? ?"));

    // The HTML page holds them all: nothing to ask.
    m_prompter->clear();
    child<QRadioButton>(f, "Option3")->setChecked(true);
    m_prompter->answerText(m_folder->file(QStringLiteral("swipes.html")));
    // Exports the same loaded rows again without a reload. The "?" of the text export was put into
    // the file only, and the rows still hold the real characters.
    child<QPushButton>(f, "Command1")->click();
    QVERIFY(m_prompter->messages().isEmpty());
    QVERIFY(QString::fromUtf8(m_folder->read(QStringLiteral("swipes.html"))).contains(QStringLiteral("Zoë 김")));
}

// Pairs each format's radio button with a file name, so the test below runs once for each of the
// three writers.
void TestDaochu::aReplaceThatHitsAFileSizeLimitKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("name");
    QTest::newRow("text") << "Option1" << "swipes.txt";
    QTest::newRow("spreadsheet") << "Option2" << "swipes.xls";
    QTest::newRow("HTML") << "Option3" << "swipes.html";
}

void TestDaochu::aReplaceThatHitsAFileSizeLimitKeepsTheOldFile()
{
    QFETCH(QString, format);
    QFETCH(QString, name);
    FrmDaochu f;
    child<QDateEdit>(f, "Olecontrol1")->setDate(QDate(2024, 2, 27));
    // These columns make the new file outgrow the limit used below. In text, one row takes 8 bytes
    // of name, 10 of date, 11 of job number and 18 of department, 47 before separators, against a
    // limit of 40.
    tick(f, { "Check4", "Check1", "Check2", "Check7" });
    child<QCheckBox>(f, "Check9")->setChecked(true);
    child<QPushButton>(f, "Command2")->click();
    f.findChild<QRadioButton*>(format)->setChecked(true);
    // The old file is 14 bytes and has to exist beforehand, so that the export takes the replace
    // path and asks its question.
    QVERIFY(m_folder->write(name, "the old export"));
    const QString path = m_folder->file(name);
    m_prompter->answerText(path);
    m_prompter->answer(rt::ID_YES);
    {
        // Room for the old file, not for the new one: the new one's writes come up short.
        const FileSizeLimit limit(40);
        // The click is the only export step inside the limit's scope. The limit ends with the
        // block, before the files are examined.
        child<QPushButton>(f, "Command1")->click();
    }
    QCOMPARE(m_folder->read(name), QByteArray("the old export"));
    // The two messages are the replace question, answered Yes, and then the report of the failed
    // write.
    QCOMPARE(m_prompter->messages().size(), 2);
    // Only the beginning, up to the path, is compared; the reason that follows is left open.
    QVERIFY2(m_prompter->messages().last().startsWith(QStringLiteral("無法寫入文件 %1﹕").arg(path)),
        qPrintable(m_prompter->messages().last()));
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("錯誤"));
    QVERIFY(child<tormic::MjProgressBar>(f, "Mjprogressbar1")->lblTitle->text() != QStringLiteral("導出數據完成﹗"));
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList({ QStringLiteral("swipes*") }, QDir::Files),
        QStringList { name });
}

QTEST_MAIN(TestDaochu)
#include "tst_daochu.moc"
