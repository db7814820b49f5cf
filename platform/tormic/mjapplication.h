#pragma once

// The application object oApp and the screen registry.
//
// How a subsystem uses it:
//   - In its registerSubsystem(), register each screen it builds:
//       tormic::registerForm("setnetpwd", [](QWidget* parent) { return new FrmSetnetpwd(parent); });
//     The factory returns the screen (not yet shown) or nullptr when the screen
//     refuses to open (it has told the operator why itself).
//   - Open a screen by name: tormic::oApp().DoForm("setnetpwd"). DoForm never
//     waits: a screen that wants to be modal calls setModal(true) (or sets its
//     windowModality) in its constructor and is shown application-modal. A modal
//     screen that shows a toolbar in the program's window (ctoolbar) blocks every
//     window open before it just the same, but that toolbar stays in reach: it is
//     the way to the screen's operations. A name without a factory shows a
//     message that the screen is not built yet.
//   - The operator: oApp().getuserlevel() ("一級操作", "二級操作", "三級操作" or
//     empty) and oApp().GetEmployeeID() (职员编号, empty when nobody logged in).
//     The operators subsystem installs the login dialog with setLoginHandler()
//     and records who logged in with setOperator(id, level).
//   - Toolbars: oApp().oQuickToolBar()->button("cmdSendCard")->setEnabled(false);
//     oApp().oToolbar() is the record toolbar while a record screen is active
//     (nullptr otherwise); toolbarenabled("cmdSave") tests one of its buttons.
//     A screen not built on MjBaseForm that wants a toolbar while it is active
//     (the payroll sheet's "mjgztoolbar") sets setProperty("ctoolbar", "mjgztoolbar").
//   - The database is open for the whole run once the splash has run.

#include "platform/tormic/mjtoolbar.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>

namespace tormic {

// A screen factory: builds the screen with the given parent window.
using FormFactory = std::function<QWidget*(QWidget* parent)>;

// Registers the screen `name` (case-insensitive); a later registration replaces an earlier one.
void registerForm(const QString& name, const FormFactory& factory);
bool hasForm(const QString& name);
// Builds the screen without showing it; nullptr when unknown or refused.
QWidget* createForm(const QString& name, QWidget* parent);

class MjApplication : public QObject {
    Q_OBJECT
public:
    MjApplication();
    ~MjApplication() override;

    // The whole run: splash, login, menus, toolbars, background picture, then
    // the event loop until the program ends. (`do` is a C++ keyword.)
    int Do();

    // Lets an operator log in through the installed handler. Without a handler
    // the run goes on with no operator. Returns the handler's answer.
    bool login();
    // The handlers below may be installed before the application object exists
    // (from registerSubsystem()); they hold for every application object.
    static void setLoginHandler(const std::function<bool()>& handler);
    // The operator now logged in (id = 职员编号, level = 操作权限 text).
    void setOperator(const QString& employeeId, const QString& level);
    QString getuserlevel() const { return m_level; }
    QString GetEmployeeID() const { return m_employeeId; }

    // Rebuilds every menu through the installed menu builder.
    void domenu();
    static void setMenuBuilder(const std::function<void(MjApplication&)>& builder);
    // The splash run by Do() before the login.
    static void setSplash(const std::function<void()>& splash);

    // Opens a screen by name (see the header comment); the screen, or nullptr.
    QWidget* DoForm(const QString& name);

    // Shows the toolbar class `className` as oToolbar (replacing any), or removes it.
    void ShowNavToolBar(const QString& className);
    void ReleaseNavToolBar();
    MjToolbarBase* oToolbar() const { return m_toolbar; }
    MjQuickToolBar* oQuickToolBar() const { return m_quick; }

    // True when camera features are available.
    bool tuxiang = false;

    QMainWindow* mainWindow() const { return m_main; }
    // The background picture of the main window (_screen.oWelcome).
    QLabel* oWelcome() const { return m_welcome; }
    // Loads a picture into oWelcome centred on the main window; an empty path
    // clears and hides it. False when the file cannot be read as a picture.
    bool setBackPicture(const QString& path);
    QString backPicture() const { return m_backPicture; }

    // The screen the operator works in: the last activated visible screen
    // (opened by DoForm, built on MjBaseForm, or named "frm..."); a message box
    // or file dialog over it does not change it. nullptr when none.
    QWidget* activeForm() const;
    // True when some screen window is open above the main window.
    bool anyFormOpen() const;
    // True when a window whose objectName is `formName` (case-insensitive) is open.
    bool formOpen(const QString& formName) const;
    // The modal screen that keeps the operator out of window `w` (see DoForm), or
    // nullptr. Application-modal windows are Qt's own matter and not reported here.
    QWidget* blockingScreen(const QWidget* w) const;

    // Ends the program at once (the menu's exit).
    void quit();
    void setQuitHandler(const std::function<void()>& handler);

Q_SIGNALS:
    // Something that the menu's enabling conditions read has changed.
    void stateChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A modal screen with a toolbar, and the windows that were open below it.
    struct ModalScreen {
        QPointer<QWidget> screen;
        QList<QPointer<QWidget>> below;
    };
    void holdModal(QWidget* screen);
    bool blocksEvent(QObject* receiver, QEvent* event);
    void placeWelcome();
    bool isScreenWindow(const QWidget* w) const;
    bool isTrackedScreen(const QWidget* w) const;
    void formActivated(QWidget* w);

    QMainWindow* m_main = nullptr;
    QLabel* m_welcome = nullptr;
    QPixmap m_welcomePixmap;
    QString m_backPicture;
    MjQuickToolBar* m_quick = nullptr;
    QPointer<MjToolbarBase> m_toolbar;
    QPointer<QWidget> m_active;
    QList<ModalScreen> m_modal;
    QString m_level;
    QString m_employeeId;
    std::function<void()> m_quitHandler;
};

// The application object of the run. Created on first use.
MjApplication& oApp();
// Drops the application object (tests, shutdown).
void releaseApp();

// True when the active screen is built on MjBaseForm.
bool formisobject();
// True when oToolbar exists and its button `name` is enabled.
bool toolbarenabled(const QString& name);

} // namespace tormic
