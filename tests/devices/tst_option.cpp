/*
 * Tests the editor for door and controller parameters against a temporary database and two
 * simulated controllers, one serial and one on the network. A typical test registers the doors,
 * opens the form, chooses a tree node and a page, works the controls, then compares them with
 * values read back from the tables or with the simulator's state. registerSite() has to come
 * before open(), since the form refuses to open while no door is in use. The simulated site is
 * shared by all tests, so init() clears faults and resets both controllers besides making a new
 * database and prompter.
 */
#include "devices/doorholiday.h"
#include "devices/download.h"
#include "devices/forms/option.h"
#include "devices/forms/optionholiday.h"
#include "devices/forms/optiontime.h"
#include "devices/forms/timeentrybox.h"
#include "devices/paramedit.h"
#include "devices/paramtables.h"
#include "devices/registry.h"
#include "devices/timesegments.h"
#include "platform/runtime/database.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/protect.h"
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjdatetime.h"
#include "shell/zq.h"
#include "tests/support/programsite.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace devices;
using testsupport::child;

namespace {

// A page that counts what the editor calls on it.
class RecordingPage : public OptionPage {
public:
    using OptionPage::OptionPage;
    // Draws nothing. Opening the form already causes calls, so tests ask for at least one, or
    // compare with a count taken beforehand.
    void redraw() override { ++redraws; }
    void activate() override
    {
        ++activations;
        // Notes the door that is current during the call, which shows that the frame changes the
        // door before it tells the page.
        activatedOn << state().nodedoorid;
    }
    void doorChosen() override
    {
        ++doorChoices;
        chosenDoors << state().nodedoorid;
    }
    bool save() override
    {
        // Reports success each time, so this page exercises when the frame asks for a save and not
        // what follows a failed one.
        ++saves;
        return true;
    }
    int redraws = 0, activations = 0, doorChoices = 0, saves = 0;
    QStringList activatedOn, chosenDoors;
};

} // namespace

// The parameter editor's frame: opening, the tree, what a node makes current and
// enabled, and the pages' interface. Doors in use: 0004, 0005, 0006 of
// controller 0001 and 0013, 0014 of controller 0003 (slots 1 and 2).
class TestOption : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void noDoorInUseLeavesNoWindow();
    void opensOnTheFirstDoorWithEveryNodeExpanded();
    void controllerNodeBringsItsPageAndDisablesTheDoorPages();
    void doorAfterControllerLeavesTheDisabledPageInFront();
    void doorChoiceReachesThePageInFront();
    void frontPageTabIsBlue();
    void copyOpensTheDialogForTheCurrentDoor();
    void closingStoresHeldEdits();

    // page 1, door options
    void doorOptionChoiceIsStoredAtOnce();
    void codeOutsideItsListShowsAnEmptyBox();
    void groupBoxFollowsItsCheckBox();
    void typedGroupIsStoredAsTyped();
    void slotTwoAndThreeLockThreeOptions();
    void passwordBoxesTakeSixDigits();
    void doorOpeningFailureHasItsOwnMessage();
    void doorOpeningButtonsOpenTheCurrentDoor();

    // the device commands of the controller page and the form
    void controllerButtonsAddressTheChosenController();
    void resetWithoutPasswordConfirmationSendsNothing();
    void emergencyOpenReachesEveryControllerAndKeepsTheDoor();

    // pages 2 and 3, time segments and zones
    void fixedSegmentsCannotBeEdited();
    void segmentRowIsStoredWhenLeft();
    void refusedTimeKeepsTheFocusAtMidnight();
    void closingStoresATimeBeingTyped();
    void typedSegmentNumberIsStoredAsTyped();
    void zoneChoiceIsStoredAtOnceAndShownWhenTheCellMoves();
    void anotherDoorStartsOnZoneZero();

    // page 4, door holidays
    void holidayPageStartsOnTodaysHalfYear();
    void dayMenuMarksTheCurrentDoor();
    void holidaysFollowTheChosenDoor();
    void yearButtonsStopAtTheCalendarsEnds_data();
    void yearButtonsStopAtTheCalendarsEnds();
    void leapDayOnlyInLeapYears();

private:
    // With false, both controllers are set up but no door is in use, the one state in which the
    // form refuses to open.
    void registerSite(bool withDoors);
    // Gives null when the form refuses to open; otherwise the form is already shown and belongs to
    // the caller.
    std::unique_ptr<FrmOption> open();

    // One number for each of the controller's four slots: 0 for a closed door, 1 after
    // cmdOpenDoor, 2 after cmdHoldDoor or cmdOpenAll.
    QJsonArray doorsOf(const QString& number) { return m_site->state(number).value(QStringLiteral("doors")).toArray(); }

    std::unique_ptr<testsupport::ProgramSite> m_site;
    std::unique_ptr<testsupport::TempDatabase> m_db;
    std::unique_ptr<testsupport::ScriptedPrompter> m_prompter;
};

// The simulator holds controller 0001 on serial port 4 and 0003 on the network.
void TestOption::initTestCase()
{
    // Started once for all tests, so whatever a test leaves in a controller is still there until
    // init() resets it.
    m_site = std::make_unique<testsupport::ProgramSite>(QList<testsupport::SimulatedSite::Controller> {
        testsupport::SimulatedSite::serial(QStringLiteral("0001"), 4),
        testsupport::SimulatedSite::net(QStringLiteral("0003")),
    });
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
}

void TestOption::cleanupTestCase()
{
    m_site.reset();
    tormic::releaseApp();
}

void TestOption::init()
{
    m_db.reset(new testsupport::TempDatabase({ declareParameterTables }));
    QVERIFY2(m_db->opened, qPrintable(m_db->openError));
    m_prompter = std::make_unique<testsupport::ScriptedPrompter>();
    // Has to be registered before a form is created: tests cast page(5) to RecordingPage without a
    // check.
    registerOptionPage(5, [](const OptionState& s, QWidget* p) { return new RecordingPage(s, p); });
    // The same rate as the exchange with the serial controller uses further down.
    QVERIFY(rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("BaudRate"), QStringLiteral("9600")));
    for (const char* n : { "1", "3" }) {
        // Faults and modes go first. A controller left silent by an earlier test would not answer
        // the reset below; controllerButtonsAddressTheChosenController() leaves 0003 that way.
        QVERIFY(m_site->ok(QStringLiteral("fail %1 off").arg(QLatin1String(n))));
        QVERIFY(m_site->ok(QStringLiteral("mode %1 normal").arg(QLatin1String(n))));
    }
    // Both controllers back to their factory state: doors closed, no records.
    for (const QString& number : { QStringLiteral("0001"), QStringLiteral("0003") }) {
        const bool net = number == QLatin1String("0003");
        // The second field selects the connection, "1" for network and "0" for serial. Port 4
        // matters to controller 0001, the address to 0003, and the serial one gets an empty
        // address.
        ControllerExchange exchange(CommFields { number, net ? QStringLiteral("1") : QStringLiteral("0"), 4,
                                        net ? m_site->ip(number) : QString() },
            9600);
        QVERIFY(exchange.open());
        // A result of 1 means that the controller carried out the reset.
        QCOMPARE(ZqDevReset(exchange.devNo()), 1);
    }
}

void TestOption::cleanup()
{
    // An empty factory takes the recording page out again, so each init() starts from the same
    // registration.
    registerOptionPage(5, {});
    m_prompter.reset();
    m_db.reset();
}

void TestOption::registerSite(bool withDoors)
{
    Registry r;
    QVERIFY(r.load());
    QVERIFY(r.setControllerMode(3, QStringLiteral("1")));
    QVERIFY(r.setControllerIp(3, m_site->ip(QStringLiteral("0003"))));
    // Controller 1 stays in serial mode; port 4 is where the simulator holds it.
    r.setControllerPort(1, 4);
    if (withDoors) {
        // A door's number is four times its controller's number plus its slot. Doors 4, 5 and 6
        // are thus slots 0 to 2 of controller 1, and 13 and 14 are slots 1 and 2 of controller 3,
        // whose slot 0 stays unused.
        for (int d : { 4, 5, 6, 13, 14 })
            QVERIFY(r.setDoorInUse(d, true));
    }
    // Has to come last: the form reads what has been stored, not this local registry.
    QVERIFY(r.store());
}

std::unique_ptr<FrmOption> TestOption::open()
{
    std::unique_ptr<FrmOption> f(FrmOption::create());
    // A refused form is passed on as null, so tests can check the pointer themselves.
    if (f)
        f->show();
    return f;
}

void TestOption::noDoorInUseLeavesNoWindow()
{
    registerSite(false);
    // The registry does hold two controllers here; it is the lack of a door in use that stops the
    // form.
    QVERIFY(!FrmOption::create());
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("文件中沒有控制器可進行設置﹗") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("信息"));
    QCOMPARE(m_prompter->lastMessage()->type, int(rt::MB_ICONEXCLAMATION));
    QVERIFY(m_prompter->beeps >= 1);
}

void TestOption::opensOnTheFirstDoorWithEveryNodeExpanded()
{
    registerSite(true);
    auto f = open();
    QVERIFY(f);
    QCOMPARE(f->objectName(), QStringLiteral("frmOption"));
    QCOMPARE(f->windowTitle(), QStringLiteral("設置門/控制器參數"));
    auto* tree = child<QTreeWidget>(*f, "oleTree");
    QCOMPARE(tree->topLevelItemCount(), 2);
    QVERIFY(tree->topLevelItem(0)->isExpanded() && tree->topLevelItem(1)->isExpanded());
    // A node's text begins with the four-digit number, so the comparison takes just that part.
    QCOMPARE(tree->topLevelItem(1)->child(1)->text(0).left(4), QStringLiteral("0014"));
    // The first door is current and not the controller node above it, which is why the six door
    // pages are enabled and page 7 is not.
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0)->child(0));
    QCOMPARE(f->nodedoorid(), QStringLiteral("0004"));
    QCOMPARE(f->nodesetid(), QStringLiteral("0001"));
    // Port and connection type come from the controller the current door belongs to, here the
    // serial 0001.
    QCOMPARE(f->ncommport(), 4);
    QCOMPARE(f->cnettype(), QStringLiteral("0"));
    for (int n = 1; n <= 6; ++n)
        QVERIFY2(f->pageEnabled(n), qPrintable(QString::number(n)));
    QVERIFY(!f->pageEnabled(7));
    QVERIFY(child<QPushButton>(*f, "cmdCopy")->isEnabled());
    QVERIFY(child<QPushButton>(*f, "cmdOpenAll")->isEnabled());
    QVERIFY(m_prompter->messages().isEmpty());
}

void TestOption::controllerNodeBringsItsPageAndDisablesTheDoorPages()
{
    registerSite(true);
    auto f = open();
    // The second argument says which kind of node is meant, true for a controller and false for a
    // door. The number alone would not tell, as both kinds are numbered with four digits.
    f->chooseNode(f->nodeOf(QStringLiteral("0003"), true));
    auto* pages = child<QTabWidget>(*f, "pgfOption");
    // Pages are numbered from 1 and tabs from 0, so page 7 is tab 6. The same shift appears as n -
    // 1 in the loops.
    QCOMPARE(pages->currentIndex(), 6);
    QVERIFY(f->pageEnabled(7));
    for (int n = 1; n <= 6; ++n)
        QVERIFY(!f->pageEnabled(n) && !pages->isTabEnabled(n - 1));
    QVERIFY(!child<QPushButton>(*f, "cmdCopy")->isEnabled());
    QVERIFY(child<QPushButton>(*f, "cmdOpenAll")->isEnabled());
    QCOMPARE(f->nodesetid(), QStringLiteral("0003"));
    QCOMPARE(f->nodedoorid(), QStringLiteral("0004")); // kept while a controller is current
    QCOMPARE(f->cnettype(), QStringLiteral("1"));
    QCOMPARE(f->cip(), m_site->ip(QStringLiteral("0003")));
    // With a controller current this gives "9999" in place of a door number; once a door is chosen
    // it gives that door, as the next test shows.
    QCOMPARE(f->state().shouquanDoor(), QStringLiteral("9999"));
    QVERIFY(child<QPushButton>(*f, "cmdAbout")->isEnabled());
}

void TestOption::doorAfterControllerLeavesTheDisabledPageInFront()
{
    registerSite(true);
    auto f = open();
    // Going through the controller first brings page 7 to the front. Choosing a door then switches
    // the enabled pages without switching the page in front.
    f->chooseNode(f->nodeOf(QStringLiteral("0001"), true));
    f->chooseNode(f->nodeOf(QStringLiteral("0013"), false));
    QCOMPARE(f->nodedoorid(), QStringLiteral("0013"));
    QCOMPARE(f->nodesetid(), QStringLiteral("0003"));
    QCOMPARE(f->state().shouquanDoor(), QStringLiteral("0013"));
    QCOMPARE(f->cnettype(), QStringLiteral("1"));
    auto* pages = child<QTabWidget>(*f, "pgfOption");
    QCOMPARE(pages->currentIndex(), 6); // stays in front, disabled
    QVERIFY(!f->pageEnabled(7));
    QVERIFY(!pages->widget(6)->isEnabled());
    QVERIFY(child<QPushButton>(*f, "cmdCopy")->isEnabled());
    for (int n = 1; n <= 6; ++n)
        QVERIFY(f->pageEnabled(n) && pages->isTabEnabled(n - 1));
    f->showPage(2);
    QCOMPARE(pages->currentIndex(), 1);
    QVERIFY(!pages->isTabEnabled(6)); // once left, its tab cannot be brought back
    // Asking for a page that is disabled has no effect, so page 2 stays in front.
    f->showPage(7);
    QCOMPARE(pages->currentIndex(), 1);
}

void TestOption::doorChoiceReachesThePageInFront()
{
    registerSite(true);
    auto f = open();
    auto* page = static_cast<RecordingPage*>(f->page(5));
    QVERIFY(page->redraws >= 1); // the controls show the first door once opened
    f->showPage(5);
    // Bringing a page forward activates it with the door that is already current.
    QCOMPARE(page->activatedOn, QStringList { QStringLiteral("0004") });
    f->chooseNode(f->nodeOf(QStringLiteral("0014"), false));
    QCOMPARE(page->chosenDoors, QStringList { QStringLiteral("0014") });
    QVERIFY(page->saves >= 1); // held edits are stored before another door is current
    // With page 5 behind, a change of door does not reach doorChosen(). The page catches up
    // through activate() when it is brought forward again, so a page has to refresh itself in both
    // calls.
    f->showPage(1);
    f->chooseNode(f->nodeOf(QStringLiteral("0005"), false));
    QCOMPARE(page->chosenDoors.size(), 1); // not in front: no refresh of its own
    f->showPage(5);
    QCOMPARE(page->activatedOn.last(), QStringLiteral("0005"));
}

void TestOption::frontPageTabIsBlue()
{
    registerSite(true);
    auto f = open();
    auto* bar = child<QTabWidget>(*f, "pgfOption")->tabBar();
    f->showPage(3);
    // Covers the six door pages. Index 2 is page 3, the one in front.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(bar->tabTextColor(i), i == 2 ? QColor(Qt::blue) : QColor(Qt::black));
}

void TestOption::copyOpensTheDialogForTheCurrentDoor()
{
    registerSite(true);
    QStringList opened;
    tormic::registerForm(QStringLiteral("copycs"), [&opened](QWidget* parent) {
        opened << parent->property("nodedoorid").toString();
        auto* d = new QDialog(parent);
        // The form waits for the dialog to end, so the dialog accepts itself as soon as its event
        // loop runs; otherwise click() below would not return.
        QTimer::singleShot(0, d, &QDialog::accept);
        return d;
    });
    auto f = open();
    f->chooseNode(f->nodeOf(QStringLiteral("0014"), false));
    child<QPushButton>(*f, "cmdCopy")->click();
    QCOMPARE(opened, QStringList { QStringLiteral("0014") });
    QCOMPARE(f->nodedoorid(), QStringLiteral("0014"));
    // The factory refers to the local list "opened", so it has to be taken out before this
    // function ends.
    tormic::registerForm(QStringLiteral("copycs"), {});
}

void TestOption::closingStoresHeldEdits()
{
    registerSite(true);
    auto f = open();
    auto* page = static_cast<RecordingPage*>(f->page(5));
    // Opening may have caused saves already; counting from here shows that closing adds exactly
    // one.
    const int before = page->saves;
    f->reject();
    QCOMPARE(page->saves, before + 1);
}

void TestOption::doorOptionChoiceIsStoredAtOnce()
{
    registerSite(true);
    auto f = open();
    f->chooseNode(f->nodeOf(QStringLiteral("0005"), false));
    auto* type = child<QComboBox>(*f, "cboDoorType");
    type->setCurrentIndex(3);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so the
    // signal is sent by hand. Without it the form would not see a choice.
    emit type->activated(3);
    QCOMPARE(type->currentText(), QStringLiteral("防潛回管制"));
    // The list position is stored as a two-digit code: entry 3 becomes "03".
    QCOMPARE(doorField(5, QStringLiteral("门类型")).toString(), QStringLiteral("03"));
    auto* open = child<QSpinBox>(*f, "spnOpenTime");
    QCOMPARE(open->maximum(), 254);
    open->setValue(12);
    emit open->editingFinished();
    f->reject();
    // The form is gone before the table is read again, so anything stored on closing is included.
    // Door 4 still has "00": edits made with door 5 current stay with door 5.
    f.reset();
    QCOMPARE(doorField(5, QStringLiteral("门类型")).toString(), QStringLiteral("03"));
    QCOMPARE(doorField(5, QStringLiteral("开门时间")).toInt(), 12);
    QCOMPARE(doorField(4, QStringLiteral("门类型")).toString(), QStringLiteral("00"));
}

void TestOption::codeOutsideItsListShowsAnEmptyBox()
{
    registerSite(true);
    // Written straight to the table before opening, because the list itself offers no such entry.
    QVERIFY(storeDoorField(13, QStringLiteral("门磁"), QStringLiteral("07")));
    auto f = open();
    auto* sensor = child<QComboBox>(*f, "cboDoorSensor");
    QCOMPARE(sensor->currentIndex(), 0);
    f->chooseNode(f->nodeOf(QStringLiteral("0013"), false));
    // An unknown code shows as no selection rather than as the first entry, so it cannot be
    // mistaken for a valid one. Choosing an entry afterwards replaces it with "04".
    QCOMPARE(sensor->currentIndex(), -1);
    QCOMPARE(sensor->currentText(), QString());
    sensor->setCurrentIndex(4);
    emit sensor->activated(4);
    QCOMPARE(doorField(13, QStringLiteral("门磁")).toString(), QStringLiteral("04"));
}

void TestOption::groupBoxFollowsItsCheckBox()
{
    registerSite(true);
    // The group is stored while its option is off: the box shows 07 but cannot be used until the
    // option is ticked.
    QVERIFY(storeDoorField(4, QStringLiteral("应用群组"), QStringLiteral("07")));
    auto f = open();
    auto* check = child<QCheckBox>(*f, "chkFirstCard");
    auto* box = child<QComboBox>(*f, "cboFirstCardGroup");
    QVERIFY(!check->isChecked() && !box->isEnabled());
    QCOMPARE(box->currentText(), QStringLiteral("07"));
    check->click();
    QVERIFY(box->isEnabled());
    QCOMPARE(doorField(4, QStringLiteral("首卡常开")).toInt(), 1);
    box->setEditText(QStringLiteral("12"));
    // Setting the text in code does not finish an edit, so the signal that stores it is sent by
    // hand.
    emit box->lineEdit()->editingFinished();
    QCOMPARE(doorField(4, QStringLiteral("应用群组")).toString(), QStringLiteral("12"));
    check->click();
    QVERIFY(!box->isEnabled());
    QCOMPARE(doorField(4, QStringLiteral("首卡常开")).toInt(), 0);
    QCOMPARE(doorField(4, QStringLiteral("应用群组")).toString(), QStringLiteral("12")); // kept
}

void TestOption::typedGroupIsStoredAsTyped()
{
    registerSite(true);
    auto f = open();
    // The typing below relies on the box losing the focus, which needs an active window.
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    child<QCheckBox>(*f, "chkFirstCard")->click();
    auto* box = child<QComboBox>(*f, "cboFirstCardGroup");
    auto type = [&](const QString& text) {
        box->setFocus();
        // With everything selected, the typed keys replace the old group instead of adding to it.
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), text);
        child<QSpinBox>(*f, "spnOpenTime")->setFocus(); // leaves the box
    };
    // "1" is not completed to "10": what was typed is stored, and goes out as group 1.
    type(QStringLiteral("1"));
    QCOMPARE(box->currentText(), QStringLiteral("1"));
    QCOMPARE(doorField(4, QStringLiteral("应用群组")).toString(), QStringLiteral("1"));
    // The record sent to a controller keeps the group as two digits at positions 22 and 23, so a
    // stored "1" is padded to "01" there and not in the table.
    QCOMPARE(buildDoorRecord(4, 2026).mid(22, 2), QStringLiteral("01"));
    QVERIFY(m_prompter->messages().isEmpty());
    // A group the controllers do not have is refused and the stored one comes back.
    type(QStringLiteral("16"));
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("應用群組須為00至15﹗") });
    QCOMPARE(box->currentText(), QStringLiteral("1"));
    QCOMPARE(doorField(4, QStringLiteral("应用群组")).toString(), QStringLiteral("1"));
    // The letter is not accepted by the box, which leaves "15", the highest group allowed.
    type(QStringLiteral("1x5"));
    QCOMPARE(doorField(4, QStringLiteral("应用群组")).toString(), QStringLiteral("15"));
}

void TestOption::slotTwoAndThreeLockThreeOptions()
{
    registerSite(true);
    auto f = open();
    // These three are locked for door 0014 and free for 0013. The second list holds controls that
    // stay enabled for 0014, so a form that disabled everything would fail.
    const char* locked[] = { "cboDoorType", "cboDoorSensor", "spnCloseTime" };
    const char* free[] = { "spnOpenTime", "txtDuressPwd", "txtOpenPwd", "cboEntryMode", "chkFirstCard" };
    f->chooseNode(f->nodeOf(QStringLiteral("0014"), false)); // slot 2
    for (const char* name : locked)
        QVERIFY2(!f->findChild<QWidget*>(QLatin1String(name))->isEnabled(), name);
    for (const char* name : free)
        QVERIFY2(f->findChild<QWidget*>(QLatin1String(name))->isEnabled(), name);
    // The same controls have to come back when a slot 1 door is chosen, so enabling is worked out
    // anew for each door.
    f->chooseNode(f->nodeOf(QStringLiteral("0013"), false)); // slot 1
    for (const char* name : locked)
        QVERIFY2(f->findChild<QWidget*>(QLatin1String(name))->isEnabled(), name);
}

void TestOption::passwordBoxesTakeSixDigits()
{
    registerSite(true);
    auto f = open();
    auto* duress = child<QLineEdit>(*f, "txtDuressPwd");
    QCOMPARE(duress->echoMode(), QLineEdit::Password);
    // The "a" is dropped and does not use up a place. 1, 2, 4, 5, 6 and 7 fill the six places, and
    // the 8 no longer fits.
    QTest::keyClicks(duress, QStringLiteral("12a45678"));
    QCOMPARE(duress->text(), QStringLiteral("124567"));
    emit duress->editingFinished();
    // Stored sealed, shown as typed when the door is chosen again.
    const QString stored = doorField(4, QStringLiteral("胁迫密码")).toString();
    QVERIFY(!stored.contains(QStringLiteral("124567")));
    // unprotectText() gives an optional; comparing with a filled one also fails when the stored
    // text cannot be unsealed.
    QCOMPARE(rt::unprotectText(stored), std::optional<QString>(QStringLiteral("124567")));
    // Emptied on purpose: after the two door changes the digits can only have come back from the
    // table.
    duress->clear();
    f->chooseNode(f->nodeOf(QStringLiteral("0005"), false));
    f->chooseNode(f->nodeOf(QStringLiteral("0004"), false));
    QCOMPARE(duress->text(), QStringLiteral("124567"));
}

void TestOption::doorOpeningFailureHasItsOwnMessage()
{
    registerSite(true);
    auto f = open();
    // Makes controller 0001 refuse the opening command. It is the controller of door 0004, which
    // is current after opening. init() lifts the fault before the next test.
    QVERIFY(m_site->ok(QStringLiteral("fail 1 OpenDoor")));
    child<QPushButton>(*f, "cmdHoldDoor")->click();
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("開門失敗﹗") });
    QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("信息"));
    // All four slots still closed: the failed command changed nothing.
    QCOMPARE(doorsOf(QStringLiteral("0001")), QJsonArray({ 0, 0, 0, 0 }));
}

void TestOption::doorOpeningButtonsOpenTheCurrentDoor()
{
    registerSite(true);
    auto f = open();
    f->chooseNode(f->nodeOf(QStringLiteral("0014"), false));
    child<QPushButton>(*f, "cmdHoldDoor")->click(); // 242 to the network controller 0003
    // Door 0014 is slot 2, so the third number changes and the others stay 0.
    QCOMPARE(doorsOf(QStringLiteral("0003")), QJsonArray({ 0, 0, 2, 0 }));
    f->chooseNode(f->nodeOf(QStringLiteral("0005"), false));
    child<QPushButton>(*f, "cmdOpenDoor")->click(); // 1 to the serial controller 0001
    QCOMPARE(doorsOf(QStringLiteral("0001")), QJsonArray({ 0, 1, 0, 0 }));
    QCOMPARE(m_prompter->messages(), QStringList({ QStringLiteral("開門成功﹗"), QStringLiteral("開門成功﹗") }));
}

void TestOption::controllerButtonsAddressTheChosenController()
{
    registerSite(true);
    auto f = open();
    QVERIFY(m_site->ok(QStringLiteral("alarm 3 on")));
    // Both controllers are in alarm, so the test can tell a command sent to the chosen one from a
    // command sent to both.
    QVERIFY(m_site->ok(QStringLiteral("alarm 1 on")));
    f->chooseNode(f->nodeOf(QStringLiteral("0003"), true));
    child<QPushButton>(*f, "cmdClearAlarm")->click();
    QVERIFY(!m_site->state(QStringLiteral("0003")).value(QStringLiteral("alarm")).toBool());
    QVERIFY(m_site->state(QStringLiteral("0001")).value(QStringLiteral("alarm")).toBool());
    child<QPushButton>(*f, "cmdAbout")->click();
    QCOMPARE(m_prompter->messages(),
        QStringList({ QStringLiteral("清除報警成功﹗"), QStringLiteral("Varnel Access Control System") }));
    // A network controller that does not answer is named by its number.
    m_prompter->clear();
    QVERIFY(m_site->ok(QStringLiteral("mode 3 silent")));
    child<QPushButton>(*f, "cmdAbout")->click();
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("與[0003]號控制器通訊失敗﹗") });
}

void TestOption::resetWithoutPasswordConfirmationSendsNothing()
{
    registerSite(true);
    auto f = open();
    // Leaves one record in the controller. A reset would erase it, so a count of 1 afterwards
    // proves that none was sent.
    QVERIFY(m_site->ok(QStringLiteral("swipe 3 1234567890 0")));
    f->chooseNode(f->nodeOf(QStringLiteral("0003"), true));
    m_prompter->answer(rt::ID_YES);
    // The password dialog cannot open here (no operators): nothing reaches the controller.
    child<QPushButton>(*f, "cmdDevReset")->click();
    QCOMPARE(m_site->state(QStringLiteral("0003")).value(QStringLiteral("records")).toArray().size(), 1);
    QVERIFY(!m_prompter->messages().contains(QStringLiteral("清除設備成功﹗")));
    m_prompter->clear();
    // Answered with no, the question itself is the single message and the password is not asked
    // for.
    m_prompter->answer(rt::ID_NO);
    child<QPushButton>(*f, "cmdDevReset")->click();
    QCOMPARE(m_prompter->messages().size(), 1);
    QCOMPARE(m_site->state(QStringLiteral("0003")).value(QStringLiteral("records")).toArray().size(), 1);
}

void TestOption::emergencyOpenReachesEveryControllerAndKeepsTheDoor()
{
    registerSite(true);
    auto f = open();
    // A door is chosen before the controller so that the form holds both, and the last two checks
    // can show that opening all doors changes neither.
    f->chooseNode(f->nodeOf(QStringLiteral("0013"), false));
    f->chooseNode(f->nodeOf(QStringLiteral("0003"), true));
    m_prompter->answer(rt::ID_YES);
    child<QPushButton>(*f, "cmdOpenAll")->click();
    QCOMPARE(m_prompter->messages().last(), QStringLiteral("全部開門成功﹗"));
    // Just the doors in use are opened: 4, 5 and 6 are the first three slots here, 13 and 14 the
    // middle two of 0003. Slots with no door in use remain 0.
    QCOMPARE(doorsOf(QStringLiteral("0001")), QJsonArray({ 2, 2, 2, 0 }));
    QCOMPARE(doorsOf(QStringLiteral("0003")), QJsonArray({ 0, 2, 2, 0 }));
    QCOMPARE(f->nodedoorid(), QStringLiteral("0013"));
    QCOMPARE(f->nodesetid(), QStringLiteral("0003"));
}

void TestOption::fixedSegmentsCannotBeEdited()
{
    registerSite(true);
    auto f = open();
    auto* grid = child<QTableWidget>(*f, "grdTimeduan");
    // The first and last of the segments 00 to 31 are fixed. Columns 1 to 3 are note, start and
    // end, each with an editor of its own in the cell.
    for (int row : { 0, 31 }) {
        for (int col = 1; col <= 3; ++col)
            QVERIFY(static_cast<QLineEdit*>(grid->cellWidget(row, col))->isReadOnly());
    }
    for (int col = 1; col <= 3; ++col)
        QVERIFY(!static_cast<QLineEdit*>(grid->cellWidget(1, col))->isReadOnly());
    QCOMPARE(grid->item(31, 0)->text(), QStringLiteral("31"));
    QCOMPARE(static_cast<QLineEdit*>(grid->cellWidget(31, 3))->text(), QStringLiteral("23:59"));
    // The number in column 0 is an ordinary item, not an editor, and is protected by its flags
    // instead.
    QVERIFY(!(grid->item(1, 0)->flags() & Qt::ItemIsEditable));
}

void TestOption::segmentRowIsStoredWhenLeft()
{
    registerSite(true);
    auto f = open();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    f->showPage(2);
    auto* grid = child<QTableWidget>(*f, "grdTimeduan");
    auto* start = static_cast<TimeEntryBox*>(grid->cellWidget(1, 2));
    start->setFocus();
    start->selectAll();
    QTest::keyClicks(start, QStringLiteral("8"));
    // Position 3 is the first minute digit, just after the colon. The lone 8 followed by 30 there
    // reads 08:30, so one hour digit gets its leading zero.
    start->setCursorPosition(3);
    QTest::keyClicks(start, QStringLiteral("30"));
    auto* end = static_cast<TimeEntryBox*>(grid->cellWidget(1, 3));
    end->setFocus(); // the same row: held, not yet stored
    QCOMPARE(start->text(), QStringLiteral("08:30"));
    QCOMPARE(doorSegments(4).at(1).start, QStringLiteral("00:00"));
    end->selectAll();
    // Four digits without the colon are enough; the box places them around it, giving 06:00.
    QTest::keyClicks(end, QStringLiteral("0600"));
    grid->cellWidget(2, 1)->setFocus(); // leaving the row stores it
    QCOMPARE(doorSegments(4).at(1).start, QStringLiteral("08:30"));
    QCOMPARE(doorSegments(4).at(1).end, QStringLiteral("06:00")); // an end before its start, as entered
    // An edit still held when another door is chosen is stored for its own door.
    auto* note = static_cast<QLineEdit*>(grid->cellWidget(2, 1));
    note->setText(QStringLiteral("午休"));
    // setText() does not count as typing, so the signal is sent by hand to make the page treat the
    // note as a held edit.
    emit note->textEdited(note->text());
    f->chooseNode(f->nodeOf(QStringLiteral("0005"), false));
    QCOMPARE(doorSegments(4).at(2).note, QStringLiteral("午休"));
    QCOMPARE(doorSegments(5).at(2).note, QString());
    // The grid now shows door 0005, whose own note for this segment is empty.
    QCOMPARE(note->text(), QString());
}

void TestOption::refusedTimeKeepsTheFocusAtMidnight()
{
    registerSite(true);
    auto f = open();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    f->showPage(2);
    auto* grid = child<QTableWidget>(*f, "grdTimeduan");
    auto* start = static_cast<TimeEntryBox*>(grid->cellWidget(3, 2));
    start->setFocus();
    start->selectAll();
    // 24 is not a valid hour. The box falls back to 00:00 and takes the focus back without a
    // message.
    QTest::keyClicks(start, QStringLiteral("2400"));
    grid->cellWidget(3, 3)->setFocus();
    QCOMPARE(start->text(), QStringLiteral("00:00"));
    // Retries for a while, because the focus may come back only after queued events have been
    // handled.
    QTRY_VERIFY(start->hasFocus());
    // Nothing typed: leaving it again keeps 00:00, stored once the row is left.
    grid->cellWidget(4, 1)->setFocus();
    QCOMPARE(start->text(), QStringLiteral("00:00"));
    QCOMPARE(doorSegments(4).at(3).start, QStringLiteral("00:00"));
    QVERIFY(m_prompter->messages().isEmpty());
}

void TestOption::closingStoresATimeBeingTyped()
{
    registerSite(true);
    auto f = open();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    f->showPage(2);
    auto* grid = child<QTableWidget>(*f, "grdTimeduan");
    auto* start = static_cast<TimeEntryBox*>(grid->cellWidget(1, 2));
    start->setFocus();
    start->selectAll();
    QTest::keyClicks(start, QStringLiteral("0745"));
    f->close(); // the close box, the box never left
    QVERIFY(!f->isVisible());
    // Closing has to take in the text of the box that still has the focus and then store its row,
    // since no focus change or row change did so before.
    QCOMPARE(doorSegments(4).at(1).start, QStringLiteral("07:45"));
}

void TestOption::typedSegmentNumberIsStoredAsTyped()
{
    registerSite(true);
    auto f = open();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    f->showPage(3);
    auto* grid = child<QTableWidget>(*f, "grdTimequ");
    // Columns 2 and up hold the segment boxes of a zone, so column 2 is segments[0] and column 3
    // is segments[1].
    auto* first = static_cast<QComboBox*>(grid->cellWidget(2, 2));
    auto type = [&](const QString& text) {
        first->setFocus();
        first->lineEdit()->selectAll();
        QTest::keyClicks(first->lineEdit(), text);
        grid->cellWidget(2, 1)->setFocus();
    };
    type(QStringLiteral("1"));
    QCOMPARE(doorZones(4).at(2).segments[0], QStringLiteral("1"));
    // One above the last segment, 31: refused with a message, and both box and table go back to
    // the "1" stored before.
    type(QStringLiteral("32"));
    QCOMPARE(m_prompter->messages(), QStringList { QStringLiteral("時間段須為00至31﹗") });
    QCOMPARE(first->currentText(), QStringLiteral("1"));
    QCOMPARE(doorZones(4).at(2).segments[0], QStringLiteral("1"));
}

void TestOption::zoneChoiceIsStoredAtOnceAndShownWhenTheCellMoves()
{
    registerSite(true);
    // Gives segment 7 of door 4 times of its own before the form opens, so the label below can be
    // told apart from the untouched segments at 00:00-00:00.
    Segment seven = doorSegments(4).at(7);
    seven.start = QStringLiteral("09:00");
    seven.end = QStringLiteral("17:30");
    QVERIFY(storeSegment(seven));
    auto f = open();
    f->showPage(3);
    auto* zones = static_cast<ZonesPage*>(f->page(3));
    auto* grid = child<QTableWidget>(*f, "grdTimequ");
    QCOMPARE(grid->currentRow(), 0);
    // The labels describe the zone in the current row. Zone 0 starts with the all-day segment,
    // followed by an empty one.
    QCOMPARE(child<QLabel>(*f, "lblSegment1")->text(), QStringLiteral("00:00-23:59"));
    QCOMPARE(child<QLabel>(*f, "lblSegment2")->text(), QStringLiteral("00:00-00:00"));
    zones->moveTo(5, 3);
    auto* second = static_cast<QComboBox*>(grid->cellWidget(5, 3));
    QCOMPARE(second->count(), 32);
    second->setCurrentIndex(7);
    // Sent by hand, as setCurrentIndex() alone is no user choice. The choice is in the table at
    // once as "07".
    emit second->activated(7);
    QCOMPARE(doorZones(4).at(5).segments[1], QStringLiteral("07"));
    // A move within the same row is enough to bring the labels up to date.
    zones->moveTo(5, 4);
    QCOMPARE(child<QLabel>(*f, "lblSegment2")->text(), QStringLiteral("09:00-17:30"));
    // A typed number that names no segment leaves its label empty; the others still show.
    auto* first = static_cast<QComboBox*>(grid->cellWidget(5, 2));
    // Stored as typed, "7" does not match the segment number "07", so the label finds no times for
    // it although segment 7 exists.
    first->setEditText(QStringLiteral("7"));
    emit first->lineEdit()->editingFinished();
    QCOMPARE(doorZones(4).at(5).segments[0], QStringLiteral("7"));
    zones->moveTo(5, 1);
    QCOMPARE(child<QLabel>(*f, "lblSegment1")->text(), QString());
    QCOMPARE(child<QLabel>(*f, "lblSegment2")->text(), QStringLiteral("09:00-17:30"));
}

void TestOption::anotherDoorStartsOnZoneZero()
{
    registerSite(true);
    // Door 13's zone 0 is pointed at segment 00. Its label then reads 00:00-00:00 where door 4
    // shows 00:00-23:59, which proves that the labels follow the door.
    QVERIFY(storeZoneField(timequFirstRecord(13), QStringLiteral("第一组"), QStringLiteral("00")));
    auto f = open();
    f->showPage(3);
    auto* zones = static_cast<ZonesPage*>(f->page(3));
    // Away from the first row, so that the return to row 0 is caused by the change of door.
    zones->moveTo(9, 2);
    f->chooseNode(f->nodeOf(QStringLiteral("0013"), false));
    auto* grid = child<QTableWidget>(*f, "grdTimequ");
    QCOMPARE(grid->currentRow(), 0);
    QCOMPARE(static_cast<QComboBox*>(grid->cellWidget(0, 2))->currentText(), QStringLiteral("00"));
    QCOMPARE(child<QLabel>(*f, "lblSegment1")->text(), QStringLiteral("00:00-00:00"));
}

namespace {

// The cell of month control n that shows day d.
QString cellPathOf(DoorHolidayPage* page, int n, int day)
{
    tormic::MjDateTime* m = page->month(n);
    for (tormic::MjDayCell* cell : m->findChildren<tormic::MjDayCell*>()) {
        // isVisibleTo() asks whether the cell would show if its month did, so the search also
        // works while the holiday page is behind another. Cells hidden within the month are passed
        // over whatever their text. The path is the month's name, a dot and the cell's name; it is
        // empty if the month has no such day.
        if (cell->isVisibleTo(m) && cell->text() == QString::number(day))
            return m->objectName() + QLatin1Char('.') + cell->objectName();
    }
    return QString();
}

tormic::MjDayCell* cellAt(DoorHolidayPage* page, const QString& path)
{
    // The reverse of cellPathOf(): the character at position 10 is the number of the month
    // control, 1 to 6, and the part after the dot names the cell. It needs a path that was found,
    // since an empty one would ask for month 0.
    return page->month(path.mid(10, 1).toInt())->cell(path.section(QLatin1Char('.'), 1));
}

} // namespace

void TestOption::holidayPageStartsOnTodaysHalfYear()
{
    // Has to stand before open(): the page takes its year and half-year from the clock. August
    // falls in the second half, so control 1 shows July and control 6 December.
    testsupport::TestClock clock(QDateTime(QDate(2026, 8, 10), QTime(9, 0)));
    registerSite(true);
    auto f = open();
    auto* page = static_cast<DoorHolidayPage*>(f->page(4));
    QCOMPARE(page->year(), 2026);
    QVERIFY(!page->firstHalf());
    QCOMPARE(page->month(1)->caption(), QStringLiteral("七月 2026"));
    QCOMPARE(page->month(6)->caption(), QStringLiteral("十二月 2026"));
    QCOMPARE(child<QLineEdit>(*f, "Text1")->text(), QStringLiteral("2026"));
    // The button for the half on show is hidden and the other one offered, so the two swap places
    // after the click.
    QVERIFY(child<QPushButton>(*f, "cmdSecondHalf")->isHidden());
    child<QPushButton>(*f, "cmdFirstHalf")->click();
    QVERIFY(page->firstHalf());
    QCOMPARE(page->month(1)->caption(), QStringLiteral("一月 2026"));
    QVERIFY(child<QPushButton>(*f, "cmdSecondHalf")->isHidden() == false);
    QVERIFY(child<QPushButton>(*f, "cmdFirstHalf")->isHidden());
}

void TestOption::dayMenuMarksTheCurrentDoor()
{
    // A day in the first half-year, so control 5 shows May.
    testsupport::TestClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    registerSite(true);
    auto f = open();
    f->showPage(4);
    auto* page = static_cast<DoorHolidayPage*>(f->page(4));
    const QString path = cellPathOf(page, 5, 1); // 1 May 2026
    QVERIFY(!path.isEmpty());
    QCOMPARE(page->dateOfCellPath(path), QDate(2026, 5, 1));
    // The menu: the fourth entry, "類型三".
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->objectName(), QStringLiteral("LabelPopup"));
        QCOMPARE(menu->actions().size(), 9);
        // The first Down marks the first entry, so four of them reach the fourth.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    page->selectitem(path, QPoint(10, 10));
    // From the second entry on, the type is the entry's position less two: the fourth gives "02".
    QCOMPARE(holidayType(QStringLiteral("0004"), QDate(2026, 5, 1)), QStringLiteral("02"));
    QCOMPARE(cellAt(page, path)->colour(), QColor(255, 255, 0));
    // Closing the menu without a choice changes nothing.
    QTimer::singleShot(0, [] {
        if (auto* menu = QApplication::activePopupWidget())
            QTest::keyClick(menu, Qt::Key_Escape);
    });
    page->selectitem(path, QPoint(10, 10));
    QCOMPARE(holidayType(QStringLiteral("0004"), QDate(2026, 5, 1)), QStringLiteral("02"));
    // Calls the handler directly with an entry number, without the menu. Entry 2 gives type "00"
    // and overwrites the day's record, so the table still counts one.
    page->labelpop(2, path, QDate(2026, 5, 1));
    QCOMPARE(holidayType(QStringLiteral("0004"), QDate(2026, 5, 1)), QStringLiteral("00"));
    QCOMPARE(rt::Database::liveCount(QStringLiteral("holiday1")), 1);
    // Entry 1 takes the mark away: the record is deleted and the cell turns white again.
    page->labelpop(1, path, QDate(2026, 5, 1));
    QCOMPARE(rt::Database::liveCount(QStringLiteral("holiday1")), 0);
    QCOMPARE(cellAt(page, path)->colour(), QColor(Qt::white));
}

void TestOption::holidaysFollowTheChosenDoor()
{
    testsupport::TestClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    registerSite(true);
    // Entries are numbered as in the menu. Door 0004 gets a mark shown in red on 1 January, door
    // 0013 one shown in blue on 2 January, so each door has a day the other lacks.
    QVERIFY(applyHolidayEntry(QStringLiteral("0004"), QDate(2026, 1, 1), 2));
    QVERIFY(applyHolidayEntry(QStringLiteral("0013"), QDate(2026, 1, 2), 7));
    auto f = open();
    auto* page = static_cast<DoorHolidayPage*>(f->page(4));
    // The paths stay valid throughout, because the page keeps showing the same half-year.
    const QString first = cellPathOf(page, 1, 1);
    const QString second = cellPathOf(page, 1, 2);
    // Not yet in front: no door's marks shown.
    QCOMPARE(cellAt(page, first)->colour(), QColor(Qt::white));
    f->showPage(4);
    // Bringing the page forward loads the marks of the current door.
    QCOMPARE(cellAt(page, first)->colour(), QColor(255, 0, 0));
    // A door chosen while the page is in front.
    f->chooseNode(f->nodeOf(QStringLiteral("0013"), false));
    // The old door's mark has to disappear as well as the new one appear.
    QCOMPARE(cellAt(page, first)->colour(), QColor(Qt::white));
    QCOMPARE(cellAt(page, second)->colour(), QColor(0, 0, 255));
    // A door chosen on page 1, then the page brought forward.
    f->showPage(1);
    f->chooseNode(f->nodeOf(QStringLiteral("0004"), false));
    f->showPage(4);
    QCOMPARE(cellAt(page, first)->colour(), QColor(255, 0, 0));
    QCOMPARE(cellAt(page, second)->colour(), QColor(Qt::white));
}

void TestOption::yearButtonsStopAtTheCalendarsEnds_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("after");
    // The calendar runs from 2000 to 2099. At each end one button does nothing, while the other
    // still moves by one year.
    QTest::newRow("2000 back") << 2000 << "cmdPrevYear" << 2000;
    QTest::newRow("2000 on") << 2000 << "cmdNextYear" << 2001;
    QTest::newRow("2099 on") << 2099 << "cmdNextYear" << 2099;
    QTest::newRow("2099 back") << 2099 << "cmdPrevYear" << 2098;
}

void TestOption::yearButtonsStopAtTheCalendarsEnds()
{
    QFETCH(int, year);
    QFETCH(QString, button);
    QFETCH(int, after);
    // The starting year is set through the clock, as the page opens on the current year. April
    // keeps the first half on show, so control 1 is January.
    testsupport::TestClock clock(QDateTime(QDate(year, 4, 1), QTime(9, 0)));
    registerSite(true);
    auto f = open();
    auto* page = static_cast<DoorHolidayPage*>(f->page(4));
    f->findChild<QPushButton*>(button)->click();
    QCOMPARE(page->year(), after);
    QCOMPARE(page->month(1)->caption(), QStringLiteral("一月 %1").arg(after));
}

void TestOption::leapDayOnlyInLeapYears()
{
    testsupport::TestClock clock(QDateTime(QDate(2024, 2, 1), QTime(9, 0)));
    registerSite(true);
    auto f = open();
    auto* page = static_cast<DoorHolidayPage*>(f->page(4));
    // Control 2 is February while the first half is on show.
    const QString leap = cellPathOf(page, 2, 29);
    QVERIFY(!leap.isEmpty());
    QCOMPARE(page->dateOfCellPath(leap), QDate(2024, 2, 29));
    child<QPushButton>(*f, "cmdNextYear")->click();
    // 2025 has no 29 February, so no cell may show it. Finding the 28th afterwards proves that the
    // month is still filled and the search still works.
    QVERIFY(cellPathOf(page, 2, 29).isEmpty());
    QVERIFY(!cellPathOf(page, 2, 28).isEmpty());
}

QTEST_MAIN(TestOption)
#include "tst_option.moc"
