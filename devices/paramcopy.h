#pragma once

#include "platform/runtime/database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Copying one door's stored parameters, and its controller's settings, onto
// other doors and their controllers. Only the tables change; the controllers
// learn of it through the download.
namespace devices {

// Which parts of the source a copy carries; everything by default.
struct CopyParts {
    bool door = true; // "門參數": the door options of `door`
    bool segments = true; // "時間段": `开始时间`, `结束时间` of the 32 segments
    bool zones = true; // "時間區": the four segment numbers of the 64 zones
    bool holidays = true; // "假日管制": the door holidays, merged
    bool groups = true; // "應用群組": the fifteen zone fields of the 16 groups
    bool controller = true; // "控制器參數": the controller's settings and bells
};

// The `door` fields a copy carries, in the order they are copied.
const QStringList& copiedDoorFields();
// The `set` fields a copy carries, in the order they are copied.
const QStringList& copiedControllerFields();

// A door as the copy dialog lists it.
struct CopyDoor {
    QString door; // `门编号`
    QString controller; // `控制器编号`
    QString text; // number, name, controller number and name, names blank-filled to 18
};

// The door `door` (4 digits) as the copy dialog shows it; empty text when the
// door has no row.
CopyDoor copyDoor(const QString& door);
// Every door in use, in ascending door number.
QList<CopyDoor> copyTargets();

// Copies the parts of `source` (a door number) onto every door of `targets`, in
// their order, calling `progress` with each target before its copy. A part whose
// source row is missing does nothing; a target that is the source changes
// nothing, and the controller part leaves the source's own controller alone.
// Everything runs in one transaction: on false nothing has changed and `error`
// says why.
bool copyParameters(const QString& source, const QList<CopyDoor>& targets, const CopyParts& parts,
    const std::function<void(const CopyDoor&)>& progress = {}, rt::EngineError* error = nullptr);

} // namespace devices
