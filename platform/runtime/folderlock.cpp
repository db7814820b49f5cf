#include "platform/runtime/folderlock.h"

#include "platform/runtime/progfolder.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace rt {

FolderLock::~FolderLock()
{
    release();
}

QString FolderLock::lockFile(const QString& folder)
{
    return joinPath(folder, QStringLiteral("varnel.lock"));
}

FolderLock::Result FolderLock::take(const QString& folder)
{
    release();
    m_error.clear();
    const QByteArray path = QFile::encodeName(lockFile(folder));
    // Not handed to the programs this one starts: a child must not keep the folder locked.
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC); // a lock works on a file that can only be read
    if (fd < 0) {
        m_error = qt_error_string(errno);
        return Result::Unavailable;
    }
    int rc = 0;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK)
            return Result::HeldElsewhere;
        m_error = qt_error_string(code);
        return Result::Unavailable;
    }
    m_fd = fd;
    return Result::Taken;
}

void FolderLock::release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace rt
