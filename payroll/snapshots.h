#pragma once

// The monthly snapshots of the payroll: for a month YYYYMM the tables
// `gzYYYYMM` (the sheet `rygztemp`), `xmYYYYMM` (the items `gzxmitem`) and
// `mcYYYYMM` (the name list `xmmctemp`), each in a database file of its own
// named after it in the folder `rygztemp` of the program folder, with the
// columns and keys of the live table.
//
//   if (payroll::monthSaved(month)) payroll::restoreMonth(month);   // opening
//   payroll::saveMonth(month);                                      // save

#include <QString>
#include <QStringList>

namespace payroll {

struct SnapshotNames {
    QString sheet; // "gz" + month
    QString items; // "xm" + month
    QString names; // "mc" + month
    QStringList all() const { return { sheet, items, names }; }
};
// The snapshot tables of a month "YYYYMM".
SnapshotNames snapshotNames(const QString& month);

// The folder `rygztemp` of the program folder (any case); created when
// `create` is set and it is missing.
QString snapshotFolder(bool create = false);
// The file of a snapshot table in that folder.
QString snapshotFile(const QString& table);

// True when all three snapshot tables of the month exist.
bool monthSaved(const QString& month);

struct SnapshotResult {
    bool ok = false;
    QString error; // what failed, for the operator
};

// Writes the three live tables as the month's snapshot: the sheet's rows not
// marked deleted (all of them, whatever a search shows), the items and the
// name list. They are written into a new copy of the folder, which is then
// switched in whole (shell::replaceFolder): on failure, or when the program is
// stopped part-way, the month keeps its earlier snapshot.
SnapshotResult saveMonth(const QString& month);

// Puts the month's snapshot in place of the live tables' rows and the sheet's
// columns, in one transaction; the live tables keep their own keys (an item
// name that repeats refuses the restore). A snapshot whose items could not be
// the sheet's columns is refused too. On failure the live tables stay as they were.
SnapshotResult restoreMonth(const QString& month);

} // namespace payroll
