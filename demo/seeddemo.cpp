// seeddemo <site.json>: registers the controller simulator's demo site in the
// program's database (the program's folder is this program's own), unless the
// register already has doors in use, and configures the speed of its serial line.
#include "demo/demosite.h"
#include "platform/runtime/database.h"
#include "platform/runtime/progfolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <cstdio>

void registerSubsystems(); // generated: every subsystem in build order

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: seeddemo <site.json>\n");
        return 2;
    }
    rt::setProgramFolder(rt::folderOfProgram(QCoreApplication::applicationFilePath()));
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "seeddemo: %s cannot be read\n", argv[1]);
        return 1;
    }
    const QJsonDocument site = QJsonDocument::fromJson(file.readAll());
    // The whole schema, as the program itself creates it.
    registerSubsystems();
    QString error;
    if (!rt::Database::open(&error)) {
        std::fprintf(stderr, "seeddemo: %s\n", qPrintable(error));
        return 1;
    }
    QString message;
    const bool seeded = demo::seedDemoSite(site.object(), &message);
    rt::Database::close();
    std::fprintf(seeded ? stdout : stderr, "seeddemo: %s\n", qPrintable(message));
    std::fflush(nullptr);
    // The serial controllers answer only at a configured speed, whether the
    // register was seeded now or before.
    const bool speed = demo::setDemoSpeed(site.object(), &message);
    std::fprintf(speed ? stdout : stderr, "seeddemo: %s\n", qPrintable(message));
    return speed ? 0 : 1;
}
