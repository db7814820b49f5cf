#pragma once

// The database maintenance: the silent run of the start-up splash (dataweihu)
// and the menu's run with progress texts (人員 > 數據維護).

#include <QString>
#include <QStringList>
#include <functional>

namespace shell {

// The least of the swipe-record table the maintenance relies on: its own file
// data/comeinfo.db, so that the spare copy in data/data can stand in for it.
// The monitoring subsystem declares the rest of its fields.
void declareComeinfo();

struct MaintenanceReport {
    bool opened = false; // the database could be opened
    QStringList problems; // what the validation found
    QStringList maintained; // tables packed and reindexed, in walk order
    QStringList skipped; // tables in use elsewhere
    bool comeinfoDamaged = false; // its file could not be opened or failed its check
    bool comeinfoReplaced = false; // the spare copy now stands in its place
    QString movedAside; // the damaged file's new name
};

// Start-up maintenance: validate, then pack and reindex every table not in use.
// A damaged swipe-record file ends the walk and is replaced by the spare copy in
// data/data: the damaged file (with its journal) is moved aside under a dated
// name and the operator is told. A table in use is skipped silently. The
// database is open again when it returns (when it can be opened).
MaintenanceReport dataweihu();

// Work that a later subsystem adds to the start-up maintenance, run after the
// walk with the database open: bringing stored values of earlier versions into
// their present form (sealing passwords that stood in clear).
void addStartupStep(const std::function<void()>& step);

// The menu's maintenance: the same walk with progress texts, reporting what the
// validation found and every table that cannot be maintained; no replacement.
MaintenanceReport menuMaintenance();

// The validation report's file, written and deleted again by both runs.
QString validationReportPath();

} // namespace shell
