#pragma once

// What the about box asks of the operating system: the distribution's name
// (from os-release), the kernel (from uname) and the path of a system-information
// program found on PATH.

#include <QString>
#include <QStringList>

namespace shell {

struct SystemInfo {
    QString distribution; // PRETTY_NAME, else NAME, of os-release; empty when unknown
    QString kernel; // "Linux 6.1.0-18-amd64"
};

// Reads `osRelease` (default /etc/os-release, then /usr/lib/os-release) and uname.
SystemInfo systemInfo(const QString& osRelease = QString());
// The value of PRETTY_NAME (else NAME) in os-release text.
QString distributionFrom(const QByteArray& osReleaseText);

// The system-information programs looked for, in order of preference.
QStringList systemInfoPrograms();
// The first of them that is an executable file in one of the folders of `path`
// (a PATH value; empty = the process's PATH); empty when none.
QString findSystemInfoProgram(const QString& path = QString());

} // namespace shell
