#include "platform/ctlsim/control.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>

namespace ctlsim {

QString controlCommand(const QString& socketPath, const QString& line, int timeoutMs)
{
    QLocalSocket socket;
    // A relative path counts from the current folder (a bare name would
    // otherwise be sought in the temporary folder).
    socket.connectToServer(QFileInfo(socketPath).absoluteFilePath());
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
