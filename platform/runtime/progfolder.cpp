/*
 * Builds paths from one program folder and finds files under it whatever the case of their names.
 * The folder lives in a single process-wide slot that programFolder() fills on first use and
 * setProgramFolder() replaces. progPath() hands it to resolveNoCase(), which walks the path
 * against what is on disk, and the search functions build on those two.
 */
#include "platform/runtime/progfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace rt {

namespace {
QString& folderSlot()
{
    static QString folder;
    return folder;
}
} // namespace

QString programFolder()
{
    QString& f = folderSlot();
    // Decided once: if the first call comes before the application object exists, the current
    // folder is kept even after the object is created.
    if (f.isEmpty()) {
        if (QCoreApplication::instance())
            f = QCoreApplication::applicationDirPath();
        else
            f = QDir::currentPath();
    }
    return f;
}

void setProgramFolder(const QString& folder)
{
    // Made absolute now, so a later change of the current folder does not move it.
    QString f = QDir::cleanPath(QDir(folder).absolutePath());
    folderSlot() = f;
}

QString joinPath(const QString& folder, const QString& relative)
{
    if (folder.isEmpty())
        return relative;
    if (relative.isEmpty())
        return folder;
    QString left = folder;
    QString right = relative;
    right.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The length test keeps the root "/" from being emptied.
    while (left.size() > 1 && left.endsWith(QLatin1Char('/')))
        left.chop(1);
    // Leading separators go, so the result stays a path below the folder: "data/" and "\x.db" give
    // "data/x.db".
    while (right.startsWith(QLatin1Char('/')))
        right.remove(0, 1);
    if (left == QLatin1String("/"))
        return left + right;
    return left + QLatin1Char('/') + right;
}

QString progPath(const QString& relative)
{
    return resolveNoCase(programFolder(), relative);
}

QString resolveNoCase(const QString& base, const QString& relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = base;
    bool matching = true;
    for (const QString& part : parts) {
        if (matching) {
            const QString exact = joinPath(current, part);
            // The exact spelling is tried first; it saves listing the folder and wins over an
            // entry that differs only in case.
            if (QFileInfo::exists(exact)) {
                current = exact;
                continue;
            }
            QDir dir(current);
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            QString found;
            for (const QString& e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    found = e;
                    break;
                }
            }
            if (!found.isEmpty()) {
                current = joinPath(current, found);
                continue;
            }
            // Below a missing component there is nothing to match, so the rest is appended as
            // given. If only "data" exists, "DATA/New/x" becomes "data/New/x" under the base.
            matching = false;
        }
        current = joinPath(current, part);
    }
    return current;
}

QStringList searchPath()
{
    static const char* const folders[] = {"PROGS", "FORMS", "LIBS", "MENUS", "data", "OTHER",
                                          "REPORTS", "INCLUDE", "HELP", "bitmaps"};
    QStringList out;
    for (const char* f : folders)
        out << progPath(QString::fromLatin1(f));
    return out;
}

QString findInSearchPath(const QString& fileName)
{
    // The program folder itself comes before the listed folders.
    const QString direct = progPath(fileName);
    if (QFileInfo::exists(direct))
        return direct;
    for (const QString& folder : searchPath()) {
        const QString candidate = resolveNoCase(folder, fileName);
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

QString folderOfProgram(const QString& programPath)
{
    QString p = programPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype cut = p.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        return QDir::currentPath();
    if (cut == 0)
        return QStringLiteral("/");
    // The separator is left out: "C:\app\run.exe" gives "C:/app".
    return p.left(cut);
}

} // namespace rt
