#include "shell/backup.h"

#include "platform/runtime/database.h"
#include "platform/runtime/progfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

CopyResult run(const QList<QString>& folders, const QList<Step>& steps, bool restoring, const CopyProgress& progress)
{
    for (const QString& f : folders) {
        const CopyResult made = makeFolder(f);
        if (!made.ok)
            return made;
    }
    ClosedDatabase closed;
    CopyResult total;
    for (const Step& s : steps) {
        if (!s.copy)
            continue;
        const CopyResult r = copyFolderFiles(s.from, s.to, restoring, progress);
        total.copied += r.copied;
        if (!r.ok) {
            CopyResult failed = r;
            failed.copied = total.copied;
            return closed.reopen(failed);
        }
    }
    return closed.reopen(total);
}

} // namespace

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
