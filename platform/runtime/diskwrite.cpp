/*
 * Pushes bytes to a descriptor and then to the disk, reporting failure as false plus a readable
 * reason. Writing and syncing are separate steps, so a caller runs writeAll first and syncFile
 * after it, then syncFolder when the file's name is new. The observer is one process-wide slot
 * that both sync functions call before they sync.
 */
#include "platform/runtime/diskwrite.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace rt {

namespace {

SyncObserver& observer()
{
    static SyncObserver o;
    return o;
}

bool fail(QString* error, const QString& path, int code)
{
    if (error)
        *error = QStringLiteral("%1﹕%2").arg(QDir::toNativeSeparators(path), qt_error_string(code));
    // The result is false on every path, so callers can end with `rc == 0 || fail(...)`.
    return false;
}

} // namespace

void setSyncObserver(SyncObserver o)
{
    observer() = std::move(o);
}

bool writeAll(int fd, const char* data, qint64 size, qint64* written, QString* error)
{
    qint64 done = 0;
    bool ok = true;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 sets no errno, so it is reported as a full disk instead of a stale code.
        if (error)
            *error = qt_error_string(n < 0 ? errno : ENOSPC);
        ok = false;
        break;
    }
    if (written)
        *written = done;
    return ok;
}

bool syncFile(int fd, const QString& path, QString* error)
{
    if (observer())
        observer()(path);
    int rc = 0;
    do
        rc = ::fdatasync(fd);
    while (rc != 0 && errno == EINTR);
    return rc == 0 || fail(error, path, errno);
}

bool syncFolder(const QString& folder, QString* error)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail(error, folder, errno);
    if (observer())
        observer()(folder);
    int rc = 0;
    do
        rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    // Kept before close(), which may overwrite errno.
    const int code = errno;
    ::close(fd);
    return rc == 0 || fail(error, folder, code);
}

} // namespace rt
