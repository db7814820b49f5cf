#include "shell/startup.h"

#include <QApplication>
#include <QMainWindow>
#include <memory>

void registerSubsystems(); // generated: every subsystem in build order

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    registerSubsystems();
    std::unique_ptr<QMainWindow> window;
    shell::ApplicationHooks hooks;
    hooks.create = [&] {
        window = std::make_unique<QMainWindow>();
        window->setWindowTitle(QStringLiteral("VARNEL"));
        return true;
    };
    hooks.run = [&] {
        window->show();
        app.exec();
    };
    hooks.release = [&] { window.reset(); };
    return shell::startup(QCoreApplication::applicationFilePath(), hooks);
}
