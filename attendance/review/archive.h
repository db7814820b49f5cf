#pragma once

// The month-end archive: the attendance tables of a month kept in a folder
// `kaoqin/YYYYMM` of the program folder, one database file per table, written
// and read back through the table engine.

#include <QString>
#include <QStringList>

namespace attendance::review {

// The archived tables, in the order they are archived.
const QStringList& archivedTables();

// The archive folder `kaoqin` of the program folder (any case); created when
// `create` is set and it is missing. Empty when it cannot be had.
QString archiveFolder(bool create);
// The month folders of the archive folder (names YYYYMM of a real month), ascending.
QStringList archivedMonths();
// The list item of a month folder, "YYYY/MM", and the folder of an item.
QString monthItem(const QString& folder);
QString folderOfItem(const QString& item);

// The copies of the current data that restores put aside in the archive folder
// (`YYYYMM-before-restore-yyyyMMdd-HHmmss`, "-n" added when a second falls in
// the same second), ascending; and the list item that marks one as such a copy.
QStringList setAsideCopies();
QString setAsideItem(const QString& folder);

struct ArchiveResult {
    bool ok = false;
    QString error; // what failed, when not ok
    QString keptAside; // restore: the folder that holds the data it replaced ("kaoqin/<name>")
    QString keptAsideFolder; // restore: that folder's name in the archive folder
    // Restore: whether the month kept its review period (archives made before
    // it was kept do not), the period it set back (as stored: "YYYY/MM/DD─YYYY/MM/DD",
    // "無" or empty), and why it could not be set back when that failed.
    bool periodKept = false;
    QString period;
    QString periodError;
};

// Writes the six tables and the review period `KaoQinRiQi` into the month
// folder `folder` of the archive folder, replacing the same tables' files there
// and leaving every other file alone. The folder is switched whole: on failure,
// or when the program is stopped part-way, it keeps its earlier files.
ArchiveResult archiveMonth(const QString& folder);

// Puts the six tables of the month folder in place of the current ones, in one
// transaction, after keeping the current ones (and the current review period)
// as a set-aside copy `kaoqin/<month>-before-restore-<date-time>`; then sets the
// review period back to the one the month kept. On failure the current tables
// and the period stay as they were.
ArchiveResult restoreMonth(const QString& folder);

// Removes the month folder with everything in it; true when it is gone (also
// when it was not there).
bool deleteMonth(const QString& folder, QString* error = nullptr);

} // namespace attendance::review
