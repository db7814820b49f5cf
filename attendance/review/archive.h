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

struct ArchiveResult {
    bool ok = false;
    QString error; // what failed, when not ok
    QString keptAside; // restore: the folder that holds the data it replaced
};

// Writes the six tables into the month folder `folder` of the archive folder,
// replacing the same tables' files there and leaving every other file alone.
// On failure the folder keeps its earlier files.
ArchiveResult archiveMonth(const QString& folder);

// Puts the six tables of the month folder in place of the current ones, in one
// transaction, after keeping the current ones in `kaoqin/<folder>-before-restore-<date-time>`.
// On failure the current tables stay as they were.
ArchiveResult restoreMonth(const QString& folder);

// Removes the month folder with everything in it; true when it is gone (also
// when it was not there).
bool deleteMonth(const QString& folder, QString* error = nullptr);

} // namespace attendance::review
