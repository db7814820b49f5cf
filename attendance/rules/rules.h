#pragma once

// The site-wide attendance rules kept in MENJIN.INI [checking-in] lcValue1-8.

#include <QString>

namespace attendance::rules {

// The section as the rules dialog writes it; names are matched without regard to case.
inline const QString kRulesSection = QStringLiteral("Checking-in");

struct AttendanceRules {
    int lateGrace = 0; // lcValue1, minutes 0-720
    int earlyGrace = 0; // lcValue2
    int lateLimit = 0; // lcValue3
    int earlyLimit = 0; // lcValue4
    int roundUnit = 1; // lcValue7, minutes 1-60
    int snackHour = 0; // lcValue8, characters 1-2
    int snackMinute = 0; // lcValue8, characters 3-4
};

// The mode of a rule: "0" neither threshold, "1" limit only, "2" grace only, "3" both.
QString ruleMode(int grace, int limit);
// The rules as the dialog opens with them: each key read through its fixed
// width, a missing or empty key as 0; the minutes held to their ranges and a
// rounding unit of 0 (missing) given as 1, since readers divide by it.
AttendanceRules readRules();
// The refusal of the rules ("遲到..." before "早退..."), empty when they are sound:
// a grace must be below its limit when both are set.
QString rulesRefusal(const AttendanceRules& rules);
// The stored texts lcValue1 .. lcValue8, in that order.
QStringList rulesValues(const AttendanceRules& rules);
// Writes the eight keys in order; false when the file could not be written.
bool writeRules(const AttendanceRules& rules);

} // namespace attendance::rules
