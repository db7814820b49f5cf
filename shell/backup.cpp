#include "shell/backup.h"

#include "platform/runtime/database.h"
#include "platform/runtime/progfolder.h"
#include "platform/runtime/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

const QStringList& journalSuffixes()
{
    static const QStringList s { QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm") };
    return s;
}

CopyResult failure(const QString& file, const QString& reason)
{
    CopyResult r;
    r.ok = false;
    r.failedFile = file;
    r.reason = reason;
    return r;
}

CopyResult makeFolder(const QString& path)
{
    if (QFileInfo(path).isDir() || QDir().mkpath(path))
        return {};
    return failure(path, QStringLiteral("the folder cannot be created"));
}

QString osReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

SwitchSeam& seam()
{
    static SwitchSeam s;
    return s;
}

CopyResult copyOne(const QString& from, const QString& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return failure(from, in.errorString());
    rt::WholeFile out(to);
    if (!out.open())
        return failure(to, out.errorString());
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (!out.write(chunk))
            return failure(to, out.errorString());
    }
    if (in.error() != QFileDevice::NoError)
        return failure(from, in.errorString());
    if (!out.commit())
        return failure(to, out.errorString());
    return {};
}

// Closes the database for the time of a copy and opens it again afterwards.
class ClosedDatabase {
public:
    ClosedDatabase()
        : m_wasOpen(rt::Database::isOpen())
    {
        rt::Database::close();
    }
    CopyResult reopen(const CopyResult& copy)
    {
        if (!m_wasOpen)
            return copy;
        m_wasOpen = false;
        QString error;
        if (!rt::Database::open(&error) && copy.ok)
            return failure(rt::Database::containerPath(), error);
        return copy;
    }
    ~ClosedDatabase()
    {
        if (m_wasOpen)
            rt::Database::open();
    }

private:
    bool m_wasOpen;
};

// A set of folders is replaced whole: each new folder is built complete in a
// staging folder beside its target, then renamed ".<name>.new"; once every one
// is complete a marker beside them lists the targets, and only then are they
// switched in (target to ".<name>.old", ".new" to target, ".old" removed). A
// run stopped anywhere is settled by settleSwitches: without the marker the
// new folders are thrown away (the old set stays), with it the switch is
// carried to its end (the new set stands).
const QString kMarker = QStringLiteral(".switch-pending");

QString besideTarget(const QString& target, const QString& suffix)
{
    const QFileInfo fi(target);
    return rt::joinPath(fi.absolutePath(), QLatin1Char('.') + fi.fileName() + suffix);
}

QString markerOf(const QString& parent)
{
    return rt::joinPath(parent, kMarker);
}

bool removeTree(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.exists() && !fi.isSymLink())
        return true;
    if (fi.isDir() && !fi.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

// Renames a file or folder; on failure the system's reason is in `why`.
bool renamePath(const QString& from, const QString& to, QString* why)
{
    switchPoint(QStringLiteral("rename %1 to %2").arg(QFileInfo(from).fileName(), QFileInfo(to).fileName()));
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *why = osReason(errno);
    return false;
}

QStringList filesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QStringList subfoldersOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The switch of one target whose ".new" is complete, from wherever a stopped run left it.
CopyResult switchIn(const QString& target)
{
    const QString ready = besideTarget(target, QStringLiteral(".new"));
    const QString old = besideTarget(target, QStringLiteral(".old"));
    QString why;
    if (QFileInfo(ready).isDir()) {
        if (QFileInfo(target).exists()) {
            switchPoint(QStringLiteral("remove %1").arg(QFileInfo(old).fileName()));
            if (!removeTree(old))
                return failure(old, QStringLiteral("an earlier replaced folder cannot be removed"));
            if (!renamePath(target, old, &why))
                return failure(target, QStringLiteral("the folder cannot be moved aside: ") + why);
        }
        if (!renamePath(ready, target, &why))
            return failure(target, QStringLiteral("the new folder cannot be moved into place: ") + why);
    }
    if (QFileInfo(old).isDir()) {
        // Subfolders are not part of the copy: they stay with the folder.
        for (const QString& sub : subfoldersOf(old)) {
            const QString there = rt::joinPath(target, sub);
            if (!QFileInfo::exists(there) && !renamePath(rt::joinPath(old, sub), there, &why))
                return failure(there, QStringLiteral("a subfolder cannot be moved back: ") + why);
        }
        switchPoint(QStringLiteral("remove %1").arg(QFileInfo(old).fileName()));
        if (!removeTree(old))
            return failure(old, QStringLiteral("the replaced folder cannot be removed"));
    }
    return {};
}

// Builds the folder that is to replace `target`: what it holds now (linked, as
// files are only ever replaced, never written in place), with what `build`
// makes of it, complete as ".<name>.new".
CopyResult stage(const QString& target, const FolderBuild& build, int& copied)
{
    const QString staging = besideTarget(target, QStringLiteral(".staging"));
    const QString ready = besideTarget(target, QStringLiteral(".new"));
    if (!removeTree(staging) || !removeTree(ready))
        return failure(staging, QStringLiteral("a staging folder left by an earlier run cannot be removed"));
    switchPoint(QStringLiteral("make %1").arg(QFileInfo(staging).fileName()));
    if (::mkdir(QFile::encodeName(staging).constData(), 0777) != 0)
        return failure(staging, QStringLiteral("the staging folder cannot be made: ") + osReason(errno));
    for (const QString& name : filesOf(target)) {
        const QString from = rt::joinPath(target, name);
        const QString to = rt::joinPath(staging, name);
        switchPoint(QStringLiteral("link ") + name);
        if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
            const CopyResult one = copyOne(from, to);
            if (!one.ok)
                return one;
        }
    }
    CopyResult r = build(staging);
    copied += r.copied;
    if (!r.ok) {
        if (r.failedFile.startsWith(staging))
            r.failedFile = target + r.failedFile.mid(staging.size());
        return r;
    }
    QString why;
    if (!renamePath(staging, ready, &why))
        return failure(ready, QStringLiteral("the staging folder cannot be renamed: ") + why);
    return {};
}

struct Step {
    QString target;
    FolderBuild build;
};

// Stages every target, then switches the set in through the marker of their
// common parent. Whatever an earlier stopped run left there is settled first.
CopyResult switchSet(const QList<Step>& steps)
{
    CopyResult total;
    for (const Step& s : steps) {
        const CopyResult r = stage(s.target, s.build, total.copied);
        if (!r.ok) {
            for (const Step& t : steps) {
                removeTree(besideTarget(t.target, QStringLiteral(".staging")));
                removeTree(besideTarget(t.target, QStringLiteral(".new")));
            }
            CopyResult failed = r;
            failed.copied = total.copied;
            return failed;
        }
    }
    if (steps.isEmpty())
        return total;
    // Every new folder is complete: from here on the switch is carried through.
    const QString parent = QFileInfo(steps.first().target).absolutePath();
    rt::WholeFile marker(markerOf(parent));
    QByteArray names;
    for (const Step& s : steps)
        names += QFile::encodeName(QFileInfo(s.target).fileName()) + '\n';
    switchPoint(QStringLiteral("write ") + kMarker);
    if (!marker.open() || !marker.write(names) || !marker.commit()) {
        for (const Step& s : steps)
            removeTree(besideTarget(s.target, QStringLiteral(".new")));
        return failure(markerOf(parent), marker.errorString());
    }
    return settleSwitches(parent, total);
}

// One folder of a backup or restore: copied from `from` over `to` when `copy` is set.
struct FolderCopy {
    QString from;
    QString to;
    bool copy;
};

CopyResult run(
    const QList<QString>& folders, const QList<FolderCopy>& copies, bool restoring, const CopyProgress& progress)
{
    for (const QString& f : folders) {
        const CopyResult made = makeFolder(f);
        if (!made.ok)
            return made;
    }
    ClosedDatabase closed;
    // Whatever an earlier stopped run left on either side is settled first, so
    // that a restore reads a whole backup and a backup a whole data set.
    QStringList parents;
    for (const auto& [from, to, copy] : copies)
        for (const QString& folder : { from, to })
            if (!parents.contains(QFileInfo(folder).absolutePath()))
                parents << QFileInfo(folder).absolutePath();
    for (const QString& parent : parents) {
        const CopyResult settled = settleSwitches(parent);
        if (!settled.ok)
            return closed.reopen(settled);
    }
    QList<Step> steps;
    for (const auto& [from, to, copy] : copies) {
        if (!copy)
            continue;
        const QString source = from;
        const QString target = to;
        steps.append({ target, [=](const QString& staging) {
                          if (!QDir(source).exists())
                              return failure(source, QStringLiteral("the folder does not exist"));
                          const QStringList incoming = filesOf(source);
                          for (const QString& sub : subfoldersOf(target)) {
                              if (incoming.contains(sub))
                                  return failure(rt::joinPath(target, sub),
                                      QStringLiteral("a folder stands where the file is to go"));
                          }
                          // When restoring, without the journals of the databases replaced.
                          return copyFolderFiles(source, staging, restoring, progress);
                      } });
    }
    return closed.reopen(switchSet(steps));
}

} // namespace

void setSwitchSeam(const SwitchSeam& s)
{
    seam() = s;
}

void switchPoint(const QString& change)
{
    if (seam())
        seam()(change);
}

CopyResult replaceFolder(const QString& target, const FolderBuild& build)
{
    const QString parent = QFileInfo(target).absolutePath();
    CopyResult r = makeFolder(parent);
    if (r.ok)
        r = settleSwitches(parent);
    if (!r.ok)
        return r;
    if (QFileInfo(target).exists() && !QFileInfo(target).isDir())
        return failure(target, QStringLiteral("a file stands where the folder is to be"));
    return switchSet({ { target, build } });
}

void settleAtStart(const QString& programFolder)
{
    settleSwitches(programFolder);
    const QString archive = rt::resolveNoCase(programFolder, QStringLiteral("kaoqin"));
    if (QFileInfo(archive).isDir())
        settleSwitches(archive);
}

CopyResult settleSwitches(const QString& parent, const CopyResult& done)
{
    CopyResult result = done;
    QFile marker(markerOf(parent));
    if (marker.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> names = marker.readAll().split('\n');
        marker.close();
        for (const QByteArray& name : names) {
            if (name.isEmpty() || name.contains('/') || name == "." || name == "..")
                continue;
            const CopyResult r = switchIn(rt::joinPath(parent, QFile::decodeName(name)));
            if (!r.ok) {
                result.ok = false;
                result.failedFile = r.failedFile;
                result.reason = r.reason;
                return result; // the marker stays: the next run carries the switch on
            }
        }
        switchPoint(QStringLiteral("remove ") + kMarker);
        if (!QFile::remove(markerOf(parent)))
            return failure(markerOf(parent), QStringLiteral("the switch marker cannot be removed"));
    }
    // Without a marker, new folders left by a stopped run were never complete as a set.
    for (const QString& entry : QDir(parent).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.startsWith(QLatin1Char('.'))
            && (entry.endsWith(QLatin1String(".staging")) || entry.endsWith(QLatin1String(".new"))))
            removeTree(rt::joinPath(parent, entry));
        else if (entry.startsWith(QLatin1Char('.')) && entry.endsWith(QLatin1String(".old"))) {
            // The switch had been carried through: the folder it replaced is not needed.
            const QString target = rt::joinPath(parent, entry.mid(1, entry.size() - 5));
            if (QFileInfo(target).isDir())
                switchIn(target);
        }
    }
    switchPoint(QStringLiteral("settled"));
    return result;
}

QString folderName(DataFolder f)
{
    switch (f) {
    case DataFolder::Data:
        return QStringLiteral("data");
    case DataFolder::Rygztemp:
        return QStringLiteral("rygztemp");
    case DataFolder::Raw:
        return QStringLiteral("raw");
    }
    return QString();
}

QString programDataFolder(DataFolder f)
{
    return rt::progPath(folderName(f));
}

QString backupSubfolder(const QString& backupFolder, DataFolder f)
{
    return rt::resolveNoCase(backupFolder, folderName(f));
}

QString defaultBackupFolder()
{
    return rt::joinPath(rt::programFolder(), QStringLiteral("DATABAK"));
}

bool folderHasFiles(const QString& folder)
{
    return !QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty();
}

CopyResult copyFolderFiles(const QString& from, const QString& to, bool dropStaleJournals, const CopyProgress& progress)
{
    QDir source(from);
    if (!source.exists())
        return failure(from, QStringLiteral("the folder does not exist"));
    if (!QFileInfo(to).isDir())
        return failure(to, QStringLiteral("the folder does not exist"));
    const QStringList files = source.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    CopyResult result;
    for (const QString& name : files) {
        const QString src = source.filePath(name);
        const QString dst = rt::joinPath(to, name);
        // A folder copied onto itself is already in place.
        if (QFileInfo::exists(dst) && QFileInfo(src).canonicalFilePath() == QFileInfo(dst).canonicalFilePath())
            continue;
        if (progress)
            progress(src);
        CopyResult one = copyOne(src, dst);
        if (!one.ok) {
            one.copied = result.copied;
            return one;
        }
        ++result.copied;
    }
    if (dropStaleJournals) {
        // A journal belongs to the database file it was written beside: next to
        // a database that was just replaced it would be played into the wrong data.
        for (const QString& name : files) {
            for (const QString& suffix : journalSuffixes()) {
                if (name.endsWith(suffix) || files.contains(name + suffix))
                    continue;
                const QString stale = rt::joinPath(to, name + suffix);
                if (QFileInfo::exists(stale) && !QFile::remove(stale)) {
                    CopyResult r
                        = failure(stale, QStringLiteral("a journal of the replaced database cannot be removed"));
                    r.copied = result.copied;
                    return r;
                }
            }
        }
    }
    return result;
}

BackupFlags backupFlagsNow()
{
    BackupFlags flags;
    for (DataFolder f : { DataFolder::Data, DataFolder::Rygztemp, DataFolder::Raw })
        QDir().mkpath(programDataFolder(f));
    flags.data = folderHasFiles(programDataFolder(DataFolder::Data));
    flags.rygztemp = folderHasFiles(programDataFolder(DataFolder::Rygztemp));
    flags.raw = folderHasFiles(programDataFolder(DataFolder::Raw));
    return flags;
}

CopyResult backupBasic(const QString& backupFolder, const BackupFlags& flags, const CopyProgress& progress)
{
    const QString data = backupSubfolder(backupFolder, DataFolder::Data);
    const QString rygz = backupSubfolder(backupFolder, DataFolder::Rygztemp);
    return run({ backupFolder, data, rygz },
        { { programDataFolder(DataFolder::Data), data, flags.data },
            { programDataFolder(DataFolder::Rygztemp), rygz, flags.rygztemp } },
        false, progress);
}

CopyResult backupRaw(const QString& backupFolder, const BackupFlags& flags, const CopyProgress& progress)
{
    const QString raw = backupSubfolder(backupFolder, DataFolder::Raw);
    return run({ backupFolder, raw }, { { programDataFolder(DataFolder::Raw), raw, flags.raw } }, false, progress);
}

CopyResult restoreBasic(const QString& backupFolder, const CopyProgress& progress)
{
    const QString data = backupSubfolder(backupFolder, DataFolder::Data);
    const QString rygz = backupSubfolder(backupFolder, DataFolder::Rygztemp);
    const QString progData = programDataFolder(DataFolder::Data);
    const QString progRygz = programDataFolder(DataFolder::Rygztemp);
    return run(
        { progData, progRygz, data, rygz }, { { data, progData, true }, { rygz, progRygz, true } }, true, progress);
}

CopyResult restoreRaw(const QString& backupFolder, const CopyProgress& progress)
{
    const QString raw = backupSubfolder(backupFolder, DataFolder::Raw);
    const QString progRaw = programDataFolder(DataFolder::Raw);
    return run({ progRaw, raw }, { { raw, progRaw, true } }, true, progress);
}

} // namespace shell
