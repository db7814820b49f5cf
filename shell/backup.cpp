#include "shell/backup.h"

#include "platform/runtime/database.h"
#include "platform/runtime/progfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <unistd.h>

namespace shell {

namespace {

const QStringList& journalSuffixes()
{
    static const QStringList s{QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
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

CopyResult copyOne(const QString& from, const QString& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return failure(from, in.errorString());
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return failure(to, out.errorString());
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            const QString why = out.errorString();
            out.cancelWriting();
            return failure(to, why);
        }
    }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return failure(from, in.errorString());
    }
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

struct Step {
    QString from;
    QString to;
    bool copy;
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
    if (QFileInfo(ready).isDir()) {
        if (QFileInfo(target).exists()) {
            if (!removeTree(old) || !QDir().rename(target, old))
                return failure(target, QStringLiteral("the folder cannot be moved aside"));
        }
        if (!QDir().rename(ready, target))
            return failure(target, QStringLiteral("the new folder cannot be moved into place"));
    }
    if (QFileInfo(old).isDir()) {
        // Subfolders are not part of the copy: they stay with the folder.
        for (const QString& sub : subfoldersOf(old)) {
            const QString there = rt::joinPath(target, sub);
            if (!QFileInfo::exists(there) && !QDir().rename(rt::joinPath(old, sub), there))
                return failure(there, QStringLiteral("a subfolder cannot be moved back"));
        }
        if (!removeTree(old))
            return failure(old, QStringLiteral("the replaced folder cannot be removed"));
    }
    return {};
}

// Builds the folder that is to replace `s.to`: what it holds now, with the
// files of `s.from` written over it (and, when restoring, without the journals
// of the databases replaced), complete as ".<name>.new".
CopyResult stage(const Step& s, bool restoring, const CopyProgress& progress, int& copied)
{
    const QString staging = besideTarget(s.to, QStringLiteral(".staging"));
    const QString ready = besideTarget(s.to, QStringLiteral(".new"));
    if (!removeTree(staging) || !removeTree(ready) || !QDir().mkpath(staging))
        return failure(staging, QStringLiteral("the staging folder cannot be made"));
    if (!QDir(s.from).exists())
        return failure(s.from, QStringLiteral("the folder does not exist"));
    const QStringList incoming = filesOf(s.from);
    for (const QString& sub : subfoldersOf(s.to)) {
        if (incoming.contains(sub))
            return failure(rt::joinPath(s.to, sub), QStringLiteral("a folder stands where the file is to go"));
    }
    // Files are only ever replaced, never written in place: a link keeps them without a copy.
    for (const QString& name : filesOf(s.to)) {
        const QString from = rt::joinPath(s.to, name);
        const QString to = rt::joinPath(staging, name);
        if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
            const CopyResult one = copyOne(from, to);
            if (!one.ok)
                return one;
        }
    }
    CopyResult r = copyFolderFiles(s.from, staging, restoring, progress);
    copied += r.copied;
    if (!r.ok) {
        if (r.failedFile.startsWith(staging))
            r.failedFile = s.to + r.failedFile.mid(staging.size());
        return r;
    }
    if (!QDir().rename(staging, ready))
        return failure(ready, QStringLiteral("the staging folder cannot be renamed"));
    return {};
}

CopyResult run(const QList<QString>& folders, const QList<Step>& steps, bool restoring, const CopyProgress& progress)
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
    for (const Step& s : steps)
        for (const QString& folder : { s.from, s.to })
            if (!parents.contains(QFileInfo(folder).absolutePath()))
                parents << QFileInfo(folder).absolutePath();
    for (const QString& parent : parents) {
        const CopyResult settled = settleSwitches(parent);
        if (!settled.ok)
            return closed.reopen(settled);
    }
    CopyResult total;
    QStringList targets;
    for (const Step& s : steps) {
        if (!s.copy)
            continue;
        const CopyResult r = stage(s, restoring, progress, total.copied);
        if (!r.ok) {
            for (const Step& t : steps) {
                removeTree(besideTarget(t.to, QStringLiteral(".staging")));
                removeTree(besideTarget(t.to, QStringLiteral(".new")));
            }
            CopyResult failed = r;
            failed.copied = total.copied;
            return closed.reopen(failed);
        }
        targets << s.to;
    }
    if (targets.isEmpty())
        return closed.reopen(total);
    // Every new folder is complete: from here on the switch is carried through.
    const QString parent = QFileInfo(targets.first()).absolutePath();
    QSaveFile marker(markerOf(parent));
    QByteArray names;
    for (const QString& t : targets)
        names += QFile::encodeName(QFileInfo(t).fileName()) + '\n';
    if (!marker.open(QIODevice::WriteOnly) || marker.write(names) != names.size() || !marker.commit())
        return closed.reopen(failure(markerOf(parent), marker.errorString()));
    return closed.reopen(settleSwitches(parent, total));
}

} // namespace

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
                    CopyResult r = failure(stale, QStringLiteral("a journal of the replaced database cannot be removed"));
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
    for (DataFolder f : {DataFolder::Data, DataFolder::Rygztemp, DataFolder::Raw})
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
    return run({backupFolder, data, rygz},
               {{programDataFolder(DataFolder::Data), data, flags.data},
                {programDataFolder(DataFolder::Rygztemp), rygz, flags.rygztemp}},
               false, progress);
}

CopyResult backupRaw(const QString& backupFolder, const BackupFlags& flags, const CopyProgress& progress)
{
    const QString raw = backupSubfolder(backupFolder, DataFolder::Raw);
    return run({backupFolder, raw}, {{programDataFolder(DataFolder::Raw), raw, flags.raw}}, false, progress);
}

CopyResult restoreBasic(const QString& backupFolder, const CopyProgress& progress)
{
    const QString data = backupSubfolder(backupFolder, DataFolder::Data);
    const QString rygz = backupSubfolder(backupFolder, DataFolder::Rygztemp);
    const QString progData = programDataFolder(DataFolder::Data);
    const QString progRygz = programDataFolder(DataFolder::Rygztemp);
    return run({progData, progRygz, data, rygz}, {{data, progData, true}, {rygz, progRygz, true}}, true, progress);
}

CopyResult restoreRaw(const QString& backupFolder, const CopyProgress& progress)
{
    const QString raw = backupSubfolder(backupFolder, DataFolder::Raw);
    const QString progRaw = programDataFolder(DataFolder::Raw);
    return run({progRaw, raw}, {{raw, progRaw, true}}, true, progress);
}

} // namespace shell
