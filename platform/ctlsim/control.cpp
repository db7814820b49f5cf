#include "platform/ctlsim/control.h"

#include <QElapsedTimer>
#include <QLocalSocket>

namespace ctlsim {

QString controlCommand(const QString& socketPath, const QString& line, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(2000))
        return QStringLiteral("error: no control channel");
    socket.write(line.toUtf8() + '\n');
    socket.flush();
    QElapsedTimer timer;
    timer.start();
    while (!socket.canReadLine() && timer.elapsed() < timeoutMs)
        socket.waitForReadyRead(100);
    return QString::fromUtf8(socket.readLine()).trimmed();
}

} // namespace ctlsim
