/*
 * Collects the distribution name and kernel version, and searches the PATH folders for a program
 * that shows system information. Whatever cannot be found is left as an empty string, so callers
 * need to test for that and get no separate error.
 */
#include "shell/sysinfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <sys/utsname.h>

namespace shell {

QString distributionFrom(const QByteArray& osReleaseText)
{
    QString pretty, name;
    for (const QByteArray& raw : osReleaseText.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" (-1) and lines with nothing before it (0).
        if (eq <= 0 || line.startsWith(QLatin1Char('#')))
            continue;
        const QString key = line.left(eq);
        QString value = line.mid(eq + 1).trimmed();
        // Removes one pair of matching quotes; the length test keeps a lone quote from being taken
        // as both ends.
        if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')))
            && value.endsWith(value.at(0)))
            value = value.mid(1, value.size() - 2);
        if (key == QLatin1String("PRETTY_NAME"))
            pretty = value;
        else if (key == QLatin1String("NAME"))
            name = value;
    }
    return pretty.isEmpty() ? name : pretty;
}

SystemInfo systemInfo(const QString& osRelease)
{
    SystemInfo info;
    const QStringList candidates = osRelease.isEmpty()
        ? QStringList { QStringLiteral("/etc/os-release"), QStringLiteral("/usr/lib/os-release") }
        : QStringList { osRelease };
    // The first file that opens ends the search, even if it holds no name.
    for (const QString& file : candidates) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) {
            info.distribution = distributionFrom(f.readAll());
            break;
        }
    }
    struct utsname u { };
    if (uname(&u) == 0)
        info.kernel = QStringLiteral("%1 %2").arg(QString::fromLocal8Bit(u.sysname), QString::fromLocal8Bit(u.release));
    return info;
}

QStringList systemInfoPrograms()
{
    return { QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"),
        QStringLiteral("gnome-system-monitor") };
}

QString findSystemInfoProgram(const QString& path)
{
    const QString value
        = path.isEmpty() ? QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH")) : path;
    const QStringList folders = value.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Programs form the outer loop, so preference outranks folder order: hardinfo2 in the last
    // folder is chosen over hardinfo in the first.
    for (const QString& program : systemInfoPrograms()) {
        for (const QString& folder : folders) {
            const QFileInfo candidate(QDir(folder).filePath(program));
            if (candidate.isFile() && candidate.isExecutable())
                return candidate.absoluteFilePath();
        }
    }
    return QString();
}

} // namespace shell
