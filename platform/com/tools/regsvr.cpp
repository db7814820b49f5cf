// Registers in-process servers in the class registry, or with -u removes them:
//   regsvr [-u] library...
// Each library's own DllRegisterServer / DllUnregisterServer does the work.
#include "platform/com/host.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool unregister = args.removeAll(QStringLiteral("-u")) > 0;
    QTextStream err(stderr);
    if (args.isEmpty()) {
        err << "usage: regsvr [-u] library...\n";
        return 2;
    }
    int failed = 0;
    for (const QString& path : args) {
        com::Server server(QFileInfo(path).absoluteFilePath());
        QString why;
        if (!server.load(&why)) {
            err << path << ": " << why << "\n";
            ++failed;
            continue;
        }
        const com::HRESULT code = unregister ? server.unregisterServer() : server.registerServer();
        if (!com::succeeded(code)) {
            err << path << ": " << (unregister ? "DllUnregisterServer" : "DllRegisterServer") << " failed (0x"
                << QString::number(quint32(code), 16).toUpper() << ")\n";
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
