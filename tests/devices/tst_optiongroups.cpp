/*
 * Drives the user-group page inside the editor form against a temporary database and compares what
 * its combo boxes and labels show with what the tables hold. Before each test init() builds the
 * tables, puts three doors in use and plants a chain to follow: a time segment, zones made of it
 * and one weekday of one group that points at such a zone. A test then opens the form, turns to
 * page 5, acts through widgets found by object name and reads the result back from the widgets or
 * by SQL. The page has to be registered before the form is created.
 */
#include "devices/forms/option.h"
#include "devices/forms/optiongroups.h"
#include "devices/paramtables.h"
#include "devices/registry.h"
#include "platform/runtime/database.h"
#include "platform/tormic/mjapplication.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace devices;
using testsupport::execOrFail;

namespace {

// Reads the stored value straight from the table, so a test can tell what was written from what
// the page merely displays. A column name cannot be bound, so it goes into the text through
// rt::q(); door and group are bound as text and need their leading zeros, such as '0004' and '00'.
QString groupField(const QString& door, const QString& group, const QString& field)
{
    return rt::Database::scalar(
        QStringLiteral("SELECT %1 FROM usegroup WHERE \"门编号\" = ? AND \"编号\" = ?").arg(rt::q(field)),
        { door, group })
        .toString();
}

// Labels are compared as exact text: four segments with two blanks between them. In these tests
// zone 00 reads as kAllDay and zone 63 as kNever.
const QString kAllDay = QStringLiteral("00:00-23:59  00:00-00:00  00:00-00:00  00:00-00:00");
const QString kNever = QStringLiteral("00:00-00:00  00:00-00:00  00:00-00:00  00:00-00:00");
const QString kMorning = QStringLiteral("08:00-12:00  08:00-12:00  08:00-12:00  08:00-12:00");

} // namespace

// The user-group page in the editor. Doors in use: 0004 and 0005 of
// controller 0001, 0013 of controller 0003.
class TestOptionGroups : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once after the last test, when cleanup() has already let go of the database.
    void cleanupTestCase() { tormic::releaseApp(); }
    void init();
    void cleanup();

    void firstDoorShowsGroupZero();
    void chosenGroupSurvivesADoorChoice();
    void zoneChoiceIsStoredAtOnceAndOnlyItsRowChanges();
    void segmentEditsShowWhenThePageComesBack();
    void controllerNodeDisablesThePage();

private:
    std::unique_ptr<FrmOption> open();
    QComboBox* combo(FrmOption& f, int n) { return f.findChild<QComboBox*>(QStringLiteral("Combo%1").arg(n)); }
    // Row n pairs Combo n with Label n + 17: row 1 is Label18, row 15 is Label32.
    QLabel* summary(FrmOption& f, int row) { return f.findChild<QLabel*>(QStringLiteral("Label%1").arg(row + 17)); }
    // Imitates a choice by the user. Setting the index from code does not make QComboBox emit
    // activated(), so the signal is sent by hand. The zone must be one of the listed two-digit
    // texts, since findText() answers -1 otherwise.
    void choose(FrmOption& f, int comboNumber, const QString& zone)
    {
        QComboBox* c = combo(f, comboNumber);
        const int index = c->findText(zone);
        c->setCurrentIndex(index);
        Q_EMIT c->activated(index);
    }

    std::unique_ptr<testsupport::TempDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
};

void TestOptionGroups::init()
{
    // The database comes first because the registry and the updates below work on it.
    m_db.reset(new testsupport::TempDatabase({ declareParameterTables }));
    QVERIFY2(m_db->opened, qPrintable(m_db->openError));
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    registerOptionPage(5, [](const OptionState& s, QWidget* p) { return new UsegroupPage(s, p); });
    Registry r;
    QVERIFY(r.load());
    // Four doors go to a controller, so 4 / 4 and 5 / 4 give controller 1 and 13 / 4 gives
    // controller 3.
    for (int d : { 4, 5, 13 })
        QVERIFY(r.setDoorInUse(d, true));
    QVERIFY(r.store());
    // Door 0005: segment 05 in the morning, zone 05 of it four times, group 07 on Wednesdays in zone 05.
    execOrFail(QStringLiteral(
        "UPDATE timeduan SET \"开始时间\" = '08:00', \"结束时间\" = '12:00' WHERE \"门编号\" IN ('0004', '0005') "
        "AND \"编号\" = '05'"));
    // Zones 05 and 12 both consist of segment 05 four times, so either of them reads as kMorning
    // at doors 0004 and 0005.
    execOrFail(
        QStringLiteral("UPDATE timequ SET \"第一组\" = '05', \"第二组\" = '05', \"第三组\" = '05', \"第四组\" = '05' "
                       "WHERE \"门编号\" IN ('0004', '0005') AND \"编号\" IN ('05', '12')"));
    // Door 0005 alone gets this entry; the same group at door 0004 keeps zone 63, which lets a
    // test see the door change.
    execOrFail(QStringLiteral("UPDATE usegroup SET \"星期三\" = '05' WHERE \"门编号\" = '0005' AND \"编号\" = '07'"));
}

void TestOptionGroups::cleanup()
{
    // An empty function replaces the page factory, so the registration does not outlast the test.
    registerOptionPage(5, {});
    m_prompter.reset();
    m_db.reset();
}

// The caller owns the form, and gets null when create() yields none.
std::unique_ptr<FrmOption> TestOptionGroups::open()
{
    std::unique_ptr<FrmOption> f(FrmOption::create());
    if (f)
        f->show();
    return f;
}

void TestOptionGroups::firstDoorShowsGroupZero()
{
    auto f = open();
    QVERIFY(f);
    f->showPage(5);
    auto* page = qobject_cast<UsegroupPage*>(f->page(5));
    QVERIFY(page);
    // No node and no group has been chosen yet: the page starts by itself at door 0004 with group
    // 00.
    QCOMPARE(page->group(), 0);
    auto* first = f->findChild<QPushButton*>(QStringLiteral("cmdGroup00"));
    QCOMPARE(first->text(), QStringLiteral("00#"));
    QVERIFY(first->styleSheet().contains(QStringLiteral("red")));
    QVERIFY(f->findChild<QPushButton*>(QStringLiteral("cmdGroup15"))->toolTip().startsWith(QStringLiteral("超級群組")));
    for (int n = 1; n <= 15; ++n) {
        QCOMPARE(combo(*f, n)->count(), 64);
        QCOMPARE(combo(*f, n)->currentText(), QStringLiteral("00"));
        QCOMPARE(summary(*f, n)->text(), kAllDay);
    }
    QVERIFY(m_prompter->shown.isEmpty());
}

void TestOptionGroups::chosenGroupSurvivesADoorChoice()
{
    auto f = open();
    f->showPage(5);
    f->findChild<QPushButton*>(QStringLiteral("cmdGroup07"))->click();
    QVERIFY(f->findChild<QPushButton*>(QStringLiteral("cmdGroup07"))->styleSheet().contains(QStringLiteral("red")));
    QVERIFY(f->findChild<QPushButton*>(QStringLiteral("cmdGroup00"))->styleSheet().contains(QStringLiteral("black")));
    // Wednesday of group 07 at door 0004. The 05 read after the door choice can therefore come
    // only from a reload that kept the group.
    QCOMPARE(combo(*f, 4)->currentText(), QStringLiteral("63"));
    f->chooseNode(f->nodeOf(QStringLiteral("0005"), false));
    QCOMPARE(combo(*f, 4)->currentText(), QStringLiteral("05")); // 星期三 of group 07 of door 0005
    QCOMPARE(summary(*f, 4)->text(), kMorning);
    // The rows around row 4 and the last one must not pick up its zone.
    for (int n : { 1, 2, 3, 5, 15 }) {
        QCOMPARE(combo(*f, n)->currentText(), QStringLiteral("63"));
        QCOMPARE(summary(*f, n)->text(), kNever);
    }
}

void TestOptionGroups::zoneChoiceIsStoredAtOnceAndOnlyItsRowChanges()
{
    auto f = open();
    f->showPage(5);
    // Filled from row 1 on, so row n stands at index n - 1.
    QStringList before;
    for (int n = 1; n <= 15; ++n)
        before << summary(*f, n)->text();
    choose(*f, 10, QStringLiteral("12")); // 類型三
    QCOMPARE(groupField(QStringLiteral("0004"), QStringLiteral("00"), QStringLiteral("类型三")), QStringLiteral("12"));
    // The next group of the same door and the same group of the other door show that the update is
    // limited by both keys.
    QCOMPARE(groupField(QStringLiteral("0004"), QStringLiteral("01"), QStringLiteral("类型三")), QStringLiteral("63"));
    QCOMPARE(groupField(QStringLiteral("0005"), QStringLiteral("00"), QStringLiteral("类型三")), QStringLiteral("00"));
    for (int n = 1; n <= 15; ++n)
        QCOMPARE(summary(*f, n)->text(), n == 10 ? kMorning : before.at(n - 1));
    // Rejecting the form does not take the zone back, because it was written at the moment of
    // choice.
    f->reject();
    f.reset();
    QCOMPARE(groupField(QStringLiteral("0004"), QStringLiteral("00"), QStringLiteral("类型三")), QStringLiteral("12"));
}

void TestOptionGroups::segmentEditsShowWhenThePageComesBack()
{
    auto f = open();
    f->showPage(5);
    choose(*f, 1, QStringLiteral("05"));
    QCOMPARE(summary(*f, 1)->text(), kMorning);
    // Changes the segment behind the open form. Leaving for page 2 and returning must rebuild the
    // summaries; zone 05 holds the segment four times, so the new start appears four times.
    execOrFail(
        QStringLiteral("UPDATE timeduan SET \"开始时间\" = '09:15' WHERE \"门编号\" = '0004' AND \"编号\" = '05'"));
    f->showPage(2);
    f->showPage(5);
    QCOMPARE(summary(*f, 1)->text(), QStringLiteral("09:15-12:00  09:15-12:00  09:15-12:00  09:15-12:00"));
    QCOMPARE(summary(*f, 2)->text(), kAllDay);
}

void TestOptionGroups::controllerNodeDisablesThePage()
{
    auto f = open();
    f->showPage(5);
    f->findChild<QPushButton*>(QStringLiteral("cmdGroup03"))->click();
    // The second argument of nodeOf() selects a controller node when true and a door node when
    // false.
    f->chooseNode(f->nodeOf(QStringLiteral("0003"), true));
    QVERIFY(!f->pageEnabled(5));
    QVERIFY(!f->page(5)->isEnabled());
    f->chooseNode(f->nodeOf(QStringLiteral("0013"), false));
    QVERIFY(f->pageEnabled(5));
    // Group 3 outlives the time the page was disabled.
    QCOMPARE(qobject_cast<UsegroupPage*>(f->page(5))->group(), 3);
    f->showPage(5);
    QCOMPARE(combo(*f, 1)->currentText(), QStringLiteral("63"));
}

// Widgets need a QApplication, which QTEST_MAIN creates. The moc output is included below because
// the Q_OBJECT class stands in a source file.
QTEST_MAIN(TestOptionGroups)
#include "tst_optiongroups.moc"
