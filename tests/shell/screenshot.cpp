// Developer tool: starts the program as the start-up program does, waits for
// the main window, saves a picture of the screen, then takes the steps named
// and saves a picture after each, then ends. Run by scripts/screenshot under Xvfb.
//   varnel_screenshot <program folder> <out.png> [step ...]
// Steps: a pad name (padFile ... otherpad) opens that pad's menu; form:<screen>
// opens a screen by name and pictures it four seconds later, when it has had
// time to work; message shows a question box; filedialog shows the export's save
// dialog. "splash" saves the splash screen while it is up. Each picture is saved
// as out-<step>.png beside the first (a screen's as out-<screen>.png).

#include "platform/runtime/progfolder.h"
#include "platform/runtime/prompter.h"
#include "platform/tormic/mjapplication.h"
#include "platform/tormic/mjstyle.h"
#include "platform/tormic/widgetprompter.h"
#include "shell/forms/mainmenu.h"
#include "shell/startup.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <functional>

void registerSubsystems();

namespace {

void save(const QString& path)
{
    const QPixmap shot = QApplication::primaryScreen()->grabWindow(0);
    if (!shot.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

QString withSuffix(const QString& out, const QString& step)
{
    QFileInfo fi(out);
    const QString name = step.startsWith(QLatin1String("form:")) ? step.mid(5) : step;
    return fi.path() + QLatin1Char('/') + fi.completeBaseName() + QLatin1Char('-') + name + QStringLiteral(".png");
}

// Closes what a step opened: a dialog or message box on top, else an open menu, else the screen.
void closeTop()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(modal, &esc);
        if (modal->isVisible())
            modal->close();
        return;
    }
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->hide();
        return;
    }
    if (QWidget* screen = tormic::oApp().activeForm())
        screen->close();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <program folder> <out.png> [step ...]\n", argv[0]);
        return 2;
    }
    tormic::installApplicationLook();
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString out = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    QStringList steps;
    for (int i = 3; i < argc; ++i)
        steps << QString::fromLocal8Bit(argv[i]);

    tormic::WidgetPrompter prompter;
    rt::setPrompter(&prompter);
    registerSubsystems();
    // The picture is of the main window: the run goes on without the login dialog.
    tormic::MjApplication::setLoginHandler(nullptr);

    // The splash is up before the main window, while the start-up maintenance runs.
    if (steps.removeAll(QStringLiteral("splash")) > 0) {
        auto* watch = new QTimer(&app);
        QObject::connect(watch, &QTimer::timeout, [=] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("qianyan") && w->isVisible()) {
                    watch->stop();
                    save(withSuffix(out, QStringLiteral("splash")));
                    return;
                }
            }
        });
        watch->start(200);
    }

    shell::ApplicationHooks hooks;
    hooks.create = [] {
        tormic::oApp().setQuitHandler([] { QCoreApplication::exit(0); });
        return true;
    };
    hooks.run = [&] {
        // Each tick does one thing: open a step, picture it, close it.
        auto* poll = new QTimer(&app);
        auto work = std::make_shared<std::deque<std::function<void()>>>();
        work->push_back([] {}); // let the main window settle
        work->push_back([=] { save(out); });
        for (const QString& step : std::as_const(steps)) {
            work->push_back([=] {
                QMainWindow* main = tormic::oApp().mainWindow();
                // Opened from the event loop, so that a modal screen's own loop does not hold this one.
                QTimer::singleShot(0, [=] {
                    if (step.startsWith(QLatin1String("form:"))) {
                        tormic::oApp().DoForm(step.mid(5));
                    } else if (step == QLatin1String("message")) {
                        rt::prompter().messageBox(QStringLiteral("您是否想繼續﹖"), rt::MB_YESNOCANCEL | rt::MB_ICONQUESTION,
                            QStringLiteral("信息"));
                    } else if (step == QLatin1String("filedialog")) {
                        rt::prompter().putFile(QStringLiteral("保存文件"), QString(), QStringLiteral("Excel(*.xls)"),
                            { QStringLiteral("文件:"), QStringLiteral("保存") });
                    } else if (shell::MainMenu* menu = shell::currentMenu()) {
                        if (QMenu* m = menu->pad(step))
                            main->menuBar()->setActiveAction(m->menuAction());
                    }
                });
            });
            if (step.startsWith(QLatin1String("form:")))
                for (int wait = 0; wait < 6; ++wait)
                    work->push_back([] {});
            work->push_back([=] { save(withSuffix(out, step)); });
            work->push_back([] { closeTop(); });
        }
        QObject::connect(poll, &QTimer::timeout, [=] {
            QMainWindow* main = tormic::oApp().mainWindow();
            if (!main->isVisible())
                return;
            if (work->empty()) {
                QCoreApplication::exit(0);
                return;
            }
            const std::function<void()> next = work->front();
            work->pop_front();
            next();
        });
        poll->start(600);
        tormic::oApp().Do();
    };
    hooks.release = [] { tormic::releaseApp(); };
    // The controllers' library is bound from the program's folder, not this tool's.
    rt::setProgramFolder(folder);
    const int rc = shell::startup(folder + QStringLiteral("/varnel"), hooks);
    rt::setPrompter(nullptr);
    return rc;
}
