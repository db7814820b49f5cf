#pragma once

#include <QString>

// The tables of the site's controllers and doors and of each door's access
// parameters. The rows of `set`, `door`, `timeduan`, `timequ` and `usegroup`
// stand at fixed record positions from the moment the database is created and
// are only ever updated; screens reach them by record number.
namespace devices {

inline constexpr int kControllers = 255;     // controllers 0000 to 0254
inline constexpr int kDoorsPerController = 4;
inline constexpr int kDoors = kControllers * kDoorsPerController; // doors 0000 to 1019
inline constexpr int kSegmentsPerDoor = 32;  // `timeduan`
inline constexpr int kZonesPerDoor = 64;     // `timequ`
inline constexpr int kGroupsPerDoor = 16;    // `usegroup`

// Stored widths in bytes of the code page of the blank-padded text fields.
inline constexpr int kNumberWidth = 4;  // `控制器编号`, `门编号`
inline constexpr int kNameWidth = 18;   // `控制器名称`, `门名`
inline constexpr int kIpWidth = 15;     // `ip地址`

// Record numbers of the fixed rows (1-based, as the table engine counts).
inline qint64 setRecord(int controller) { return controller + 1; }
inline qint64 doorRecord(int door) { return door + 1; }
inline qint64 timeduanFirstRecord(int door) { return qint64(kSegmentsPerDoor) * door + 1; }
inline qint64 timequFirstRecord(int door) { return qint64(kZonesPerDoor) * door + 1; }
inline qint64 usegroupFirstRecord(int door) { return qint64(kGroupsPerDoor) * door + 1; }

// A controller or door number as its 4-digit key ("0012").
QString numberKey(int number);

// Declares `set`, `door`, `doortree`, `timeduan`, `timequ`, `usegroup`, `holiday1`
// and the communication fields of `order_line_items` to the schema registry. The
// fixed rows with their initial contents are written when the tables are created,
// inside the one transaction in which the database is set up.
void declareParameterTables();

} // namespace devices
