#pragma once

#include <QString>
#include <functional>

namespace shell {

// The data folders that backup and restore copy, under the program's folder
// and, by the same names, under a backup folder.
enum class DataFolder { Data, Rygztemp, Raw };
QString folderName(DataFolder f); // "data", "rygztemp", "raw"
// The program's folder of that name (found without regard to case).
QString programDataFolder(DataFolder f);
// The backup's subfolder of that name under `backupFolder` (found without regard to case).
QString backupSubfolder(const QString& backupFolder, DataFolder f);
// The backup folder offered first: DATABAK under the program's folder.
QString defaultBackupFolder();

// The outcome of a copy: on failure the file (or folder) it failed on and why.
struct CopyResult {
    bool ok = true;
    int copied = 0;
    QString failedFile;
    QString reason;
};

// Hears the name of each file before it is copied.
using CopyProgress = std::function<void(const QString& file)>;

// Copies every file directly in `from` (no subfolders) into the existing
// folder `to`, replacing files of the same name; each file is replaced whole
// or not at all. With `dropStaleJournals`, a database journal left in `to`
// beside a copied file, and not itself copied, is removed.
CopyResult copyFolderFiles(const QString& from, const QString& to, bool dropStaleJournals,
                           const CopyProgress& progress = {});

// True when the folder holds at least one file.
bool folderHasFiles(const QString& folder);

// Which folders a backup copies, decided once when the backup screen opens:
// a folder that holds no file then is not copied.
struct BackupFlags {
    bool data = false;
    bool rygztemp = false;
    bool raw = false;
};
// Creates any missing source folder, then tells which of them hold files.
BackupFlags backupFlagsNow();

// Settles what a switch of folders that was stopped part-way left in `parent`
// (the program's folder, a backup folder, the attendance archive): the set of
// folders it was replacing is either left as it was or, when the new set was
// complete, switched in whole. `done` is handed back when nothing fails.
CopyResult settleSwitches(const QString& parent, const CopyResult& done = {});

// Settles, before the database is opened at start-up, every switch a stopped
// run left: those of the program's folder (backup, restore, the payroll
// snapshots in `rygztemp`) and those of the attendance archive `kaoqin`.
void settleAtStart(const QString& programFolder);

// Builds a folder's new contents in its staging folder, which holds every file
// of the folder as it stands (files there are replaced, never written in
// place: write a new file under the name). A failure names the file and why.
using FolderBuild = std::function<CopyResult(const QString& staging)>;

// Replaces the folder `target` (made when it is missing) by what `build` makes
// of it, switched in whole as the folders of a backup are: a run stopped at any
// moment leaves the old folder or the new one once settleSwitches has run over
// its parent. On failure the folder stays as it was. The database stays open.
CopyResult replaceFolder(const QString& target, const FolderBuild& build);

// A seam for tests: called with a name before every file change of a switch
// (and once after the last), so that a test can stop the run between any two.
using SwitchSeam = std::function<void(const QString& change)>;
void setSwitchSeam(const SwitchSeam& seam);
// Tells the seam of a change that a FolderBuild is about to make.
void switchPoint(const QString& change);

// The four copies. The database is closed around the copy (so its files are
// consistent) and opened again afterwards. Missing folders are created first;
// the first failure stops the copy and leaves every folder as it was. The
// folders of a copy are replaced as a set: each is built whole beside its
// target and switched in only once all are complete, so a copy stopped at any
// moment leaves the old set or the new one, never a mix.
CopyResult backupBasic(const QString& backupFolder, const BackupFlags& flags, const CopyProgress& progress = {});
CopyResult backupRaw(const QString& backupFolder, const BackupFlags& flags, const CopyProgress& progress = {});
CopyResult restoreBasic(const QString& backupFolder, const CopyProgress& progress = {});
CopyResult restoreRaw(const QString& backupFolder, const CopyProgress& progress = {});

} // namespace shell
