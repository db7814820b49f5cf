#pragma once

// One program per program folder. Two programs writing the same journal and
// database would overwrite each other's records after the controllers were told
// they are kept, so the start-up takes this lock on its folder for the whole
// run. The system drops the lock when the process ends, however it ends: a
// program that was killed leaves nothing that blocks the next start.

#include <QString>

namespace rt {

class FolderLock {
public:
    enum class Result {
        Taken, // this process holds the folder
        HeldElsewhere, // another process holds it
        Unavailable, // the lock file cannot be opened (a read-only folder): nothing is held
    };

    FolderLock() = default;
    ~FolderLock(); // releases the lock
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    Result take(const QString& folder);
    void release();
    bool held() const { return m_fd >= 0; }
    // Why the lock could not be taken (the system's reason), after Unavailable.
    QString error() const { return m_error; }

    // The lock file of a folder.
    static QString lockFile(const QString& folder);

private:
    int m_fd = -1;
    QString m_error;
};

} // namespace rt
