/*
 * Turns the [Report] section of the settings into menu bars and works out what choosing a bar
 * should open. definbar() collects the bars and their files; commandLine() then resolves a
 * program's line, and reportLayoutPath() a report's file. Both accept backslashes and look under
 * the program's folder for relative paths. The preview function is kept here as a replaceable
 * callback.
 */
#include "shell/extramenu.h"

#include "platform/runtime/profile.h"
#include "platform/runtime/progfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace shell {

namespace {

const int kReadSize = 87;

QString read(const QString& key)
{
    return rt::iniText(QStringLiteral("Report"), key, kReadSize);
}

bool present(const QString& key)
{
    return rt::iniHas(QStringLiteral("Report"), key);
}

} // namespace

ExtraMenu definbar()
{
    ExtraMenu menu;
    // A fresh QVariant is invalid rather than false, so absent bars need the value set.
    for (QVariant& v : menu.reportfile)
        v = false;
    for (QVariant& v : menu.exefile)
        v = false;
    for (int n = 1; n <= 18; ++n) {
        const QString custom = QStringLiteral("CustomReport%1").arg(n);
        // The key's presence makes the bar exist; its value decides whether it is enabled.
        // "CustomReport3=0" gives a visible but disabled bar 3.
        if (!present(custom))
            continue;
        menu.reportfile[n] = read(QStringLiteral("ReportFile%1").arg(n));
        menu.bars << ExtraBar { n, read(QStringLiteral("ReportName%1").arg(n)), rt::leadingNumber(read(custom)) == 1 };
    }
    menu.bars << ExtraBar { 19, QString(), false };
    for (int n = 1; n <= 8; ++n) {
        const QString custom = QStringLiteral("CustomEXE%1").arg(n);
        if (!present(custom))
            continue;
        menu.exefile[n] = read(QStringLiteral("EXEFile%1").arg(n));
        // Programs are numbered after the separator: n = 3 becomes bar 22, while its file stays in
        // exefile[3].
        menu.bars << ExtraBar { 19 + n, read(QStringLiteral("EXEName%1").arg(n)),
            rt::leadingNumber(read(custom)) == 1 };
    }
    return menu;
}

Launch commandLine(const QString& line)
{
    Launch launch;
    QStringList words = QProcess::splitCommand(line);
    if (words.isEmpty())
        return launch;
    QString program = words.takeFirst();
    launch.arguments = words;
    // Paths in the file are written the Windows way, with backslashes.
    const QString slashed = QString(program).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(slashed).isAbsolute()) {
        launch.program = slashed;
    } else {
        const QString local = rt::resolveNoCase(rt::programFolder(), slashed);
        // Anything with a slash stays under the program's folder even when no file is there, so it
        // is not looked up through PATH.
        if (QFileInfo(local).isFile() || slashed.contains(QLatin1Char('/')))
            launch.program = local;
        else
            launch.program = slashed; // a bare name not in the program's folder: found through PATH
    }
    return launch;
}

QString reportLayoutPath(const QString& path)
{
    const QString slashed = path.trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (slashed.isEmpty())
        return QString();
    if (QFileInfo(slashed).isAbsolute())
        return QFileInfo(slashed).isFile() ? slashed : QString();
    const QString local = rt::resolveNoCase(rt::programFolder(), slashed);
    if (QFileInfo(local).isFile())
        return local;
    // The folder part is dropped here: "forms\a.x" is searched for as "a.x".
    return rt::findInSearchPath(QFileInfo(slashed).fileName());
}

} // namespace shell

namespace shell {

namespace {

std::function<void(const QString&)>& previewHolder()
{
    // Built on first use and empty until setReportPreview() is called, so callers must test it
    // before calling it.
    static std::function<void(const QString&)> p;
    return p;
}

} // namespace

void setReportPreview(const std::function<void(const QString& layoutPath)>& preview)
{
    previewHolder() = preview;
}

const std::function<void(const QString& layoutPath)>& reportPreview()
{
    return previewHolder();
}

} // namespace shell
