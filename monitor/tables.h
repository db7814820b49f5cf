#pragma once

namespace monitor {

// Completes the swipe-record table `comeinfo` (its 14 fields and the tags
// 用户编号 and YHBHRQSJ), declares the live monitor's table `online`, and
// declares the fields of `orders` through which a card leads to its person,
// where no other subsystem has declared them yet.
void declareMonitorTables();

} // namespace monitor
