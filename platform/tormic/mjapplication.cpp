#include "platform/tormic/mjapplication.h"

#include "platform/runtime/prompter.h"
#include "platform/tormic/mjbaseform.h"
#include "platform/tormic/widgetprompter.h"

#include <QStatusBar>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QVBoxLayout>
#include <memory>

namespace tormic {

namespace {

QHash<QString, FormFactory>& forms()
{
    static QHash<QString, FormFactory> f;
    return f;
}

struct Handlers {
    std::function<bool()> login;
    std::function<void(MjApplication&)> menu;
    std::function<void()> splash;
};

Handlers& handlers()
{
    static Handlers h;
    return h;
}

std::unique_ptr<MjApplication>& appHolder()
{
    static std::unique_ptr<MjApplication> a;
    return a;
}

// The main window: closing it ends the run like the menu's exit.
class MainWindow : public QMainWindow {
public:
    using QMainWindow::QMainWindow;
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QMainWindow::resizeEvent(e);
        if (onResize)
            onResize();
    }
};

// The toolbar class a screen shows while it is active; empty for none.
QString toolbarClassOf(const QWidget* w)
{
    if (const auto* base = qobject_cast<const MjBaseForm*>(w))
        return base->ctoolbar;
    return w->property("ctoolbar").toString();
}

// The window a widget belongs to; a menu counts as part of the window it drops from.
QWidget* hostWindow(QWidget* w)
{
    while (w && qobject_cast<QMenu*>(w) && w->parentWidget())
        w = w->parentWidget();
    return w ? w->window() : nullptr;
}

bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

void registerForm(const QString& name, const FormFactory& factory)
{
    forms().insert(name.toLower(), factory);
}

bool hasForm(const QString& name)
{
    return forms().contains(name.toLower());
}

QWidget* createForm(const QString& name, QWidget* parent)
{
    const auto it = forms().constFind(name.toLower());
    if (it == forms().constEnd())
        return nullptr;
    return (*it)(parent);
}

MjApplication::MjApplication()
{
    auto* main = new MainWindow;
    m_main = main;
    m_main->setObjectName(QStringLiteral("screen"));
    m_main->setWindowTitle(QStringLiteral("VARNEL"));
    m_main->resize(1024, 720);
    auto* central = new QWidget(m_main);
    central->setObjectName(QStringLiteral("centralScreen"));
    m_main->setCentralWidget(central);
    m_welcome = new QLabel(central);
    m_welcome->setObjectName(QStringLiteral("oWelcome"));
    m_welcome->hide();
    main->onResize = [this] { placeWelcome(); };
    m_quick = new MjQuickToolBar(m_main);
    m_main->addToolBar(Qt::TopToolBarArea, m_quick);
    connect(m_quick, &MjToolbarBase::buttonStateChanged, this, &MjApplication::stateChanged);
    qApp->installEventFilter(this);
}

MjApplication::~MjApplication()
{
    // The application object may outlive the QApplication (a static at exit).
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    delete m_main;
}

int MjApplication::Do()
{
    if (handlers().splash)
        handlers().splash();
    login();
    domenu();
    m_main->show();
    placeWelcome();
    return QApplication::exec();
}

bool MjApplication::login()
{
    if (!handlers().login)
        return true; // no login dialog installed: the run goes on without an operator
    const bool ok = handlers().login();
    Q_EMIT stateChanged();
    return ok;
}

void MjApplication::setLoginHandler(const std::function<bool()>& handler)
{
    handlers().login = handler;
}

void MjApplication::setOperator(const QString& employeeId, const QString& level)
{
    m_employeeId = employeeId;
    m_level = level;
}

void MjApplication::domenu()
{
    if (handlers().menu)
        handlers().menu(*this);
}

void MjApplication::setMenuBuilder(const std::function<void(MjApplication&)>& builder)
{
    handlers().menu = builder;
}

void MjApplication::setSplash(const std::function<void()>& splash)
{
    handlers().splash = splash;
}

QWidget* MjApplication::DoForm(const QString& name)
{
    if (!hasForm(name)) {
        rt::alert(QStringLiteral("「%1」畫面尚未建立。").arg(name), rt::MB_ICONINFORMATION, QStringLiteral("信息"));
        return nullptr;
    }
    QWidget* w = createForm(name, m_main);
    if (!w)
        return nullptr;
    if (auto* base = qobject_cast<MjBaseForm*>(w)) {
        if (!base->initialised() && !base->Init()) {
            delete w;
            return nullptr;
        }
    }
    if (!w->isWindow())
        w->setWindowFlags(w->windowFlags() | Qt::Window);
    if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isModal()) {
        if (toolbarClassOf(w).trimmed().isEmpty())
            dialog->setWindowModality(Qt::ApplicationModal);
        else
            holdModal(w);
    }
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setProperty("tormicScreen", true);
    w->show();
    w->raise();
    w->activateWindow();
    formActivated(w);
    return w;
}

void MjApplication::holdModal(QWidget* screen)
{
    // Qt's modality would block the program's window as a whole, and with it the
    // toolbar that is the screen's only way to its operations: the screen is shown
    // without it, and the windows open below it are kept from input here instead.
    screen->setWindowModality(Qt::NonModal);
    ModalScreen held;
    held.screen = screen;
    held.below << QPointer<QWidget>(m_main);
    for (QWidget* t : QApplication::topLevelWidgets()) {
        if (t != screen && t != m_main && t->isVisible())
            held.below << QPointer<QWidget>(t);
    }
    m_modal << held;
}

QWidget* MjApplication::blockingScreen(const QWidget* w) const
{
    if (!w)
        return nullptr;
    // The screen's own toolbar stays in reach.
    if (m_toolbar && (w == m_toolbar.data() || m_toolbar->isAncestorOf(w)))
        return nullptr;
    const QWidget* window = hostWindow(const_cast<QWidget*>(w));
    for (auto it = m_modal.crbegin(); it != m_modal.crend(); ++it) {
        QWidget* screen = it->screen;
        if (!screen || !screen->isVisible())
            continue;
        if (window == screen)
            return nullptr;
        for (const QPointer<QWidget>& below : it->below) {
            if (below.data() == window)
                return screen;
        }
    }
    return nullptr;
}

bool MjApplication::blocksEvent(QObject* receiver, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Events reach a window's widgets through the window, which hands them on:
    // they are held at the widget they are meant for, so that the toolbar's
    // still arrive.
    QWidget* target = nullptr;
    if (receiver->isWidgetType()) {
        target = static_cast<QWidget*>(receiver);
    } else if (type == QEvent::Shortcut) {
        // A menu bar's shortcut reaches the program from any window: it is held
        // while every place of its action lies below a modal screen.
        auto* action = qobject_cast<QAction*>(receiver);
        if (!action)
            return false;
        bool placed = false;
        for (QObject* o : action->associatedObjects()) {
            if (!o->isWidgetType())
                continue;
            placed = true;
            if (!blockingScreen(static_cast<QWidget*>(o)))
                return false;
        }
        return placed;
    }
    if (!target)
        return false;
    if (type == QEvent::Close) {
        // The window manager's close box of a window below the screen.
        if (!event->spontaneous() || !blockingScreen(target))
            return false;
        event->ignore();
        return true;
    }
    if (!isInputEvent(type) || !blockingScreen(target))
        return false;
    // An accepted override keeps the key from becoming a shortcut.
    if (type == QEvent::ShortcutOverride)
        event->accept();
    else
        event->ignore();
    return true;
}

void MjApplication::ShowNavToolBar(const QString& className)
{
    if (m_toolbar && m_toolbar->className().compare(className, Qt::CaseInsensitive) == 0)
        return;
    ReleaseNavToolBar();
    if (className.trimmed().isEmpty())
        return;
    m_toolbar = createToolbar(className, m_main);
    if (!m_toolbar)
        return;
    m_main->addToolBar(Qt::TopToolBarArea, m_toolbar);
    m_toolbar->show();
    connect(m_toolbar, &MjToolbarBase::buttonStateChanged, this, &MjApplication::stateChanged);
    Q_EMIT stateChanged();
}

void MjApplication::ReleaseNavToolBar()
{
    if (!m_toolbar)
        return;
    m_main->removeToolBar(m_toolbar);
    delete m_toolbar.data();
    m_toolbar = nullptr;
    Q_EMIT stateChanged();
}

bool MjApplication::setBackPicture(const QString& path)
{
    if (path.isEmpty()) {
        m_welcomePixmap = QPixmap();
        m_welcome->clear();
        m_welcome->hide();
        m_backPicture.clear();
        m_main->update();
        return true;
    }
    QPixmap pixmap(path);
    if (pixmap.isNull())
        return false;
    m_welcomePixmap = pixmap;
    m_backPicture = path;
    m_welcome->setPixmap(pixmap);
    m_welcome->resize(pixmap.size());
    placeWelcome();
    m_welcome->show();
    m_main->update();
    return true;
}

void MjApplication::placeWelcome()
{
    if (m_welcomePixmap.isNull())
        return;
    const QWidget* area = m_main->centralWidget();
    m_welcome->move((area->width() - m_welcome->width()) / 2, (area->height() - m_welcome->height()) / 2);
}

bool MjApplication::isScreenWindow(const QWidget* w) const
{
    if (!w || !w->isWindow() || w == m_main || !w->isVisible())
        return false;
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    if (qobject_cast<const QMenu*>(w))
        return false;
    const QString name = w->objectName();
    return name != QLatin1String("tormicWaitWindow") && name != QLatin1String("qianyan");
}

bool MjApplication::isTrackedScreen(const QWidget* w) const
{
    // Message boxes, file dialogs and progress windows come and go over a screen
    // without making it any less the active one.
    return isScreenWindow(w)
           && (w->property("tormicScreen").toBool() || qobject_cast<const MjBaseForm*>(w)
               || w->objectName().startsWith(QLatin1String("frm"), Qt::CaseInsensitive));
}

QWidget* MjApplication::activeForm() const
{
    if (isTrackedScreen(m_active))
        return m_active;
    // The screen last active has gone: another open screen takes its place.
    const QWidgetList all = QApplication::topLevelWidgets();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (isTrackedScreen(*it))
            return *it;
    }
    return nullptr;
}

bool MjApplication::anyFormOpen() const
{
    const QWidgetList all = QApplication::topLevelWidgets();
    for (const QWidget* w : all) {
        if (isScreenWindow(w))
            return true;
    }
    return false;
}

bool MjApplication::formOpen(const QString& formName) const
{
    const QWidgetList all = QApplication::topLevelWidgets();
    for (const QWidget* w : all) {
        if (w != m_main && w->isVisible() && w->objectName().compare(formName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void MjApplication::formActivated(QWidget* w)
{
    if (!isTrackedScreen(w))
        return;
    m_active = w;
    // Every screen shows its caption in the main window's status line while active.
    if (m_main)
        m_main->statusBar()->showMessage(w->windowTitle());
    ShowNavToolBar(toolbarClassOf(w)); // none removes the toolbar
    Q_EMIT stateChanged();
}

bool MjApplication::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_modal.isEmpty()) {
        // A screen closed is deleted (DoForm's screens delete themselves on close).
        m_modal.removeIf([](const ModalScreen& m) { return m.screen.isNull(); });
    }
    if (!m_modal.isEmpty()) {
        if (blocksEvent(watched, event))
            return true;
        if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
            // The window manager activates the window clicked, also the program's
            // window when its toolbar is clicked: the keyboard stays with the screen.
            auto* w = static_cast<QWidget*>(watched);
            if (QWidget* screen = blockingScreen(w); screen && w->isWindow()) {
                QPointer<QWidget> held(screen);
                QMetaObject::invokeMethod(
                    this,
                    [held] {
                        QWidget* active = QApplication::activeWindow();
                        if (held && held->isVisible() && !QApplication::activeModalWidget()
                            && !QApplication::activePopupWidget() && active && oApp().blockingScreen(active) == held)
                            held->activateWindow();
                    },
                    Qt::QueuedConnection);
            }
        }
    }
    if (watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::WindowActivate:
        case QEvent::Show:
            if (w->isWindow() && w != m_main)
                formActivated(w);
            break;
        case QEvent::Hide:
        case QEvent::Close: {
            // The status line names the active screen only: when the screen (or a
            // dialog) whose caption it shows goes, the next screen's caption
            // takes its place, or the main window's own empty line.
            const bool wasActive = w == m_active.data();
            const bool named = m_main && w->isWindow() && w != m_main && !w->windowTitle().isEmpty()
                && m_main->statusBar()->currentMessage() == w->windowTitle();
            if (wasActive || named) {
                // Settle after the window is gone, so the next screen (if any) takes over.
                QMetaObject::invokeMethod(
                    this,
                    [this, wasActive] {
                        if (QWidget* next = activeForm()) {
                            formActivated(next);
                            return;
                        }
                        if (m_main)
                            m_main->statusBar()->clearMessage();
                        if (wasActive) {
                            m_active = nullptr;
                            ReleaseNavToolBar();
                            Q_EMIT stateChanged();
                        }
                    },
                    Qt::QueuedConnection);
            }
            break;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void MjApplication::quit()
{
    if (m_quitHandler) {
        m_quitHandler();
        return;
    }
    QCoreApplication::exit(0);
}

void MjApplication::setQuitHandler(const std::function<void()>& handler)
{
    m_quitHandler = handler;
}

MjApplication& oApp()
{
    auto& a = appHolder();
    if (!a)
        a = std::make_unique<MjApplication>();
    return *a;
}

void releaseApp()
{
    appHolder().reset();
}

bool formisobject()
{
    return qobject_cast<MjBaseForm*>(oApp().activeForm()) != nullptr;
}

bool toolbarenabled(const QString& name)
{
    const MjToolbarBase* t = oApp().oToolbar();
    return t && t->buttonEnabled(name);
}

} // namespace tormic
