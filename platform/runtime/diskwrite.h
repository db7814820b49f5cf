#pragma once

// Writing bytes out and handing them to the disk itself. A write that returned has reached
// the system, which survives the program being killed; only a sync makes it
// survive the machine going down. A writer syncs before it tells anyone (a
// controller, the operator) that what it wrote is kept.

#include <QString>
#include <functional>

namespace rt {

// Writes all of `size` bytes to the open file `fd`, trying again after a
// partial write. False with the system's reason (a full disk, a file-size
// limit) when they did not all get out; `*written` says how many did.
bool writeAll(int fd, const char* data, qint64 size, qint64* written = nullptr, QString* error = nullptr);

// Syncs the data of the open file `fd` (its bytes and the size needed to read
// them). `path` names the file in the reason and for the observer. False with
// the system's reason when the disk did not take it.
bool syncFile(int fd, const QString& path, QString* error = nullptr);
// Syncs a folder, so that a file created or renamed in it stays under its name.
bool syncFolder(const QString& folder, QString* error = nullptr);

// Called with the path of each file or folder about to be synced; tests use it
// to count the syncs and to look at what stood where when each was asked for.
using SyncObserver = std::function<void(const QString& path)>;
void setSyncObserver(SyncObserver observer);

} // namespace rt
