/*
 * Drives the screen that imports raw journal files into the comeinfo table. Each test gets the
 * form from FrmGuiderawdata::create(), which returns null when the table is in use, sets dates and
 * kinds, and clicks cmdOK. The result is then read from three places: the status line Text1, the
 * prompter's messages and the table itself. The form holds the table for as long as it lives.
 */
#include "monitor/forms/guiderawdata.h"
#include "monitorfixture.h"
#include "platform/tormic/mjapplication.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace monitor;
using testsupport::child;

class TestGuiderawdata : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase() { tormic::releaseApp(); }
    void init();
    void cleanup();

    void opensOnTheLastMonthWithBothKindsTicked();
    void importsTheChosenDaysAndTellsOfInvalidLines();
    void anEndBeforeTheStartChangesNothing();
    void bothKindsClearedEmptiesTheTable();
    void refusesToOpenWhileAnotherScreenHoldsTheTable();

private:
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
    std::unique_ptr<testsupport::TestClock> m_clock;
};

// The journal files are only copied into the program folder, not imported, because importing them
// is what the screen under test does.
void TestGuiderawdata::init()
{
    m_folder = std::make_unique<testsupport::TempProgramFolder>();
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    m_clock = std::make_unique<testsupport::TestClock>(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    QVERIFY(monitortest::openTables());
    QVERIFY(monitortest::addFixtureOrders());
    QVERIFY(monitortest::copyJournalFixtures(*m_folder));
}

void TestGuiderawdata::cleanup()
{
    monitortest::closeTables();
    m_clock.reset();
    m_prompter.reset();
    m_folder.reset();
}

void TestGuiderawdata::opensOnTheLastMonthWithBothKindsTicked()
{
    // The caller owns the form. The pointer is checked before use because create() can return
    // null.
    std::unique_ptr<FrmGuiderawdata> f(FrmGuiderawdata::create());
    QVERIFY(f);
    QCOMPARE(f->objectName(), QStringLiteral("frmguiderawdata"));
    QCOMPARE(f->windowTitle(), QStringLiteral("導入原始數據"));
    // The start is 31 days before the clock's day: 26 days from 3 to 29 February in the leap year
    // 2024, and 5 more to 5 March. It is not the same day of the month before.
    QCOMPARE(child<QDateEdit>(*f, "Olecontrol1")->date(), QDate(2024, 2, 3));
    QCOMPARE(child<QDateEdit>(*f, "Olecontrol2")->date(), QDate(2024, 3, 5));
    QCOMPARE(child<QDateEdit>(*f, "Olecontrol1")->text(), QStringLiteral("2024/02/03"));
    QVERIFY(child<QCheckBox>(*f, "Check1")->isChecked());
    QVERIFY(child<QCheckBox>(*f, "Check2")->isChecked());
    auto* line = child<QLineEdit>(*f, "Text1");
    QVERIFY(line->text().isEmpty());
    // The line only reports results, so it can be neither typed into nor reached with the Tab key.
    QVERIFY(line->isReadOnly());
    QCOMPARE(line->focusPolicy(), Qt::NoFocus);
}

void TestGuiderawdata::importsTheChosenDaysAndTellsOfInvalidLines()
{
    std::unique_ptr<FrmGuiderawdata> f(FrmGuiderawdata::create());
    // Shown so that the isVisible() check further down can tell whether the import closed the
    // screen.
    f->show();
    child<QDateEdit>(*f, "Olecontrol1")->setDate(QDate(2024, 3, 1));
    child<QPushButton>(*f, "cmdOK")->click();
    QCOMPARE(child<QLineEdit>(*f, "Text1")->text(), QStringLiteral("已導入原始數據條數﹕6 完成﹗"));
    QCOMPARE(monitortest::comeinfoText(), monitortest::golden(QStringLiteral("imported_0301_0305.txt")));
    // The three invalid lines are gathered into one message that names only the first of them.
    // They do not stop the import of the six good records.
    QCOMPARE(m_prompter->messages().size(), 1);
    QCOMPARE(m_prompter->messages().at(0),
        QStringLiteral(
            "原始數據中有 3 行不是有效的記錄﹐未導入（第一行在 raw\\20240301.txt 第 9 行）。原始數據文件保持原樣。"));
    // The screen stays open for another import, which replaces the rows.
    QVERIFY(f->isVisible());
    child<QDateEdit>(*f, "Olecontrol1")->setDate(QDate(2024, 3, 2));
    child<QPushButton>(*f, "cmdOK")->click();
    QCOMPARE(child<QLineEdit>(*f, "Text1")->text(), QStringLiteral("已導入原始數據條數﹕1 完成﹗"));
    // One row and not seven: a new import replaces the earlier rows instead of adding to them.
    QCOMPARE(rt::Database::liveCount(QStringLiteral("comeinfo")), 1);
}

void TestGuiderawdata::anEndBeforeTheStartChangesNothing()
{
    std::unique_ptr<FrmGuiderawdata> f(FrmGuiderawdata::create());
    child<QDateEdit>(*f, "Olecontrol1")->setDate(QDate(2024, 3, 1));
    // A first, valid import fills the table, so that a refusal which emptied it would be noticed.
    child<QPushButton>(*f, "cmdOK")->click();
    const QByteArray rows = monitortest::comeinfoText();
    // Drops the first import's message about invalid lines, so the comparison below sees only the
    // refusal.
    m_prompter->clear();
    child<QDateEdit>(*f, "Olecontrol1")->setDate(QDate(2024, 3, 6));
    child<QPushButton>(*f, "cmdOK")->click();
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("開始日期不能大於結束日期﹐請重新設置﹗") });
    QCOMPARE(m_prompter->shown.at(0).title, QStringLiteral("提示信息"));
    QCOMPARE(m_prompter->shown.at(0).type, rt::MB_OK + rt::MB_ICONEXCLAMATION);
    QCOMPARE(monitortest::comeinfoText(), rows);
    // The refused date stays in the field for the user to correct.
    QCOMPARE(child<QDateEdit>(*f, "Olecontrol1")->date(), QDate(2024, 3, 6));
}

void TestGuiderawdata::bothKindsClearedEmptiesTheTable()
{
    std::unique_ptr<FrmGuiderawdata> f(FrmGuiderawdata::create());
    child<QDateEdit>(*f, "Olecontrol1")->setDate(QDate(2024, 3, 1));
    // Imports with both kinds ticked first, so there are rows for the second run to remove.
    child<QPushButton>(*f, "cmdOK")->click();
    child<QCheckBox>(*f, "Check1")->setChecked(false);
    child<QCheckBox>(*f, "Check2")->setChecked(false);
    m_prompter->clear();
    child<QPushButton>(*f, "cmdOK")->click();
    QCOMPARE(child<QLineEdit>(*f, "Text1")->text(), QStringLiteral("已導入原始數據條數﹕0 完成﹗"));
    QCOMPARE(rt::Database::recordCount(QStringLiteral("comeinfo")), 0);
    // The type 8 line is neither kind: still told, as a line that is no record.
    QCOMPARE(m_prompter->messages().size(), 1);
    // With both kinds ticked the same days report three invalid lines. Now only one is left, so
    // the other two are told of only while their kind is being imported.
    QVERIFY(m_prompter->messages().at(0).startsWith(QStringLiteral("原始數據中有 1 行")));
}

void TestGuiderawdata::refusesToOpenWhileAnotherScreenHoldsTheTable()
{
    {
        // The block limits how long the other user holds the table; its end is what lets the
        // second create() succeed.
        rt::TableUse other(QStringLiteral("comeinfo"), false);
        QVERIFY(other.ok());
        // A refused form comes back as null, so there is nothing to delete, and the message names
        // the table in use.
        QVERIFY(!FrmGuiderawdata::create());
        QCOMPARE(m_prompter->messages().size(), 1);
        QVERIFY(m_prompter->messages().at(0).contains(QStringLiteral("comeinfo")));
    }
    std::unique_ptr<FrmGuiderawdata> f(FrmGuiderawdata::create());
    QVERIFY(f);
    // While it is open nobody else has the table.
    rt::TableUse later(QStringLiteral("comeinfo"), false);
    // The form is still alive here, and that alone keeps the table taken; no import has been run.
    QVERIFY(!later.ok());
}

QTEST_MAIN(TestGuiderawdata)
#include "tst_guiderawdata.moc"
