// Developer tool: starts the program as the start-up program does, waits for
// the main window, saves a picture of the screen (and, when a pad is named, of
// that pad's menu opened; for "form:NAME" of that screen opened, four seconds
// later), then ends. Run by scripts/screenshot under Xvfb.
//   varnel_screenshot <program folder> <out.png> [padName | form:NAME ...]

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
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <cstdio>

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

QString withSuffix(const QString& out, const QString& pad)
{
    QFileInfo fi(out);
    return fi.path() + QLatin1Char('/') + fi.completeBaseName() + QLatin1Char('-') + pad + QStringLiteral(".png");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <program folder> <out.png> [pad ...]\n", argv[0]);
        return 2;
    }
    tormic::installApplicationLook();
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString out = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    QStringList pads;
    for (int i = 3; i < argc; ++i)
        pads << QString::fromLocal8Bit(argv[i]);

    tormic::WidgetPrompter prompter;
    rt::setPrompter(&prompter);
    registerSubsystems();
    // The picture is of the main window: the run goes on without the login dialog.
    tormic::MjApplication::setLoginHandler(nullptr);
    shell::ApplicationHooks hooks;
    hooks.create = [] {
        tormic::oApp().setQuitHandler([] { QCoreApplication::exit(0); });
        return true;
    };
    hooks.run = [&] {
        auto* poll = new QTimer(&app);
        auto step = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, [=] {
            QMainWindow* main = tormic::oApp().mainWindow();
            if (!main->isVisible())
                return;
            const int s = (*step)++;
            if (s == 2)
                save(out);
            const int pad = (s - 3) / 2;
            if (s >= 3 && pad < pads.size() && pads.at(pad).startsWith(QLatin1String("form:"))) {
                // A screen: opened, then saved once it has had time to work.
                static int waited = 0;
                const QString name = pads.at(pad).mid(5);
                if (waited == 0)
                    tormic::oApp().DoForm(name);
                if (++waited < 10) {
                    --*step;
                    return;
                }
                waited = 0;
                save(withSuffix(out, name));
                ++*step;
            } else if (s >= 3 && pad < pads.size()) {
                shell::MainMenu* menu = shell::currentMenu();
                QMenu* m = menu ? menu->pad(pads.at(pad)) : nullptr;
                if ((s - 3) % 2 == 0 && m) {
                    main->menuBar()->setActiveAction(m->menuAction());
                } else if (m) {
                    save(withSuffix(out, pads.at(pad)));
                    m->hide();
                }
            } else if (s >= 3) {
                QCoreApplication::exit(0);
            }
        });
        poll->start(400);
        tormic::oApp().Do();
    };
    hooks.release = [] { tormic::releaseApp(); };
    // The controllers' library is bound from the program's folder, not this tool's.
    rt::setProgramFolder(folder);
    const int rc = shell::startup(folder + QStringLiteral("/varnel"), hooks);
    rt::setPrompter(nullptr);
    return rc;
}
