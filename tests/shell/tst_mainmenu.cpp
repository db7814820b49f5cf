/*
 * Checks the main menu from outside: what its pads and bars show, when they are enabled and what
 * triggering them does. The table-driven tests build a shell::MainMenu on a local QMenuBar with a
 * FakeState, change the state, call refresh() and read the QActions back. Tests that need real
 * screens, toolbars or a login let shell::buildMenus work on tormic::oApp() and take the menu from
 * shell::currentMenu(). A TempProgramFolder comes first in each test that builds a menu, since the
 * menu reads MENJIN.INI while it is built. cleanup() releases the application after each row.
 */
#include "platform/runtime/codepage.h"
#include "platform/runtime/profile.h"
#include "platform/runtime/progfolder.h"
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjbaseform.h"
#include "shell/forms/mainmenu.h"
#include "tests/support/testsupport.h"

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QtTest>

namespace {

// Every condition can be made to hold or not, one at a time.
struct FakeState : shell::MenuState {
    // The defaults are the state with nothing against any bar: a record screen with its toolbar,
    // deletion allowed, neither pad flag set. `any` and `open` are independent here, so naming an
    // open form does not also make anyScreenOpen() true.
    bool any = false;
    QStringList open;
    bool record = true;
    bool toolbar = true;
    QStringList offButtons;
    bool allowDel = true;
    bool tux = true;
    bool sys = false;
    bool login = false;
    bool anyScreenOpen() const override { return any; }
    bool formOpen(const QString& f) const override { return open.contains(f, Qt::CaseInsensitive); }
    bool formisobject() const override { return record; }
    bool toolbarPresent() const override { return toolbar; }
    // Without a toolbar no button counts as enabled, whatever offButtons holds. Button names are
    // compared with case, unlike the form names in formOpen().
    bool toolbarenabled(const QString& b) const override { return toolbar && !offButtons.contains(b); }
    bool allowDelete() const override { return allowDel; }
    bool tuxiang() const override { return tux; }
    bool glsystem() const override { return sys; }
    bool gllogin() const override { return login; }
};

} // namespace

class TestMainMenu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void pads_data();
    void pads();
    void bars_data();
    void bars();
    void screenOpenDisablesTheBarsThatNeedNone();
    void recordBarsReachTheActiveScreen();
    void editBarsWorkOnTheScreensControl();
    void baudMarks_data();
    void baudMarks();
    void choosingASpeedWritesIt();
    void unbuiltScreenIsNamedByItsCaption();
    void extraBars_data();
    void extraBars();
    void extraProgramStartsWithoutAShell();
    void login_data();
    void login();
};

void TestMainMenu::cleanup()
{
    // QtTest calls this after every data row, not just after every function. The login handler is
    // static and login() sets one that carries its row's level, so it has to go along with the
    // application before another row runs.
    tormic::releaseApp();
    tormic::MjApplication::setLoginHandler(nullptr);
}

void TestMainMenu::pads_data()
{
    // position counts pads from 0, separately from the bar numbers, which start at 1. cond names
    // the flag that disables the pad; pads() only looks at whether it is empty.
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("cond");
    QTest::newRow("檔案") << 0 << "padFile"
                          << "檔案(&F)"
                          << "";
    QTest::newRow("編輯") << 1 << "padEdit"
                          << "編輯(&E)"
                          << "";
    QTest::newRow("游標") << 2 << "padNavigation"
                          << "游標(&N)"
                          << "";
    QTest::newRow("系統") << 3 << "padSystem"
                          << "系統(&S)"
                          << "sys";
    QTest::newRow("發卡") << 4 << "padCard"
                          << "發卡(&L)"
                          << "login";
    QTest::newRow("讀取") << 5 << "padRead"
                          << "讀取(&C)"
                          << "";
    QTest::newRow("人員") << 6 << "padPeople"
                          << "人員(&U)"
                          << "";
    QTest::newRow("考勤") << 7 << "padAttendance"
                          << "考勤(&V)"
                          << "";
    QTest::newRow("說明") << 8 << "padHelp"
                          << "說明(&H)"
                          << "";
    QTest::newRow("其它") << 9 << "otherpad"
                          << "其它(&O)"
                          << "";
}

void TestMainMenu::pads()
{
    QFETCH(int, position);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, cond);
    testsupport::TempProgramFolder folder;
    QMenuBar bar;
    FakeState state;
    shell::MainMenu menu(&bar, &state);
    // QCOMPARE leaves the function when it fails, so at(position) is not reached with too few
    // pads.
    QCOMPARE(bar.actions().size(), 10);
    QAction* padAction = bar.actions().at(position);
    QCOMPARE(padAction->text(), title);
    QCOMPARE(padAction->menu()->objectName(), name);
    QVERIFY(padAction->isEnabled());
    // Both flags go up together: padSystem and padCard must turn off while the other eight pads
    // stay enabled. The state does not announce a change, so refresh() has to follow.
    state.sys = true;
    state.login = true;
    menu.refresh();
    QCOMPARE(padAction->isEnabled(), cond.isEmpty());
    // A disabled pad disables every bar of it, whatever the bar's own condition.
    for (QAction* a : padAction->menu()->actions()) {
        if (!a->isSeparator() && !cond.isEmpty())
            QVERIFY(!a->isEnabled());
    }
}

// cond: "" never, "any" any screen open, "open:<form>", "rec:<button>", "del",
// "tux", "emp", "sep" a separator.
void TestMainMenu::bars_data()
{
    QTest::addColumn<QString>("pad");
    QTest::addColumn<int>("bar");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("cond");
    const QKeySequence none;
    // The row name carries pad and number because prompts repeat: 學歷設置(&X)... is bar 6 of
    // padPeople and bar 3 of padAttendance. Prompts are UTF-8 in the source and would be garbled
    // by fromLatin1; the other texts are plain ASCII.
    auto row = [](const char* pad, int bar, const char* prompt, const char* label, QKeySequence key, const char* cond) {
        QTest::addRow("%s %d %s", pad, bar, prompt) << QString::fromLatin1(pad) << bar << QString::fromUtf8(prompt)
                                                    << QString::fromLatin1(label) << key << QString::fromLatin1(cond);
    };
    row("padFile", 1, "新增(&N)", "Ctrl+N", QKeySequence(Qt::CTRL | Qt::Key_N), "rec:cmdNew");
    row("padFile", 2, "關閉(&C)", "", none, "rec:cmdClose");
    row("padFile", 3, "", "", none, "sep");
    row("padFile", 4, "保存(&S)", "Ctrl+S", QKeySequence(Qt::CTRL | Qt::Key_S), "rec:cmdSave");
    row("padFile", 5, "還原(&R)", "Ctrl+E", QKeySequence(Qt::CTRL | Qt::Key_E), "rec:cmdRestore");
    // Deleting has its own condition: besides a record screen and a toolbar it needs
    // allowDelete(), and no button name is tested for it.
    row("padFile", 6, "刪除(&D)", "", none, "del");
    row("padFile", 7, "", "", none, "sep");
    row("padFile", 8, "報表列印(&P)...", "Ctrl+P", QKeySequence(Qt::CTRL | Qt::Key_P), "");
    row("padFile", 9, "列印設置(&U)...", "", none, "");
    row("padFile", 10, "", "", none, "sep");
    row("padFile", 11, "退出(&X)", "Alt+Q", QKeySequence(Qt::ALT | Qt::Key_Q), "");
    // The edit bars depend on nothing in MenuState, so refresh() leaves them enabled here. What
    // they do with a real control is followed in editBarsWorkOnTheScreensControl(), where the
    // pad's aboutToShow sets them.
    row("padEdit", 1, "取消(&U)", "Ctrl+Z", QKeySequence(Qt::CTRL | Qt::Key_Z), "");
    row("padEdit", 2, "重新整理(&R)", "Ctrl+R", QKeySequence(Qt::CTRL | Qt::Key_R), "");
    row("padEdit", 3, "", "", none, "sep");
    row("padEdit", 4, "剪下(&T)", "Ctrl+X", QKeySequence(Qt::CTRL | Qt::Key_X), "");
    row("padEdit", 5, "複製(&C)", "Ctrl+C", QKeySequence(Qt::CTRL | Qt::Key_C), "");
    row("padEdit", 6, "貼上(&P)", "Ctrl+V", QKeySequence(Qt::CTRL | Qt::Key_V), "");
    row("padEdit", 7, "", "", none, "sep");
    row("padEdit", 8, "全部選定(&L)", "Ctrl+A", QKeySequence(Qt::CTRL | Qt::Key_A), "");
    row("padSystem", 1, "Baudrate(&B)", "", none, "any");
    row("padSystem", 2, "設置通訊密碼(&P)...", "", none, "");
    row("padSystem", 3, "設置時鐘(&T)...", "", none, "");
    row("padSystem", 4, "設置標題(&G)...", "", none, "");
    row("padSystem", 5, "發佈短訊(&N)...", "", none, "");
    row("padSystem", 6, "設置初始機號(&R)...", "", none, "any");
    row("padSystem", 7, "設置門/控制器參數(&O)...", "", none, "");
    row("padSystem", 8, "下載門/控制器參數(&F)...", "", none, "");
    row("padSystem", 9, "即時監控(&S)...", "", none, "");
    row("padSystem", 10, "", "", none, "sep");
    row("padSystem", 11, "影像監控(&I)...", "", none, "tux");
    row("padSystem", 12, "用戶刷卡影像比對(&H)...", "", none, "tux");
    row("padCard", 1, "控制器初始化(&O)...", "", none, "open:frmOrderentry");
    row("padCard", 2, "新卡初始化(&N)...", "", none, "open:frmOrderentry");
    row("padCard", 3, "新卡初始化─讀卡器(&K)...", "", none, "open:frmOrderentry");
    row("padCard", 4, "新卡初始化─輸入卡號(&M)...", "", none, "open:frmOrderentry");
    row("padCard", 5, "", "", none, "sep");
    row("padCard", 6, "設置初始密碼(&P)...", "", none, "");
    row("padCard", 7, "註冊/註銷(&R)...", "", none, "any");
    row("padRead", 1, "讀取原始數據(&C)...", "", none, "");
    row("padRead", 2, "導入原始數據(&G)...", "", none, "");
    row("padRead", 3, "導出原始數據(&D)...", "", none, "");
    row("padPeople", 1, "登錄(&L)...", "", none, "any");
    row("padPeople", 2, "更新密碼(&M)...", "", none, "any");
    row("padPeople", 3, "", "", none, "sep");
    row("padPeople", 4, "系統管理員基本資料建立(&E)...", "", none, "emp");
    row("padPeople", 5, "人員數據匯入(&I)...", "", none, "");
    row("padPeople", 6, "學歷設置(&X)...", "", none, "open:frmXueli");
    row("padPeople", 7, "職稱設置(&Z)...", "", none, "open:frmZhiwu");
    row("padPeople", 8, "人員類別設置(&R)...", "", none, "open:frmRylb");
    row("padPeople", 9, "部門設置(&D)...", "", none, "open:frmDepartment");
    row("padPeople", 10, "基本資料建立(&C)...", "", none, "open:frmCustomer");
    row("padPeople", 11, "", "", none, "sep");
    row("padPeople", 12, "數據維護(&W)", "", none, "any");
    row("padPeople", 13, "數據備份(&B)...", "", none, "any");
    row("padPeople", 14, "還原數據(&H)...", "", none, "any");
    row("padAttendance", 1, "節假日設定(&H)...", "", none, "");
    row("padAttendance", 2, "遲到/早退/加班設定(&I)...", "", none, "");
    row("padAttendance", 3, "學歷設置(&X)...", "", none, "open:frmXueli");
    row("padAttendance", 4, "職稱設置(&Z)...", "", none, "open:frmZhiwu");
    row("padAttendance", 5, "人員類別設置(&R)...", "", none, "open:frmRylb");
    row("padAttendance", 6, "部門設置(&D)...", "", none, "open:frmDepartment");
    row("padAttendance", 7, "班別設置(&P)...", "", none, "open:frmPlanwork");
    row("padAttendance", 8, "", "", none, "sep");
    row("padAttendance", 9, "用戶請假登記(&S)...", "", none, "");
    row("padAttendance", 10, "用戶班別預排(&Y)...", "", none, "");
    row("padAttendance", 11, "用戶考勤審核(&V)...", "", none, "");
    row("padAttendance", 12, "考勤數據匯總(&T)...", "", none, "");
    row("padAttendance", 13, "人員工資變動(&G)...", "", none, "");
    row("padAttendance", 14, "月末考勤數據處理(&C)...", "", none, "open:frmYuechuli");
    row("padHelp", 1, "關於...(&A)", "", none, "");
    row("padHelp", 2, "設置背景圖片(&B)...", "", none, "");
    row("padNavigation", 1, "第一條記錄(&F)", "Ctrl+Home", QKeySequence(Qt::CTRL | Qt::Key_Home), "rec:cmdFirst");
    row("padNavigation", 2, "上一條記錄(&P)", "Ctrl+PgUp", QKeySequence(Qt::CTRL | Qt::Key_PageUp), "rec:cmdPrior");
    row("padNavigation", 3, "下一條記錄(&X)", "Ctrl+PgDn", QKeySequence(Qt::CTRL | Qt::Key_PageDown), "rec:cmdNext");
    row("padNavigation", 4, "最後一條記錄(&L)", "Ctrl+End", QKeySequence(Qt::CTRL | Qt::Key_End), "rec:cmdLast");
}

void TestMainMenu::bars()
{
    QFETCH(QString, pad);
    QFETCH(int, bar);
    QFETCH(QString, prompt);
    QFETCH(QString, label);
    QFETCH(QKeySequence, key);
    QFETCH(QString, cond);
    testsupport::TempProgramFolder folder;
    QMenuBar menuBar;
    FakeState state;
    shell::MainMenu menu(&menuBar, &state);
    QAction* a = menu.barAction(pad, bar);
    QVERIFY(a);
    // Separators take a number too, so in these pads a bar's number is its index plus one: 保存 is
    // bar 4 of padFile and sits at index 3, after the separator at 2.
    QCOMPARE(menu.pad(pad)->actions().indexOf(a), bar - 1);
    if (cond == QLatin1String("sep")) {
        QVERIFY(a->isSeparator());
        return;
    }
    // The key label follows a tab, which Qt menus show in the shortcut column: "保存(&S)\tCtrl+S".
    // The label is only text; the working shortcut is compared separately.
    QCOMPARE(a->text(), label.isEmpty() ? prompt : prompt + QLatin1Char('\t') + label);
    QCOMPARE(a->shortcut(), key);

    // With nothing against it, every bar is enabled.
    menu.refresh();
    QVERIFY(a->isEnabled());

    // Each condition that disables the bar, one at a time.
    QList<std::function<void(FakeState&)>> against;
    if (cond == QLatin1String("any")) {
        against << [](FakeState& s) { s.any = true; };
    } else if (cond.startsWith(QLatin1String("open:"))) {
        // mid(5) drops "open:". The name goes in as lower case, so "open:frmXueli" puts "frmxueli"
        // in the list, which formOpen() still matches.
        const QString form = cond.mid(5);
        against << [form](FakeState& s) { s.open << form.toLower(); };
    } else if (cond.startsWith(QLatin1String("rec:"))) {
        const QString button = cond.mid(4);
        // A record bar needs three things at once: a record screen, its own button enabled and a
        // toolbar. Each is taken away alone, so a menu that ignores one of them fails on that
        // change.
        against << [](FakeState& s) { s.record = false; } << [button](FakeState& s) { s.offButtons << button; }
                << [](FakeState& s) { s.toolbar = false; };
    } else if (cond == QLatin1String("del")) {
        against << [](FakeState& s) { s.record = false; } << [](FakeState& s) { s.toolbar = false; }
                << [](FakeState& s) { s.allowDel = false; };
    } else if (cond == QLatin1String("tux")) {
        against << [](FakeState& s) { s.tux = false; };
    } else if (cond == QLatin1String("emp")) {
        against << [](FakeState& s) { s.open << QStringLiteral("frmEmployee"); } << [](FakeState& s) { s.sys = true; }
                << [](FakeState& s) { s.login = true; };
    }
    for (const auto& change : against) {
        // A fresh state each round keeps the previous change from hiding a condition that has no
        // effect. The menu holds the address of `state`, so the object is assigned over, not
        // replaced by another one.
        state = FakeState();
        change(state);
        menu.refresh();
        QVERIFY(!a->isEnabled());
    }

    // Everything else against it (but the two pad flags) leaves it alone.
    if (cond.isEmpty()) {
        // sys and login stay false because they disable a whole pad: 設置時鐘 in padSystem has no
        // condition of its own and would still go off. The forms listed are those the other rows
        // name, with frmEmployee from "emp".
        state = FakeState();
        state.any = true;
        state.open = QStringList { "frmOrderentry", "frmXueli", "frmZhiwu", "frmRylb", "frmDepartment", "frmCustomer",
            "frmEmployee", "frmPlanwork", "frmYuechuli" };
        state.record = false;
        state.toolbar = false;
        state.allowDel = false;
        state.tux = false;
        menu.refresh();
        QVERIFY(a->isEnabled());
    }
}

void TestMainMenu::screenOpenDisablesTheBarsThatNeedNone()
{
    testsupport::TempProgramFolder folder;
    // DoForm() finds the screen by the registered name, "department", while the bars ask for
    // frmDepartment, the object name. Without setObjectName the two department bars would have
    // nothing to match.
    tormic::registerForm(QStringLiteral("department"), [](QWidget* parent) {
        auto* d = new QDialog(parent);
        d->setObjectName(QStringLiteral("frmDepartment"));
        return d;
    });
    shell::buildMenus(tormic::oApp());
    shell::MainMenu* menu = shell::currentMenu();
    QVERIFY(menu);
    QVERIFY(menu->barAction(QStringLiteral("padPeople"), 1)->isEnabled());
    QVERIFY(tormic::oApp().DoForm(QStringLiteral("department")));
    menu->refresh();
    // Eight of these need no screen open at all; bar 9 of padPeople and bar 6 of padAttendance are
    // off because frmDepartment itself is open. The two bars checked after the loop wait for other
    // forms, so this screen must not disable them.
    const QList<QPair<QString, int>> off { { "padPeople", 1 }, { "padPeople", 2 }, { "padPeople", 9 },
        { "padPeople", 12 }, { "padPeople", 13 }, { "padPeople", 14 }, { "padSystem", 1 }, { "padSystem", 6 },
        { "padCard", 7 }, { "padAttendance", 6 } };
    for (const auto& p : off)
        QVERIFY2(!menu->barAction(p.first, p.second)->isEnabled(), qPrintable(p.first + QString::number(p.second)));
    QVERIFY(menu->barAction(QStringLiteral("padPeople"), 10)->isEnabled());
    QVERIFY(menu->barAction(QStringLiteral("padCard"), 1)->isEnabled());
    // No record screen is active: the record bars are off.
    QVERIFY(!menu->barAction(QStringLiteral("padFile"), 1)->isEnabled());
    QVERIFY(!menu->barAction(QStringLiteral("padFile"), 6)->isEnabled());
}

namespace {

// Notes the commands it receives in order and reports success without touching a table, so the
// test sees exactly which bar reached the screen.
class RecordScreen : public tormic::MjBaseForm {
public:
    using MjBaseForm::MjBaseForm;
    QStringList calls;
    bool addnew() override
    {
        calls << QStringLiteral("addnew");
        return true;
    }
    bool deleteRecord() override
    {
        calls << QStringLiteral("delete");
        return true;
    }
    void next() override { calls << QStringLiteral("next"); }
};

} // namespace

void TestMainMenu::recordBarsReachTheActiveScreen()
{
    testsupport::TempProgramFolder folder;
    QPointer<RecordScreen> screen;
    // The factory holds `screen` by reference, so it may only be called while this function runs.
    // The QPointer turns null once the screen is destroyed, which the end of the test waits for.
    tormic::registerForm(QStringLiteral("employee"), [&screen](QWidget* parent) {
        screen = new RecordScreen(parent);
        screen->setObjectName(QStringLiteral("frmEmployee"));
        return screen.data();
    });
    shell::buildMenus(tormic::oApp());
    shell::MainMenu* menu = shell::currentMenu();
    QVERIFY(tormic::oApp().DoForm(QStringLiteral("employee")));
    menu->refresh();
    QVERIFY(!menu->barAction(QStringLiteral("padPeople"), 4)->isEnabled()); // frmEmployee open
    menu->barAction(QStringLiteral("padFile"), 1)->trigger();
    menu->barAction(QStringLiteral("padNavigation"), 3)->trigger();
    menu->barAction(QStringLiteral("padFile"), 6)->trigger();
    QCOMPARE(screen->calls, QStringList({"addnew", "next", "delete"}));
    // The operator's own account as current record: the screen clears lAllowDelete.
    screen->lAllowDelete = false;
    menu->refresh();
    QVERIFY(!menu->barAction(QStringLiteral("padFile"), 6)->isEnabled());
    // trigger() on a disabled QAction emits nothing, so the count stays at the three calls made
    // above.
    menu->barAction(QStringLiteral("padFile"), 6)->trigger();
    QCOMPARE(screen->calls.size(), 3);
    // A disabled toolbar button disables its bar, and the bar does not reach the screen.
    tormic::oApp().oToolbar()->setButtonEnabled(QStringLiteral("cmdNext"), false);
    // No refresh() in between: the bar has to follow the toolbar button by itself.
    QVERIFY(!menu->barAction(QStringLiteral("padNavigation"), 3)->isEnabled());
    screen->close();
    // Destroying a closed screen can take a turn of the event loop, so both checks poll. The
    // record bars must then go off without a refresh() from here.
    QTRY_VERIFY(!screen);
    QTRY_VERIFY(!menu->barAction(QStringLiteral("padFile"), 1)->isEnabled());
}

void TestMainMenu::editBarsWorkOnTheScreensControl()
{
    testsupport::TempProgramFolder folder;
    QPointer<QLineEdit> edit;
    tormic::registerForm(QStringLiteral("editing"), [&edit](QWidget* parent) {
        auto* d = new QDialog(parent);
        d->setObjectName(QStringLiteral("frmEditing"));
        edit = new QLineEdit(QStringLiteral("abc"), d);
        return d;
    });
    shell::buildMenus(tormic::oApp());
    shell::MainMenu* menu = shell::currentMenu();
    QWidget* screen = tormic::oApp().DoForm(QStringLiteral("editing"));
    QVERIFY(screen);
    // Focus is set while the screen is in front, before the main window is activated, so that this
    // control is the one the edit bars go back to.
    edit->setFocus();
    // The operator goes to the main window's menu: the screen's control is still the one edited.
    tormic::oApp().mainWindow()->show();
    tormic::oApp().mainWindow()->activateWindow();
    // The pad is never really opened, so its aboutToShow is emitted by hand to let the edit bars
    // take their state from the control. It is repeated after each change of selection or text,
    // before the bars are read.
    Q_EMIT menu->pad(QStringLiteral("padEdit"))->aboutToShow();
    QVERIFY(!menu->barAction(QStringLiteral("padEdit"), 4)->isEnabled()); // nothing selected to cut
    menu->barAction(QStringLiteral("padEdit"), 8)->trigger();              // select all
    Q_EMIT menu->pad(QStringLiteral("padEdit"))->aboutToShow();
    QVERIFY(menu->barAction(QStringLiteral("padEdit"), 4)->isEnabled());
    menu->barAction(QStringLiteral("padEdit"), 4)->trigger(); // cut
    QCOMPARE(edit->text(), QString());
    Q_EMIT menu->pad(QStringLiteral("padEdit"))->aboutToShow();
    QVERIFY(menu->barAction(QStringLiteral("padEdit"), 1)->isEnabled());
    menu->barAction(QStringLiteral("padEdit"), 1)->trigger(); // undo
    // The cut took the whole text in one step, so a single undo brings all of "abc" back.
    QCOMPARE(edit->text(), QStringLiteral("abc"));
    screen->close();
}

void TestMainMenu::baudMarks_data()
{
    // marked is the place of the ticked speed counted from 1, and 0 means none is ticked: 2400 is
    // 1, 9600 is 3, 19200 is 4.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("marked");
    QTest::newRow("2400") << QByteArray("[Defaults]\r\nBaudRate=2400\r\n") << 1;
    // Section and key are found whatever their case.
    QTest::newRow("19200") << QByteArray("[defaults]\r\nbaudrate=19200\r\n") << 4;
    // Leading digits are enough: "9600bps" reads as 9600 and ticks the third speed. 1200 in the
    // next row reads well but is not offered, so nothing is ticked, just as when the key is
    // missing.
    QTest::newRow("digits then text") << QByteArray("[Defaults]\r\nBaudRate=9600bps\r\n") << 3;
    QTest::newRow("1200") << QByteArray("[Defaults]\r\nBaudRate=1200\r\n") << 0;
    QTest::newRow("missing") << QByteArray("[Defaults]\r\nReaderId=1\r\n") << 0;
}

void TestMainMenu::baudMarks()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, marked);
    testsupport::TempProgramFolder folder;
    // Written before the menu is made, because the tick is set during construction.
    folder.write(QStringLiteral("MENJIN.INI"), ini);
    QMenuBar bar;
    FakeState state;
    shell::MainMenu menu(&bar, &state);
    const QList<QAction*> speeds = menu.baudMenu()->actions();
    QCOMPARE(speeds.size(), 4);
    QCOMPARE(speeds.at(0)->text(), QStringLiteral("2400bps"));
    QCOMPARE(speeds.at(3)->text(), QStringLiteral("19200bps"));
    // Checks all four, so a second tick beside the right one fails as well: for marked = 3 only
    // index 2 may be checked.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(speeds.at(i)->isChecked(), i + 1 == marked);
}

void TestMainMenu::choosingASpeedWritesIt()
{
    testsupport::TempProgramFolder folder;
    folder.write(QStringLiteral("MENJIN.INI"), "[Defaults]\r\nBaudRate=2400\r\nReaderId=3\r\n");
    QMenuBar bar;
    FakeState state;
    shell::MainMenu menu(&bar, &state);
    menu.baudMenu()->actions().at(2)->trigger();
    QCOMPARE(rt::iniText(QStringLiteral("Defaults"), QStringLiteral("BaudRate"), 6), QStringLiteral("9600"));
    // Writing the speed must leave the other keys of the section as they were.
    QCOMPARE(rt::iniText(QStringLiteral("Defaults"), QStringLiteral("ReaderId"), 3), QStringLiteral("3"));
    const QList<QAction*> speeds = menu.baudMenu()->actions();
    QVERIFY(!speeds.at(0)->isChecked());
    QVERIFY(speeds.at(2)->isChecked());
    // A rebuild marks what is stored.
    shell::MainMenu again(&bar, &state);
    QVERIFY(again.baudMenu()->actions().at(2)->isChecked());
}

void TestMainMenu::unbuiltScreenIsNamedByItsCaption()
{
    testsupport::TempProgramFolder folder;
    // Takes the place of real message boxes and keeps their texts, so it has to exist before the
    // bar is triggered.
    testsupport::ScriptedPrompter prompter;
    QMenuBar bar;
    FakeState state;
    shell::MainMenu menu(&bar, &state);
    menu.barAction(QStringLiteral("padSystem"), 9)->trigger(); // 即時監控, no screen registered in this test
    QCOMPARE(prompter.messages(), QStringList { QStringLiteral("「即時監控」畫面尚未建立。") });
    // promptCaption() also takes the hotkey written as \< instead of &. The bracketed hotkey and
    // the dots go, while the slash inside the caption stays.
    QCOMPARE(shell::promptCaption(QStringLiteral("設置門/控制器參數(\\<O)...")), QStringLiteral("設置門/控制器參數"));
}

void TestMainMenu::extraBars_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QString>("expected"); // number:enabled:prompt, joined by |
    QTest::newRow("no keys") << QByteArray() << "19";
    // A bar keeps the number of its key, so report 2 being absent does not move report 3 up. The
    // value 1 enables a bar; the 2 of report 3 still makes a bar, but a disabled one. The 19 is
    // the separator, there even with no keys.
    QTest::newRow("gaps stay") << QByteArray("CustomReport1=1\r\nReportName1=日報\r\nReportFile1=a.frx\r\n"
                                             "CustomReport3=2\r\nReportName3=月報\r\n")
                               << "1:1:日報|3:0:月報|19";
    QTest::newRow("empty value is no bar") << QByteArray("CustomReport3=\r\nReportName3=x\r\n") << "19";
    // Programs are numbered after the separator: CustomEXE1 is bar 20 and CustomEXE8 is bar 27,
    // that is 19 plus the key's number. A blank before the 1 does not matter, and a program
    // without EXEName has a bar with an empty prompt.
    QTest::newRow("programs") << QByteArray("CustomEXE1=1\r\nEXEName1=記事\r\nCustomEXE2=0\r\nEXEName2=停用\r\n"
                                            "CustomEXE8= 1 \r\n")
                              << "19|20:1:記事|21:0:停用|27:1:";
    // 1.9 counts as 1, so the bar is enabled. Report 18 comes last before the separator.
    QTest::newRow("integer part 1") << QByteArray("CustomReport18=1.9\r\nReportName18=r\r\n") << "18:1:r|19";
}

void TestMainMenu::extraBars()
{
    QFETCH(QByteArray, report);
    QFETCH(QString, expected);
    testsupport::TempProgramFolder folder;
    QVERIFY(rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("BaudRate"), QStringLiteral("9600")));
    // The [Report] lines as an installer writes them by hand (Big5 text).
    {
        QByteArray text = folder.read(QStringLiteral("MENJIN.INI"));
        text += "[Report]\r\n";
        // Splitting at \n leaves a \r on each line; trimmed() removes it with any trailing blank,
        // and "\r\n" is put back after encoding. The rows are UTF-8, so each line goes through
        // QString before rt::encode() turns it into the program's code page.
        for (const QByteArray& line : report.split('\n')) {
            if (!line.trimmed().isEmpty())
                text += rt::encode(QString::fromUtf8(line.trimmed())) + "\r\n";
        }
        folder.write(QStringLiteral("MENJIN.INI"), text);
    }
    QMenuBar bar;
    FakeState state;
    shell::MainMenu menu(&bar, &state);
    QStringList got;
    for (const shell::ExtraBar& b : menu.extra().bars)
        got << (b.separator() ? QStringLiteral("19")
                              : QStringLiteral("%1:%2:%3").arg(b.number).arg(int(b.enabled)).arg(b.prompt));
    QCOMPARE(got.join(QLatin1Char('|')), expected);
    QMenu* other = menu.pad(QStringLiteral("otherpad"));
    // Absent keys leave no action behind, so in this pad a number is not an index plus one: in the
    // "gaps stay" row bar 3 sits at index 1. barAction() has to go by the bar's number.
    QCOMPARE(other->actions().size(), menu.extra().bars.size());
    QVERIFY(menu.barAction(QStringLiteral("otherpad"), 19)->isSeparator());
    for (const shell::ExtraBar& b : menu.extra().bars) {
        if (!b.separator())
            QCOMPARE(menu.barAction(QStringLiteral("otherpad"), b.number)->isEnabled(), b.enabled);
    }
    // Absent bars keep their variable logical false.
    QCOMPARE(menu.extra().reportfile[2].typeId(), QMetaType::Bool);
}

void TestMainMenu::extraProgramStartsWithoutAShell()
{
    testsupport::TempProgramFolder folder;
    // The script writes each argument followed by | into args.txt beside itself, which shows where
    // one argument ends and the next begins.
    folder.write(QStringLiteral("tools/mark.sh"), "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n");
    // The program is started directly, so the script needs execute permission.
    QFile::setPermissions(
        folder.file(QStringLiteral("tools/mark.sh")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The command line mixes a backslash path, a quoted argument and characters a shell would act
    // on. Split without a shell, it gives three arguments: "a b" as one, ";touch$IFS/tmp/x"
    // unchanged, and "c".
    folder.write(QStringLiteral("MENJIN.INI"),
        "[Report]\r\nCustomEXE1=1\r\nEXEName1=mark\r\nEXEFile1=tools\\mark.sh \"a b\" ;touch$IFS/tmp/x c\r\n");
    QMenuBar bar;
    FakeState state;
    shell::MainMenu menu(&bar, &state);
    testsupport::ScriptedPrompter prompter;
    menu.barAction(QStringLiteral("otherpad"), 20)->trigger();
    // The program runs on its own, so its result is polled. The shell creates args.txt before
    // printf fills it, so the file existing is not enough and the content is waited for too.
    QTRY_VERIFY(QFile::exists(folder.file(QStringLiteral("tools/args.txt"))));
    QTRY_COMPARE(folder.read(QStringLiteral("tools/args.txt")), QByteArray("a b|;touch$IFS/tmp/x|c|"));
    QVERIFY(prompter.messages().isEmpty());

    // Quotes keep the blank inside the program's path, and a relative path with a folder in it is
    // taken from the program folder, with backslashes turned into slashes. A bare name such as
    // gedit stays as it is.
    const shell::Launch l = shell::commandLine(QStringLiteral("\"my tools\\run.sh\" -x"));
    QCOMPARE(l.program, rt::progPath(QStringLiteral("my tools/run.sh")));
    QCOMPARE(l.arguments, QStringList { QStringLiteral("-x") });
    QCOMPARE(shell::commandLine(QStringLiteral("gedit note.txt")).program, QStringLiteral("gedit"));
    QVERIFY(shell::commandLine(QStringLiteral("   ")).empty());
}

void TestMainMenu::login_data()
{
    // The levels before and after the login decide two things: whether the menu is rebuilt and
    // which quick buttons are on. The first level gets all four, the second only cmdSendCard, the
    // third none.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("rebuilt");
    QTest::addColumn<QString>("buttons"); // cmdTimeZone, cmdTimeSetup, cmdLoginCard, cmdSendCard
    // The toolbar starts as 1010, a pattern no level gives.
    QTest::newRow("first to second") << "一級操作"
                                     << "二級操作" << true << "0001";
    QTest::newRow("second to first") << "二級操作"
                                     << "一級操作" << true << "1111";
    // Trailing blanks in the level are ignored; otherwise this would act like the unknown level
    // and leave 1010.
    QTest::newRow("to third, blanks after") << "一級操作"
                                            << "三級操作  " << true << "0000";
    QTest::newRow("same level again") << "二級操作"
                                      << "二級操作" << false << "1010";
    // A changed level rebuilds the menu even when it is unknown, but then no button is touched.
    QTest::newRow("unknown level") << "一級操作"
                                   << "訪客" << true << "1010";
    QTest::newRow("cancelled from none") << ""
                                         << "" << false << "1010";
}

void TestMainMenu::login()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, rebuilt);
    QFETCH(QString, buttons);
    testsupport::TempProgramFolder folder;
    tormic::MjApplication::setMenuBuilder(shell::buildMenus);
    tormic::MjApplication& app = tormic::oApp();
    // The level goes in before the menus are built, so the first menu belongs to `before`.
    app.setOperator(QStringLiteral("0001"), before);
    shell::buildMenus(app);
    tormic::MjQuickToolBar* quick = app.oQuickToolBar();
    // Done after buildMenus(), so the starting pattern is 1010 whatever building does to the
    // buttons.
    for (int i = 0; i < 4; ++i)
        quick->setButtonEnabled(QString::fromLatin1(shell::kQuickButtons[i]), i % 2 == 0);
    // `after` is captured by value because the handler is kept until cleanup() clears it, after
    // this function has returned.
    tormic::MjApplication::setLoginHandler([after] {
        tormic::oApp().setOperator(QStringLiteral("0002"), after);
        return true;
    });
    // A rebuild may delete the old menu. The QPointer is then null and differs from the new menu,
    // while a plain pointer could match by chance if the new one got the same address.
    QPointer<shell::MainMenu> old = shell::currentMenu();
    old->barAction(QStringLiteral("padPeople"), 1)->trigger();
    QCOMPARE(shell::currentMenu() != old.data(), rebuilt);
    QString got;
    for (int i = 0; i < 4; ++i)
        got += quick->buttonEnabled(QString::fromLatin1(shell::kQuickButtons[i])) ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(got, buttons);
}

QTEST_MAIN(TestMainMenu)
#include "tst_mainmenu.moc"
