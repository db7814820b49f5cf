/*
 * Opens screens by name through the tormic application object and checks what the main window
 * shows for them: the status line, the toolbar, and which screens count as open. The screen cases
 * register a factory, call DoForm() with its name, and read the result back through oApp(). init()
 * fetches the application and zeroes the RecordForm counters before a case, and cleanup() releases
 * the application and clears the login handler after it. Closed screens are deleted later by the
 * event loop, so their disappearance is awaited with the QTRY_ macros. The remaining cases cover
 * error messages, the login handler and the progress bar.
 */
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjbaseform.h"
#include "platform/tormic/mjprogress.h"
#include "tests/support/testsupport.h"
#include "tests/support/windowclick.h"

#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

namespace {

// Counts the calls that reach its overrides and otherwise leaves the work to the base class. Since
// a factory creates the form and closing deletes it, a case reads the counters rather than the
// object.
class RecordForm : public tormic::MjBaseForm {
public:
    explicit RecordForm(QWidget* parent, bool accept = true)
        : MjBaseForm(parent)
        , m_accept(accept)
    {
        setObjectName(QStringLiteral("frmRecord"));
    }
    bool Init() override
    {
        ++inits;
        // With accept false the base Init() is not entered at all, and the false result stands for
        // a screen that refuses to open. The call has been counted by then, so refused attempts
        // show in inits too.
        return m_accept && MjBaseForm::Init();
    }
    void Destroy() override { ++destroyed; }
    bool addnew() override
    {
        ++added;
        return true;
    }
    bool save() override
    {
        ++saved;
        return true;
    }
    void next() override { ++moved; }
    // Static, so destroyed can still be read after the form is gone. The totals are shared by all
    // RecordForm objects, and init() has to zero them before each case.
    static inline int added = 0, saved = 0, moved = 0, destroyed = 0, inits = 0;

private:
    bool m_accept;
};

} // namespace

class TestMjApplication : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void unknownScreenSaysNotBuilt();
    void plainScreenCountsAsOpen();
    void statusLineNamesTheActiveScreenOnly();
    void recordScreenBringsItsToolbar();
    void refusedInitOpensNothing();
    void payrollScreenShowsItsOwnToolbar();
    void modalScreenKeepsItsToolbarInReach();
    void engineErrors_data();
    void engineErrors();
    void loginHandler();
    void progressPercent_data();
    void progressPercent();
    void progressHeldBackShowsWithTheNextPainting();
};

void TestMjApplication::init()
{
    RecordForm::added = RecordForm::saved = RecordForm::moved = RecordForm::destroyed = RecordForm::inits = 0;
    tormic::oApp();
}

void TestMjApplication::cleanup()
{
    // Qt Test runs cleanup() even after a case that stopped at a failed check, so screens left
    // open there do not carry over into the next case.
    tormic::releaseApp();
    // The handler is set through a static function rather than on the application object, so it is
    // cleared separately from releaseApp().
    tormic::MjApplication::setLoginHandler(nullptr);
}

void TestMjApplication::unknownScreenSaysNotBuilt()
{
    // Declared before DoForm() is called, because the message raised there is read back from it.
    testsupport::ScriptedPrompter prompter;
    QVERIFY(!tormic::oApp().DoForm(QStringLiteral("nosuchscreen")));
    QCOMPARE(prompter.messages().size(), 1);
    QVERIFY(prompter.messages().first().contains(QStringLiteral("nosuchscreen")));
    QVERIFY(prompter.messages().first().contains(QStringLiteral("尚未建立")));
    QVERIFY(!tormic::oApp().anyFormOpen());
}

void TestMjApplication::plainScreenCountsAsOpen()
{
    tormic::registerForm(QStringLiteral("plain"), [](QWidget* parent) {
        auto* d = new QDialog(parent);
        d->setObjectName(QStringLiteral("frmPlain"));
        d->setWindowTitle(QStringLiteral("參數下載"));
        return d;
    });
    QVERIFY(!tormic::oApp().anyFormOpen());
    // Registered as "plain" and asked for as "PLAIN": the lookup ignores case, as formOpen() does
    // below with "frmplain". The QPointer turns null when the dialog is deleted, which the end of
    // the case waits for.
    QPointer<QWidget> w = tormic::oApp().DoForm(QStringLiteral("PLAIN"));
    QVERIFY(w);
    QCOMPARE(w->parentWidget(), tormic::oApp().mainWindow());
    QCOMPARE(tormic::oApp().mainWindow()->statusBar()->currentMessage(), QStringLiteral("參數下載"));
    QVERIFY(tormic::oApp().anyFormOpen());
    QVERIFY(tormic::oApp().formOpen(QStringLiteral("frmplain")));
    QVERIFY(!tormic::oApp().formOpen(QStringLiteral("frmOther")));
    // An ordinary QDialog without a ctoolbar property counts as open, yet it is no record object
    // and brings no toolbar.
    QVERIFY(!tormic::formisobject());
    QVERIFY(!tormic::oApp().oToolbar());
    w->close();
    QTRY_VERIFY(!w); // deleted on close
    QVERIFY(!tormic::oApp().anyFormOpen());
}

// The status line follows the stack of screens: the second caption replaces the first, closing the
// second brings the first one back, and closing the last leaves the line empty.
void TestMjApplication::statusLineNamesTheActiveScreenOnly()
{
    for (const auto& [name, caption] : { std::pair { "first", "建立操作員" }, { "second", "登錄" } })
        tormic::registerForm(QString::fromLatin1(name), [caption = QString::fromUtf8(caption), name](QWidget* parent) {
            auto* d = new QDialog(parent);
            d->setObjectName(QStringLiteral("frm") + QString::fromLatin1(name));
            d->setWindowTitle(caption);
            return d;
        });
    QStatusBar* status = tormic::oApp().mainWindow()->statusBar();
    QPointer<QWidget> first = tormic::oApp().DoForm(QStringLiteral("first"));
    QPointer<QWidget> second = tormic::oApp().DoForm(QStringLiteral("second"));
    QCOMPARE(status->currentMessage(), QStringLiteral("登錄"));
    second->close();
    QTRY_VERIFY(!second);
    QTRY_COMPARE(status->currentMessage(), QStringLiteral("建立操作員"));
    // A dialog that names itself on the status line hands it back when it goes.
    {
        // Created directly instead of through DoForm(), so it writes its own title to the status
        // line. Hiding it must restore the caption of the first screen, which is still open.
        QDialog own(tormic::oApp().mainWindow());
        own.setWindowTitle(QStringLiteral("選擇人員"));
        own.show();
        status->showMessage(own.windowTitle());
        own.hide();
        QTRY_COMPARE(status->currentMessage(), QStringLiteral("建立操作員"));
    }
    first->close();
    QTRY_VERIFY(!first);
    QTRY_COMPARE(status->currentMessage(), QString());
}

void TestMjApplication::recordScreenBringsItsToolbar()
{
    tormic::registerForm(QStringLiteral("record"), [](QWidget* parent) { return new RecordForm(parent); });
    QPointer<QWidget> w = tormic::oApp().DoForm(QStringLiteral("record"));
    QVERIFY(w);
    // The factory only constructs the form, so this one Init() call came from DoForm().
    QCOMPARE(RecordForm::inits, 1);
    QVERIFY(tormic::formisobject());
    QVERIFY(tormic::oApp().oToolbar());
    QVERIFY(tormic::toolbarenabled(QStringLiteral("cmdNew")));
    // click() tells whether the button's action was carried out. cmdNew ends in addnew() and
    // cmdNext in next(), as the counters show; further down the disabled cmdSave returns false and
    // saved stays 0.
    QVERIFY(tormic::oApp().oToolbar()->click(QStringLiteral("cmdNew")));
    QVERIFY(tormic::oApp().oToolbar()->click(QStringLiteral("cmdNext")));
    QCOMPARE(RecordForm::added, 1);
    QCOMPARE(RecordForm::moved, 1);

    // Switched off before the message box opens, so finding it still off afterwards shows that the
    // box did not reset the toolbar's states.
    tormic::oApp().oToolbar()->setButtonEnabled(QStringLiteral("cmdSave"), false);
    QVERIFY(!tormic::toolbarenabled(QStringLiteral("cmdSave")));
    {
        // A message over the screen leaves it the active one, toolbar states and all.
        QDialog box(tormic::oApp().mainWindow());
        box.show();
        QVERIFY(tormic::formisobject());
        box.hide();
        // Lets events queued by hiding the box run first, so that a late change of the active
        // screen would be caught by the checks that follow.
        QCoreApplication::processEvents();
        QVERIFY(tormic::formisobject());
        QVERIFY(!tormic::toolbarenabled(QStringLiteral("cmdSave")));
    }
    QVERIFY(!tormic::oApp().oToolbar()->click(QStringLiteral("cmdSave")));
    QCOMPARE(RecordForm::saved, 0);
    // A name that no button carries answers false, the same as a disabled button.
    QVERIFY(!tormic::toolbarenabled(QStringLiteral("cmdNoSuch")));

    QVERIFY(tormic::oApp().oToolbar()->click(QStringLiteral("cmdClose")));
    QTRY_VERIFY(!w);
    QCOMPARE(RecordForm::destroyed, 1);
    // The toolbar is awaited separately from the screen. Once it has gone, even cmdNew, enabled
    // earlier in this case, is reported as not enabled.
    QTRY_VERIFY(!tormic::oApp().oToolbar());
    QVERIFY(!tormic::formisobject());
    QVERIFY(!tormic::toolbarenabled(QStringLiteral("cmdNew")));
}

void TestMjApplication::refusedInitOpensNothing()
{
    // A factory that ran Init() itself: DoForm does not run it again.
    tormic::registerForm(QStringLiteral("prepared"), [](QWidget* parent) {
        auto* f = new RecordForm(parent);
        // Raises inits to 1. A second run by DoForm() would make it 2, which the check below rules
        // out.
        f->Init();
        return f;
    });
    QWidget* prepared = tormic::oApp().DoForm(QStringLiteral("prepared"));
    QVERIFY(prepared);
    QCOMPARE(RecordForm::inits, 1);
    prepared->close();
    // The first screen's toolbar must be gone before the refused one is tried, or the last check
    // could find this toolbar instead of a new one.
    QTRY_VERIFY(!tormic::oApp().oToolbar());

    tormic::registerForm(QStringLiteral("refused"), [](QWidget* parent) { return new RecordForm(parent, false); });
    // A refusal gives a null result and leaves neither an open screen nor a toolbar behind.
    QVERIFY(!tormic::oApp().DoForm(QStringLiteral("refused")));
    QVERIFY(!tormic::oApp().anyFormOpen());
    QVERIFY(!tormic::oApp().oToolbar());
}

namespace {

// A dialog that is not an MjBaseForm. The toolbar cannot know this local type, so it has to find
// toexcel() through the meta-object, which is why that method is a slot and the class carries
// Q_OBJECT.
class PayrollScreen : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    int exported = 0;
public Q_SLOTS:
    void toexcel() { ++exported; }
};

} // namespace

void TestMjApplication::payrollScreenShowsItsOwnToolbar()
{
    tormic::registerForm(QStringLiteral("gzbd"), [](QWidget* parent) {
        auto* d = new PayrollScreen(parent);
        d->setObjectName(QStringLiteral("frmGzbd"));
        // The property names the toolbar class the screen wants. It has to be set inside the
        // factory, because the toolbar is already there when DoForm() returns.
        d->setProperty("ctoolbar", QStringLiteral("mjgztoolbar"));
        return d;
    });
    auto* w = qobject_cast<PayrollScreen*>(tormic::oApp().DoForm(QStringLiteral("gzbd")));
    QVERIFY(w);
    QVERIFY(tormic::oApp().oToolbar());
    QCOMPARE(tormic::oApp().oToolbar()->className(), QStringLiteral("mjgztoolbar"));
    // Having a toolbar does not make a screen a record object: this one has the former and is not
    // the latter.
    QVERIFY(!tormic::formisobject());
    QVERIFY(tormic::oApp().oToolbar()->click(QStringLiteral("cmdExcel")));
    QCOMPARE(w->exported, 1);
    // A screen without save() is not offered the button.
    QVERIFY(!tormic::oApp().oToolbar()->button(QStringLiteral("cmdSave"))->isVisible());
    QVERIFY(!tormic::oApp().oToolbar()->click(QStringLiteral("cmdSave")));
    w->close();
    QTRY_VERIFY(!tormic::oApp().oToolbar());
}

// Clicks go through clickThroughWindow() rather than QPushButton::click(), which would emit the
// signal no matter what the application holds back.
void TestMjApplication::modalScreenKeepsItsToolbarInReach()
{
    QMainWindow* main = tormic::oApp().mainWindow();
    int mainClicks = 0, earlierClicks = 0, shortcuts = 0;
    auto* inMain = new QPushButton(QStringLiteral("主視窗"), main->centralWidget());
    inMain->setGeometry(10, 10, 120, 30);
    connect(inMain, &QPushButton::clicked, [&] { ++mainClicks; });
    // A menu bar's shortcut reaches the program from every window.
    auto* print = main->addAction(QStringLiteral("報表列印"));
    print->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    print->setShortcutContext(Qt::ApplicationShortcut);
    connect(print, &QAction::triggered, [&] { ++shortcuts; });
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));

    tormic::registerForm(QStringLiteral("earlier"), [&](QWidget* parent) {
        auto* d = new QDialog(parent);
        d->setObjectName(QStringLiteral("frmDepartment"));
        auto* b = new QPushButton(QStringLiteral("按鈕"), d);
        connect(b, &QPushButton::clicked, [&] { ++earlierClicks; });
        return d;
    });
    tormic::registerForm(QStringLiteral("kqhz"), [](QWidget* parent) {
        auto* d = new PayrollScreen(parent);
        d->setObjectName(QStringLiteral("frmKqhz"));
        // Qt's own modality shuts out every other window of the program, and with the main window
        // its toolbar. The checks below require that toolbar to stay usable while the screen is
        // modal.
        d->setModal(true);
        d->setProperty("ctoolbar", QStringLiteral("mjgztoolbar"));
        return d;
    });
    QPointer<QWidget> earlier = tormic::oApp().DoForm(QStringLiteral("earlier"));
    QVERIFY(QTest::qWaitForWindowExposed(earlier));
    QPushButton* earlierButton = earlier->findChild<QPushButton*>();
    // Shows that a click does arrive while nothing blocks it. Only then does a count that stays at
    // 1 later mean the click was held back.
    testsupport::clickThroughWindow(earlierButton);
    QCOMPARE(earlierClicks, 1);

    QPointer<PayrollScreen> w = qobject_cast<PayrollScreen*>(tormic::oApp().DoForm(QStringLiteral("kqhz")));
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    tormic::MjToolbarBase* bar = tormic::oApp().oToolbar();
    QVERIFY(bar);
    // The toolbar shares its window with inMain, so what is blocked cannot be decided by window
    // alone.
    QCOMPARE(bar->window(), main);
    // The toolbar in the program's window answers the mouse...
    testsupport::clickThroughWindow(bar, bar->button(QStringLiteral("cmdExcel")));
    QCOMPARE(w->exported, 1);
    // ...nothing else below the screen does: the program's window, the screen
    // opened before it, the menu's shortcuts.
    testsupport::clickThroughWindow(inMain);
    testsupport::clickThroughWindow(earlierButton);
    // The shortcut has application-wide context and would fire from either window, so the key is
    // sent to both before the count is checked.
    QTest::keyClick(w->windowHandle(), Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(main->windowHandle(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(mainClicks, 0);
    QCOMPARE(earlierClicks, 1);
    QCOMPARE(shortcuts, 0);
    // Names the screen that holds a widget back, or nullptr if none does: the main window is held
    // by w, the toolbar inside it by nothing.
    QCOMPARE(tormic::oApp().blockingScreen(main), w.data());
    QCOMPARE(tormic::oApp().blockingScreen(bar), nullptr);
    // A dialog the screen opens over itself is not held.
    {
        QDialog over(w);
        auto* b = new QPushButton(QStringLiteral("確定"), &over);
        int overClicks = 0;
        connect(b, &QPushButton::clicked, [&] { ++overClicks; });
        over.show();
        QVERIFY(QTest::qWaitForWindowExposed(&over));
        testsupport::clickThroughWindow(b);
        QCOMPARE(overClicks, 1);
    }

    w->close();
    QTRY_VERIFY(!w);
    // The same two clicks count again once the screen has gone, from 0 to 1 and from 1 to 2. One
    // step each also shows that the clicks held back earlier were dropped, not delivered late.
    testsupport::clickThroughWindow(inMain);
    testsupport::clickThroughWindow(earlierButton);
    QCOMPARE(mainClicks, 1);
    QCOMPARE(earlierClicks, 2);
    earlier->close();
}

void TestMjApplication::engineErrors_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("expected");
    // Both refusal rows carry the same error number, so the method name alone decides which text
    // is used: "addnew" takes aErrorMsg[1] and "delete" takes aErrorMsg[3].
    QTest::newRow("refused insert") << int(rt::ERR_TRIGGER) << "addnew"
                                    << "insert refused";
    QTest::newRow("refused delete") << int(rt::ERR_TRIGGER) << "delete"
                                    << "delete refused";
    // For this number the form's own texts are passed over, and the message is built from the
    // error number, 1884, and the engine's text "dup".
    QTest::newRow("other error") << int(rt::ERR_DUPLICATE_KEY) << "save"
                                 << "錯誤 1884﹕dup";
}

void TestMjApplication::engineErrors()
{
    QFETCH(int, number);
    QFETCH(QString, method);
    QFETCH(QString, expected);
    testsupport::ScriptedPrompter prompter;
    // Neither initialised nor shown: Error() has to work on a bare form without a parent.
    RecordForm form(nullptr);
    form.aErrorMsg[1] = QStringLiteral("insert refused");
    form.aErrorMsg[3] = QStringLiteral("delete refused");
    rt::EngineError e;
    e.number = number;
    e.text = QStringLiteral("dup");
    form.Error(e, method);
    QCOMPARE(prompter.messages(), QStringList { expected });
    QCOMPARE(prompter.beeps, 1);
}

void TestMjApplication::loginHandler()
{
    QVERIFY(tormic::oApp().login()); // none installed: the run goes on
    QCOMPARE(tormic::oApp().getuserlevel(), QString());
    // The handler stores the operator itself, and login() passes on its verdict. The user level,
    // empty before, is then the one set here.
    tormic::MjApplication::setLoginHandler([] {
        tormic::oApp().setOperator(QStringLiteral("001"), QStringLiteral("二級操作"));
        return true;
    });
    QVERIFY(tormic::oApp().login());
    QCOMPARE(tormic::oApp().GetEmployeeID(), QStringLiteral("001"));
    QCOMPARE(tormic::oApp().getuserlevel(), QStringLiteral("二級操作"));
}

void TestMjApplication::progressPercent_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("percent");
    QTest::newRow("half") << 10 << 5 << 50;
    // 11 of 10 would be 110 percent and is capped at 100.
    QTest::newRow("one past the total") << 10 << 11 << 100;
    // A total of 0 must not lead to a division by zero: with nothing done the bar stays at 0, and
    // a single step fills it.
    QTest::newRow("empty run") << 0 << 0 << 0;
    QTest::newRow("empty run, a step") << 0 << 1 << 100;
}

void TestMjApplication::progressPercent()
{
    QFETCH(int, total);
    QFETCH(int, done);
    QFETCH(int, percent);
    tormic::MjProgressForm form;
    form.show();
    form.mjprogressbar1->ReSet(total);
    form.mjprogressbar1->Update(done);
    QCOMPARE(form.mjprogressbar1->bar->value(), percent);
    // Ends at 100 from wherever Update() left the bar, even in the empty run that stood at 0.
    form.mjprogressbar1->Complete();
    QCOMPARE(form.mjprogressbar1->bar->value(), 100);
}

void TestMjApplication::progressHeldBackShowsWithTheNextPainting()
{
    testsupport::TestClock clock; // stands still: every value after the first is held back
    tormic::MjProgressForm form;
    tormic::MjProgressBar* progress = form.mjprogressbar1;
    progress->setRepaintInterval(33);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    testsupport::PaintCounter counter;
    // Installed only after the window is exposed, so the paintings of its first appearance are not
    // counted.
    progress->bar->installEventFilter(&counter);
    progress->ReSet(10);
    // Taken after ReSet(), because the first value may be painted at once. From here on the clock
    // does not move, so the 33 set above never elapses.
    const int painted = counter.paints;
    progress->Update(5);
    progress->Complete();
    QCOMPARE(counter.paints, painted); // held back: nothing painted yet
    // Work that paints something else of the window at once (the next
    // controller's mark) paints the bar with it, at its latest value, even
    // when the event loop does not run for a long while after.
    progress->lblTitle->setText(QStringLiteral("下一個"));
    progress->lblTitle->repaint();
    // Exactly one more painting: the held-back 50 and 100 merge into one, which shows the later
    // value.
    QCOMPARE(counter.paints, painted + 1);
    QCOMPARE(progress->bar->value(), 100);
}

QTEST_MAIN(TestMjApplication)
#include "tst_mjapplication.moc"
