#pragma once

// The menu bar of the main window, built from the tables of shell/menudef.h and
// shell/extramenu.h: the main menu's eight pads, the record-navigation pad 游標
// (after 編輯) and the "其它" pad at the right end. Conditions are evaluated each
// time a menu is shown and whenever the screens or toolbars change.

#include "shell/extramenu.h"
#include "shell/menudef.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPointer>

namespace tormic {
class MjApplication;
}

namespace shell {

// The conditions as the running program sees them: oApp's screens and toolbars
// and the public variables.
class AppMenuState : public MenuState {
public:
    bool anyScreenOpen() const override;
    bool formOpen(const QString& formName) const override;
    bool formisobject() const override;
    bool toolbarPresent() const override;
    bool toolbarenabled(const QString& button) const override;
    bool allowDelete() const override;
    bool tuxiang() const override;
    bool glsystem() const override;
    bool gllogin() const override;
};

class MainMenu : public QObject {
    Q_OBJECT
public:
    // Empties `bar` and fills it. `state` (not owned) defaults to AppMenuState.
    MainMenu(QMenuBar* bar, const MenuState* state = nullptr);
    ~MainMenu() override;

    // Re-evaluates every enabling condition.
    void refresh();
    // The pad's menu by its name ("padFile", "padNavigation", "otherpad").
    QMenu* pad(const QString& name) const;
    // Bar n (1-based, separators counted) of a pad; bar numbers of "otherpad" are its fixed numbers.
    QAction* barAction(const QString& padName, int n) const;
    QMenu* baudMenu() const { return m_baud; }
    const ExtraMenu& extra() const { return m_extra; }

    // The actions behind the bars.
    void chooseBaud(int n);
    void choice(int nbar);

private:
    struct Entry {
        QAction* action;
        Condition cond;
        QString pad;
    };
    QMenu* addPad(const Pad& p);
    void addBars(QMenu* menu, const QString& padName, const QList<Bar>& bars);
    void run(const Bar& b);
    void refreshEdit();
    void markBaud(int n);

    QPointer<QMenuBar> m_bar;
    const MenuState* m_state;
    std::unique_ptr<MenuState> m_ownState;
    QList<QMenu*> m_menus;
    QList<QPair<QMenu*, Condition>> m_pads;
    QList<Entry> m_entries;
    QHash<QString, QList<QAction*>> m_barsByPad;
    QHash<int, QAction*> m_extraBars;
    QMenu* m_baud = nullptr;
    ExtraMenu m_extra;
};

// Builds (or rebuilds) the menus of the application object: the menu builder
// the shell installs.
void buildMenus(tormic::MjApplication& app);
// The menu in use, nullptr before the first build.
MainMenu* currentMenu();

// The operator login of 人員 > 登錄: when the level changes, the menus are rebuilt
// and the quick toolbar set by the new level; otherwise nothing else happens.
void operatorLogin();
// Sets the quick toolbar's four buttons by the logged-in operator's level (the
// screens that switch buttons off give them back with this as well).
void setQuickToolbarByLevel();

} // namespace shell
