/*
 * Builds toolbars from named actions and routes their clicks to whichever screen is active at that
 * moment, so no toolbar holds a pointer to a screen. The base class stores the name as the
 * action's object name, and lookup, enabling and clicking all go through it. The record toolbar
 * calls MjBaseForm methods directly, the payroll one reaches buttons and slots by name and hides
 * what the screen lacks, and the quick one opens screens from a table. The factory table at the
 * end creates toolbars by class name.
 */
#include "platform/tormic/mjtoolbar.h"

#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjbaseform.h"

#include <QAbstractButton>
#include <QHash>
#include <QMetaObject>

namespace tormic {

MjToolbarBase::MjToolbarBase(const QString& className, QWidget* parent)
    : QToolBar(parent)
    , m_className(className)
{
    setObjectName(className);
    setMovable(false);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

QAction* MjToolbarBase::addButton(const QString& name, const QString& tip, const std::function<void()>& action)
{
    QAction* a = addAction(tip);
    a->setObjectName(name);
    a->setToolTip(tip);
    // The lambda drops the checked flag that triggered() carries.
    connect(a, &QAction::triggered, this, [action] { action(); });
    // changed() also fires for a new text or visibility, so buttonStateChanged() is not limited to
    // enabling. Connecting last keeps the set-up above from emitting it.
    connect(a, &QAction::changed, this, &MjToolbarBase::buttonStateChanged);
    return a;
}

QAction* MjToolbarBase::button(const QString& name) const
{
    // The first match in toolbar order wins, so two names must differ by more than case.
    for (QAction* a : actions()) {
        if (a->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return a;
    }
    return nullptr;
}

bool MjToolbarBase::buttonEnabled(const QString& name) const
{
    const QAction* a = button(name);
    return a && a->isEnabled();
}

void MjToolbarBase::setButtonEnabled(const QString& name, bool enabled)
{
    if (QAction* a = button(name))
        a->setEnabled(enabled);
}

bool MjToolbarBase::click(const QString& name)
{
    QAction* a = button(name);
    // True means that the action was triggered, not that a screen did anything: a handler that
    // finds no suitable screen still counts.
    if (!a || !a->isEnabled())
        return false;
    a->trigger();
    return true;
}

namespace {

MjBaseForm* activeRecordForm()
{
    // Null when no screen is active or the active one is not an MjBaseForm; the buttons then do
    // nothing.
    return qobject_cast<MjBaseForm*>(oApp().activeForm());
}

} // namespace

MjToolbar::MjToolbar(QWidget* parent)
    : MjToolbarBase(QStringLiteral("mjtoolbar"), parent)
{
    addButton(QStringLiteral("cmdNew"), QStringLiteral("新增"), [] {
        if (MjBaseForm* f = activeRecordForm())
            f->addnew();
    });
    addButton(QStringLiteral("cmdClose"), QStringLiteral("關閉"), [] {
        if (MjBaseForm* f = activeRecordForm())
            f->close();
    });
    addButton(QStringLiteral("cmdSave"), QStringLiteral("保存"), [] {
        if (MjBaseForm* f = activeRecordForm())
            f->save();
    });
    addButton(QStringLiteral("cmdRestore"), QStringLiteral("還原"), [] {
        if (MjBaseForm* f = activeRecordForm())
            f->restore();
    });
    addSeparator();
    addButton(QStringLiteral("cmdFirst"), QStringLiteral("第一條記錄"), [] {
        if (MjBaseForm* f = activeRecordForm())
            f->first();
    });
    addButton(QStringLiteral("cmdPrior"), QStringLiteral("上一條記錄"), [] {
        if (MjBaseForm* f = activeRecordForm())
            f->prior();
    });
    addButton(QStringLiteral("cmdNext"), QStringLiteral("下一條記錄"), [] {
        if (MjBaseForm* f = activeRecordForm())
            f->next();
    });
    addButton(QStringLiteral("cmdLast"), QStringLiteral("最後一條記錄"), [] {
        if (MjBaseForm* f = activeRecordForm())
            f->last();
    });
}

MjGzToolbar::MjGzToolbar(QWidget* parent)
    : MjToolbarBase(QStringLiteral("mjgztoolbar"), parent)
{
    for (int i = 1; i <= 4; ++i) {
        const QString name = QStringLiteral("Command%1").arg(i);
        // The name stands in as the text until refresh() puts the screen's caption there; the
        // tooltip keeps the name.
        addButton(name, name, [name] {
            if (QWidget* f = oApp().activeForm()) {
                // findChild() searches all levels below the screen and finds hidden widgets too. A
                // disabled button ignores click().
                if (auto* b = f->findChild<QAbstractButton*>(name))
                    b->click();
            }
        });
    }
    addSeparator();
    auto invoke = [](const char* slot) {
        // Only the pointer is captured, so slot must outlive the toolbar, as a string literal
        // does.
        return [slot] {
            if (QWidget* f = oApp().activeForm())
                QMetaObject::invokeMethod(f, slot);
        };
    };
    // Not "重新計算": the sheet's Command2 carries that caption for reloading every row.
    addButton(QStringLiteral("cmdRecalc"), QStringLiteral("計算本行"), invoke("recalculate"));
    addButton(QStringLiteral("cmdExcel"), QStringLiteral("導出"), invoke("toexcel"));
    addButton(QStringLiteral("cmdFind"), QStringLiteral("查找"), invoke("findrecord"));
    addButton(QStringLiteral("cmdSave"), QStringLiteral("保存"), invoke("save"));
    // The signal covers later changes; the direct call below sets the buttons for the screen
    // active now.
    connect(&oApp(), &MjApplication::stateChanged, this, &MjGzToolbar::refresh);
    refresh();
}

void MjGzToolbar::refresh()
{
    QWidget* f = oApp().activeForm();
    auto hasSlot = [f](const char* slot) {
        // indexOfMethod() needs the full signature with parentheses, "save()", whereas
        // invokeMethod() above takes the bare name. The two spellings of a slot must be kept in
        // step.
        return f && f->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(slot)) >= 0;
    };
    for (int i = 1; i <= 4; ++i) {
        QAction* a = button(QStringLiteral("Command%1").arg(i));
        const auto* b = f ? f->findChild<QAbstractButton*>(a->objectName()) : nullptr;
        // Existence decides, not visibility, because the screen's own button may be hidden.
        a->setVisible(b != nullptr);
        if (b)
            a->setText(b->text());
    }
    // These lookups are dereferenced unchecked, so the names must stay the same as in the
    // constructor.
    button(QStringLiteral("cmdRecalc"))->setVisible(hasSlot("recalculate()"));
    button(QStringLiteral("cmdExcel"))->setVisible(hasSlot("toexcel()"));
    button(QStringLiteral("cmdFind"))->setVisible(hasSlot("findrecord()"));
    button(QStringLiteral("cmdSave"))->setVisible(hasSlot("save()"));
}

MjQuickToolBar::MjQuickToolBar(QWidget* parent)
    : MjToolbarBase(QStringLiteral("oQuickToolBar"), parent)
{
    m_targets = { { QStringLiteral("cmdTimeZone"), QStringLiteral("timezone") },
        { QStringLiteral("cmdTimeSetup"), QStringLiteral("timer") },
        { QStringLiteral("cmdLoginCard"), QStringLiteral("getcard") },
        { QStringLiteral("cmdSendCard"), QStringLiteral("ordentry") } };
    const QList<QPair<QString, QString>> buttons { { QStringLiteral("cmdTimeZone"), QStringLiteral("時區") },
        { QStringLiteral("cmdTimeSetup"), QStringLiteral("時鐘") },
        { QStringLiteral("cmdLoginCard"), QStringLiteral("讀卡") },
        { QStringLiteral("cmdSendCard"), QStringLiteral("發卡") } };
    for (const auto& b : buttons) {
        const QString name = b.first;
        // The target is looked up at the click, so a later setTarget() takes effect without
        // rebuilding the button.
        addButton(name, b.second, [this, name] { oApp().DoForm(target(name)); });
    }
}

void MjQuickToolBar::setTarget(const QString& button, const QString& formName)
{
    // Keys are case-sensitive here, unlike in button(): "cmdtimezone" would add an entry that the
    // button cmdTimeZone does not read.
    m_targets.insert(button, formName);
}

QString MjQuickToolBar::target(const QString& button) const
{
    return m_targets.value(button);
}

namespace {

QHash<QString, ToolbarFactory>& toolbars()
{
    // Built on first use, so a registration made during static initialisation elsewhere finds the
    // table ready. Keys must be lower case, as both functions below look them up that way.
    static QHash<QString, ToolbarFactory> t {
        { QStringLiteral("mjtoolbar"), [](QWidget* p) -> MjToolbarBase* { return new MjToolbar(p); } },
        { QStringLiteral("mjgztoolbar"), [](QWidget* p) -> MjToolbarBase* { return new MjGzToolbar(p); } },
    };
    return t;
}

} // namespace

void registerToolbar(const QString& className, const ToolbarFactory& factory)
{
    // Registering a name again replaces its factory, the built-in ones included.
    toolbars().insert(className.toLower(), factory);
}

MjToolbarBase* createToolbar(const QString& className, QWidget* parent)
{
    // " MjToolbar " finds "mjtoolbar"; an unknown name gives nullptr, which the caller must check.
    const auto it = toolbars().constFind(className.trimmed().toLower());
    return it == toolbars().constEnd() ? nullptr : (*it)(parent);
}

} // namespace tormic
