/*
 * Builds the menu bar from tables of pads and bars and carries out what the operator chooses. Each
 * bar keeps the condition from its table, and refresh() tests these against a MenuState whenever
 * the application state or the focus changes, a pad opens or a bar is triggered. A chosen bar goes
 * to run(), except for the baud rates and the pad of reports and programs, which have handlers of
 * their own. buildMenus() replaces the whole MainMenu instead of altering it.
 */
#include "shell/forms/mainmenu.h"

#include "platform/runtime/profile.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjbaseform.h"
#include "shell/forms/setpicture.h"
#include "shell/maintenance.h"
#include "shell/startup.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QTextEdit>

namespace shell {

bool AppMenuState::anyScreenOpen() const
{
    return tormic::oApp().anyFormOpen();
}

bool AppMenuState::formOpen(const QString& formName) const
{
    return tormic::oApp().formOpen(formName);
}

bool AppMenuState::formisobject() const
{
    return tormic::formisobject();
}

bool AppMenuState::toolbarPresent() const
{
    return tormic::oApp().oToolbar() != nullptr;
}

bool AppMenuState::toolbarenabled(const QString& button) const
{
    return tormic::toolbarenabled(button);
}

bool AppMenuState::allowDelete() const
{
    // The cast gives null both without an active screen and for one of another class, and deleting
    // is then off.
    const auto* f = qobject_cast<tormic::MjBaseForm*>(tormic::oApp().activeForm());
    return f && f->lAllowDelete;
}

bool AppMenuState::tuxiang() const
{
    return tormic::oApp().tuxiang;
}

bool AppMenuState::glsystem() const
{
    return pub().glsystem;
}

bool AppMenuState::gllogin() const
{
    return pub().gllogin;
}

namespace {

QPointer<MainMenu>& current()
{
    // A QPointer turns null when the menu is destroyed, also when it goes together with its menu
    // bar, so currentMenu() never returns a dead object.
    static QPointer<MainMenu> m;
    return m;
}

// The control the editing commands work on: the focus control of the active
// screen, also while the operator is in the main window's menu.
QWidget* editTarget()
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() != tormic::oApp().mainWindow())
        return focus;
    // With the focus in the main window, the screen's own focusWidget() still remembers the field
    // that last had it. Without an active screen the plain focus widget is used, which may be
    // null.
    QWidget* screen = tormic::oApp().activeForm();
    return screen ? screen->focusWidget() : focus;
}

QKeySequence keyOf(const QString& label)
{
    QString text = label;
    // Qt's portable name for the key is PgDown, so "Ctrl+PgDn" must become "Ctrl+PgDown" to be
    // parsed; the menu still shows the label as given.
    text.replace(QLatin1String("PgDn"), QLatin1String("PgDown"));
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

} // namespace

MainMenu::MainMenu(QMenuBar* bar, const MenuState* state)
    : QObject(bar)
    , m_bar(bar)
    , m_state(state)
{
    // A state passed in is only borrowed and must outlive the menu; without one, the menu owns a
    // state that reads the running application.
    if (!m_state) {
        m_ownState = std::make_unique<AppMenuState>();
        m_state = m_ownState.get();
    }
    // The same bar is used again on a rebuild, so the pads of the previous menu have to leave it
    // first.
    bar->clear();
    const QList<Pad> pads = mainMenuPads();
    for (int i = 0; i < pads.size(); ++i) {
        addPad(pads.at(i));
        if (pads.at(i).name == QLatin1String("padEdit"))
            addPad(navigationPad());
    }

    // The "其它" pad at the right end, with its fixed bar numbers.
    m_extra = definbar();
    auto* other = new QMenu(widgetText(QStringLiteral("其它(\\<O)")), bar);
    other->setObjectName(QStringLiteral("otherpad"));
    // Qt would otherwise hide leading, trailing and doubled separators.
    other->setSeparatorsCollapsible(false);
    for (const ExtraBar& eb : m_extra.bars) {
        QAction* a = eb.separator() ? other->addSeparator() : other->addAction(widgetText(eb.prompt));
        // This pad is not entered in m_pads or m_entries, so refresh() leaves alone what is set
        // here.
        a->setEnabled(eb.separator() || eb.enabled);
        const int n = eb.number;
        if (!eb.separator())
            connect(a, &QAction::triggered, this, [this, n] { choice(n); });
        m_extraBars.insert(n, a);
    }
    bar->addMenu(other);
    m_menus << other;
    markBaud(markedBaudBar());
    refresh();
}

MainMenu::~MainMenu()
{
    // The menus are children of the bar, which outlives a rebuild; without this the old ones would
    // pile up in it.
    qDeleteAll(m_menus);
}

QMenu* MainMenu::addPad(const Pad& p)
{
    auto* menu = new QMenu(widgetText(p.prompt), m_bar);
    menu->setObjectName(p.name);
    menu->setSeparatorsCollapsible(false);
    addBars(menu, p.name, p.bars);
    connect(menu, &QMenu::aboutToShow, this, [this, name = p.name] {
        // The order matters: refresh() enables the edit bars by their conditions alone, and
        // refreshEdit() then overrides that by what the focused control can do.
        refresh();
        if (name == QLatin1String("padEdit"))
            refreshEdit();
    });
    m_bar->addMenu(menu);
    m_menus << menu;
    m_pads << qMakePair(menu, p.cond);
    return menu;
}

void MainMenu::addBars(QMenu* menu, const QString& padName, const QList<Bar>& bars)
{
    for (const Bar& b : bars) {
        QAction* a = nullptr;
        if (b.separator) {
            a = menu->addSeparator();
        } else if (!b.sub.isEmpty()) {
            QMenu* sub = menu->addMenu(widgetText(b.prompt));
            sub->setObjectName(QStringLiteral("baudrate"));
            // There is one field for a submenu, so the tables may hold a single bar with a
            // submenu; a later one would replace it for markBaud().
            m_baud = sub;
            a = sub->menuAction();
            int n = 0;
            for (const Bar& s : b.sub) {
                QAction* sa = sub->addAction(widgetText(s.prompt));
                sa->setCheckable(true);
                // The handler needs its own copy, since n goes on counting. Numbers start at 1, as
                // chooseBaud() and markBaud() expect.
                const int bar = ++n;
                connect(sa, &QAction::triggered, this, [this, bar] { chooseBaud(bar); });
            }
        } else {
            // The label beside the prompt is the system's own ("Ctrl+PgDn"), after a tab.
            a = menu->addAction(
                widgetText(b.prompt) + (b.shortcut.isEmpty() ? QString() : QLatin1Char('\t') + b.shortcut));
            if (!b.shortcut.isEmpty()) {
                a->setShortcut(keyOf(b.shortcut));
                // Shortcuts reach the record screens, which are windows of their own.
                a->setShortcutContext(Qt::ApplicationShortcut);
            }
            // The bar is captured by value because the table it comes from is gone by the time the
            // action fires.
            connect(a, &QAction::triggered, this, [this, a, b] {
                // A shortcut may arrive after the state changed since the menu was last shown.
                refresh();
                if (a->isEnabled())
                    run(b);
            });
        }
        m_entries << Entry { a, b.cond, padName };
        // Separators are entered too, so that positions here match those in the table; barAction()
        // and refreshEdit() count on it.
        m_barsByPad[padName] << a;
    }
}

QMenu* MainMenu::pad(const QString& name) const
{
    for (QMenu* m : m_menus) {
        if (m->objectName() == name)
            return m;
    }
    return nullptr;
}

QAction* MainMenu::barAction(const QString& padName, int n) const
{
    if (padName == QLatin1String("otherpad"))
        return m_extraBars.value(n);
    const QList<QAction*> bars = m_barsByPad.value(padName);
    // Numbers start at 1 and include separators: in a pad of bar, separator, bar, number 3 is the
    // second bar. Numbers out of range give null.
    return n >= 1 && n <= bars.size() ? bars.at(n - 1) : nullptr;
}

void MainMenu::refresh()
{
    QSet<QString> disabledPads;
    for (const auto& p : m_pads) {
        const bool off = disabledBy(p.second, *m_state);
        p.first->menuAction()->setEnabled(!off);
        if (off)
            disabledPads << p.first->objectName();
    }
    for (const Entry& e : m_entries) {
        if (e.action->isSeparator())
            continue;
        // A disabled pad also disables its bars one by one, since their application-wide shortcuts
        // would otherwise still work under a greyed pad.
        e.action->setEnabled(!disabledPads.contains(e.pad) && !disabledBy(e.cond, *m_state));
    }
}

void MainMenu::refreshEdit()
{
    QWidget* focus = editTarget();
    auto has = [focus](const char* slot) {
        // A command counts as possible when the control has a method of that name without
        // arguments, so "copy" is looked up as "copy()".
        return focus && focus->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(slot)) >= 0;
    };
    const auto* line = qobject_cast<QLineEdit*>(focus);
    const bool clip = !QApplication::clipboard()->text().isEmpty();
    for (QAction* a : m_barsByPad.value(QStringLiteral("padEdit"))) {
        if (a->isSeparator())
            continue;
        const int i = m_barsByPad.value(QStringLiteral("padEdit")).indexOf(a);
        // Ties action and table entry by position, so padEdit must stay the second pad in
        // mainMenuPads().
        const QString cmd = mainMenuPads().at(1).bars.at(i).target;
        bool on = has(qPrintable(cmd + QStringLiteral("()")));
        // A line edit has all these slots at all times, so its real state decides instead;
        // commands not named below keep the slot test.
        if (line) {
            if (cmd == QLatin1String("undo"))
                on = line->isUndoAvailable();
            else if (cmd == QLatin1String("redo"))
                on = line->isRedoAvailable();
            else if (cmd == QLatin1String("cut"))
                on = line->hasSelectedText() && !line->isReadOnly();
            else if (cmd == QLatin1String("copy"))
                on = line->hasSelectedText();
            else if (cmd == QLatin1String("paste"))
                on = clip && !line->isReadOnly();
        } else if (cmd == QLatin1String("paste")) {
            on = on && clip;
        }
        a->setEnabled(on);
    }
}

void MainMenu::run(const Bar& b)
{
    switch (b.act) {
    case Act::Form:
        // A screen not built yet is named as the operator knows it, by its menu caption.
        if (!tormic::hasForm(b.target))
            rt::alert(QStringLiteral("「%1」畫面尚未建立。").arg(promptCaption(b.prompt)), rt::MB_ICONINFORMATION,
                QStringLiteral("信息"));
        else
            tormic::oApp().DoForm(b.target);
        break;
    case Act::ClickButton:
        if (tormic::MjToolbarBase* t = tormic::oApp().oToolbar())
            t->click(b.target);
        break;
    case Act::Delete:
        if (auto* f = qobject_cast<tormic::MjBaseForm*>(tormic::oApp().activeForm()))
            f->deleteRecord();
        break;
    case Act::PageSetup:
        // Errors of the page setup are let pass silently.
        try {
            QPrinter printer;
            QPageSetupDialog dialog(&printer, tormic::oApp().mainWindow());
            dialog.exec();
        } catch (...) {
        }
        break;
    case Act::Exit:
        tormic::oApp().quit();
        break;
    case Act::Login:
        operatorLogin();
        break;
    case Act::Maintenance:
        menuMaintenance();
        break;
    case Act::Edit:
        // Called by name, so any control with a matching slot works, without this code knowing its
        // class.
        if (QWidget* focus = editTarget())
            QMetaObject::invokeMethod(focus, qPrintable(b.target));
        break;
    // Rates are handled by chooseBaud(), connected directly to each submenu action.
    case Act::Baud:
    case Act::None:
        break;
    }
}

void MainMenu::markBaud(int n)
{
    if (!m_baud)
        return;
    const QList<QAction*> bars = m_baud->actions();
    // Sets every tick, not just the new one, because the actions are independent and Qt has
    // already toggled the clicked one. A number that fits no bar clears them all.
    for (int i = 0; i < bars.size(); ++i)
        bars.at(i)->setChecked(i + 1 == n);
}

void MainMenu::chooseBaud(int n)
{
    const QStringList rates = baudRates();
    if (n < 1 || n > rates.size())
        return;
    if (!rt::iniWrite(QStringLiteral("Defaults"), QStringLiteral("BaudRate"), rates.at(n - 1))) {
        rt::alert(QStringLiteral("無法寫入 %1。").arg(rt::iniPath()), rt::MB_ICONEXCLAMATION, QStringLiteral("錯誤"));
        // The click has already changed the tick, so it is put back to the rate that is still
        // stored.
        markBaud(markedBaudBar());
        return;
    }
    markBaud(n);
}

void MainMenu::choice(int nbar)
{
    // Numbers 1 to 18 are reports and 20 to 27 programs; 19 falls between the ranges and does
    // nothing.
    if (nbar >= 1 && nbar <= 18) {
        const QVariant file = m_extra.reportfile[nbar];
        // A Bool in place of a file name means that the bar has no file, and the choice is passed
        // over silently.
        if (file.typeId() == QMetaType::Bool)
            return;
        const QString path = reportLayoutPath(file.toString());
        if (path.isEmpty()) {
            rt::alert(QStringLiteral("找不到報表文件 %1。").arg(file.toString()), rt::MB_ICONEXCLAMATION,
                QStringLiteral("錯誤"));
            return;
        }
        if (reportPreview())
            reportPreview()(path);
        else
            rt::alert(QStringLiteral("報表預覽尚未建立。"), rt::MB_ICONINFORMATION, QStringLiteral("信息"));
    } else if (nbar >= 20 && nbar <= 27) {
        // The programs count from 1 in their own array: bar 20 takes entry 1 and bar 27 entry 8.
        const QVariant file = m_extra.exefile[nbar - 19];
        if (file.typeId() == QMetaType::Bool)
            return;
        const Launch launch = commandLine(file.toString());
        // An empty command line is caught before starting. The program runs detached, with the
        // program folder as its working directory, and does not end with this application.
        if (launch.empty() || !QProcess::startDetached(launch.program, launch.arguments, rt::programFolder())) {
            rt::alert(QStringLiteral("無法啟動程序 %1。").arg(file.toString()), rt::MB_ICONEXCLAMATION,
                QStringLiteral("錯誤"));
        }
    }
}

void buildMenus(tormic::MjApplication& app)
{
    static bool started = false;
    // The old menu may be running the bar that asked for the rebuild: it goes later.
    if (current())
        current()->deleteLater();
    auto* menu = new MainMenu(app.mainWindow()->menuBar());
    current() = menu;
    // Both connections have the menu as receiver or context, so they end with it and a replaced
    // menu is no longer refreshed.
    QObject::connect(&app, &tormic::MjApplication::stateChanged, menu, &MainMenu::refresh);
    QObject::connect(qApp, &QApplication::focusChanged, menu, [menu] { menu->refresh(); });
    if (!started) {
        // The start-up login decides the quick toolbar like any later one; the
        // stored background picture goes up with the first menus.
        started = true;
        setQuickToolbarByLevel();
        showStoredBackPicture();
    }
}

MainMenu* currentMenu()
{
    return current();
}

void setQuickToolbarByLevel()
{
    const auto buttons = quickButtonsForLevel(tormic::oApp().getuserlevel());
    // A level without a button set leaves the quick toolbar as it is.
    if (!buttons)
        return;
    // Names and flags are paired by index, so both arrays must keep the same order.
    for (size_t i = 0; i < kQuickButtons.size(); ++i)
        tormic::oApp().oQuickToolBar()->setButtonEnabled(QString::fromLatin1(kQuickButtons[i]), (*buttons)[i]);
}

void operatorLogin()
{
    const QString before = tormic::oApp().getuserlevel();
    tormic::oApp().login();
    // Menus and toolbar are redone only for a changed level, so another operator of the same level
    // keeps them as they are.
    if (tormic::oApp().getuserlevel() == before)
        return;
    tormic::oApp().domenu();
    // Needed here because buildMenus() sets the quick toolbar on its first run only.
    setQuickToolbarByLevel();
}

} // namespace shell
