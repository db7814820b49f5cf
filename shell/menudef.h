#pragma once

// The main menu, the record-navigation pad and the "其它" pad as data: prompts
// (with "\<" before the access key), shortcuts, the conditions that disable a bar
// and what a bar does. The menu widgets (shell/forms/mainmenu) are built from
// these tables; the conditions are evaluated against a MenuState.

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace shell {

enum class Cond {
    Never,
    AnyScreenOpen, // some window is on top of the main window
    FormOpen, // the window named `arg` is open
    RecordButton, // no record screen active, or toolbar button `arg` absent or disabled
    RecordDelete, // no record screen active, or no toolbar, or the screen's lAllowDelete false
    NoTuxiang, // oApp.tuxiang false
    EmployeeBar, // frmEmployee open, or glsystem or gllogin true
    GlSystem, // glsystem true
    GlLogin, // gllogin true
};

struct Condition {
    Cond kind = Cond::Never;
    QString arg;
};

enum class Act {
    None,
    Form, // opens the screen `target`
    ClickButton, // clicks the record toolbar's button `target`
    Delete, // the active screen's delete()
    PageSetup,
    Exit,
    Baud, // `target` "2400" .. "19200"
    Login,
    Maintenance,
    Edit, // the focus widget's standard command `target`: undo, redo, cut, copy, paste, selectAll
};

struct Bar {
    QString prompt; // as stored: "新增(\<N)"; empty for a separator
    QString shortcut; // the label shown beside it: "Ctrl+N"
    Condition cond;
    Act act = Act::None;
    QString target;
    bool separator = false;
    QList<Bar> sub; // a submenu (the serial speeds)
};

struct Pad {
    QString name; // the pad's own name (objectName of its menu)
    QString prompt;
    QString key; // "Alt+F"
    Condition cond;
    QList<Bar> bars;
};

// The eight pads of the main menu, left to right.
QList<Pad> mainMenuPads();
// The record-navigation pad 游標.
Pad navigationPad();

// What the enabling conditions read.
class MenuState {
public:
    virtual ~MenuState() = default;
    virtual bool anyScreenOpen() const = 0;
    virtual bool formOpen(const QString& formName) const = 0;
    virtual bool formisobject() const = 0;
    virtual bool toolbarPresent() const = 0;
    virtual bool toolbarenabled(const QString& button) const = 0;
    virtual bool allowDelete() const = 0; // the active screen's lAllowDelete
    virtual bool tuxiang() const = 0;
    virtual bool glsystem() const = 0;
    virtual bool gllogin() const = 0;
};

// True when the condition holds, that is, the bar (or pad) is disabled.
bool disabledBy(const Condition& c, const MenuState& state);

// The prompt as a widget text: "\<" marks the access key with "&", a literal "&" is doubled.
QString widgetText(const QString& prompt);
// The caption a prompt names, without its access key and trailing dots: "即時監控(\\<S)..." gives "即時監控".
QString promptCaption(const QString& prompt);

// The serial-speed bars and the bar (1 to 4) that the stored BaudRate marks, 0 for none.
QStringList baudRates(); // "2400", "4800", "9600", "19200"
int markedBaudBar();

// The quick toolbar's buttons cmdTimeZone, cmdTimeSetup, cmdLoginCard, cmdSendCard
// as a level grants them (the level compared after trimming blanks); nothing for
// any other text, which leaves the buttons unchanged.
inline const std::array<const char*, 4> kQuickButtons { "cmdTimeZone", "cmdTimeSetup", "cmdLoginCard", "cmdSendCard" };
std::optional<std::array<bool, 4>> quickButtonsForLevel(const QString& level);

} // namespace shell
