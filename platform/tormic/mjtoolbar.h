#pragma once

#include <QAction>
#include <QString>
#include <QToolBar>
#include <functional>

namespace tormic {

// A toolbar whose buttons are named actions ("cmdSave"). A screen or the menu
// reads and sets a button's Enabled through button(name), and clicks it with
// click(name); a click of a disabled button does nothing.
class MjToolbarBase : public QToolBar {
    Q_OBJECT
public:
    explicit MjToolbarBase(const QString& className, QWidget* parent = nullptr);
    QString className() const { return m_className; }
    // The button of that name, or nullptr.
    QAction* button(const QString& name) const;
    // True when the button exists and is enabled.
    bool buttonEnabled(const QString& name) const;
    void setButtonEnabled(const QString& name, bool enabled);
    // Runs the button's action when it exists and is enabled; false otherwise.
    bool click(const QString& name);

Q_SIGNALS:
    void buttonStateChanged();

protected:
    QAction* addButton(const QString& name, const QString& tip, const std::function<void()>& action);

private:
    QString m_className;
};

// The record toolbar "mjtoolbar", present while a record screen (one built on
// MjBaseForm whose ctoolbar names it) is active. Its buttons cmdNew, cmdClose,
// cmdSave, cmdRestore, cmdFirst, cmdPrior, cmdNext, cmdLast call the active
// screen's addnew(), close(), save(), restore(), first(), prior(), next(), last().
class MjToolbar : public MjToolbarBase {
    Q_OBJECT
public:
    explicit MjToolbar(QWidget* parent = nullptr);
};

// The payroll toolbar "mjgztoolbar", the only way to the operations of the
// screens that keep their command buttons hidden (the payroll sheet, the
// attendance summary). Buttons Command1 to Command4 click the active screen's
// hidden button of the same name and carry its caption; cmdRecalc, cmdExcel,
// cmdFind and cmdSave invoke its slots recalculate(), toexcel(), findrecord()
// and save() by name. A button shows only while the active screen has what it
// reaches (refreshed whenever the application's state changes).
class MjGzToolbar : public MjToolbarBase {
    Q_OBJECT
public:
    explicit MjGzToolbar(QWidget* parent = nullptr);
    // Shows the buttons that the active screen answers, with its captions.
    void refresh();
};

// The quick toolbar oQuickToolBar: buttons cmdTimeZone, cmdTimeSetup,
// cmdLoginCard, cmdSendCard, each opening a screen by name through DoForm. Its
// own Enabled (setEnabled) switches the toolbar as a whole and leaves the
// buttons' states untouched.
class MjQuickToolBar : public MjToolbarBase {
    Q_OBJECT
public:
    explicit MjQuickToolBar(QWidget* parent = nullptr);
    // The screen a button opens (defaults: timezone, timer, getcard, ordentry).
    void setTarget(const QString& button, const QString& formName);
    QString target(const QString& button) const;

private:
    QHash<QString, QString> m_targets;
};

// Toolbar classes by name, for a screen's ctoolbar and ShowNavToolBar(class).
// "mjtoolbar" and "mjgztoolbar" are built in; others may be added.
using ToolbarFactory = std::function<MjToolbarBase*(QWidget* parent)>;
void registerToolbar(const QString& className, const ToolbarFactory& factory);
MjToolbarBase* createToolbar(const QString& className, QWidget* parent);

} // namespace tormic
